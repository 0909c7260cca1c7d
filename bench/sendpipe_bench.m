function sendpipe_bench (bin, frames, vars)
  % Streams FRAMES data packets of VARS values to qon_acceptor, once with
  % qon_sendpipe and once as the same wire bytes sent from Octave code with
  % the sockets package. Prints frames per second of each and the ratio of
  % the times, qon / peer: below 1 means qon_sendpipe is faster. Each side
  % is timed from its first data packet to its close message; then the
  % acceptor's recording must hold every frame, so that a fast but lossy
  % sender cannot win.
  rand ("seed", 11);
  x = rand (vars, frames) * 100 - 50;
  names = char (arrayfun (@(k) sprintf ("v%02d", k), 1:vars, "uniformoutput", false));
  printf ("%d frames x %d variables, one packet per frame\n", frames, vars);
  printf ("%-28s %10s %12s\n", "sender", "time (s)", "frames/s");

  acc = start_acceptor (bin);
  qon_sendpipe (100, sprintf ("127.0.0.1,%d", acc.port - 2050), "bench", "qon", names);
  tic ();
  for k = 1:frames
    qon_sendpipe (200, x(:, k), 0);
  end
  qon_sendpipe (300, 0);
  ours = toc ();
  check_recording (acc, x);
  printf ("%-28s %10.3f %12.0f\n", "qon_sendpipe", ours, frames / ours);

  peer = peer_send (bin, names, x);
  if (isempty (peer))
    return;
  end
  printf ("%-28s %10.3f %12.0f\n", "sockets send", peer, frames / peer);
  printf ("ratio of times qon / peer: %.2f (below 1: qon_sendpipe is faster)\n", ours / peer);
end

function t = peer_send (bin, names, x)
  t = [];
  try
    pkg load sockets
  catch e
    printf ("%-28s peer unavailable (%s)\n", "sockets send", e.message);
    return;
  end
  acc = start_acceptor (bin);
  s = socket (AF_INET, SOCK_STREAM, 0);
  if (connect (s, struct ("addr", "127.0.0.1", "port", acc.port)) != 0)
    error ("sockets: cannot connect to qon_acceptor");
  end
  send (s, text_frame (1, sprintf ("bench peer %d 0", rows (names))));
  for k = 1:rows (names)
    send (s, text_frame (3, sprintf ("%s %g", names(k, :), 0)));
  end
  send (s, text_frame (2, ""));
  tic ();
  for k = 1:columns (x)
    % Type byte, three zero bytes, then big-endian singles.
    body = [uint8([11 0 0 0]), typecast(swapbytes (single (x(:, k)')), "uint8")];
    send (s, [uint8([bitshift(numel (body), -8), bitand(numel (body), 255)]), body]);
  end
  send (s, text_frame (127, ""));
  t = toc ();
  disconnect (s);
  check_recording (acc, x);
end

function f = text_frame (type, text)
  % A text message keeps its terminating zero byte inside the frame.
  body = [uint8(type), uint8(text), uint8(0)];
  f = [uint8([bitshift(numel (body), -8), bitand(numel (body), 255)]), body];
end

function acc = start_acceptor (bin)
  % The acceptor records what it receives and ends with its one pipe.
  acc.dir = tempname ();
  mkdir (acc.dir);
  acc.record = fullfile (acc.dir, "recording.dat");
  portfile = fullfile (acc.dir, "port");
  [acc.in, acc.out, acc.pid] = popen2 (fullfile (bin, "qon_acceptor"), ...
      {"--port", "0", "--port-file", portfile, "--trace", "/dev/null", ...
       "--record", acc.record, "--exit-after-pipes", "1", "--timeout", "300", "--no-stdin"});
  for k = 1:2000
    if (exist (portfile, "file") && ! isempty (fileread (portfile)))
      break;
    end
    pause (0.005);
  end
  acc.port = str2double (fileread (portfile));
end

function check_recording (acc, x)
  waitpid (acc.pid);
  fclose (acc.in);
  fclose (acc.out);
  out = cell (1, 5);
  evalc ("[out{:}] = qon_read_dataset (acc.record);");
  confirm_recursive_rmdir (false, "local");
  rmdir (acc.dir, "s");
  assert (isequal (out{5}, double (single (x'))), "qon_acceptor did not record every frame as sent");
end
