% Octave-level tests of qon_sendpipe against the reference acceptor.

%!function assert_error (call, message, id)
%!  ## The error's text, and its identifier qon:sendpipe:ID.
%!  try
%!    call ();
%!  catch err
%!    assert ({err.message, err.identifier}, {["qon_sendpipe: " message], ["qon:sendpipe:" id]}, func2str (call));
%!    return;
%!  end
%!  error ("no error from %s", func2str (call));
%!endfunction

%!function out = send_frames (slot, frames)
%!  out = "";
%!  for k = 1:size (frames, 2)
%!    out = [out evalc("qon_sendpipe (200, frames(:, k), slot);")];
%!  end
%!endfunction

%!test
%! ## Argument errors, checked before anything is opened. Port 1 of the
%! ## loopback interface has no acceptor.
%! qon_sendpipe_reset ();
%! nowhere = "127.0.0.1,-2049";
%! cases = {
%!   @() qon_sendpipe (),                                "A desired action is required."                    "usage"
%!   @() qon_sendpipe (100),                             "A destination host is required."                  "usage"
%!   @() qon_sendpipe (100.9, 7),                        "A destination host is required."                  "usage"
%!   @() qon_sendpipe (100, "h"),                        "A model name is required."                        "usage"
%!   @() qon_sendpipe (100, "h", "m"),                   "An individual name is required."                  "usage"
%!   @() qon_sendpipe (100, "h", "m", "i"),              "A list of variable names is required."            "usage"
%!   @() qon_sendpipe (100, "h", "m", "i", [1 2]),       "A list of variable names is required."            "usage"
%!   @() qon_sendpipe (100, "h", "m", "i", ["a"; "a"]),  "The variable names must differ from each other."  "invalid"
%!   @() qon_sendpipe (100, "h", "m", "i", "x", 100),    "A slot number from 0 to 99 is required."          "usage"
%!   @() qon_sendpipe (100, nowhere, "m", "i", "x"),     "Unable to open sendpipe."                         "openFailed"
%!   @() qon_sendpipe (150, "h", "m"),                   "An individual name is required."                  "usage"
%!   @() qon_sendpipe (150, nowhere, "m", "i", 3),       "Unable to open sendpipe."                         "openFailed"
%!   @() qon_sendpipe (200),                             "Incorrect data to send"                           "usage"
%!   @() qon_sendpipe (200, 1, 0),                       "No sendpipe is open."                             "notOpen"
%!   @() qon_sendpipe (250, 0),                          "Incorrect data to send"                           "usage"
%!   @() qon_sendpipe (250, 0, 1),                       "No sendpipe is open."                             "notOpen"
%!   @() qon_sendpipe (300, -1),                         "A slot number from 0 to 99 is required."          "usage"
%!   @() qon_sendpipe (500, NaN),                        "A slot number from 0 to 99 is required."          "usage"
%! };
%! for k = 1:rows (cases)
%!   assert_error (cases{k, :});
%! end
%! ## A name longer than a stream holds would be cut, and names that differ
%! ## only past it would be one: refused.
%! long = [repmat("n", 2, 127) ["a"; "b"]];
%! assert_error (@() qon_sendpipe (100, "h", "m", "i", long), ...
%!               "A variable name has at most 127 characters.", "invalid");
%! ## What names no host or no number.
%! assert_error (@() qon_sendpipe ("open", "127.0.0.1,184,5", "m", "i", "a"), ...
%!               "The host is \"host\" or \"host,N\", N a whole number (the port 2050 + N).", "invalid");
%! assert_error (@() qon_sendpipe ("open", ["127.0.0.1" char(0) "x"], "m", "i", "a"), ...
%!               "The host is \"host\" or \"host,N\", N a whole number (the port 2050 + N).", "invalid");
%! assert_error (@() qon_sendpipe ("Open"), ...
%!               ["An unknown action was specified: 'Open'. The actions are 'open', 'broadcast', 'send', " ...
%!                "'value', 'close', 'request', 'isopen', 'timeout', or the numbers 100, 150, 200, 250, 300, " ...
%!                "400, 500."], "usage");
%! ## An empty array has no first element to read as a number.
%! for a = {{}, []}
%!   assert_error (@() qon_sendpipe (a{1}), "An unknown action was specified.", "usage");
%!   assert_error (@() qon_sendpipe ("isopen", a{1}), "A slot number from 0 to 99 is required.", "usage");
%!   assert_error (@() qon_sendpipe ("value", 0, a{1}), "Incorrect data to send", "usage");
%! end
%! assert_error (@() qon_sendpipe ("close", ""), "A slot number from 0 to 99 is required.", "usage");
%! assert_error (@() qon_sendpipe ("value", [], 1), "A slot number from 0 to 99 is required.", "usage");
%! assert_error (@() qon_sendpipe ("open", nowhere, "m", "i", "x", zeros (1, 0)), ...
%!               "A slot number from 0 to 99 is required.", "usage");
%! assert (qon_sendpipe (500), 0);
%! assert (qon_sendpipe (500, 3), 0);
%! qon_sendpipe (300);
%! qon_sendpipe (300, 99);

