% mex_timer started and stopped 100,000 times in one session holds its
% memory.

%!function start_and_stop ()
%!  evalc ("mex_timer ('KillTimer', mex_timer ('SetTimer', 100000, 'k = 1;'));");
%!endfunction

%!test
%! [early, late] = qon_long_run (@start_and_stop, 100000);
%! assert (late <= 1.1 * early);
%! assert (evalc ("r = mex_timer ('KillTimer');"), "Timer Command=KillTimer\n");
%! assert (r, 0);
