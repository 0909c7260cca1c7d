% datalog_client against data-log servers that misbehave on purpose. A
% server that stays silent is given up after the time-out (1 s here); the
% connection is then down, every later call fails at once, and get tells
% stale values from fresh ones. The session goes on working.

%!shared pid, host
%! [pid, host] = qon_datalog_server ("x:float:4", "y:int:-3");
%! datalog_client ("timeout", 1);

%!function still_works (host)
%!  ## A well-behaved server afterwards serves as ever.
%!  evalc ("datalog_client ('connect', host)");
%!  assert (datalog_client ("get_vars"), ["x"; "y"]);
%!  evalc ("datalog_client ('record', 2, 1)");
%!  [v, fresh] = datalog_client ("get");
%!  assert (v, [0; -3]);
%!  assert (fresh, true);
%!endfunction

%!function n = open_files ()
%!  n = numel (readdir ("/proc/self/fd"));
%!endfunction

%!function [v, fresh, took] = timed_get ()
%!  t = tic ();
%!  [v, fresh] = datalog_client ("get");
%!  took = toc (t);
%!endfunction

%!test
%! ## No variable list: the server closes at once, never answers, announces
%! ## counts or lengths that would need gigabytes and then ends, or sends
%! ## the wrong reply. The connection is left without variables, no
%! ## gigabyte is allocated, and a server that never answers is given up
%! ## after the time-out.
%! cases = {"close-at-once", 0; "never-answer", 1; "huge-vars-count", 0; "many-vars", 0; "huge-name", 0; "wrong-reply", 0};
%! for k = 1:rows (cases)
%!   [scenario, waits] = cases{k, :};
%!   peer = qon_hostile_start ("datalog", scenario);
%!   unwind_protect
%!     files = open_files ();
%!     before = qon_vm_peak ();
%!     t = tic ();
%!     try
%!       evalc ("datalog_client ('connect', peer.host)");
%!       error ("no error raised");
%!     catch e
%!       assert ({e.message, e.identifier}, {"datalog_client: Unable to receive variable list", ...
%!                                           "qon:datalog:noVariableList"}, scenario);
%!     end
%!     took = toc (t);
%!     assert (took < 5, scenario);
%!     if (waits)
%!       assert (took >= 0.9, scenario);
%!     end
%!     assert (qon_vm_peak () - before < 512 * 1024, scenario);
%!     assert (rows (datalog_client ("get_vars")), 0);
%!     datalog_client ("disconnect");
%!     assert (open_files () == files, scenario);
%!     still_works (host);
%!   unwind_protect_cleanup
%!     datalog_client ("disconnect");
%!     qon_hostile_stop (peer);
%!   end_unwind_protect
%! end

%!test
%! ## A connection that is never made (the server's queue is full) is
%! ## given up after the time-out, like one refused: "Unable to connect",
%! ## no error, no connection afterwards.
%! peer = qon_hostile_start ("datalog", "full-backlog");
%! unwind_protect
%!   files = open_files ();
%!   t = tic ();
%!   out = evalc ("datalog_client ('connect', peer.host)");
%!   took = toc (t);
%!   assert (out, "Unable to connect\n");
%!   assert (took >= 0.9 && took < 5, sprintf ("gave up after %.2f s", took));
%!   assert (open_files (), files);
%!   try
%!     datalog_client ("get_vars");
%!     error ("no error raised");
%!   catch e
%!     assert ({e.message, e.identifier}, {"datalog_client: Not connected to a data-log server", ...
%!                                         "qon:datalog:notConnected"});
%!   end
%!   still_works (host);
%! unwind_protect_cleanup
%!   datalog_client ("disconnect");
%!   qon_hostile_stop (peer);
%! end_unwind_protect