%!test
%! ## The time-out of the waits on an acceptor: read, and set with the one
%! ## it replaces given back; Inf waits for ever; anything but a positive
%! ## real number is refused and the setting stays.
%! qon_sendpipe_reset ();
%! assert (qon_sendpipe ("timeout"), 10);
%! assert (qon_sendpipe ("timeout", 2.5), 10);
%! assert (qon_sendpipe ("timeout", Inf), 2.5);
%! assert (qon_sendpipe ("timeout"), Inf);
%! assert (qon_sendpipe ("timeout", int32 (3)), Inf);
%! refused = {0, -1, -Inf, NaN, [], [1 2], "5", true, 1i, {1}, struct()};
%! for k = 1:numel (refused)
%!   assert_error (@() qon_sendpipe ("timeout", refused{k}), ...
%!                 "The time-out is a positive number of seconds, or Inf to wait for ever.", "usage");
%! end
%! assert (qon_sendpipe ("timeout"), 3);
%! ## The bound is on the acceptor's silence: a short one does not end an
%! ## exchange that goes on.
%! acc = qon_acceptor_start ("--request-after", "1:one");
%! unwind_protect
%!   qon_sendpipe ("timeout", 0.05);
%!   qon_sendpipe (100, acc.host, "M", "I", "v");
%!   for k = 1:200
%!     qon_sendpipe (200, k, 0);
%!   end
%!   qon_acceptor_wait (acc, "data 200 ");
%!   flag = 0;
%!   for k = 1:1000
%!     evalc ("[flag, name] = qon_sendpipe (400);");
%!     if (flag)
%!       break;
%!     end
%!   end
%!   assert ({flag, name}, {1, "one"});
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_acceptor_stop (acc);
%! end_unwind_protect

%!test
%! ## An unknown action prints its number as given (without a line end),
%! ## then fails.
%! assert_error (@() qon_sendpipe (-0.5), "An unknown action was specified.", "usage");
%! assert (evalc ("try, qon_sendpipe (-0.5); catch, end"), "Action -0.5");
%! assert (evalc ("try, qon_sendpipe (12.25); catch, end"), "Action 12.25");

%!test
%! ## Open, header, data packets, query and close.
%! qon_sendpipe_reset ();
%! acc = qon_acceptor_start ();
%! unwind_protect
%!   qon_sendpipe (100, acc.host, "walker", "s01", ["x  "; "yy "]);
%!   trace = qon_acceptor_wait (acc, "header end");
%!   assert (! isempty (strfind (trace, "header model=walker individual=s01 variables=2 parameters=0")));
%!   assert (! isempty (strfind (trace, "variable 0 'x  ' = 0")));
%!   assert (! isempty (strfind (trace, "variable 1 'yy ' = 0")));
%!   assert (qon_sendpipe (500, 0), 1);
%!   assert_error (@() qon_sendpipe (100, acc.host, "m", "i", "z"), "A send pipe is already open.", ...
%!                 "alreadyOpen");
%!   qon_sendpipe (200, [1 9; -2.5 9], 0);
%!   qon_acceptor_wait (acc, "data 1 (type 11, 12 bytes): 1 -2.5");
%!   assert_error (@() qon_sendpipe (200, [1; 2; 3], 0), "Incorrect data to send", "usage");
%!   assert_error (@() qon_sendpipe (200, single ([1; 2]), 0), "Incorrect data to send", "usage");
%!   assert_error (@() qon_sendpipe (200, zeros (2, 0), 0), "Incorrect data to send", "usage");
%!   assert_error (@() qon_sendpipe (250, 0, 4), "Error sending on pipe.", "sendFailed");
%!   qon_sendpipe (200, [0.1; 3], 0);
%!   trace = qon_acceptor_wait (acc, "data 2 (type 11, 12 bytes): 0.1 3");
%!   assert (isempty (strfind (trace, "value")));
%!   qon_sendpipe (300);
%!   qon_acceptor_wait (acc, "pipe 1: closed after 2 data packets");
%!   assert (qon_sendpipe (500, 0), 0);
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_acceptor_stop (acc);
%! end_unwind_protect

