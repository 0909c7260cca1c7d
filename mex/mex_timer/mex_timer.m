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
%   n = mex_timer('Wait', seconds)
%       Waits SECONDS (a real number of any numeric class; Inf waits until
%       Ctrl-C) while every tick that falls due runs, in the order they
%       fall due, and returns the number of ticks that ran. Without
%       SECONDS, or with zero or a negative number, runs the ticks that
%       are due and returns at once; with a SECONDS that is no number
%       (NaN, a text, an empty or longer array) or more arguments, does
%       nothing and returns 0. Ctrl-C ends the wait as it ends any
%       statement. Inside a tick's own text, Wait waits without ticks.
%
%   The command may be given by its number instead of its name: 1
%   SetTimer, 2 SetCallBack, 3 KillTimer (numbers are truncated, so 1.7
%   acts as 1); Wait has no number. Names are case sensitive. Every call prints
%   "Timer Command=<name>", with an empty name for anything else, and
%   returns one double; unknown commands and wrong argument counts return
%   0 and change nothing. No call raises an error of its own.
%
%   Texts are kept and run whole, whatever their length; a text that
%   cannot be stored (no memory) makes SetTimer and SetCallBack return 0
%   and change nothing. A timer with an empty text ticks without
%   evaluating anything. A text may call mex_timer itself, for example to
%   stop its own timer.
%
%   A text that fails does not stop its timer. Its first failure is
%   reported, once the text has ended, by one warning with the identifier
%   'qon:timer:textFailed' that names the timer and the error's message:
%     warning: mex_timer: the text of timer 3 failed (the timer goes on;
%     later failures of this text are not reported): boom
%   Later failures of the same text are not reported; a new text given by
%   SetCallBack is reported at its own first failure. The warning comes
%   where the tick runs (at the prompt, in pause, drawnow or Wait);
%   warning('off', 'qon:timer:textFailed') silences it, and
%   warning('error', 'qon:timer:textFailed') makes it an error there,
%   which ends a Wait as the text's own errors do not.
%
%   Ticks run on the interpreter thread between statements, never in the
%   middle of one. In Octave they come
%     - while Octave waits for input at its prompt (or at input and
%       keyboard prompts), at their period;
%     - in mex_timer('Wait', seconds), at their period;
%     - while pause sleeps and in drawnow, in scripts and in --eval runs
%       too: Octave looks for them every 100 ms of a pause and once per
%       drawnow, so a faster timer ticks at most that often there (the
%       periods it missed are dropped, not made up in a burst).
%   A busy statement or loop that neither pauses nor draws gets no tick
%   until it ends. Texts run in the base workspace, wherever the tick is
%   delivered from. A tick never runs inside another tick's text: a text
%   that pauses, draws or waits holds the other timers' ticks until it
%   ends. In MATLAB on Windows, ticks come from the Windows timers
%   through MATLAB's event loop, and Wait hands them out too (Ctrl-C does
%   not end it there).
%
%   Clearing the command (clear mex_timer) or leaving Octave stops every
%   timer.
%
%   Example:
%     n = 0;
%     id = mex_timer('SetTimer', 100, 'n = n + 1;');
%     mex_timer('Wait', 1);        % n is about 10 now
%     pause(1);                    % up to 10 more
%     mex_timer('KillTimer', id);
%
%   See also QON_READ_DATASET, QON_SENDPIPE, DATALOG_CLIENT.
