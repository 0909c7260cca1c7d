function acc = qon_acceptor_start (varargin)
  % Starts the reference acceptor on a free loopback port with the given
  % extra options; returns its host text ("127.0.0.1,N"), trace path,
  % process and standard input. Waits until it listens.
  acc.dir = tempname ();
  mkdir (acc.dir);
  acc.trace = fullfile (acc.dir, "trace.txt");
  portfile = fullfile (acc.dir, "port");
  bin = fullfile (getenv ("QON_BIN"), "qon_acceptor");
  args = [{"--port", "0", "--port-file", portfile, "--trace", acc.trace, ...
           "--timeout", "120"}, varargin];
  [acc.in, acc.out, acc.pid] = popen2 (bin, args);
  for k = 1:2000
    if (exist (portfile, "file"))
      break;
    end
    pause (0.005);
  end
  if (! exist (portfile, "file"))
    error ("qon_acceptor did not start listening");
  end
  acc.port = str2double (fileread (portfile));
  acc.host = sprintf ("127.0.0.1,%d", acc.port - 2050);
end
