function status = qon_package_check (tarball, prefix)
  % Installs the package TARBALL with pkg into PREFIX, a folder of its own,
  % loads it and calls each command once from the installed package.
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

  commands = {"qon_read_dataset", "qon_sendpipe", "datalog_client", "mex_timer"};
  for k = 1:numel (commands)
    name = commands{k};
    where = which (name);
    assert (strncmp (where, prefix, numel (prefix)) && strcmp (where(end-3:end), ".mex"), ...
            "%s comes from %s", name, where);
    text = evalc (["help " name]);
    assert (! isempty (strfind (text, [upper(name) "  "])), "help %s lacks its H1 line:\n%s", name, text);
  end

  [dt, model, individual, names, values] = qon_read_dataset (fullfile (getenv ("QON_FIXTURES"), "gait_columns.txt"));
  assert ({model, individual, rows(names), size(values)}, {"walker", "s01", 5, [5 5]});
  assert (dt, double (single (0.02)));

  assert (qon_sendpipe (500, 0), 0);

  [pid, host] = qon_datalog_server ("level:double:2.5");
  stop = onCleanup (@() kill (pid, 15));
  assert (evalc ("datalog_client ('connect', host)"), "Connected\n1 variables logged...\n");
  evalc ("datalog_client ('record', 1, 1)");
  assert (datalog_client ("get"), 2.5);
  datalog_client ("disconnect");

  assert (evalc ("r = mex_timer ('KillTimer');"), "Timer Command=KillTimer\n");
  assert (r, 0);

  pkg ("unload", "qon");
  printf ("the package installs, loads and answers: %s\n", tarball);
  status = 0;
end
