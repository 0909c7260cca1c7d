function bench_peer_stop (peer)
  % A peer ends at the end of its input; one that has not within seconds
  % is killed.
  if (peer.pid <= 0)
    return;
  end
  fclose (peer.in);
  fclose (peer.out);
  for k = 1:500
    if (waitpid (peer.pid, WNOHANG) == peer.pid)
      return;
    end
    pause (0.01);
  end
  kill (peer.pid, 9);
  waitpid (peer.pid);
end
