% Octave-level tests of datalog_client against the reference data-log
% server, each server on port 5050 of a loopback address of its own.

%!shared pid, host, names
%! [pid, host] = qon_datalog_server ("f:float:0.1", "i:int:-7", "d:double:2.5", "big:double:1e39", "n:int:count");
%! names = ["f  "; "i  "; "d  "; "big"; "n  "];

%!test
%! ## Connecting prints its console lines and fetches the variable list.
%! out = evalc ("datalog_client ('connect', host)");
%! assert (out, "Connected\n5 variables logged...\n");
%! assert (datalog_client ("get_vars"), names);

%!test
%! ## Float, int and double variables, each through single precision;
%! ## unselected ones read 0.
%! evalc ("datalog_client ('connect', host)");
%! evalc ("datalog_client ('record', 1, 1); datalog_client ('record', 2, 1); datalog_client ('record', 3, 1);");
%! assert (datalog_client ("get"), [double(single(0.1)); -7; 2.5; 0; 0]);
%! ## A number is truncated toward zero; so is the flag, and 0.5 deselects.
%! evalc ("datalog_client ('record', 2.9, 0.5)");
%! assert (datalog_client ("get"), [double(single(0.1)); 0; 2.5; 0; 0]);

%!test
%! ## A double beyond the float range reads 0; every get fetches anew.
%! evalc ("datalog_client ('connect', host)");
%! evalc ("datalog_client ('record', 4, 1); datalog_client ('record', 5, 1);");
%! a = datalog_client ("get");
%! b = datalog_client ("get");
%! assert (a([1 2 3 4]), [0; 0; 0; 0]);
%! assert (b(5), a(5) + 1);

%!test
%! ## Deselecting the last selected variable is no error: the zero
%! ## selection goes to the server and get reads zeros. The server then
%! ## has no data to send, so those zeros are not fresh.
%! evalc ("datalog_client ('connect', host)");
%! evalc ("datalog_client ('record', 3, 1)");
%! [v, fresh] = datalog_client ("get");
%! assert (v(3), 2.5);
%! assert (fresh, true);
%! evalc ("datalog_client ('record', 3, 0)");
%! [v, fresh] = datalog_client ("get");
%! assert (v, zeros (5, 1));
%! assert (fresh, false);

%!test
%! ## The time-out: 10 s until set; setting it gives the setting before.
%! assert (datalog_client ("timeout"), 10);
%! unwind_protect
%!   assert (datalog_client ("timeout", 2.5), 10);
%!   assert (datalog_client ("timeout", Inf), 2.5);
%!   assert (datalog_client ("timeout", int32 (3)), Inf);
%!   assert (datalog_client ("timeout"), 3);
%!   for refused = {0, -1, -Inf, NaN, "5", [1 2], [], {}, 1i, true}
%!     try
%!       datalog_client ("timeout", refused{1});
%!       error ("no error raised");
%!     catch e
%!       assert (e.message, "datalog_client: The time-out is a positive number of seconds, or Inf to wait for ever");
%!     end
%!   end
%!   try
%!     datalog_client ("timeout", 1, 2);
%!     error ("no error raised");
%!   catch e
%!     assert (e.message, "datalog_client: The time-out is a positive number of seconds, or Inf to wait for ever");
%!   end
%!   assert (datalog_client ("timeout"), 3);
%!   ## Every call on a well-behaved server is as before.
%!   evalc ("datalog_client ('connect', host)");
%!   evalc ("datalog_client ('record', 2, 1)");
%!   assert (datalog_client ("get"), [0; -7; 0; 0; 0]);
%! unwind_protect_cleanup
%!   datalog_client ("timeout", 10);
%! end_unwind_protect

%!test
%! ## Disconnected, the actions that need a connection say so; a new
%! ## connect starts afresh.
%! evalc ("datalog_client ('connect', host)");
%! datalog_client ("disconnect");
%! datalog_client ("disconnect");
%! for action = {"get", "get_vars"}
%!   try
%!     datalog_client (action{1});
%!     error ("no error raised");
%!   catch e
%!     assert (e.message, "datalog_client: Not connected to a data-log server");
%!   end
%! end
%! out = evalc ("datalog_client ('connect', host)");
%! assert (out, "Connected\n5 variables logged...\n");
%! try
%!   datalog_client ("get");
%!   error ("no error raised");
%! catch e
%!   assert (e.message, "datalog_client: No selection has been sent; use record first");
%! end
%! try
%!   datalog_client ("record", 6, 1);
%!   error ("no error raised");
%! catch e
%!   assert (e.message, "datalog_client: Variable number outside 1 to 5");
%! end