%!test
%! ## A broadcast pipe and a named value, six significant digits.
%! qon_sendpipe_reset ();
%! acc = qon_acceptor_start ();
%! unwind_protect
%!   qon_sendpipe (150, acc.host, "B", "C", 4);
%!   trace = qon_acceptor_wait (acc, "header end");
%!   assert (! isempty (strfind (trace, "header model=B individual=C variables=1 parameters=0")));
%!   assert (! isempty (strfind (trace, "variable 0 't_broadcast' = 0")));
%!   assert ([qon_sendpipe(500, 0), qon_sendpipe(500, 4)], [0, 1]);
%!   qon_sendpipe (250, 4, 1.234567);
%!   qon_acceptor_wait (acc, "value 't_broadcast' = 1.23457");
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_acceptor_stop (acc);
%! end_unwind_protect

%!test
%! ## Requests that have arrived are received by the next send, and
%! ## handed out one per poll, oldest first. The acceptor answers the first
%! ## packet; its requests may already reach that packet's own drain.
%! qon_sendpipe_reset ();
%! acc = qon_acceptor_start ("--request-after", "1:first a  b", "--request-after", "1:second", ...
%!                           "--request-after", "1:plot ");
%! unwind_protect
%!   qon_sendpipe (100, acc.host, "M", "I", "v");
%!   out = evalc ("qon_sendpipe (200, 1, 0);");
%!   qon_acceptor_wait (acc, "sent request plot");
%!   ## A packet asks for replies when the last check is over 250 us old;
%!   ## the wait above may find the acceptor's line at once.
%!   pause (0.002);
%!   out = [out evalc("qon_sendpipe (200, 2, 0);")];
%!   assert (out, ["Received   remote function request: first\n" ...
%!                 "Received   remote function request: second\n" ...
%!                 "Received   remote function request: plot\n"]);
%!   expected = {"first", "a  b"; "second", ""; "plot", ""};
%!   for k = 1:3
%!     out = evalc ("[flag, name, arg] = qon_sendpipe (400);");
%!     assert ({flag, name, arg}, {1, expected{k, :}});
%!     assert (out, ["Forwarding remote function request: " expected{k, 1} "\n"]);
%!   end
%!   [flag, name, arg] = qon_sendpipe (400);
%!   assert ({flag, name, arg}, {0, "", ""});
%!   ## A request typed on the acceptor's standard input comes in at a poll.
%!   qon_acceptor_command (acc, "request typed in here");
%!   qon_acceptor_wait (acc, "sent request typed in here");
%!   flag = 0;
%!   for k = 1:1000
%!     [flag, name, arg] = qon_sendpipe (400);
%!     if (flag)
%!       break;
%!     end
%!   end
%!   assert ({flag, name, arg}, {1, "typed", "in here"});
%!   ## A single result is allowed.
%!   assert (qon_sendpipe (400), 0);
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_acceptor_stop (acc);
%! end_unwind_protect

