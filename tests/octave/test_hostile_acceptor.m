% qon_sendpipe against acceptors that misbehave on purpose: each gives the
% command's documented error or result, and the session goes on working.

%!function assert_error (call, message)
%!  try
%!    call ();
%!  catch err
%!    assert (err.message, ["qon_sendpipe: " message], func2str (call));
%!    return;
%!  end
%!  error ("no error from %s", func2str (call));
%!endfunction

%!function requests = poll_until (last)
%!  ## Polls until the request named LAST has been handed out; every request
%!  ## handed out on the way, as rows of name and argument.
%!  requests = cell (0, 2);
%!  for k = 1:2000
%!    evalc ("[flag, name, arg] = qon_sendpipe (400);");
%!    if (flag)
%!      requests(end+1, :) = {name, arg};
%!      if (strcmp (name, last))
%!        return;
%!      end
%!    end
%!  end
%!  error ("no request '%s' came; got %d", last, rows (requests));
%!endfunction

%!function [message, seconds] = failure (call, times)
%!  ## Makes CALL up to TIMES times, until it fails; the error message and
%!  ## the time the failing call took.
%!  for k = 1:times
%!    started = tic ();
%!    try
%!      call ();
%!    catch err
%!      seconds = toc (started);
%!      message = err.message;
%!      return;
%!    end
%!  end
%!  error ("%s did not fail in %d calls", func2str (call), times);
%!endfunction

%!function seconds = slowest (call, times)
%!  ## The longest of TIMES calls of CALL, each of which must succeed or
%!  ## fail with "Error polling on pipe." (after which the others are not
%!  ## made).
%!  seconds = 0;
%!  for k = 1:times
%!    started = tic ();
%!    try
%!      evalc ("call ();");
%!    catch err
%!      assert (err.message, "qon_sendpipe: Error polling on pipe.");
%!      seconds = max (seconds, toc (started));
%!      return;
%!    end
%!    seconds = max (seconds, toc (started));
%!  end
%!endfunction

%!function still_works (acc, value)
%!  ## A fresh pipe to a well-behaved acceptor opens, sends and closes.
%!  qon_sendpipe (100, acc.host, "M", "I", "v", 7);
%!  qon_sendpipe (200, value, 7);
%!  qon_acceptor_wait (acc, sprintf ("(type 11, 8 bytes): %d\n", value));
%!  qon_sendpipe (300, 7);
%!endfunction

%!test
%! ## The acceptor closes at once, or in the middle of a frame: the next
%! ## send or poll fails, the slot stays in use without a pipe until it is
%! ## closed, and nothing that never arrived is handed out.
%! qon_sendpipe_reset ();
%! acc = qon_acceptor_start ();
%! cases = {
%!   "close-at-once",   "sent close",         @() qon_sendpipe (400),       "Error polling on pipe."
%!   "close-at-once",   "sent close",         @() qon_sendpipe (200, 1, 0), "Error sending on pipe."
%!   "close-mid-frame", "sent partial frame", @() qon_sendpipe (400),       "Error polling on pipe."
%!   "close-mid-frame", "sent partial frame", @() qon_sendpipe (200, 1, 0), "Error sending on pipe."
%! };
%! unwind_protect
%!   for k = 1:rows (cases)
%!     peer = qon_hostile_start ("acceptor", cases{k, 1});
%!     unwind_protect
%!       qon_sendpipe (100, peer.host, "M", "I", "v");
%!       qon_acceptor_wait (peer, cases{k, 2});
%!       assert_error (cases{k, 3}, cases{k, 4});
%!       assert (qon_sendpipe (500, 0), 0);
%!       assert_error (@() qon_sendpipe (400), "Error polling on pipe.");
%!       qon_sendpipe (300, 0);
%!       [flag, name, arg] = qon_sendpipe (400);
%!       assert ({flag, name, arg}, {0, "", ""});
%!       still_works (acc, 100 + k);
%!     unwind_protect_cleanup
%!       qon_sendpipe_reset ();
%!       qon_hostile_stop (peer);
%!     end_unwind_protect
%!   end
%! unwind_protect_cleanup
%!   qon_acceptor_stop (acc);
%! end_unwind_protect

%!test
%! ## A frame longer than a message may be: its first 32767 bytes are one
%! ## message (a request, its argument cut to 1023 characters), the rest
%! ## another of an unknown type, dropped; the stream stays in step.
%! qon_sendpipe_reset ();
%! peer = qon_hostile_start ("acceptor", "oversize");
%! unwind_protect
%!   qon_sendpipe (100, peer.host, "M", "I", "v");
%!   qon_acceptor_wait (peer, "sent oversize frame");
%!   got = poll_until ("after");
%!   assert (got, {"big", repmat("a", 1, 1023); "after", "ok"});
%!   qon_sendpipe (200, 1, 0);
%!   assert (qon_sendpipe (500, 0), 1);
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_hostile_stop (peer);
%! end_unwind_protect

