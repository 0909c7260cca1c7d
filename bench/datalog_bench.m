function datalog_bench (bin, gets, vars)
  % Times GETS fetches of VARS selected float variables from
  % qon_datalog_server, once with datalog_client('get') and once as the
  % same request and reply done from Octave code with instrument-control's
  % tcpclient. Prints gets per second of each and the ratio of the times,
  % qon / peer: below 1 means datalog_client is faster. Both sides must
  % read the same constant values, so that neither wins by skipping work.
  values = single (1:vars) / 8;
  specs = arrayfun (@(k) sprintf ("v%02d:float:%g", k, values(k)), 1:vars, "uniformoutput", false);
  [pid, host] = start_server (bin, specs);
  unwind_protect
    printf ("%d gets of %d selected float variables\n", gets, vars);
    printf ("%-28s %10s %12s\n", "client", "time (s)", "gets/s");

    % The client prints its address and each selection on the standard
    % output; the benchmark's figures are what matters here.
    evalc ("datalog_client ('connect', host);");
    for k = 1:vars
      evalc ("datalog_client ('record', k, 1);");
    end
    tic ();
    for k = 1:gets
      v = datalog_client ("get");
    end
    ours = toc ();
    datalog_client ("disconnect");
    assert (isequal (v, double (values')), "datalog_client read wrong values");
    printf ("%-28s %10.3f %12.0f\n", "datalog_client get", ours, gets / ours);

    peer = peer_gets (host, gets, values);
    if (! isempty (peer))
      printf ("%-28s %10.3f %12.0f\n", "tcpclient write/read", peer, gets / peer);
      printf ("ratio of times qon / peer: %.2f (below 1: datalog_client is faster)\n", ours / peer);
    end
  unwind_protect_cleanup
    kill (pid, 15);
  end_unwind_protect
end

function t = peer_gets (host, gets, values)
  t = [];
  try
    pkg load instrument-control
    c = tcpclient (host, 5050);
  catch e
    printf ("%-28s peer unavailable (%s)\n", "tcpclient write/read", e.message);
    return;
  end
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
  t = toc ();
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
    [status, out] = system (sprintf ("'%s' --background --lifetime 300 --bind %s%s 2>&1", ...
                                     fullfile (bin, "qon_datalog_server"), host, args));
    if (status == 0)
      pid = str2double (out);
      return;
    end
  end
  error ("qon_datalog_server did not start: %s", out);
end
