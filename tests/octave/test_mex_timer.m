% Octave-level tests of mex_timer: names, numbers, results and the table.
% A non-interactive Octave never ticks; ticks are tested at a prompt by
% tests/interactive/mex_timer_prompt.py.

%!function [r, out] = timer (varargin)
%!  ## One call, its result and what it printed.
%!  out = evalc ("r = mex_timer (varargin{:});");
%!endfunction

%!function stop_all ()
%!  evalc ("mex_timer ('KillTimer');");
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
%!   assert (r, 0, sprintf ("period %d of the table", k));
%!   assert (timer ("KillTimer"), 0, sprintf ("period %d started a timer", k));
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
%! ## help text
%! assert (! isempty (strfind (evalc ("help mex_timer"), "SetCallBack")));
