% Octave-level tests of datalog_client against the reference data-log
% server, each server on port 5050 of a loopback address of its own.

%!shared pid, host, names
%! [pid, host] = qon_datalog_server ("f:float:0.1", "i:int:-7", "d:double:2.5", "big:double:1e39", "n:int:count");
%! names = ["f  "; "i  "; "d  "; "big"; "n  "];

%!function assert_error (call, message, id)
%!  ## The error's text, and its identifier qon:datalog:ID.
%!  try
%!    call ();
%!  catch err
%!    assert ({err.message, err.identifier}, {["datalog_client: " message], ["qon:datalog:" id]}, func2str (call));
%!    return;
%!  end
%!  error ("no error from %s", func2str (call));
%!endfunction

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
%!   refused = {{0}, {-1}, {-Inf}, {NaN}, {"5"}, {[1 2]}, {[]}, {{}}, {1i}, {true}, {1, 2}};
%!   for k = 1:numel (refused)
%!     args = refused{k};
%!     assert_error (@() datalog_client ("timeout", args{:}), ...
%!                   "The time-out is a positive number of seconds, or Inf to wait for ever", "usage");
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
%! for call = {@() datalog_client ("get"), @() datalog_client ("get_vars"), @() datalog_client ("record", 1, 1), ...
%!             @() datalog_client ("record", "f", 1)}
%!   assert_error (call{1}, "Not connected to a data-log server", "notConnected");
%! end
%! out = evalc ("datalog_client ('connect', host)");
%! assert (out, "Connected\n5 variables logged...\n");
%! assert_error (@() datalog_client ("get"), "No selection has been sent; use record first", "noSelection");
%! assert_error (@() datalog_client ("record", 6, 1), "Variable number outside 1 to 5", "unknownVariable");
%! assert_error (@() datalog_client ("record", {1}, 1), "Variable number outside 1 to 5", "unknownVariable");
%! assert_error (@() datalog_client ("record", [], 1), "Variable number outside 1 to 5", "unknownVariable");

%!test
%! ## A host that cannot be found leaves the connection as it was. (A label
%! ## of more than 63 characters fails before any resolver is asked.)
%! evalc ("datalog_client ('connect', host)");
%! missing = [repmat("x", 1, 70) ".invalid"];
%! assert_error (@() datalog_client ("connect", missing), ["Unable to find hostname for " missing], "hostNotFound");
%! assert (datalog_client ("get_vars"), names);

%!test
%! ## Where nothing listens: "Unable to connect", no error, no connection.
%! evalc ("datalog_client ('connect', host)");
%! out = evalc ("datalog_client ('connect', qon_loopback_address ())");
%! assert (out, "Unable to connect\n");
%! assert_error (@() datalog_client ("get_vars"), "Not connected to a data-log server", "notConnected");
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

%!test
%! ## Errors of the arguments, each text as it always was, with its
%! ## identifier; none needs a connection.
%! cases = {
%!   @() datalog_client (),                                    "A desired action is required."
%!   @() datalog_client ("GET"),                               "Unrecognized message"
%!   @() datalog_client (1),                                   "Unrecognized message"
%!   @() datalog_client ("connect"),                           "Insufficient input arguments"
%!   @() datalog_client ("connect", "127.0.0.1", 5050),        "Insufficient input arguments"
%!   @() datalog_client ("connect", 127),                      "Host name must be text"
%!   @() datalog_client ("connect", ["127.0.0.9" char(0)]),    "The host name holds a zero character"
%!   @() datalog_client ("record", 1),                         "Three output arguments required."
%!   @() datalog_client ("record", 1, 1, 1),                   "Three output arguments required."
%!   @() datalog_client ("record", 1, {1}),                    ["The flag of record is a number: not 0 selects, " ...
%!                                                              "0 deselects"]
%!   @() datalog_client ("record", 1, []),                     ["The flag of record is a number: not 0 selects, " ...
%!                                                              "0 deselects"]
%!   @() datalog_client ("record", ["f"; "i"], 1),             ["The variable of record is a number, or a name " ...
%!                                                              "(a character row)"]
%!   @() datalog_client ("record", ["f" char(0) "x"], 1),      "The variable name holds a zero character"
%! };
%! for k = 1:rows (cases)
%!   assert_error (cases{k, :}, "usage");
%! end

%!test
%! ## A variable by its name: the same name first, then one that differs in
%! ## case only, as the dataset reader finds names; a padded row of
%! ## get_vars finds its variable too. Numbers select as before.
%! [other, where] = qon_datalog_server ("knee_angle:float:1.5", "Knee:float:2", "HIP:double:3", "x:int:4", "X:int:5");
%! unwind_protect
%!   evalc ("datalog_client ('connect', where)");
%!   rows_of_names = datalog_client ("get_vars");
%!   cases = {
%!     "knee_angle",         1
%!     "KNEE_ANGLE",         1
%!     "knee",               2
%!     "hip",                3
%!     "x",                  4
%!     "X",                  5
%!     rows_of_names(2, :),  2
%!     ["Hip" blanks(5)],    3
%!   };
%!   values = [1.5; 2; 3; 4; 5];
%!   for k = 1:rows (cases)
%!     [name, number] = cases{k, :};
%!     evalc ("datalog_client ('record', name, 1)");
%!     expected = zeros (5, 1);
%!     expected(number) = values(number);
%!     assert (datalog_client ("get"), expected, name);
%!     evalc ("datalog_client ('record', name, 0)");
%!   end
%!   evalc ("datalog_client ('record', 'knee_angle', 1); datalog_client ('record', 4, 1)");
%!   assert (datalog_client ("get"), [1.5; 0; 0; 4; 0]);
%!   for name = {"ankle", "knee_", " knee", ""}
%!     assert_error (@() datalog_client ("record", name{1}, 1), ...
%!                   ["The server logs no variable named '" name{1} "'"], "unknownVariable");
%!   end
%!   assert (datalog_client ("get"), [1.5; 0; 0; 4; 0], "a name not found changes nothing");
%! unwind_protect_cleanup
%!   datalog_client ("disconnect");
%!   kill (other, 15);
%! end_unwind_protect