%!test
%! ## A first reply, then none: never answered, stopped inside the payload
%! ## (silent, or closed), or the server dies. That get gives its values
%! ## back as stale, without an error: after the time-out where the server
%! ## stays silent, at once where it goes. The connection is down then, and
%! ## every later get answers at once with the same stale values.
%! cases = {"answer-once", 1; "stop-mid-frame", 1; "close-mid-reply", 0; "die-after-reply", 0};
%! for k = 1:rows (cases)
%!   [scenario, waits] = cases{k, :};
%!   peer = qon_hostile_start ("datalog", scenario);
%!   unwind_protect
%!     files = open_files ();
%!     evalc ("datalog_client ('connect', peer.host)");
%!     evalc ("datalog_client ('record', 1, 1); datalog_client ('record', 2, 1)");
%!     [v, fresh] = datalog_client ("get");
%!     assert (isequal ({v, fresh}, {[1.5; 2.5], true}), scenario);
%!     [v, fresh, took] = timed_get ();
%!     assert (isequal ({v, fresh}, {[1.5; 2.5], false}), scenario);
%!     assert (took < 5, scenario);
%!     if (waits)
%!       assert (took >= 0.9, scenario);
%!     end
%!     for n = 1:3
%!       [v, fresh, took] = timed_get ();
%!       assert (isequal ({v, fresh}, {[1.5; 2.5], false}), scenario);
%!       assert (took < 0.5, scenario);
%!     end
%!     try
%!       datalog_client ("record", 1, 0);
%!       error ("no error raised");
%!     catch e
%!       assert ({e.message, e.identifier}, {"datalog_client: Error", "qon:datalog:recordFailed"}, scenario);
%!     end
%!     datalog_client ("disconnect");
%!     assert (open_files () == files, scenario);
%!     still_works (host);
%!   unwind_protect_cleanup
%!     datalog_client ("disconnect");
%!     qon_hostile_stop (peer);
%!   end_unwind_protect
%! end

%!test
%! ## A reply without data keeps the values, which are then not fresh.
%! peer = qon_hostile_start ("datalog", "no-data-between");
%! unwind_protect
%!   evalc ("datalog_client ('connect', peer.host)");
%!   evalc ("datalog_client ('record', 1, 1); datalog_client ('record', 2, 1)");
%!   got = {};
%!   for k = 1:4
%!     [v, fresh] = datalog_client ("get");
%!     got(:, k) = {v; fresh};
%!   end
%!   assert (got, {[1.5; 2.5], [1.5; 2.5], [3.5; 4.5], [3.5; 4.5]; true, false, true, false});
%! unwind_protect_cleanup
%!   datalog_client ("disconnect");
%!   qon_hostile_stop (peer);
%! end_unwind_protect

%!test
%! ## A payload of nearly two gigabytes announced and never sent: no
%! ## gigabyte allocated, the values stay as they were (zero) and stale.
%! peer = qon_hostile_start ("datalog", "huge-data");
%! unwind_protect
%!   evalc ("datalog_client ('connect', peer.host)");
%!   evalc ("datalog_client ('record', 1, 1)");
%!   before = qon_vm_peak ();
%!   for k = 1:3
%!     [v, fresh] = datalog_client ("get");
%!     assert ({v, fresh}, {0, false});
%!   end
%!   assert (qon_vm_peak () - before < 512 * 1024);
%!   still_works (host);
%! unwind_protect_cleanup
%!   datalog_client ("disconnect");
%!   qon_hostile_stop (peer);
%! end_unwind_protect

%!test
%! ## Names without their zero byte end at their frames. A payload too short
%! ## stores nothing; bytes past a payload's count are read as the next
%! ## message (here a whole "no data" reply, so the replies run one behind);
%! ## a reply of a type the protocol lacks stores nothing. Only the whole
%! ## replies are fresh.
%! peer = qon_hostile_start ("datalog", "malformed");
%! unwind_protect
%!   evalc ("datalog_client ('connect', peer.host)");
%!   assert (datalog_client ("get_vars"), ["abc"; "   "; "de "]);
%!   evalc ("for k = 1:3, datalog_client ('record', k, 1); end");
%!   values = [];
%!   fresh = [];
%!   for k = 1:8
%!     [values(:, k), fresh(k)] = datalog_client ("get");
%!   end
%!   assert (values, [1.5 1.5 4.5 4.5 7.5 7.5 10.5 10.5
%!                    2.5 2.5 5.5 5.5 8.5 8.5 11.5 11.5
%!                    3.5 3.5 6.5 6.5 9.5 9.5 12.5 12.5]);
%!   assert (fresh, [1 0 1 0 1 0 1 0]);
%!   still_works (host);
%! unwind_protect_cleanup
%!   datalog_client ("disconnect");
%!   qon_hostile_stop (peer);
%! end_unwind_protect

%!test
%! datalog_client ("disconnect");
%! datalog_client ("timeout", 10);
%! kill (pid, 15);
