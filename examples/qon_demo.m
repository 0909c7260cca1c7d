% The main job end to end, as a user would run it from Octave:
%   1. read the bundled recording,
%   2. stream it to the reference acceptor, which records it and sends a
%      remote function request back, and read the recording back,
%   3. fetch values of the same recording from the reference data-log
%      server.
% examples/demo.sh runs this with the modules and tools of a build.
function qon_demo (root, bin)
  recording = fullfile (root, "examples", "walk.txt");
  work = tempname ();
  mkdir (work);
  cleanup = onCleanup (@() remove_folder (work));

  printf ("\n== 1. qon_read_dataset\n");
  [dt, model, individual, names, values] = qon_read_dataset (recording);
  printf ("%s: model %s, individual %s, %d frames of %d variables every %g s\n", ...
          recording, model, individual, rows (values), rows (names), dt);
  for k = 1:rows (names)
    printf ("  %-12s min %9.4f  max %9.4f\n", strtrim (names(k, :)), min (values(:, k)), max (values(:, k)));
  end

  printf ("\n== 2. qon_sendpipe to qon_acceptor\n");
  stream_to_acceptor (bin, work, model, individual, names, values);

  printf ("\n== 3. datalog_client and qon_datalog_server\n");
  fetch_from_datalog_server (bin, recording, dt);
end

function stream_to_acceptor (bin, work, model, individual, names, values)
  portfile = fullfile (work, "acceptor.port");
  recorded = fullfile (work, "recorded.dat");
  [in, out, pid] = popen2 (fullfile (bin, "qon_acceptor"), ...
    {"--port", "0", "--port-file", portfile, "--trace", fullfile(work, "acceptor.trace"), ...
     "--record", recorded, "--request-after", "300:show_progress frame 300", ...
     "--exit-after-pipes", "1", "--timeout", "60", "--no-stdin"});
  wait_for_file (portfile);
  port = str2double (fileread (portfile));
  host = sprintf ("127.0.0.1,%d", port - 2050);

  qon_sendpipe (100, host, model, individual, names, 0);
  printf ("pipe open to %s (port %d): %d variables\n", host, port, rows (names));
  for k = 1:rows (values)
    qon_sendpipe (200, values(k, :)', 0);
    if (mod (k, 100) == 0)
      [flag, request, argument] = qon_sendpipe (400);
      if (flag)
        printf ("the acceptor asks for %s(%s)\n", request, strtrim (argument));
      end
    end
  end
  qon_sendpipe (300, 0);
  printf ("sent %d frames and closed the pipe\n", rows (values));
  waitpid (pid);
  fclose (in);
  fclose (out);

  [~, ~, ~, back, again] = qon_read_dataset (recorded);
  printf ("the acceptor's recording: %d frames of %d variables, largest difference %g\n", ...
          rows (again), rows (back), max (abs (again(:) - values(:))));
end

function fetch_from_datalog_server (bin, recording, dt)
  % The server replays the recording at its dt and adds a counter of its
  % own; the client selects three variables and fetches their latest values.
  host = "127.0.0.1";
  [status, out] = system (sprintf ("'%s' --background --lifetime 60 --bind %s --file '%s' replies:int:count 2>&1", ...
                                   fullfile (bin, "qon_datalog_server"), host, recording));
  if (status != 0)
    error ("qon_datalog_server did not start: %s", out);
  end
  server = str2double (out);
  stop = onCleanup (@() kill (server, 15));

  datalog_client ("connect", host);
  served = datalog_client ("get_vars");
  printf ("the server logs %d variables: %s\n", rows (served), strjoin (cellstr (served)', ", "));
  wanted = {"knee_angle", "heel_force", "replies"};
  index = cellfun (@(name) find (strcmp (cellstr (served), name)), wanted);
  for k = index
    datalog_client ("record", k, 1);
  end
  printf ("\n");
  for k = 1:5
    pause (0.25);
    got = datalog_client ("get");
    printf ("  get %d: %s\n", k, sprintf ("%s = %-10.4g ", [wanted; num2cell(got(index)')]{:}));
  end
  datalog_client ("disconnect");
end

function wait_for_file (path)
  for k = 1:2000
    if (exist (path, "file"))
      return;
    end
    pause (0.005);
  end
  error ("%s did not appear", path);
end

function remove_folder (folder)
  confirm_recursive_rmdir (false, "local");
  rmdir (folder, "s");
end