%!test
%! ## A host that cannot be found leaves the connection as it was. (A label
%! ## of more than 63 characters fails before any resolver is asked.)
%! evalc ("datalog_client ('connect', host)");
%! missing = [repmat("x", 1, 70) ".invalid"];
%! try
%!   datalog_client ("connect", missing);
%!   error ("no error raised");
%! catch e
%!   assert (e.message, ["datalog_client: Unable to find hostname for " missing]);
%! end
%! assert (datalog_client ("get_vars"), names);

%!test
%! ## Where nothing listens: "Unable to connect", no error, no connection.
%! evalc ("datalog_client ('connect', host)");
%! out = evalc ("datalog_client ('connect', qon_loopback_address ())");
%! assert (out, "Unable to connect\n");
%! try
%!   datalog_client ("get_vars");
%!   error ("no error raised");
%! catch e
%!   assert (e.message, "datalog_client: Not connected to a data-log server");
%! end
%! datalog_client ("disconnect");

%!test
%! ## Connecting elsewhere replaces the connection.
%! [other, where] = qon_datalog_server ("x:float:4", ":int:3", "odd:7:1");
%! unwind_protect
%!   evalc ("datalog_client ('connect', where)");
%!   assert (datalog_client ("get_vars"), ["x  "; "   "; "odd"]);
%!   ## A variable of unknown type has no value and shifts none.
%!   evalc ("for k = 1:3, datalog_client ('record', k, 1); end");
%!   assert (datalog_client ("get"), [4; 3; 0]);
%! unwind_protect_cleanup
%!   kill (other, 15);
%! end_unwind_protect

%!test
%! ## A server without variables.
%! [other, where] = qon_datalog_server ();
%! unwind_protect
%!   out = evalc ("datalog_client ('connect', where)");
%!   assert (out, "Connected\n0 variables logged...\n");
%!   v = datalog_client ("get_vars");
%!   assert (ischar (v) && rows (v) == 0);
%! unwind_protect_cleanup
%!   kill (other, 15);
%! end_unwind_protect

%!test
%! ## A server that replays a dataset file.
%! f = qon_write_text (sprintf (["$BEGIN_HEADER\n$COLUMN\n$DT 0.5\n$N 3\n$VAR hip\n$VAR knee\n" ...
%!   "$END_HEADER\n$hip\n1 2 3\n$knee\n-1 -2 -3\n"]));
%! [other, where] = qon_datalog_server ("--file", f);
%! unwind_protect
%!   evalc ("datalog_client ('connect', where)");
%!   assert (datalog_client ("get_vars"), ["hip "; "knee"]);
%!   evalc ("datalog_client ('record', 1, 1); datalog_client ('record', 2, 1);");
%!   v = datalog_client ("get");
%!   assert (any (v(1) == [1 2 3]));
%!   assert (v(2), -v(1));
%! unwind_protect_cleanup
%!   kill (other, 15);
%! end_unwind_protect

%!test
%! datalog_client ("disconnect");
%! kill (pid, 15);

%!error <A desired action is required\.> datalog_client ()
%!error <Unrecognized message> datalog_client ("GET")
%!error <Unrecognized message> datalog_client (1)
%!error <Insufficient input arguments> datalog_client ("connect")
%!error <Insufficient input arguments> datalog_client ("connect", "127.0.0.1", 5050)
%!error <Host name must be text> datalog_client ("connect", 127)
%!error <Three output arguments required\.> datalog_client ("record", 1)
%!error <Three output arguments required\.> datalog_client ("record", 1, 1, 1)
%!error <The host name holds a zero character> datalog_client ("connect", ["127.0.0.9" char(0)])
%!error <Not connected to a data-log server> datalog_client ("record", {1}, 1)
%!error <The flag of record is a number: not 0 selects, 0 deselects> datalog_client ("record", 1, {1})
