function datalog_bench (bin, gets, vars, peer_gets, repeats)
  % Figure 5: the time per datalog_client('get') of VARS selected float
  % variables from qon_datalog_server, against the floor: a plain C++
  % request and reply of the same byte sizes over one loopback TCP
  % connection (qon_bench_loopback, both ends its own). As extras: the
  % client library's fetch from a C++ loop without Octave
  % (qon_bench_datalog_get), which tells the library's and the server's
  % cost from the host's, and the same request and reply done from Octave
  % code with instrument-control's tcpclient (PEER_GETS per round: it is
  % slow). The sides take turns in
  % every round. Both clients must read the server's constant values, so
  % that neither wins by skipping work.
  values = single (1:vars) / 8;
  specs = arrayfun (@(k) sprintf ("v%02d:float:%g", k, values(k)), 1:vars, "uniformoutput", false);
  request = 4 + 24;                       % one header frame
  reply = (4 + 24) + (4 + 4 * vars);      % a header frame, then the floats
  have_peer = bench_have_package ("instrument-control");
  [pid, host] = start_server (bin, specs);
  unwind_protect
    connect_client (host, vars);
    us = NaN (repeats, 4);
    for r = 1:repeats
      us(r, 1) = client_gets (gets, values);
      us(r, 2) = floor_gets (bin, request, reply, gets);
      us(r, 4) = library_gets (bin, host, vars, gets);
      if (have_peer)
        us(r, 3) = tcpclient_gets (host, peer_gets, values);
      end
    end
    datalog_client ("disconnect");
  unwind_protect_cleanup
    kill (pid, 15);
  end_unwind_protect
  printf ("%d gets of %d selected floats (request %d bytes, reply %d bytes), %d rounds; time per get\n", ...
          gets, vars, request, reply, repeats);
  s = @(name, k) struct ("name", name, "samples", us(:, k), "unit", "us");
  m = median (us, 1);
  bench_line ("fig 5  datalog_client get, time / C++ loopback floor", s ("qon", 1), s ("floor", 2), m(1) / m(2), "<= 2", m(1) / m(2) <= 2);
  bench_line ("extra  datalog library get without Octave, time / floor", s ("library", 4), s ("floor", 2), m(4) / m(2), "-", true);
  if (have_peer)
    bench_line ("extra  datalog_client get, speed-up over tcpclient", s ("qon", 1), s ("tcpclient", 3), m(3) / m(1), "-", true);
  end
end

function connect_client (host, vars)
  % The client prints its address and each selection on the process's own
  % standard output; bench/run.sh drops those texts.
  datalog_client ("connect", host);
  for k = 1:vars
    datalog_client ("record", k, 1);
  end
end

function t = client_gets (gets, values)
  tic ();
  for k = 1:gets
    v = datalog_client ("get");
  end
  t = toc () / gets * 1e6;
  assert (isequal (v, double (values')), "datalog_client read wrong values");
end

function t = floor_gets (bin, request, reply, gets)
  [status, out] = system (sprintf ("'%s' %d %d %d", fullfile (bin, "..", "bench", "qon_bench_loopback"), request, reply, gets));
  if (status != 0)
    error ("qon_bench_loopback failed: %s", out);
  end
  t = str2double (out);
end

function t = library_gets (bin, host, vars, gets)
  % A second client of the same server; its selection texts go before the
  % figure on the standard output.
  [status, out] = system (sprintf ("'%s' %s %d %d", fullfile (bin, "..", "bench", "qon_bench_datalog_get"), host, vars, gets));
  if (status != 0)
    error ("qon_bench_datalog_get failed: %s", out);
  end
  t = str2double (regexp (out, "([0-9.]+)\\s*$", "tokens", "once"){1});
end

function t = tcpclient_gets (host, gets, values)
  c = tcpclient (host, 5050);
  % The client's own set-up: setup, variable list, selection of set 1.
  write (c, frame (header (2, 10000, 0, 0)));
  write (c, frame (header (0, 0, 0, 0)));
  reply = read_header (c);
  assert (reply(1) == 1, "peer: no variable list");
  n = reply(4);
  for k = 1:n
    record = typecast (read_frame (c), "int32");
    if (record(3) > 0)
      read_frame (c);
    end
  end
  write (c, [frame(header (4, 1, n, 0)), frame(ones (1, n, "uint8"))]);

  request = frame (header (6, 1, 0, 1));
  tic ();
  for k = 1:gets
    write (c, request);
    reply = read (c, 7, "int32");   % the frame length, then the header
    payload = read (c, 4 + double (reply(5)), "uint8");
    v = double (typecast (payload(5:end), "single"))';
  end
  t = toc () / gets * 1e6;
  clear c;
  assert (reply(2) == 8 && isequal (v, double (values')), "peer read wrong values");
end

function h = header (type, param, count, option)
  % Six little-endian int32: type, size, param, count, data, option.
  h = typecast (int32 ([type, 24, param, count, 0, option]), "uint8");
end

function f = frame (bytes)
  f = [typecast(uint32 (numel (bytes)), "uint8"), uint8(bytes)];
end

function h = read_header (c)
  h = typecast (read_frame (c), "int32");
end

function bytes = read_frame (c)
  n = double (read (c, 1, "uint32"));
  bytes = read (c, n, "uint8");
end

function [pid, host] = start_server (bin, specs)
  % A loopback address of its own, since the data-log port is fixed.
  args = sprintf (" '%s'", specs{:});
  for attempt = 1:20
    host = sprintf ("127.%d.%d.%d", randi (254, 1, 3));
    [status, out] = system (sprintf ("'%s' --background --lifetime 900 --bind %s%s 2>&1", ...
                                     fullfile (bin, "qon_datalog_server"), host, args));
    if (status == 0)
      pid = str2double (out);
      return;
    end
  end
  error ("qon_datalog_server did not start: %s", out);
end
