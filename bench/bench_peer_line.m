function line = bench_peer_line (peer, limit)
  % The peer's output pipe does not block: wait for a whole line, within
  % LIMIT seconds, or until the peer has ended.
  started = tic ();
  while (true)
    line = fgetl (peer.out);
    if (ischar (line))
      return;
    end
    if (waitpid (peer.pid, WNOHANG) == peer.pid || toc (started) > limit)
      line = "missing (the peer ended without an answer)";
      return;
    end
    fclear (peer.out);
    pause (0.002);
  end
end