%!test
%! ## After the acceptor closes its end, polls fail until the slot is closed.
%! qon_sendpipe_reset ();
%! acc = qon_acceptor_start ("--close-after", "2");
%! unwind_protect
%!   qon_sendpipe (100, acc.host, "M", "I", "v");
%!   qon_sendpipe (200, 1, 0);
%!   qon_sendpipe (200, 2, 0);
%!   qon_acceptor_wait (acc, "sent close");
%!   assert_error (@() qon_sendpipe (400), "Error polling on pipe.", "pollFailed");
%!   assert_error (@() qon_sendpipe (400), "Error polling on pipe.", "pollFailed");
%!   qon_acceptor_wait (acc, "close received");
%!   assert (qon_sendpipe (500, 0), 0);
%!   assert_error (@() qon_sendpipe (200, 3, 0), "Error sending on pipe.", "sendFailed");
%!   assert_error (@() qon_sendpipe (100, acc.host, "m", "i", "z"), "A send pipe is already open.", ...
%!                 "alreadyOpen");
%!   qon_sendpipe (300, 0);
%!   assert (qon_sendpipe (400), 0);
%!   ## The acceptor ending closes every pipe it still has.
%!   qon_sendpipe (150, acc.host, "M", "I");
%!   qon_acceptor_wait (acc, "pipe 2: header end");
%!   qon_acceptor_command (acc, "quit");
%!   qon_acceptor_wait (acc, "acceptor ends");
%!   failed = false;
%!   for k = 1:1000
%!     try
%!       qon_sendpipe (400);
%!     catch err
%!       assert ({err.message, err.identifier}, {"qon_sendpipe: Error polling on pipe.", "qon:sendpipe:pollFailed"});
%!       failed = true;
%!       break;
%!     end
%!   end
%!   assert (failed);
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_acceptor_stop (acc);
%! end_unwind_protect

%!test
%! ## A failed open leaves the other slots where they are; closing a slot
%! ## moves every later slot down.
%! qon_sendpipe_reset ();
%! acc = qon_acceptor_start ();
%! unwind_protect
%!   qon_sendpipe (150, acc.host, "first", "I", 0);
%!   qon_sendpipe (150, acc.host, "third", "I", 2);
%!   qon_acceptor_wait (acc, "pipe 2: header end");
%!   assert_error (@() qon_sendpipe (150, "127.0.0.1,-2049", "m", "i", 1), "Unable to open sendpipe.", ...
%!                 "openFailed");
%!   assert (arrayfun (@(s) qon_sendpipe (500, s), 0:3), [1 0 1 0]);
%!   qon_sendpipe (300, 0);
%!   qon_acceptor_wait (acc, "pipe 1: closed");
%!   assert (arrayfun (@(s) qon_sendpipe (500, s), 0:3), [0 1 0 0]);
%!   qon_sendpipe (250, 1, 42);
%!   qon_acceptor_wait (acc, "pipe 2: value 't_broadcast' = 42");
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_acceptor_stop (acc);
%! end_unwind_protect

