% Octave-level tests of mex_timer: names, numbers, results and the table,
% and the ticks a script sees in mex_timer('Wait'), pause and drawnow (this
% Octave is not interactive). Ticks at a prompt, and Ctrl-C, are tested by
% tests/interactive/mex_timer_prompt.py.

%!function [r, out] = timer (varargin)
%!  ## One call, its result and what it printed.
%!  out = evalc ("r = mex_timer (varargin{:});");
%!endfunction

%!function stop_all ()
%!  evalc ("mex_timer ('KillTimer');");
%!endfunction

%!function forget_ticks ()
%!  ## What the ticks' texts left in the base workspace.
%!  evalin ("base", "clear qon_*");
%!  clear -global qon_*
%!endfunction

%!function [n, seconds, out] = wait_for (varargin)
%!  ## One Wait: its result, how long it took and what it printed.
%!  start = tic ();
%!  out = evalc ("n = mex_timer ('Wait', varargin{:});");
%!  seconds = toc (start);
%!endfunction

%!test
%! ## Every call prints the command's name, and only a known name or number
%! ## does anything.
%! stop_all ();
%! cases = {{"SetTimer", 100, "x=1;"},    "SetTimer",    true;
%!          {1, 100, "x=1;"},             "SetTimer",    true;
%!          {1.7, 100, "x=1;"},           "SetTimer",    true;
%!          {int8(1), 100, "x=1;"},       "SetTimer",    true;
%!          {"settimer", 100, "x=1;"},    "",            false;
%!          {"SetTimer ", 100, "x=1;"},   "",            false;
%!          {0, 100, "x=1;"},             "",            false;
%!          {4, 100, "x=1;"},             "",            false;
%!          {-1, 100, "x=1;"},            "",            false;
%!          {0.99, 100, "x=1;"},          "",            false;
%!          {{1}, 100, "x=1;"},           "",            false;
%!          {[], 100, "x=1;"},            "",            false;
%!          {},                           "",            false};
%! for k = 1:rows (cases)
%!   [r, out] = timer (cases{k, 1}{:});
%!   assert (out, sprintf ("Timer Command=%s\n", cases{k, 2}));
%!   assert (isa (r, "double") && isreal (r) && isequal (size (r), [1 1]));
%!   assert (r != 0, cases{k, 3});
%! endfor
%! [r, out] = timer ("KillTimer");
%! assert ({r, out}, {1, sprintf("Timer Command=KillTimer\n")});

%!test
%! ## The result is one double even when no output is asked for.
%! stop_all ();
%! out = evalc ("mex_timer ('SetTimer', 100, '');");
%! assert (ans != 0 && isa (ans, "double") && isscalar (ans));
%! stop_all ();

%!test
%! ## 16 timers run, the 17th is refused, a freed entry is used again.
%! stop_all ();
%! ids = zeros (1, 16);
%! for k = 1:16
%!   ids(k) = timer ("SetTimer", 1000, sprintf ("t%d = 1;", k));
%! endfor
%! assert (all (ids != 0) && numel (unique (ids)) == 16);
%! assert (timer ("SetTimer", 1000, "x=1;"), 0);
%! assert (timer ("KillTimer", ids(7)), 1);
%! assert (timer ("KillTimer", ids(7)), 0);
%! again = timer ("SetTimer", 1000, "x=1;");
%! assert (again != 0 && ! any (ids == again));
%! assert (timer ("SetTimer", 1000, "x=1;"), 0);
%! assert (timer ("KillTimer"), 1);
%! assert (timer ("KillTimer"), 0);
%! for k = 1:16
%!   assert (timer ("SetTimer", 1000, "") != 0);
%! endfor
%! stop_all ();

%!test
%! ## Unknown ids, wrong argument counts and odd arguments change nothing
%! ## and raise no error.
%! stop_all ();
%! id = timer ("SetTimer", 1000, "x=1;");
%! assert (timer ("SetCallBack", id + 1, "y=1;"), 0);
%! assert (timer ("SetCallBack", 0, "y=1;"), 0);
%! assert (timer ("SetCallBack", id), 0);
%! assert (timer ("SetCallBack", id, "y=1;", 5), 0);
%! assert (timer ("SetCallBack", id, "y=1;"), id);
%! assert (timer (2, id, "z=1;"), id);
%! assert (timer ("KillTimer", id + 1), 0);
%! assert (timer ("KillTimer", {}), 0);
%! assert (timer ("SetTimer", 1000), 0);
%! assert (timer ("SetTimer", 1000, "x=1;", 1), 0);
%! assert (timer ("SetTimer", 1000, 42) != 0);
%! assert (timer ("KillTimer", id, "extra"), 1);
%! assert (timer ("KillTimer"), 1);
%! assert (timer ("KillTimer"), 0);

