% Octave-level tests of qon_sendpipe's action names: each name does what its
% number does, with the same arguments, results, printed texts and errors,
% and the acceptor sees the same exchange.

%!function [printed, results] = call (nout, action, varargin)
%!  ## One call with NOUT results: what it printed, and its results or its
%!  ## error.
%!  err = [];
%!  r = cell (1, nout);
%!  if (nout == 0)
%!    printed = evalc ("try, qon_sendpipe (action, varargin{:}); catch err, end");
%!  else
%!    printed = evalc ("try, [r{:}] = qon_sendpipe (action, varargin{:}); catch err, end");
%!  end
%!  if (isempty (err))
%!    results = r;
%!  else
%!    results = {err.message};
%!  end
%!endfunction

%!function [rest, received] = split_received (printed)
%!  ## When a request that the acceptor sent arrives (in which call's drain)
%!  ## is a matter of timing: its "Received" lines are compared as a whole.
%!  lines = strsplit (printed, "\n");
%!  mask = strncmp (lines, "Received   remote function request: ", 36);
%!  received = lines(mask);
%!  rest = strjoin (lines(! mask), "\n");
%!endfunction

%!function log = session (names)
%!  ## The same session against a fresh acceptor, with the actions given by
%!  ## NAMES (a struct of names or of numbers); every call's printed text
%!  ## and results or error, the requests received on the way, then the
%!  ## acceptor's trace without its ports.
%!  qon_sendpipe_reset ();
%!  acc = qon_acceptor_start ("--request-after", "1:plot knee  heel", "--request-after", "2:stop");
%!  log = {};
%!  received = {};
%!  unwind_protect
%!    a = names;
%!    steps = {
%!      1, {a.isopen, 0}
%!      0, {a.open, acc.host, "walker", "s01", ["x "; "yy"], 0}
%!      1, {a.isopen, 0}
%!      1, {a.isopen}
%!      0, {a.open, acc.host, "m", "i", "z", 0}
%!      0, {a.open, acc.host, "m", "i", ["a"; "a"], 5}
%!      0, {a.open, acc.host, "m"}
%!      0, {a.send, [1 9; -2.5 9], 0}
%!      0, {a.send, [1; 2; 3], 0}
%!      0, {a.send}
%!      0, {a.value, 0, 4}
%!      0, {a.value, 0}
%!      0, {a.broadcast, acc.host, "B", "C", 3}
%!      0, {a.broadcast, acc.host, "B", "C", 3}
%!      0, {a.value, 3, 1.234567}
%!      0, {a.value, 4, 1}
%!      0, {a.send, [0.5; 3], 0}
%!      1, {a.isopen, 3}
%!      0, {a.close, 3}
%!      0, {a.close, 3}
%!      1, {a.isopen, 100}
%!      0, {a.open, "127.0.0.1,-2049", "m", "i", "z", 7}
%!    };
%!    for k = 1:rows (steps)
%!      [printed, results] = call (steps{k, 1}, steps{k, 2}{:});
%!      [printed, got] = split_received (printed);
%!      received = [received got];
%!      log(end+1, :) = {k, printed, results};
%!    end
%!    ## Both requests follow the data packets; they may need a few polls.
%!    handed = 0;
%!    for k = 1:2000
%!      [printed, results] = call (3, a.request);
%!      [printed, got] = split_received (printed);
%!      received = [received got];
%!      if (results{1} == 1)
%!        log(end+1, :) = {"request", printed, results};
%!        handed++;
%!      end
%!      if (handed == 2)
%!        break;
%!      end
%!      pause (0.001);
%!    end
%!    [printed, results] = call (3, a.request);
%!    log(end+1, :) = {"no request", printed, results};
%!    log(end+1, :) = {"received", strjoin(received, "\n"), {}};
%!    [printed, results] = call (0, a.close);
%!    log(end+1, :) = {"close", printed, results};
%!    log(end+1, :) = {"open after close", "", {qon_sendpipe(500, 0)}};
%!    qon_acceptor_wait (acc, "pipe 1: closed after 2 data packets");
%!  unwind_protect_cleanup
%!    qon_sendpipe_reset ();
%!    trace = qon_acceptor_stop (acc);
%!  end_unwind_protect
%!  lines = strsplit (trace, "\n");
%!  ports = ! cellfun (@isempty, regexp (lines, "listening on|connected from"));
%!  lines = lines(! ports);
%!  ## The acceptor serves the two pipes side by side: each pipe's lines
%!  ## keep their order, but how they interleave is a matter of timing.
%!  pipe = regexp (lines, "^pipe (\\d+):", "tokens", "once");
%!  pipe = cellfun (@(t) pipe_of_line (t), pipe);
%!  [~, order] = sort (pipe);
%!  log(end+1, :) = {"trace", strjoin(lines(order), "\n"), {}};
%!endfunction

