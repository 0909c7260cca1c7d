function load_bench (tool, folder, frames, vars, files, repeats)
  % qon_load: FILES recordings of FRAMES x VARS read by one pattern (on the
  % machine's cores) against one call per file; and one large file read by
  % qon_load against qon_read_dataset, in ASCII rows and binary columns.
  % TOOL writes the recordings (qon_bench_files) into FOLDER, which is
  % emptied again.
  trials = fullfile (folder, "load_trials");
  mkdir (trials);
  for k = 1:files
    one = fullfile (trials, sprintf ("t%03d", k));
    mkdir (one);
    make_files (tool, one, frames, vars, {"ascii-rows"});
    rename (fullfile (one, "ascii_rows.txt"), fullfile (trials, sprintf ("trial%03d.txt", k)));
    rmdir (one);
  end
  names = arrayfun (@(k) fullfile (trials, sprintf ("trial%03d.txt", k)), 1:files, "UniformOutput", false);
  t = zeros (repeats, 2);
  for r = 1:repeats
    t(r, 1) = timed (@() qon_load (fullfile (trials, "trial*.txt")));
    t(r, 2) = timed (@() cellfun (@qon_load, names));
  end
  m = median (t, 1);
  s = @(name, k) struct ("name", name, "samples", t(:, k), "unit", "s");
  bench_line (sprintf ("extra  qon_load, %d files at once, speed-up over one by one", files), ...
              s ("pattern", 1), s ("one by one", 2), m(2) / m(1), ">= 2", m(2) / m(1) >= 2);
  % A few files share the cores as many do: none may wait on one thread
  % while another file has the rest.
  few = names(1:min (3, files));
  t = zeros (repeats, 2);
  for r = 1:repeats
    t(r, 1) = timed (@() qon_load (few));
    t(r, 2) = timed (@() cellfun (@qon_load, few));
  end
  m = median (t, 1);
  s = @(name, k) struct ("name", name, "samples", t(:, k), "unit", "s");
  bench_line (sprintf ("extra  qon_load, %d files at once, speed-up over one by one", numel (few)), ...
              s ("list", 1), s ("one by one", 2), m(2) / m(1), ">= 1", m(2) / m(1) >= 1);
  confirm_recursive_rmdir (false, "local");
  rmdir (trials, "s");

  big = fullfile (folder, "load_big");
  mkdir (big);
  make_files (tool, big, frames * files, vars, {"ascii-rows", "binary-columns"});
  for name = {"ascii_rows.txt", "binary_columns.dat"}
    f = fullfile (big, name{1});
    t = zeros (repeats, 2);
    for r = 1:repeats
      t(r, 1) = timed (@() qon_load (f));
      t(r, 2) = timed (@() read_dataset (f));
    end
    m = median (t, 1);
    s = @(label, k) struct ("name", label, "samples", t(:, k), "unit", "s");
    bench_line (sprintf ("extra  qon_load %s, time / qon_read_dataset", name{1}), ...
                s ("qon_load", 1), s ("read_dataset", 2), m(1) / m(2), "<= 1.1", m(1) / m(2) <= 1.1);
  end
  rmdir (big, "s");
end

function make_files (tool, folder, frames, vars, layouts)
  [status, out] = system (sprintf ("'%s' '%s' %d %d %s 2>&1", tool, folder, frames, vars, strjoin (layouts, " ")));
  if (status != 0)
    error ("qon_bench_files failed: %s", out);
  end
end

% qon_read_dataset prints what it read; the text is no figure.
function v = read_dataset (f)
  evalc ("[~, ~, ~, ~, v] = qon_read_dataset (f);");
end

function t = timed (f)
  tic ();
  f ();
  t = toc ();
end
