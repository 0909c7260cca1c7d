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

%!function n = threads ()
%!  ## The threads of this process.
%!  n = numel (dir ("/proc/self/task")) - 2;
%!endfunction

%!function tick_and_clear (k)
%!  ## A fast timer whose ticks come in a Wait and in drawnow, and the
%!  ## command cleared every tenth time, often with a tick still queued.
%!  evalc ("mex_timer ('SetTimer', 10, 'qon_longrun_ticks = 1;'); mex_timer ('Wait', 0.011);");
%!  drawnow ();
%!  if (mod (k, 10) == 0)
%!    clear mex_timer
%!  else
%!    evalc ("mex_timer ('KillTimer');");
%!  end
%!endfunction

%!test
%! ## Timers that tick in waits and draws, started, stopped and cleared
%! ## 1,000 times, leave neither threads nor memory behind: the worker
%! ## that serves pause and drawnow is joined whenever the command goes.
%! clear mex_timer
%! before = threads ();
%! tick_and_clear (1);
%! early = qon_vm_peak ("VmRSS");
%! for k = 2:1000
%!   tick_and_clear (k);
%! end
%! clear mex_timer
%! late = qon_vm_peak ("VmRSS");
%! evalin ("base", "clear qon_longrun_ticks");
%! assert (threads () == before, "%d threads before, %d after", before, threads ());
%! assert (late <= early + 20000, "resident memory grew from %d KiB to %d KiB", early, late);
