function peer = qon_hostile_start (role, scenario)
  % Starts the misbehaving peer of the hostile-peer tests: ROLE "acceptor"
  % (a free port of 127.0.0.1; host text "127.0.0.1,N") or "datalog" (port
  % 5050 of a loopback address of its own; host text that address), every
  % connection served by SCENARIO. Its log of steps is peer.trace, so that
  % qon_acceptor_wait works on it. Returns once it listens.
  peer.dir = tempname ();
  mkdir (peer.dir);
  peer.trace = fullfile (peer.dir, "log.txt");
  ready = fullfile (peer.dir, "ready");
  script = fullfile (fileparts (mfilename ("fullpath")), "..", "hostile", "hostile_peer.py");
  [peer.in, peer.out, peer.pid] = popen2 ("python3", {script, role, scenario, ...
                                          "--ready", ready, "--log", peer.trace});
  for k = 1:2000
    if (exist (ready, "file"))
      break;
    end
    pause (0.005);
  end
  if (! exist (ready, "file"))
    error ("hostile_peer.py %s %s did not start listening", role, scenario);
  end
  where = strsplit (strtrim (fileread (ready)));
  if (strcmp (role, "acceptor"))
    peer.host = sprintf ("127.0.0.1,%d", str2double (where{2}) - 2050);
  else
    peer.host = where{1};
  end
end
