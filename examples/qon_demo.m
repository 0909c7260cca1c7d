function qon_demo (out)
  % QON_DEMO  The toolbox's main job end to end, against its reference tools.
  %
  %   qon_demo
  %   qon_demo(folder)
  %
  %   1. reads the bundled recording (600 frames of 9 streams of a
  %      synthetic treadmill walk) with qon_read_dataset and plots four of
  %      its streams,
  %   2. streams every frame to the reference acceptor, which records it
  %      and sends one remote function request back, and checks its
  %      recording against the original,
  %   3. fetches values of the same recording from the reference data-log
  %      server, which replays it, and plots them,
  %   4. runs a timer, whose ticks come while the script waits.
  %
  %   The pictures go to FOLDER (default: qon_demo in the temporary
  %   folder); they need gnuplot (Debian: gnuplot-nox and a font) and are
  %   left out, with a note, without it. The demo starts the acceptor and
  %   the data-log server itself (qon_tool_path) on free loopback
  %   addresses and stops them again, whatever happens. Any failed check
  %   ends it with an error.
  %
  %   make demo (examples/demo.sh) starts the peers in the shell instead
  %   and passes them in the environment: QON_DEMO_ACCEPTOR (the acceptor
  %   as qon_sendpipe names it, "host,N"), QON_DEMO_TRACE (its trace file),
  %   QON_DEMO_RECORDED (the file it records the pipe into),
  %   QON_DEMO_DATALOG (the data-log server's address, port 5050) and
  %   QON_DEMO_OUT (the folder of the pictures, which must then be drawn).
  %
  %   See also QON_READ_DATASET, QON_SENDPIPE, DATALOG_CLIENT, MEX_TIMER,
  %   QON_TOOL_PATH.
  here = fileparts (mfilename ("fullpath"));
  recording = fullfile (here, "qon_demo_walk.txt");
  strict = ! isempty (getenv ("QON_DEMO_OUT"));
  if (nargin < 1)
    out = getenv ("QON_DEMO_OUT");
    if (isempty (out))
      out = fullfile (tempdir (), "qon_demo");
    end
  end
  if (! exist (out, "dir"))
    mkdir (out);
  end
  [peers, stop_peers] = start_peers (recording);

  printf ("\n== 1. qon_read_dataset\n");
  [dt, model, individual, names, values] = qon_read_dataset (recording);
  check (rows (values) > 0 && columns (values) == rows (names), "%s did not load", recording);
  printf ("%s: model %s, individual %s, %d frames of %d variables every %g s\n", ...
          "walk.txt", model, individual, rows (values), rows (names), dt);
  for k = 1:rows (names)
    printf ("  %-12s min %9.4f  max %9.4f\n", strtrim (names(k, :)), ...
            min (values(:, k)), max (values(:, k)));
  end
  t = (0:rows (values) - 1)' * dt;
  angles = [stream_of(names, "knee_angle"), stream_of(names, "pelvis_rz"), stream_of(names, "pelvis_ry")];
  draws = can_draw (strict);
  if (draws)
    plot_recording (fullfile (out, "recording.png"), "walk.txt", t, names, values, angles, ...
                    stream_of (names, "heel_force"));
  end

  printf ("\n== 2. qon_sendpipe to qon_acceptor\n");
  stream_to_acceptor (peers.acceptor, peers.trace, peers.recorded, model, individual, names, values);

  printf ("\n== 3. datalog_client and qon_datalog_server\n");
  fetch_from_datalog (peers.datalog, fullfile (out, "datalog.png"), draws, ...
                      names, values, {"knee_angle", "heel_force"});

  printf ("\n== 4. mex_timer\n");
  run_timer ();

  printf ("\ndemo: everything worked (read, plotted, streamed and checked, fetched and plotted, timed)\n");
end

function [peers, stop] = start_peers (recording)
  % The peers of the environment (make demo), or ones of our own, stopped
  % when STOP goes.
  peers.acceptor = getenv ("QON_DEMO_ACCEPTOR");
  if (! isempty (peers.acceptor))
    peers.trace = setting ("QON_DEMO_TRACE");
    peers.recorded = setting ("QON_DEMO_RECORDED");
    peers.datalog = setting ("QON_DEMO_DATALOG");
    stop = [];
    return;
  end
  work = tempname ();
  mkdir (work);
  stop = onCleanup (@() stop_own_peers (work));
  portfile = fullfile (work, "acceptor.port");
  peers.trace = fullfile (work, "acceptor.trace");
  peers.recorded = fullfile (work, "recorded1.dat");
  [status, pid] = system (sprintf (["'%s' --port 0 --port-file '%s' --trace '%s' --record '%s' " ...
                                    "--request-after '300:show_progress frame 300' --timeout 300 " ...
                                    "--no-stdin > /dev/null 2>&1 & echo $!"], ...
                                   qon_tool_path ("qon_acceptor"), portfile, peers.trace, ...
                                   fullfile (work, "recorded%d.dat")));
  check (status == 0, "qon_acceptor did not start");
  remember_peer (work, pid);
  for k = 1:1000
    if (exist (portfile, "file") && ! isempty (fileread (portfile)))
      break;
    end
    pause (0.01);
  end
  check (exist (portfile, "file") == 2, "qon_acceptor does not listen");
  peers.acceptor = sprintf ("127.0.0.1,%d", str2double (fileread (portfile)) - 2050);
  % datalog_client always uses port 5050, so the server takes a loopback
  % address of its own, 127.x.y.z at random, until one is free.
  for attempt = 1:20
    peers.datalog = sprintf ("127.%d.%d.%d", randi (254, 1, 3));
    [status, pid] = system (sprintf ("'%s' --background --lifetime 300 --bind %s --file '%s' 2>&1", ...
                                     qon_tool_path ("qon_datalog_server"), peers.datalog, recording));
    if (status == 0)
      break;
    end
  end
  check (status == 0, "qon_datalog_server did not start: %s", pid);
  remember_peer (work, pid);
end

function remember_peer (work, pid)
  fid = fopen (fullfile (work, "pids"), "a");
  fprintf (fid, "%s\n", strtrim (pid));
  fclose (fid);
end

function stop_own_peers (work)
  list = fullfile (work, "pids");
  if (exist (list, "file"))
    for pid = str2double (strsplit (strtrim (fileread (list)), "\n"))
      kill (pid, 15);
    end
  end
  confirm_recursive_rmdir (false, "local");
  rmdir (work, "s");
end

function value = setting (name)
  % The settings that examples/demo.sh gives with the acceptor.
  value = getenv (name);
  check (! isempty (value), "%s is not set, although QON_DEMO_ACCEPTOR is", name);
end

function check (ok, varargin)
  if (! ok)
    error ("demo: %s", sprintf (varargin{:}));
  end
end

function column = stream_of (names, name)
  column = find (strcmp (cellstr (names), name));
  check (numel (column) == 1, "the recording has no stream %s", name);
end

function draws = can_draw (strict)
  % Without a display only gnuplot draws. make demo must draw; elsewhere
  % the pictures are left out when there is no gnuplot.
  draws = any (strcmp (available_graphics_toolkits (), "gnuplot"));
  check (draws || ! strict, ...
         "Octave finds no gnuplot to draw with; cmake/bootstrap.sh installs gnuplot-nox");
  if (! draws)
    printf ("(no pictures: Octave finds no gnuplot to draw with; Debian's gnuplot-nox has one)\n");
  end
end

function f = hidden_figure ()
  % gnuplot warns that it is not Octave's favourite toolkit, and print
  % that Ghostscript is missing, which PNG through cairo does not need;
  % neither says anything to the reader.
  warning ("off", "Octave:gnuplot-graphics");
  warning ("off", "print:nogs");
  graphics_toolkit ("gnuplot");
  f = figure ("visible", "off", "position", [0 0 900 600]);
end

function save_picture (f, path)
  set (findall (f, "-property", "fontsize"), "fontsize", 11);
  print (f, "-dpngcairo", "-r100", path);
  close (f);
  info = dir (path);
  check (! isempty (info) && info.bytes > 0, "%s was not written", path);
  printf ("saved %s\n", path);
end

function plot_recording (path, recording, t, names, values, angles, force)
  f = hidden_figure ();
  subplot (2, 1, 1);
  plot (t, values(:, angles));
  legend (strtrim (cellstr (names(angles, :))), "interpreter", "none");
  ylabel ("angle (rad)");
  title (sprintf ("qon_read_dataset: %s", recording), "interpreter", "none");
  grid on;
  subplot (2, 1, 2);
  plot (t, values(:, force), "r");
  legend ({strtrim(names(force, :))}, "interpreter", "none");
  xlabel ("time (s)");
  ylabel ("force (N)");
  grid on;
  save_picture (f, path);
end

function wait_for_trace (path, text)
  % The acceptor writes the recording when the pipe's close message
  % arrives, after qon_sendpipe has returned; its trace says when.
  for k = 1:2000
    if (! isempty (strfind (fileread (path), text)))
      return;
    end
    pause (0.005);
  end
  error ("demo: the acceptor's trace lacks '%s'", text);
end

function [flag, request, argument] = poll_requests (flag, request, argument)
  % Keeps the first request; the acceptor sends just one.
  [f, r, a] = qon_sendpipe ("request");
  if (f && ! flag)
    flag = f;
    request = r;
    argument = a;
    printf ("the acceptor asks for %s(%s)\n", request, strtrim (argument));
  end
end

function stream_to_acceptor (host, trace, recorded, model, individual, names, values)
  qon_sendpipe ("open", host, model, individual, names, 0);
  check (qon_sendpipe ("isopen", 0) == 1, "slot 0 has no pipe after opening it");
  printf ("pipe open to %s: %d variables\n", host, rows (names));
  flag = 0;
  request = argument = "";
  for k = 1:rows (values)
    qon_sendpipe ("send", values(k, :)', 0);
    if (mod (k, 50) == 0)
      [flag, request, argument] = poll_requests (flag, request, argument);
    end
  end
  % The request follows frame 300 and may still be on its way.
  for k = 1:400
    if (flag)
      break;
    end
    pause (0.005);
    [flag, request, argument] = poll_requests (flag, request, argument);
  end
  qon_sendpipe ("close", 0);
  printf ("sent %d frames and closed the pipe\n", rows (values));
  check (flag == 1, "no remote function request came back");
  check (strcmp (request, "show_progress") && strcmp (strtrim (argument), "frame 300"), ...
         "the request was %s(%s), not show_progress(frame 300)", request, argument);

  wait_for_trace (trace, sprintf ("recorded %d frames", rows (values)));
  [~, model2, individual2, names2, values2] = qon_read_dataset (recorded);
  check (strcmp (model2, model) && strcmp (individual2, individual), ...
         "the acceptor recorded model %s, individual %s", model2, individual2);
  check (isequal (names2, names), "the acceptor recorded other names");
  check (isequal (size (values2), size (values)), "the acceptor recorded %d x %d values", ...
         rows (values2), columns (values2));
  % Data packets carry single precision, as the recording itself does.
  check (isequal (values2, double (single (values))), "the acceptor recorded other values");
  printf ("the acceptor's recording matches: %d frames of %d variables\n", ...
          rows (values2), columns (values2));
end

function fetch_from_datalog (host, path, draws, names, values, wanted)
  datalog_client ("connect", host);
  served = cellstr (datalog_client ("get_vars"));
  printf ("the server logs %d variables: %s\n", numel (served), strjoin (served', ", "));
  index = zeros (size (wanted));
  for k = 1:numel (wanted)
    index(k) = find (strcmp (served, wanted{k}));
    datalog_client ("record", index(k), 1);
  end
  printf ("\n");
  fetches = 60;
  t = zeros (fetches, 1);
  got = zeros (fetches, numel (wanted));
  start = tic ();
  for k = 1:fetches
    v = datalog_client ("get");
    t(k) = toc (start);
    got(k, :) = v(index)';
    pause (0.05);
  end
  datalog_client ("disconnect");
  printf ("fetched %d times over %.1f s\n", fetches, t(end));

  % The server replays the recording, so every value is one of its samples.
  for k = 1:numel (wanted)
    column = double (single (values(:, stream_of (names, wanted{k}))));
    check (all (ismember (got(:, k), column)), "%s took values the recording lacks", wanted{k});
    check (numel (unique (got(:, k))) > 1, "%s never changed", wanted{k});
  end

  if (! draws)
    return;
  end
  f = hidden_figure ();
  for k = 1:numel (wanted)
    subplot (numel (wanted), 1, k);
    plot (t, got(:, k), "o-");
    xlim ([0, t(end)]);
    ylabel (wanted{k}, "interpreter", "none");
    grid on;
    if (k == 1)
      title (sprintf ("datalog_client: %d fetches from qon_datalog_server", fetches), ...
             "interpreter", "none");
    end
  end
  xlabel ("time of the fetch (s)");
  save_picture (f, path);
end

function run_timer ()
  % A script sees the ticks while it waits: in mex_timer ("Wait") at the
  % timer's period, in pause every 100 ms at most.
  global qon_demo_ticks
  qon_demo_ticks = 0;
  id = mex_timer ("SetTimer", 100, "global qon_demo_ticks; qon_demo_ticks = qon_demo_ticks + 1;");
  check (id != 0, "no timer started");
  n = mex_timer ("Wait", 1);
  printf ("a 100 ms timer ticked %d times during mex_timer ('Wait', 1)\n", n);
  check (n >= 5 && n == qon_demo_ticks, "%d ticks in a Wait of 1 s", n);
  check (mex_timer ("SetCallBack", id, "global qon_demo_ticks; qon_demo_ticks = qon_demo_ticks - 1;") == id, ...
         "SetCallBack lost timer %d", id);
  pause (1);
  printf ("and, with a new text, counted back to %d during pause (1)\n", qon_demo_ticks);
  check (qon_demo_ticks < n, "no tick during pause (1)");
  check (mex_timer ("KillTimer", id) == 1, "KillTimer did not find timer %d", id);
  printf ("timer %d stopped\n", id);
  clear -global qon_demo_ticks
end
