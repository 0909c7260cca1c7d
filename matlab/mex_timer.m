% MEX_TIMER  Run command texts periodically from timers.
%
%   id = mex_timer('SetTimer', period, text)
%       Starts a timer that evaluates TEXT every PERIOD milliseconds and
%       returns its id (never 0), or 0 when no timer could be started. At
%       most 16 timers run at once. PERIOD is one finite real number of
%       any numeric class, truncated to whole milliseconds; anything else
%       (NaN, Inf, -Inf, a complex number, an empty or longer array, a
%       logical, a text, a cell, a struct) starts no timer and returns 0.
%       Periods of 0 to 9 ms run at 10 ms; a negative period is taken as
%       the longest one, about 24.8 days, as the Windows timers take it.
%
%   r = mex_timer('SetCallBack', id, text)
%       Replaces the text of the running timer ID; the next tick runs the
%       new text. Returns ID, or 0 when no timer has that id.
%
%   r = mex_timer('KillTimer', id)
%       Stops the timer ID. Returns 1 when it was stopped, 0 when no timer
%       has that id.
%
%   r = mex_timer('KillTimer')
%       Stops every timer. Returns 1 if any timer was running, else 0.
%
%   The command may be given by its number instead of its name: 1
%   SetTimer, 2 SetCallBack, 3 KillTimer (numbers are truncated, so 1.7
%   acts as 1). Names are case sensitive. Every call prints
%   "Timer Command=<name>", with an empty name for anything else, and
%   returns one double; unknown commands and wrong argument counts return
%   0 and change nothing. No call raises an error.
%
%   Texts are kept and run whole, whatever their length; a text that
%   cannot be stored (no memory) makes SetTimer and SetCallBack return 0
%   and change nothing. A timer with an empty text ticks without
%   evaluating anything. Errors in a text are not
%   reported and do not stop its timer; a text may call mex_timer itself,
%   for example to stop its own timer.
%
%   In Octave, ticks are delivered while Octave waits for input at its
%   prompt (or at input and keyboard prompts), never while a statement,
%   a pause or a script runs; a non-interactive Octave (--eval, a script,
%   input from a pipe) never ticks. In MATLAB on Windows, ticks come from
%   the Windows timers through MATLAB's event loop.
%
%   Clearing the command (clear mex_timer) or leaving Octave stops every
%   timer.
%
%   Example:
%     n = 0;
%     id = mex_timer('SetTimer', 500, 'n = n + 1;');
%     % ... wait at the prompt, then:
%     mex_timer('KillTimer', id);
%
%   See also QON_READ_DATASET, QON_SENDPIPE, DATALOG_CLIENT.