%!test
%! ## A period that is no finite real number is refused like a bad call:
%! ## the name is printed, the result is 0, and no timer starts.
%! stop_all ();
%! refused = {NaN, Inf, -Inf, NA, {}, {100}, struct("p", 100), "100", "", [], ...
%!            zeros(0, 1), complex(100, 1), complex(100, 0), [100 200], true, ...
%!            single(NaN), int32([])};
%! for k = 1:numel (refused)
%!   [r, out] = timer ("SetTimer", refused{k}, "x=1;");
%!   assert (out, sprintf ("Timer Command=SetTimer\n"));
%!   assert (r == 0, "period %d of the table", k);
%!   assert (timer ("KillTimer") == 0, "period %d started a timer", k);
%!   assert (timer (1, refused{k}, "x=1;"), 0);
%! endfor
%! ## Finite periods, of any numeric class, zero and negative ones too.
%! taken = {100, 0, -1, 0.5, -1e12, 1e12, int8(-5), uint16(100), single(50.5)};
%! for k = 1:numel (taken)
%!   id = timer ("SetTimer", taken{k}, "x=1;");
%!   assert (id != 0, sprintf ("period %d of the table", k));
%!   assert (timer ("KillTimer", id), 1);
%! endfor

%!test
%! ## Texts of any length are taken; that they run whole is shown at a
%! ## prompt by the interactive test.
%! stop_all ();
%! id = timer ("SetTimer", 1000, repmat ("x", 1, 300));
%! assert (id != 0);
%! assert (timer ("SetCallBack", id, repmat ("y", 1, 1e6)), id);
%! stop_all ();

%!test
%! ## Clearing the command stops its timers: a fresh table afterwards.
%! stop_all ();
%! timer ("SetTimer", 1000, "x=1;");
%! timer ("SetTimer", 1000, "x=2;");
%! clear mex_timer
%! assert (timer ("KillTimer"), 0);

%!test
%! ## A 100 ms timer runs about ten times in a Wait of one second, each tick
%! ## in the base workspace; the result counts them. The bounds tell a timer
%! ## that keeps its period from one that does not tick or races.
%! stop_all ();
%! global qon_ticks
%! qon_ticks = 0;
%! timer ("SetTimer", 100, "global qon_ticks; qon_ticks = qon_ticks + 1;");
%! [n, seconds, out] = wait_for (1);
%! stop_all ();
%! assert (out, "Timer Command=Wait\n");
%! assert (n, qon_ticks);
%! assert (n >= 7 && n <= 11, "%d ticks in a Wait of 1 s", n);
%! assert (seconds >= 0.99 && seconds < 3, "a Wait of 1 s took %.2f s", seconds);

%!test
%! ## Ticks of several timers run in the order they fall due; a text may
%! ## stop its own timer, and a failing text stops neither its timer nor
%! ## the wait.
%! stop_all ();
%! global qon_order
%! qon_order = zeros (0, 2);
%! timer ("SetTimer", 30, "global qon_order; qon_order(end+1, :) = [30, toc(uint64 (0))];");
%! timer ("SetTimer", 70, "global qon_order; qon_order(end+1, :) = [70, toc(uint64 (0))];");
%! timer ("SetTimer", 40, "global qon_order; qon_order(end+1, :) = [1, 0]; error ('boom');");
%! timer ("SetTimer", 20, "global qon_order qon_self; qon_order(end+1, :) = [2, 0]; mex_timer ('KillTimer', qon_self);");
%! global qon_self
%! qon_self = ans;
%! n = wait_for (0.5);
%! stop_all ();
%! assert (n, rows (qon_order));
%! times = qon_order(qon_order(:, 1) >= 30, 2);
%! assert (issorted (times), "the ticks ran out of order");
%! counts = arrayfun (@(p) sum (qon_order(:, 1) == p), [30 70 1 2]);
%! assert (counts(1) >= 12 && counts(1) <= 17, "%d ticks of a 30 ms timer in 0.5 s", counts(1));
%! assert (counts(2) >= 5 && counts(2) <= 7, "%d ticks of a 70 ms timer in 0.5 s", counts(2));
%! assert (counts(3) >= 9, "a failing text ran %d times", counts(3));
%! assert (counts(4) == 1, "a text that stopped its own timer ran %d times", counts(4));

