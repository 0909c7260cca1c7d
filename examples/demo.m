% The main job end to end, as a user would run it from Octave:
%   1. read the bundled recording and plot a few of its streams,
%   2. stream every frame to the reference acceptor, which records it and
%      sends one remote function request back, and check its recording
%      against the original,
%   3. fetch values of the same recording from the reference data-log
%      server, which replays it, and plot them,
%   4. start and stop a timer.
%
% make demo (examples/demo.sh) starts the two peers on free loopback
% addresses, runs this script without a window system and stops the peers
% again. The script takes its settings from the environment:
%   QON_DEMO_ACCEPTOR   the acceptor as qon_sendpipe names it ("host,N")
%   QON_DEMO_TRACE      the acceptor's trace file
%   QON_DEMO_RECORDED   the file the acceptor records the pipe into
%   QON_DEMO_DATALOG    address of the data-log server (port 5050)
%   QON_DEMO_OUT        folder for the pictures (build/demo)
%   QON_TOOLBOX         folder of the four modules, added to the path
%                       when set
% Any failed check ends the script with an error, so Octave exits non-zero.

1;

function value = setting (name, default)
  % Settings without a default come only from examples/demo.sh.
  value = getenv (name);
  if (isempty (value))
    check (nargin > 1, "%s is not set; run the demo with make demo", name);
    value = default;
  end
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

function f = hidden_figure ()
  % Without a display only gnuplot draws. It warns that it is not Octave's
  % favourite toolkit, and print that Ghostscript is missing, which PNG
  % through cairo does not need; neither says anything to the reader.
  warning ("off", "Octave:gnuplot-graphics");
  warning ("off", "print:nogs");
  check (any (strcmp (available_graphics_toolkits (), "gnuplot")), ...
         "Octave finds no gnuplot to draw with; cmake/bootstrap.sh installs gnuplot-nox");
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
  [f, r, a] = qon_sendpipe (400);
  if (f && ! flag)
    flag = f;
    request = r;
    argument = a;
    printf ("the acceptor asks for %s(%s)\n", request, strtrim (argument));
  end
end

function stream_to_acceptor (host, trace, recorded, model, individual, names, values)
  qon_sendpipe (100, host, model, individual, names, 0);
  check (qon_sendpipe (500, 0) == 1, "slot 0 has no pipe after opening it");
  printf ("pipe open to %s: %d variables\n", host, rows (names));
  flag = 0;
  request = argument = "";
  for k = 1:rows (values)
    qon_sendpipe (200, values(k, :)', 0);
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
  qon_sendpipe (300, 0);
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

function fetch_from_datalog (host, path, names, values, wanted)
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
  % Octave serves timer ticks only while it waits at an interactive prompt,
  % never while a script runs, so this script sees no tick.
  id = mex_timer ("SetTimer", 100, "disp ('tick')");
  check (id != 0, "no timer started");
  check (mex_timer ("SetCallBack", id, "disp ('tock')") == id, "SetCallBack lost timer %d", id);
  check (mex_timer ("KillTimer", id) == 1, "KillTimer did not find timer %d", id);
  printf (["timer %d started, retargeted and stopped. Ticks arrive only while Octave\n" ...
           "waits at its prompt; try  mex_timer('SetTimer', 1000, 'disp(now)')  there.\n"], id);
end

here = fileparts (mfilename ("fullpath"));
toolbox = getenv ("QON_TOOLBOX");
if (! isempty (toolbox))
  addpath (toolbox);
end
recording = fullfile (here, "walk.txt");
out = setting ("QON_DEMO_OUT", fullfile (here, "..", "build", "demo"));
if (! exist (out, "dir"))
  mkdir (out);
end

printf ("\n== 1. qon_read_dataset\n");
[dt, model, individual, names, values] = qon_read_dataset (recording);
check (rows (values) > 0 && columns (values) == rows (names), "%s did not load", recording);
printf ("%s: model %s, individual %s, %d frames of %d variables every %g s\n", ...
        recording, model, individual, rows (values), rows (names), dt);
for k = 1:rows (names)
  printf ("  %-12s min %9.4f  max %9.4f\n", strtrim (names(k, :)), ...
          min (values(:, k)), max (values(:, k)));
end
t = (0:rows (values) - 1)' * dt;
angles = [stream_of(names, "knee_angle"), stream_of(names, "pelvis_rz"), stream_of(names, "pelvis_ry")];
plot_recording (fullfile (out, "recording.png"), "examples/walk.txt", t, names, values, angles, stream_of (names, "heel_force"));

printf ("\n== 2. qon_sendpipe to qon_acceptor\n");
stream_to_acceptor (setting ("QON_DEMO_ACCEPTOR"), setting ("QON_DEMO_TRACE"), ...
                    setting ("QON_DEMO_RECORDED"), model, individual, names, values);

printf ("\n== 3. datalog_client and qon_datalog_server\n");
fetch_from_datalog (setting ("QON_DEMO_DATALOG"), fullfile (out, "datalog.png"), ...
                    names, values, {"knee_angle", "heel_force"});

printf ("\n== 4. mex_timer\n");
run_timer ();

printf ("\ndemo: everything worked (read, plotted, streamed and checked, fetched and plotted, timed)\n");
