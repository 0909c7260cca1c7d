function trace = qon_acceptor_stop (acc)
  % Ends the acceptor (it sends its close message to every open pipe),
  % waits for it and returns its trace.
  try
    qon_acceptor_command (acc, "quit");
  catch
  end
  fclose (acc.in);
  waitpid (acc.pid);
  fclose (acc.out);
  trace = fileread (acc.trace);
  confirm_recursive_rmdir (false, "local");
  rmdir (acc.dir, "s");
end