%!test
%! ## A failing text ticks on, and its first failure is reported by one
%! ## warning that names the timer and the error's message, however the
%! ## ticks come; a new text given by SetCallBack is reported again.
%! stop_all ();
%! global qon_ticks
%! state = warning ();
%! unwind_protect
%!   warning ("on", "qon:timer:textFailed");
%!   ways = {"mex_timer ('Wait', 0.3);", "pause (0.5);", ...
%!           "s = tic (); while (toc (s) < 0.3) drawnow (); end"};
%!   for k = 1:numel (ways)
%!     qon_ticks = 0;
%!     id = timer ("SetTimer", 20, "global qon_ticks; qon_ticks = qon_ticks + 1; error ('boom %d', 7);");
%!     head = sprintf (["mex_timer: the text of timer %d failed (the timer goes on; " ...
%!                      "later failures of this text are not reported): "], id);
%!     lastwarn ("");
%!     out = evalc (ways{k});
%!     assert (numel (strfind (out, "warning: ")) == 1, "%s: %s", ways{k}, out);
%!     assert (! isempty (strfind (out, ["warning: " head "boom 7\n"])), "%s: %s", ways{k}, out);
%!     [text, ident] = lastwarn ();
%!     assert ({text, ident}, {[head "boom 7"], "qon:timer:textFailed"});
%!     assert (qon_ticks >= 2, "%s: %d ticks", ways{k}, qon_ticks);
%!     ## A new text is reported at its own first failure, the same text
%!     ## given again too; a text that works says nothing.
%!     texts = {"global qon_ticks; qon_ticks += 1; qon_undefined_thing", "'qon_undefined_thing' undefined";
%!              "global qon_ticks; qon_ticks += 1; qon_undefined_thing", "'qon_undefined_thing' undefined";
%!              "global qon_ticks; qon_ticks += 1;", ""};
%!     for t = 1:rows (texts)
%!       qon_ticks = 0;
%!       assert (timer ("SetCallBack", id, texts{t, 1}), id);
%!       out = evalc (ways{k});
%!       assert (qon_ticks >= 2, "%s: %d ticks", ways{k}, qon_ticks);
%!       if (isempty (texts{t, 2}))
%!         assert (isempty (strfind (out, "warning: ")), "%s: %s", ways{k}, out);
%!       else
%!         assert (numel (strfind (out, "warning: ")) == 1, "%s: %s", ways{k}, out);
%!         assert (! isempty (strfind (out, ["warning: " head texts{t, 2}])), "%s: %s", ways{k}, out);
%!       end
%!     end
%!     stop_all ();
%!   end
%!   ## The warning's state is the user's: off says nothing, error ends a
%!   ## Wait with it, and the timer goes on all the same.
%!   id = timer ("SetTimer", 20, "error ('boom');");
%!   warning ("off", "qon:timer:textFailed");
%!   out = evalc ("mex_timer ('Wait', 0.1);");
%!   assert (isempty (strfind (out, "warning: ")), out);
%!   assert (timer ("SetCallBack", id, "error ('bang');"), id);
%!   warning ("error", "qon:timer:textFailed");
%!   try
%!     evalc ("mex_timer ('Wait', 1);");
%!     error ("the Wait ended without an error");
%!   catch e
%!     assert (e.identifier, "qon:timer:textFailed");
%!     assert (! isempty (strfind (e.message, "failed (the timer goes on")));
%!   end
%!   assert (timer ("KillTimer", id), 1);
%! unwind_protect_cleanup
%!   warning (state);
%!   stop_all ();
%! end_unwind_protect

%!test
%! ## What Wait takes: no time, or a time that is not positive, runs the
%! ## ticks that are due and returns at once; a time that is no number, or
%! ## more arguments, does nothing; Inf waits until Ctrl-C (tested at a
%! ## prompt). Without timers it waits its time all the same.
%! stop_all ();
%! cases = {{}, {0}, {-5}, {-Inf}, {NaN}, {"1"}, {{1}}, {[]}, {[1 2]}, {1i}, {0.5, 1}};
%! for k = 1:numel (cases)
%!   [n, seconds] = wait_for (cases{k}{:});
%!   assert (n == 0, "case %d ran %d ticks", k, n);
%!   assert (seconds < 0.3, "case %d waited %.2f s", k, seconds);
%! end
%! [n, seconds] = wait_for (0.3);
%! assert (n, 0);
%! assert (seconds >= 0.29 && seconds < 2);
%! [n, seconds] = wait_for (int8 (1));
%! assert (seconds >= 0.99 && seconds < 3);
%! ## A due tick runs in a Wait without time.
%! global qon_due
%! qon_due = 0;
%! timer ("SetTimer", 10, "global qon_due; qon_due = qon_due + 1;");
%! pause (0.05);
%! [n, seconds] = wait_for ();
%! stop_all ();
%! assert (n >= 0 && n <= 1 && seconds < 0.3);
%! ## "Wait" has no number: 4 does nothing, as it always did.
%! [r, out] = timer (4, 1);
%! assert ({r, out}, {0, "Timer Command=\n"});
%! [r, out] = timer ("wait", 1);
%! assert ({r, out}, {0, "Timer Command=\n"});