%!test
%! ## Malformed messages: empty and unknown frames, a text without its zero
%! ## byte, a header whose counts would need gigabytes, short data packets,
%! ## a name too long, a header that fits no form. The requests among them
%! ## come out in order, no gigabyte is allocated, and the pipe stays open.
%! qon_sendpipe_reset ();
%! peer = qon_hostile_start ("acceptor", "malformed");
%! unwind_protect
%!   qon_sendpipe (100, peer.host, "M", "I", "v");
%!   qon_acceptor_wait (peer, "sent malformed frames");
%!   before = qon_vm_peak ();
%!   assert (poll_until ("after"), {"noterm", "x"; "", ""; "after", "ok"});
%!   assert (qon_vm_peak () - before < 512 * 1024);
%!   qon_sendpipe (200, 1, 0);
%!   assert (qon_sendpipe (500, 0), 1);
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_hostile_stop (peer);
%! end_unwind_protect

%!test
%! ## A frame that has not begun is not waited for: with one byte of its
%! ## length come, a poll returns at once with nothing. A frame whose body
%! ## has begun is read whole, however it is split up.
%! qon_sendpipe_reset ();
%! lone = qon_hostile_start ("acceptor", "lone-header-byte");
%! split = qon_hostile_start ("acceptor", "split-body");
%! silent = qon_hostile_start ("acceptor", "silent");
%! unwind_protect
%!   qon_sendpipe (100, lone.host, "M", "I", "v", 0);
%!   qon_acceptor_wait (lone, "sent one byte");
%!   [flag, name, arg] = qon_sendpipe (400);
%!   assert ({flag, name, arg}, {0, "", ""});
%!   qon_sendpipe (200, 1, 0);
%!   qon_acceptor_wait (lone, "sent the rest");
%!   assert (poll_until ("late"), {"late", "call"});
%!
%!   qon_sendpipe (100, split.host, "M", "I", "v", 1);
%!   qon_acceptor_wait (split, "sent first part");
%!   assert (poll_until ("split"), {"split", repmat("b", 1, 100)});
%!
%!   ## An acceptor that never reads nor answers holds nothing up.
%!   qon_sendpipe (100, silent.host, "M", "I", "v", 2);
%!   qon_acceptor_wait (silent, "silent");
%!   for k = 1:100
%!     qon_sendpipe (200, k, 2);
%!   end
%!   assert (qon_sendpipe (400), 0);
%!   assert (arrayfun (@(s) qon_sendpipe (500, s), 0:2), [1 1 1]);
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_hostile_stop (lone);
%!   qon_hostile_stop (split);
%!   qon_hostile_stop (silent);
%! end_unwind_protect

%!test
%! ## Peers that leave a wait unanswered: one that stops reading (its socket
%! ## buffers fill, then no send finds room), one that stops in the middle
%! ## of a frame, one whose backlog is full and never accepts. Each call
%! ## gives up after the time-out with its documented error; a lost pipe
%! ## keeps its slot until it is closed, a failed open leaves it free; no
%! ## descriptor is left behind.
%! qon_sendpipe_reset ();
%! acc = qon_acceptor_start ();
%! descriptors = numel (dir ("/proc/self/fd"));
%! many = char (arrayfun (@(k) sprintf ("v%04d", k), 1:1000, "uniformoutput", false));
%! x = (1:1000)';
%! cases = {
%!   "never-read",      "reading no more",    many, @(h) qon_sendpipe (200, x, 0),              100000, "Error sending on pipe."
%!   "never-read",      "reading no more",    "v",  @(h) qon_sendpipe (250, 0, 1),              1e6,    "Error sending on pipe."
%!   "stall-mid-frame", "sent partial frame", "v",  @(h) qon_sendpipe (200, 1, 0),              1,      "Error sending on pipe."
%!   "stall-mid-frame", "sent partial frame", "v",  @(h) qon_sendpipe (400),                    1,      "Error polling on pipe."
%!   "full-backlog",    "full",               "",   @(h) qon_sendpipe (100, h, "M", "I", "v"), 1,      "Unable to open sendpipe."
%! };
%! unwind_protect
%!   for k = 1:rows (cases)
%!     [scenario, step, names, call, times, text] = cases{k, :};
%!     peer = qon_hostile_start ("acceptor", scenario);
%!     unwind_protect
%!       if (! isempty (names))
%!         qon_sendpipe (100, peer.host, "M", "I", names);
%!       end
%!       qon_acceptor_wait (peer, step);
%!       assert (qon_sendpipe ("timeout", 1), 10);
%!       [message, seconds] = failure (@() call (peer.host), times);
%!       assert (message, ["qon_sendpipe: " text], scenario);
%!       assert (seconds > 0.9 && seconds < 5, "%s: gave up after %.2f s", scenario, seconds);
%!       assert (qon_sendpipe (500, 0), 0);
%!       if (! isempty (names))
%!         assert_error (@() qon_sendpipe (400), "Error polling on pipe.");
%!         assert_error (@() qon_sendpipe (100, acc.host, "M", "I", "v"), "A send pipe is already open.");
%!         qon_sendpipe (300, 0);
%!       end
%!       [flag, name, arg] = qon_sendpipe (400);
%!       assert ({flag, name, arg}, {0, "", ""});
%!       qon_sendpipe (150, acc.host, "M", "I", 0);
%!       qon_sendpipe (300, 0);
%!       still_works (acc, 200 + k);
%!     unwind_protect_cleanup
%!       qon_sendpipe_reset ();
%!       qon_hostile_stop (peer);
%!     end_unwind_protect
%!   end
%!   assert (numel (dir ("/proc/self/fd")), descriptors);
%! unwind_protect_cleanup
%!   qon_acceptor_stop (acc);
%! end_unwind_protect

