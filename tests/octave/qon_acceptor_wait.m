function trace = qon_acceptor_wait (acc, text)
  % Waits until the acceptor's trace holds TEXT; returns the whole trace.
  % Fails when TEXT does not come within a few seconds.
  for k = 1:2000
    trace = fileread (acc.trace);
    if (! isempty (strfind (trace, text)))
      return;
    end
    pause (0.005);
  end
  error ("acceptor trace lacks '%s':\n%s", text, trace);
end
