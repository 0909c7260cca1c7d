function sendpipe_bench (bin, frames, vars, peer_frames, repeats)
  % Figure 4: the time per call of qon_sendpipe action 200 (VARS values,
  % one data packet each) streaming FRAMES frames to qon_acceptor from one
  % Octave loop, against (a) the floor: a plain C++ loop that sends the
  % same frames, one send each (qon_bench_send_floor), plus an empty MEX
  % module called with the same arguments in the same loop, which is what
  % the host costs per call; and (b) the same 46-byte frames sent from
  % Octave code with the sockets package's send and with
  % instrument-control's tcpclient write (PEER_FRAMES frames each: they
  % are slow). The sides take turns in every round. After each stream the
  % acceptor's recording must hold every frame, so that a fast but lossy
  % sender cannot win. The acceptor takes frames in batches (--batch-us),
  % as a program that reads once per display refresh does; an extra line
  % gives qon_sendpipe against an acceptor that waits in poll for every
  % frame, which each send then pays to wake, and one for the pipe
  % library's send and drain from a C++ loop (qon_bench_send_loop), which
  % tells the library's cost from the host's.
  rand ("seed", 11);
  x = rand (vars, frames) * 100 - 50;
  names = char (arrayfun (@(k) sprintf ("v%02d", k), 1:vars, "uniformoutput", false));
  peers = {"sockets", "instrument-control"};
  have = cellfun (@bench_have_package, peers);
  batch = 1000;
  us = NaN (repeats, 7);
  for r = 1:repeats
    us(r, 1) = empty_calls (x);
    us(r, 6) = tool_calls (bin, "qon_bench_send_floor", x, batch);
    us(r, 7) = tool_calls (bin, "qon_bench_send_loop", x, batch);
    us(r, 2) = qon_calls (bin, names, x, batch);
    if (have(1))
      us(r, 3) = peer_calls (bin, names, x(:, 1:peer_frames), @sockets_peer, batch);
    end
    if (have(2))
      us(r, 4) = peer_calls (bin, names, x(:, 1:peer_frames), @tcpclient_peer, batch);
    end
    us(r, 5) = qon_calls (bin, names, x, 0);
  end
  printf ("%d frames x %d variables (peers %d frames), %d rounds; time per call\n", frames, vars, peer_frames, repeats);
  s = @(name, k) struct ("name", name, "samples", us(:, k), "unit", "us");
  m = median (us, 1);
  base = struct ("name", "floor+empty", "samples", us(:, 6) + us(:, 1), "unit", "us");
  ratio = m(2) / median (us(:, 6) + us(:, 1));
  bench_line ("fig 4  qon_sendpipe 200 / (C++ send + empty MEX call)", s ("qon", 2), base, ratio, "<= 2", ratio <= 2);
  bench_line ("extra  qon_sendpipe 200, time / empty MEX call", s ("qon", 2), s ("empty", 1), m(2) / m(1), "-", true);
  bench_line ("extra  C++ send floor, time / empty MEX call", s ("floor", 6), s ("empty", 1), m(6) / m(1), "-", true);
  bench_line ("extra  send pipe library without Octave, time / floor", s ("library", 7), s ("floor", 6), m(7) / m(6), "-", true);
  for k = 1:2
    if (have(k))
      label = sprintf ("fig 4  qon_sendpipe 200, speed-up over %s", {"sockets send", "tcpclient write"}{k});
      goal = {">= 2", "-"}{k};
      bench_line (label, s ("qon", 2), s (peers{k}, k + 2), m(k + 2) / m(2), goal, k == 2 || m(3) / m(2) >= 2);
    else
      printf ("fig 4  %s: peer unavailable (Debian package octave-%s)\n", peers{k}, peers{k});
    end
  end
  bench_line ("extra  qon_sendpipe 200, polling acceptor, time / empty", s ("qon", 5), s ("empty", 1), m(5) / m(1), "-", true);
end

function t = empty_calls (x)
  tic ();
  for k = 1:columns (x)
    qon_bench_empty (200, x(:, k), 0);
  end
  t = toc () / columns (x) * 1e6;
end

function t = tool_calls (bin, tool, x, batch)
  % A C++ sender of the same frames, which reads them from a file.
  acc = start_acceptor (bin, batch);
  values = fullfile (acc.dir, "values.f64");
  fid = fopen (values, "wb");
  fwrite (fid, x, "double");
  fclose (fid);
  [status, out] = system (sprintf ("'%s' %d '%s' %d %d", fullfile (bin, "..", "bench", tool), ...
                                   acc.port, values, rows (x), columns (x)));
  if (status != 0)
    error ("%s failed: %s", tool, out);
  end
  t = str2double (out);
  check_recording (acc, x);
end

function t = qon_calls (bin, names, x, batch)
  acc = start_acceptor (bin, batch);
  qon_sendpipe (100, sprintf ("127.0.0.1,%d", acc.port - 2050), "bench", "qon", names);
  tic ();
  for k = 1:columns (x)
    qon_sendpipe (200, x(:, k), 0);
  end
  t = toc () / columns (x) * 1e6;
  qon_sendpipe (300, 0);
  check_recording (acc, x);
end

function t = peer_calls (bin, names, x, peer, batch)
  % The peer's own header, then the timed data packets.
  acc = start_acceptor (bin, batch);
  [put, done] = peer (acc.port);
  put (text_frame (1, sprintf ("bench peer %d 0", rows (names))));
  for k = 1:rows (names)
    put (text_frame (3, sprintf ("%s %g", strtrim (names(k, :)), 0)));
  end
  put (text_frame (2, ""));
  tic ();
  for k = 1:columns (x)
    % Type byte, three zero bytes, then big-endian singles.
    body = [uint8([11 0 0 0]), typecast(swapbytes (single (x(:, k)')), "uint8")];
    put ([uint8([bitshift(numel (body), -8), bitand(numel (body), 255)]), body]);
  end
  t = toc () / columns (x) * 1e6;
  put (text_frame (127, ""));
  done ();
  check_recording (acc, x);
end

function [put, done] = sockets_peer (port)
  s = socket (AF_INET, SOCK_STREAM, 0);
  if (connect (s, struct ("addr", "127.0.0.1", "port", port)) != 0)
    error ("sockets: cannot connect to qon_acceptor");
  end
  put = @(bytes) send (s, bytes);
  done = @() disconnect (s);
end

function [put, done] = tcpclient_peer (port)
  c = tcpclient ("127.0.0.1", port);
  put = @(bytes) write (c, bytes);
  done = @() clear ("c");
end

function f = text_frame (type, text)
  % A text message keeps its terminating zero byte inside the frame.
  body = [uint8(type), uint8(text), uint8(0)];
  f = [uint8([bitshift(numel (body), -8), bitand(numel (body), 255)]), body];
end

function acc = start_acceptor (bin, batch)
  % The acceptor records what it receives and ends with its one pipe.
  acc.dir = tempname ();
  mkdir (acc.dir);
  acc.record = fullfile (acc.dir, "recording.dat");
  portfile = fullfile (acc.dir, "port");
  [acc.in, acc.out, acc.pid] = popen2 (fullfile (bin, "qon_acceptor"), ...
      {"--port", "0", "--port-file", portfile, "--trace", "/dev/null", ...
       "--record", acc.record, "--exit-after-pipes", "1", "--timeout", "300", "--no-stdin", ...
       "--batch-us", sprintf("%d", batch)});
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