%!test
%! ## Peers that never stop sending: a flood of messages (many of the
%! ## ignored type, then a numbered request, over and over) and bytes at
%! ## random. No call is held by what keeps arriving; the flood's requests
%! ## come out in order, none missing; the session works on.
%! qon_sendpipe_reset ();
%! acc = qon_acceptor_start ();
%! peer = qon_hostile_start ("acceptor", "flood");
%! garbage = qon_hostile_start ("acceptor", "garbage");
%! unwind_protect
%!   qon_sendpipe (100, peer.host, "M", "I", "v", 0);
%!   qon_acceptor_wait (peer, "flooding");
%!   before = qon_vm_peak ();
%!   assert (slowest (@() qon_sendpipe (200, 1, 0), 20) < 2);
%!   assert (slowest (@() qon_sendpipe (400), 20) < 2);
%!   assert (qon_vm_peak () - before < 512 * 1024);
%!   got = poll_until ("flood");
%!   for k = 1:30
%!     evalc ("[flag, name, arg] = qon_sendpipe (400);");
%!     got(end+1, :) = {name, arg};
%!   end
%!   assert (all (strcmp (got(:, 1), "flood")));
%!   ## The twenty polls above handed out the first twenty.
%!   assert (str2double (got(:, 2))', 21:51);
%!   qon_sendpipe (300, 0);
%!
%!   qon_sendpipe (100, garbage.host, "M", "I", "v", 0);
%!   qon_acceptor_wait (garbage, "sending garbage");
%!   assert (slowest (@() qon_sendpipe (400), 20) < 2);
%!   qon_sendpipe (300, 0);
%!   while (qon_sendpipe (400))
%!   end
%!   still_works (acc, 300);
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_hostile_stop (peer);
%!   qon_hostile_stop (garbage);
%!   qon_acceptor_stop (acc);
%! end_unwind_protect

%!test
%! ## A flood of the shortest requests there are: the queue keeps what
%! ## arrived within its bound and says once that it drops the rest; the
%! ## session's memory stays bounded.
%! qon_sendpipe_reset ();
%! peer = qon_hostile_start ("acceptor", "request-flood");
%! unwind_protect
%!   qon_sendpipe (100, peer.host, "M", "I", "v", 0);
%!   qon_acceptor_wait (peer, "flooding requests");
%!   before = qon_vm_peak ("VmRSS");
%!   full = 0;
%!   calls = 0;
%!   while (calls < 200 && (full == 0 || calls < filled + 5))
%!     said = evalc ("qon_sendpipe (200, 1, 0);");
%!     calls++;
%!     if (full == 0)
%!       filled = calls;
%!     end
%!     full += numel (strfind (said, "Remote function request queue full"));
%!   end
%!   assert (full, 1);
%!   assert (qon_vm_peak ("VmRSS") - before < 512 * 1024);
%!   [flag, name, arg] = qon_sendpipe (400);
%!   assert ({flag, name, arg}, {1, "", ""});
%!   qon_sendpipe (300, 0);
%! unwind_protect_cleanup
%!   ## Handing out a million requests one by one would take long: a
%!   ## fresh module has none.
%!   clear qon_sendpipe;
%!   qon_hostile_stop (peer);
%! end_unwind_protect