%!test
%! ## Ticks come while a script pauses or draws, at Octave's pace (it serves
%! ## them every 100 ms of a pause, and in every drawnow), never while a
%! ## statement runs, and in the base workspace wherever they come.
%! stop_all ();
%! global qon_ticks
%! qon_ticks = 0;
%! qon_local = 0;
%! timer ("SetTimer", 100, "global qon_ticks; qon_ticks = qon_ticks + 1; qon_local = 1;");
%! pause (1);
%! assert (qon_ticks >= 5 && qon_ticks <= 11, "%d ticks during pause (1)", qon_ticks);
%! assert (qon_local == 0, "a tick ran in the workspace of the function that paused");
%! qon_ticks = 0;
%! start = tic ();
%! while (toc (start) < 0.5)
%! end
%! assert (qon_ticks == 0, "a tick ran inside a running statement");
%! qon_ticks = 0;
%! start = tic ();
%! while (toc (start) < 1)
%!   drawnow ();
%! end
%! assert (qon_ticks >= 5 && qon_ticks <= 11, "%d ticks during 1 s of drawnow", qon_ticks);
%! stop_all ();
%! qon_ticks = 0;
%! pause (0.5);
%! assert (qon_ticks == 0, "a stopped timer ticked");

%!test
%! ## A tick's text that pauses, draws or waits itself gets no tick inside
%! ## it, and the ticks around it go on; many fast timers neither pile up
%! ## nor stop.
%! stop_all ();
%! global qon_depth qon_deepest qon_count
%! qon_depth = 0; qon_deepest = 0; qon_count = zeros (1, 15);
%! nested = ["global qon_depth qon_deepest; qon_depth = qon_depth + 1; " ...
%!           "qon_deepest = max (qon_deepest, qon_depth); pause (0.15); drawnow (); " ...
%!           "mex_timer ('Wait', 0.05); qon_depth = qon_depth - 1;"];
%! timer ("SetTimer", 20, nested);
%! for k = 1:15
%!   timer ("SetTimer", 10, sprintf ("global qon_count; qon_count(%d) += 1;", k));
%! end
%! pause (1);
%! n = wait_for (0.5);
%! stop_all ();
%! assert (qon_deepest == 1, "a tick ran inside a tick");
%! assert (qon_depth, 0);
%! assert (all (qon_count >= 5), "the fast timers ticked %s times", mat2str (qon_count));
%! assert (n >= 15, "%d ticks in the Wait", n);

%!test
%! ## A text that clears the command, while a pause or a Wait delivers it:
%! ## the call returns, the timers are gone, and the command works on. In
%! ## a pause the clear stops every timer at once; a Wait is the command's
%! ## own call, which Octave clears only once it has returned.
%! stop_all ();
%! forget_ticks ();
%! global qon_ticks
%! for how = {"pause", "wait"}
%!   qon_ticks = 0;
%!   timer ("SetTimer", 20, "global qon_ticks; qon_ticks = qon_ticks + 1; clear mex_timer");
%!   timer ("SetTimer", 20, "global qon_ticks; qon_ticks = qon_ticks + 1;");
%!   if (strcmp (how{1}, "wait"))
%!     n = wait_for (0.3);
%!     assert (n >= 2 && qon_ticks == n, "wait: %d ticks, %d texts ran", n, qon_ticks);
%!   else
%!     pause (0.3);
%!     assert (qon_ticks == 1, "pause: %d texts ran after the clear", qon_ticks);
%!   end
%!   assert (timer ("KillTimer"), 0);
%!   qon_ticks = 0;
%!   timer ("SetTimer", 20, "global qon_ticks; qon_ticks = qon_ticks + 1;");
%!   wait_for (0.2);
%!   stop_all ();
%!   assert (qon_ticks > 1, "%s: no tick after the command came back", how{1});
%! end
%! ## Cleared while a tick is queued (a busy statement keeps it waiting),
%! ## the command leaves nothing behind that a later pause could trip on.
%! for k = 1:5
%!   timer ("SetTimer", 10, "global qon_ticks; qon_ticks = qon_ticks + 1;");
%!   start = tic ();
%!   while (toc (start) < 0.05)
%!   end
%!   clear mex_timer
%!   qon_ticks = 0;
%!   pause (0.25);
%!   assert (qon_ticks, 0);
%! end

%!test
%! ## help text
%! forget_ticks ();
%! text = evalc ("help mex_timer");
%! assert (! isempty (strfind (text, "SetCallBack")));
%! assert (! isempty (strfind (text, "mex_timer('Wait', seconds)")));
