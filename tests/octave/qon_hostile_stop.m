function trace = qon_hostile_stop (peer)
  % Ends a peer started by qon_hostile_start; returns its log.
  kill (peer.pid, 15);
  waitpid (peer.pid);
  fclose (peer.in);
  fclose (peer.out);
  trace = fileread (peer.trace);
  confirm_recursive_rmdir (false, "local");
  rmdir (peer.dir, "s");
end