%!function n = pipe_of_line (t)
%!  ## The pipe a trace line is about; lines about no pipe go last.
%!  if (isempty (t))
%!    n = Inf;
%!  else
%!    n = str2double (t{1});
%!  end
%!endfunction

%!test
%! ## Each name against its number, over one whole session each.
%! numbers = struct ("open", 100, "broadcast", 150, "send", 200, "value", 250, ...
%!                   "close", 300, "request", 400, "isopen", 500);
%! names = cell2struct (fieldnames (numbers), fieldnames (numbers));
%! by_number = session (numbers);
%! by_name = session (names);
%! assert (rows (by_name), rows (by_number));
%! for k = 1:rows (by_number)
%!   ## (Each row: the step, what it printed, its results or error.)
%!   assert (by_name(k, :), by_number(k, :));
%! end
%! ## The session did what it should: the request, an error and the trace.
%! requests = by_name(strcmp (by_name(:, 1), "request"), 3);
%! assert (requests, {{1, "plot", "knee  heel"}; {1, "stop", ""}});
%! assert (by_name(strcmp (by_name(:, 1), "received"), 2), ...
%!         {"Received   remote function request: plot\nReceived   remote function request: stop"});
%! assert (by_name{5, 3}, {"qon_sendpipe: A send pipe is already open."});
%! assert (! isempty (strfind (by_name{end, 2}, "pipe 2: value 't_broadcast' = 1.23457")));

%!test
%! ## The time-out is named only; numbers are truncated; case matters, and a
%! ## text that names no action is refused, naming it and the actions, even
%! ## when its first character's code is an action's number ("d" is 100).
%! qon_sendpipe_reset ();
%! assert (qon_sendpipe ("timeout", 4), 10);
%! assert (qon_sendpipe ("timeout"), 4);
%! qon_sendpipe_reset ();
%! assert (qon_sendpipe (500.9, 0), qon_sendpipe ("isopen", 0));
%! list = [". The actions are 'open', 'broadcast', 'send', 'value', 'close', " ...
%!         "'request', 'isopen', 'timeout', or the numbers 100, 150, 200, 250, " ...
%!         "300, 400, 500."];
%! refused = {"Open", "OPEN", "open ", " open", "d", "", "isOpen", "Timeout", ...
%!            ["op"; "en"], repmat("x", 1, 65)};
%! shown = {"Open", "OPEN", "open ", " open", "d", "", "isOpen", "Timeout", ...
%!          "oepn", [repmat("x", 1, 64) "..."]};
%! for k = 1:numel (refused)
%!   [printed, results] = call (0, refused{k}, "h", "m", "i", "x");
%!   assert ({printed, results}, {"", {["qon_sendpipe: An unknown action was specified: '" shown{k} "'" list]}});
%! end
%! assert (qon_sendpipe ("isopen", 0), 0);
%! ## Numbers that name no action print themselves before the error, as
%! ## they always did.
%! numbers = {-1, "Action -1"; 0, "Action 0"; 99, "Action 99"; 101.5, "Action 101.5"; ...
%!            NaN, "Action nan"; -Inf, "Action -inf"};
%! for k = 1:rows (numbers)
%!   assert (evalc ("try, qon_sendpipe (numbers{k, 1}); catch, end"), numbers{k, 2});
%! end

%!test
%! ## help lists the names.
%! text = evalc ("help qon_sendpipe");
%! for name = {"'open'", "'broadcast'", "'send'", "'value'", "'close'", "'request'", "'isopen'"}
%!   assert (! isempty (strfind (text, name{1})), "help lacks %s", name{1});
%! end
