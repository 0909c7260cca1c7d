function status = qon_package_check (tarball, prefix)
  % Installs the package TARBALL with pkg into PREFIX, a folder of its own,
  % loads it and calls each command from the installed package, against
  % the reference tools the package installed; runs the demo from it.
  % Returns the exit status for CTest.
  status = 1;
  mkdir (prefix);
  pkg ("prefix", fullfile (prefix, "packages"), fullfile (prefix, "arch"));
  % Both lists point into PREFIX: run as root, pkg would otherwise record
  % the package in Octave's own global list.
  pkg ("local_list", fullfile (prefix, "octave_packages"));
  pkg ("global_list", fullfile (prefix, "octave_global_packages"));
  pkg ("install", "-local", tarball);
  pkg ("load", "qon");

  % The build's list of commands: every one of them is in the package.
  commands = strsplit (getenv ("QON_COMMANDS"), ",");
  assert (numel (commands) >= 6, "QON_COMMANDS lists %d commands", numel (commands));
  for k = 1:numel (commands)
    name = commands{k};
    where = which (name);
    assert (strncmp (where, prefix, numel (prefix)) && strcmp (where(end-3:end), ".mex"), ...
            "%s comes from %s", name, where);
    text = evalc (["help " name]);
    assert (! isempty (strfind (text, [upper(name) "  "])), "help %s lacks its H1 line:\n%s", name, text);
  end

  % The commands written as .m files: the file is the command.
  m_commands = strsplit (getenv ("QON_M_COMMANDS"), ",");
  assert (numel (m_commands) >= 1 && ! isempty (m_commands{1}), "QON_M_COMMANDS is empty");
  for k = 1:numel (m_commands)
    name = m_commands{k};
    where = which (name);
    assert (strncmp (where, prefix, numel (prefix)) && strcmp (where(end-1:end), ".m"), ...
            "%s comes from %s", name, where);
    text = evalc (["help " name]);
    assert (! isempty (strfind (text, [upper(name) "  "])), "help %s lacks its H1 line:\n%s", name, text);
  end
  commands = [commands, m_commands];

  [dt, model, individual, names, values] = qon_read_dataset (fullfile (getenv ("QON_FIXTURES"), "gait_columns.txt"));
  assert ({model, individual, rows(names), size(values)}, {"walker", "s01", 5, [5 5]});
  assert (dt, double (single (0.02)));
  % A recording written and read back whole by the packaged commands.
  saved = fullfile (prefix, "saved.txt");
  qon_save (saved, {"x", "v"}, [1 2; 3 4], "dt", 0.01, "layout", "ascii-columns", "units", {"m", "m/s"});
  loaded = qon_load (saved);
  assert ({loaded.names, loaded.units, loaded.values}, {{"x"; "v"}, {"m"; "m/s"}, [1 2; 3 4]});
  % Drawn by the packaged qon_plot: one axes per unit.
  h = qon_plot (saved);
  assert (numel (findobj (h, "type", "axes", "-not", "tag", "legend")), 2);
  close (h);

  % help qon lists the toolbox.
  text = evalc ("help qon");
  for name = [commands, {"qon_tool_path", "qon_demo", "qon_acceptor", "qon_datalog_server", "qon_dataset"}]
    assert (! isempty (strfind (text, name{1})), "help qon lacks %s:\n%s", name{1}, text);
  end

  % The reference tools come with the package, and run.
  tools = {"qon_acceptor", "qon_datalog_server", "qon_dataset"};
  for k = 1:numel (tools)
    where = qon_tool_path (tools{k});
    assert (strncmp (where, prefix, numel (prefix)), "%s comes from %s", tools{k}, where);
    [code, out] = system (["'" where "' --help"]);
    assert (code == 0 && ! isempty (strfind (out, "usage: ")), "%s --help: %d %s", tools{k}, code, out);
  end
  assert (fileparts (qon_tool_path ("qon_dataset")), qon_tool_path ());
  % pkg load puts them on the program search path too.
  assert (system ("qon_dataset --help > /dev/null"), 0);
  % The helpers of tests/octave start the tools of QON_BIN: the packaged ones.
  setenv ("QON_BIN", qon_tool_path ());

  % Named actions against the packaged acceptor: a send, and the request it
  % answers with.
  assert (qon_sendpipe ("isopen", 0), 0);
  folder = tempname ();
  mkdir (folder);
  portfile = fullfile (folder, "port");
  trace = fullfile (folder, "trace");
  system (sprintf (["'%s' --port 0 --port-file '%s' --trace '%s' --request-after '2:plot knee' " ...
                    "--exit-after-pipes 1 --timeout 60 --no-stdin > /dev/null 2>&1 &"], ...
                   qon_tool_path ("qon_acceptor"), portfile, trace));
  for k = 1:1000
    if (exist (portfile, "file") && ! isempty (fileread (portfile)))
      break;
    end
    pause (0.01);
  end
  host = sprintf ("127.0.0.1,%d", str2double (fileread (portfile)) - 2050);
  qon_sendpipe ("open", host, "walker", "s01", ["knee"; "heel"]);
  assert (qon_sendpipe ("isopen", 0), 1);
  evalc ("qon_sendpipe ('send', [1; 2], 0); qon_sendpipe ('send', [3; 4], 0);");
  flag = 0;
  for k = 1:1000
    evalc ("[flag, name, argument] = qon_sendpipe ('request');");
    if (flag)
      break;
    end
    pause (0.005);
  end
  assert ({flag, name, argument}, {1, "plot", "knee"});
  qon_sendpipe ("close");
  assert (qon_sendpipe ("isopen", 0), 0);
  for k = 1:1000
    if (! isempty (strfind (fileread (trace), "closed after 2 data packets")))
      break;
    end
    pause (0.005);
  end
  assert (! isempty (strfind (fileread (trace), "data 2 (type 11, 12 bytes): 3 4")), fileread (trace));
  confirm_recursive_rmdir (false, "local");
  rmdir (folder, "s");

  [pid, host] = qon_datalog_server ("level:double:2.5");
  stop = onCleanup (@() kill (pid, 15));
  assert (evalc ("datalog_client ('connect', host)"), "Connected\n1 variables logged...\n");
  evalc ("datalog_client ('record', 1, 1)");
  assert (datalog_client ("get"), 2.5);
  datalog_client ("disconnect");

  assert (evalc ("r = mex_timer ('KillTimer');"), "Timer Command=KillTimer\n");
  assert (r, 0);
  % A script's timer ticks while it waits.
  global qon_package_ticks
  qon_package_ticks = 0;
  evalc ("mex_timer ('SetTimer', 100, 'global qon_package_ticks; qon_package_ticks += 1;');");
  evalc ("n = mex_timer ('Wait', 1);");
  evalc ("mex_timer ('KillTimer');");
  assert (n >= 7 && n <= 11 && n == qon_package_ticks, "%d ticks in a Wait of 1 s", n);

  % The Octave tests of qon_load and qon_save, run against the installed
  % package: every field through every layout, plain and scrambled, a folder
  % of files, the errors and the warning.
  for name = {"test_qon_load", "test_qon_save"}
    [passed, total] = test (name{1}, "quiet");
    assert (total > 0 && passed == total, "%s from the package: %d of %d passed", name{1}, passed, total);
  end

  % The demo, from the installed package, with peers it starts itself.
  out = evalc ("qon_demo (fullfile (prefix, 'demo'))");
  assert (! isempty (strfind (out, "demo: everything worked")), out);

  pkg ("unload", "qon");
  printf ("the package installs, loads and answers: %s\n", tarball);
  status = 0;
end
