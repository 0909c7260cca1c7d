% datalog_client against data-log servers that misbehave on purpose. The
% client waits for a reply without a time-out, as its protocol has it; a
% server that never answers is met by closing the connection, and the
% client then gives its documented result. The session goes on working.

%!shared pid, host
%! [pid, host] = qon_datalog_server ("x:float:4", "y:int:-3");

%!function still_works (host)
%!  ## A well-behaved server afterwards serves as ever.
%!  evalc ("datalog_client ('connect', host)");
%!  assert (datalog_client ("get_vars"), ["x"; "y"]);
%!  evalc ("datalog_client ('record', 2, 1)");
%!  assert (datalog_client ("get"), [0; -3]);
%!endfunction

%!function values = gets (n)
%!  ## The values of N gets, one column each.
%!  values = [];
%!  for k = 1:n
%!    values(:, k) = datalog_client ("get");
%!  end
%!endfunction

%!test
%! ## No variable list: the server closes at once, never answers, announces
%! ## counts or lengths that would need gigabytes and then ends, or sends
%! ## the wrong reply. The connection stays without variables, and no
%! ## gigabyte is allocated.
%! for scenario = {"close-at-once", "never-answer", "huge-vars-count", "many-vars", "huge-name", "wrong-reply"}
%!   peer = qon_hostile_start ("datalog", scenario{1});
%!   unwind_protect
%!     before = qon_vm_peak ();
%!     try
%!       evalc ("datalog_client ('connect', peer.host)");
%!       error ("no error raised");
%!     catch e
%!       assert (e.message, "datalog_client: Unable to receive variable list", scenario{1});
%!     end
%!     assert (qon_vm_peak () - before < 512 * 1024, scenario{1});
%!     assert (rows (datalog_client ("get_vars")), 0);
%!     still_works (host);
%!   unwind_protect_cleanup
%!     datalog_client ("disconnect");
%!     qon_hostile_stop (peer);
%!   end_unwind_protect
%! end

%!test
%! ## A data request that is never answered, a payload of nearly two
%! ## gigabytes announced and never sent: once the server has gone, get
%! ## returns the last stored values, without an error, at every call.
%! for scenario = {"answer-once", [1.5; 2.5]; "huge-data", 0}'
%!   peer = qon_hostile_start ("datalog", scenario{1});
%!   unwind_protect
%!     evalc ("datalog_client ('connect', peer.host)");
%!     evalc ("for k = 1:rows (scenario{2}), datalog_client ('record', k, 1); end");
%!     before = qon_vm_peak ();
%!     assert (gets (4), repmat (scenario{2}, 1, 4));
%!     assert (qon_vm_peak () - before < 512 * 1024, scenario{1});
%!     still_works (host);
%!   unwind_protect_cleanup
%!     datalog_client ("disconnect");
%!     qon_hostile_stop (peer);
%!   end_unwind_protect
%! end

%!test
%! ## Names without their zero byte end at their frames. A payload too short
%! ## stores nothing; bytes past a payload's count are read as the next
%! ## message (here a whole "no data" reply, so the replies run one behind);
%! ## a reply of a type the protocol lacks stores nothing.
%! peer = qon_hostile_start ("datalog", "malformed");
%! unwind_protect
%!   evalc ("datalog_client ('connect', peer.host)");
%!   assert (datalog_client ("get_vars"), ["abc"; "   "; "de "]);
%!   evalc ("for k = 1:3, datalog_client ('record', k, 1); end");
%!   assert (gets (8), [1.5 1.5 4.5 4.5 7.5 7.5 10.5 10.5
%!                      2.5 2.5 5.5 5.5 8.5 8.5 11.5 11.5
%!                      3.5 3.5 6.5 6.5 9.5 9.5 12.5 12.5]);
%!   still_works (host);
%! unwind_protect_cleanup
%!   datalog_client ("disconnect");
%!   qon_hostile_stop (peer);
%! end_unwind_protect

%!test
%! datalog_client ("disconnect");
%! kill (pid, 15);