%!test
%! ## 1000 frames recorded by the acceptor read back as the same values, in
%! ## single precision.
%! qon_sendpipe_reset ();
%! folder = tempname ();
%! mkdir (folder);
%! recording = fullfile (folder, "pipe%d.dat");
%! acc = qon_acceptor_start ("--record", recording);
%! unwind_protect
%!   values = [sin(0.01 * (1:1000)); 1e3 * randn(1, 1000); (1:1000) / 3];
%!   qon_sendpipe (100, acc.host, "walker", "s02", ["hip   "; "knee  "; "t     "]);
%!   send_frames (0, values);
%!   qon_sendpipe (300, 0);
%!   qon_acceptor_wait (acc, "recorded 1000 frames of 3 variables");
%!   [dt, model, individual, names, got] = qon_read_dataset (fullfile (folder, "pipe1.dat"));
%!   assert ({model, individual, names}, {"walker", "s02", ["hip "; "knee"; "t   "]});
%!   assert (got, double (single (values')));
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_acceptor_stop (acc);
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (folder, "s");
%! end_unwind_protect

%!test
%! ## A model or individual that is not one word, and a cell of names that
%! ## is not one text per name, are refused before anything is sent: the
%! ## acceptor sees no connection until the good open.
%! qon_sendpipe_reset ();
%! acc = qon_acceptor_start ();
%! unwind_protect
%!   h = acc.host;
%!   why = "must be one word, without white space: ";
%!   cases = {
%!     @() qon_sendpipe ("open", h, "my model", "i", ["a"; "b"]),  ["The model " why "'my model' has a blank at " ...
%!                                                                  "character 3."]
%!     @() qon_sendpipe (100, h, "walker ", "s01", "a"),           ["The model " why "'walker ' has a blank at " ...
%!                                                                  "character 7."]
%!     @() qon_sendpipe ("open", h, "", "i", "a"),                 "The model must be one word, not empty."
%!     @() qon_sendpipe ("open", h, "m", "", {"a"}),               "The individual must be one word, not empty."
%!     @() qon_sendpipe ("broadcast", h, "m", "s 01"),             ["The individual " why "'s 01' has a blank at " ...
%!                                                                  "character 2."]
%!     @() qon_sendpipe (150, h, ["m" char(9) "x"], "i", 3),       ["The model " why "'m\\tx' has a tab at " ...
%!                                                                  "character 2."]
%!     @() qon_sendpipe ("broadcast", h, "m", ["i" char(10)]),     ["The individual " why "'i\\n' has a line end " ...
%!                                                                  "at character 2."]
%!   };
%!   for k = 1:rows (cases)
%!     assert_error (cases{k, :}, "invalid");
%!   end
%!   names = {
%!     {},                            "The cell of variable names holds no name.",                      "invalid"
%!     cell(1, 0),                    "The cell of variable names holds no name.",                      "invalid"
%!     {"a", "b"; "c", "d"},          "The cell of variable names is one row or one column of texts.",  "usage"
%!     {"a", 1},                      "Variable name 2 of the cell is not a text (a character row).",   "usage"
%!     {"a"; ["b"; "c"]},             "Variable name 2 of the cell is not a text (a character row).",   "usage"
%!     {{"a"}},                       "Variable name 1 of the cell is not a text (a character row).",   "usage"
%!     {"a", "b", ""},                "Variable name 3 of the cell is empty.",                          "invalid"
%!     {["a" char(0) "b"]},           "Variable name 1 of the cell holds a zero character.",            "invalid"
%!     {"a", "b", "a"},               "The variable names must differ from each other.",                "invalid"
%!     {"a", repmat("n", 1, 128)},    "A variable name has at most 127 characters.",                    "invalid"
%!   };
%!   for k = 1:rows (names)
%!     given = names{k, 1};
%!     assert_error (@() qon_sendpipe ("open", h, "m", "i", given, 3), names{k, 2:3});
%!   end
%!   assert (arrayfun (@(s) qon_sendpipe ("isopen", s), [0 3]), [0 0]);
%!   qon_sendpipe ("broadcast", h, "walker", "s01");
%!   trace = qon_acceptor_wait (acc, "pipe 1: header end");
%!   assert (numel (strfind (trace, "connected from")), 1);
%!   assert (! isempty (strfind (trace, "pipe 1: header model=walker individual=s01 variables=1")));
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_acceptor_stop (acc);
%! end_unwind_protect

%!test
%! ## Names as a cell of texts, one name each, taken as they are: the names
%! ## of a recording that qon_load read go straight back out, and the
%! ## acceptor records them. A row cell does as a column.
%! qon_sendpipe_reset ();
%! folder = tempname ();
%! mkdir (folder);
%! acc = qon_acceptor_start ("--record", fullfile (folder, "pipe%d.dat"));
%! unwind_protect
%!   f = qon_write_text (sprintf (["$BEGIN_HEADER\n$COLUMN\n$MODEL walker\n$INDIVIDUAL s01\n$N 2\n" ...
%!     "$VAR hip\n$VAR knee_angle\n$VAR t\n$END_HEADER\n$hip\n1 2\n$knee_angle\n-3.5 4\n$t\n0 0.01\n"]));
%!   s = qon_load (f);
%!   qon_sendpipe ("open", acc.host, s.model, s.individual, s.names, 0);
%!   qon_sendpipe ("open", acc.host, "M", "I", {"x", "longer_name"}, 1);
%!   trace = qon_acceptor_wait (acc, "pipe 2: header end");
%!   assert (! isempty (strfind (trace, "pipe 1: variable 1 'knee_angle' = 0")));
%!   assert (! isempty (strfind (trace, "pipe 2: variable 1 'longer_name' = 0")));
%!   for k = 1:rows (s.values)
%!     qon_sendpipe ("send", s.values(k, :)', 0);
%!   end
%!   qon_sendpipe ("send", [7; 8], 1);
%!   qon_sendpipe ("close", 1);
%!   qon_sendpipe ("close", 0);
%!   qon_acceptor_wait (acc, "pipe 1: recorded 2 frames of 3 variables");
%!   qon_acceptor_wait (acc, "pipe 2: recorded 1 frames of 2 variables");
%!   a = qon_load (fullfile (folder, "pipe1.dat"));
%!   b = qon_load (fullfile (folder, "pipe2.dat"));
%!   assert ({a.model, a.individual, a.names, a.values}, {"walker", "s01", s.names, s.values});
%!   assert ({b.names, b.values}, {{"x"; "longer_name"}, [7 8]});
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_acceptor_stop (acc);
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (folder, "s");
%! end_unwind_protect
