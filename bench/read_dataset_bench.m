function read_dataset_bench (tool, folder, frames, vars, repeats, growth_repeats)
  % Figures 1 to 3: qon_read_dataset against Octave's own readers of the
  % same numbers (dlmread for ASCII, fread of big-endian float32 for
  % binary), and its growth with the file's size. TOOL writes the
  % recordings (qon_bench_files); every file lives in FOLDER and is deleted
  % when its figures are taken, except the 16x binary columns file that
  % read_dataset_memory reads next. Each measurement is repeated, the sides
  % side by side in every round, and the medians give the ratios.
  make_files (tool, folder, frames, vars, {"plain", "ascii-rows", "ascii-columns", "binary-rows", "binary-columns"});
  f = @(name) fullfile (folder, name);
  printf ("%d frames x %d variables (ASCII rows %.1f MB), %d rounds\n", frames, vars, mb (f ("ascii_rows.txt")), repeats);

  t = zeros (repeats, 7);
  for r = 1:repeats
    t(r, 1) = timed (@() dlmread (f ("plain.txt"), " "));
    t(r, 2) = timed (@() qon (f ("ascii_rows.txt")));
    t(r, 3) = timed (@() qon (f ("ascii_columns.txt")));
    t(r, 4) = timed (@() raw_read (f ("binary_columns.dat"), frames, vars));
    t(r, 5) = timed (@() qon (f ("binary_columns.dat")));
    t(r, 6) = timed (@() raw_read (f ("binary_rows.dat"), frames, vars));
    t(r, 7) = timed (@() qon (f ("binary_rows.dat")));
  end
  check_values (f, frames, vars);

  s = @(name, k) struct ("name", name, "samples", t(:, k), "unit", "s");
  m = median (t, 1);
  bench_line ("fig 1  ascii rows, speed-up over dlmread", s ("qon", 2), s ("dlmread", 1), m(1) / m(2), ">= 15", m(1) / m(2) >= 15);
  bench_line ("fig 1  ascii columns, speed-up over dlmread", s ("qon", 3), s ("dlmread", 1), m(1) / m(3), ">= 15", m(1) / m(3) >= 15);
  bench_line ("fig 2  binary columns, time / fread", s ("qon", 5), s ("fread", 4), m(5) / m(4), "<= 1.0", m(5) / m(4) <= 1);
  bench_line ("fig 2  binary rows, time / fread", s ("qon", 7), s ("fread", 6), m(7) / m(6), "<= 1.0", m(7) / m(6) <= 1);
  delete (f ("plain.txt"), f ("ascii_columns.txt"), f ("binary_rows.dat"));

  growth (tool, folder, frames, vars, growth_repeats);
end

function growth (tool, folder, frames, vars, repeats)
  % The 1x files are the ones above; the 4x and 16x ones are made here.
  scales = [1 4 16];
  dirs = cell (1, 3);
  dirs{1} = folder;
  for k = 2:3
    dirs{k} = fullfile (folder, sprintf ("x%d", scales(k)));
    mkdir (dirs{k});
    make_files (tool, dirs{k}, frames * scales(k), vars, {"ascii-rows", "binary-columns"});
  end
  names = {"ascii_rows.txt", "binary_columns.dat"};
  perMB = zeros (repeats, 3, 2);
  for r = 1:repeats
    for k = 1:3
      for j = 1:2
        file = fullfile (dirs{k}, names{j});
        perMB(r, k, j) = timed (@() qon (file)) / mb (file);
      end
    end
  end
  for k = 1:3
    printf ("  growth %2dx: ascii rows %.1f MB, binary columns %.1f MB\n", scales(k), ...
            mb (fullfile (dirs{k}, names{1})), mb (fullfile (dirs{k}, names{2})));
  end
  labels = {"ascii rows", "binary columns"};
  for j = 1:2
    one = struct ("name", "1x", "samples", 1000 * perMB(:, 1, j), "unit", "ms/MB");
    big = struct ("name", "16x", "samples", 1000 * perMB(:, 3, j), "unit", "ms/MB");
    four = median (perMB(:, 2, j)) * 1000;
    ratio = median (perMB(:, 3, j)) / median (perMB(:, 1, j));
    bench_line (sprintf ("fig 3  %s, time per MB 16x / 1x (4x %.3g)", labels{j}, four), big, one, ratio, "<= 1.25", ratio <= 1.25);
  end

  % The 16x binary file stays for read_dataset_memory, which measures in
  % an Octave of its own.
  movefile (fullfile (dirs{3}, names{2}), fullfile (folder, "binary_columns_16x.dat"));
  for k = 2:3
    confirm_recursive_rmdir (false, "local");
    rmdir (dirs{k}, "s");
  end
  delete (fullfile (folder, "ascii_rows.txt"), fullfile (folder, "binary_columns.dat"));
end

function make_files (tool, folder, frames, vars, layouts)
  [status, out] = system (sprintf ("'%s' '%s' %d %d %s 2>&1", tool, folder, frames, vars, strjoin (layouts, " ")));
  if (status != 0)
    error ("qon_bench_files failed: %s", out);
  end
end

function check_values (f, frames, vars)
  % The same numbers as the peers read: ASCII to single precision of the
  % decimal text, binary bit for bit.
  [~, ~, ~, ~, v] = qon (f ("ascii_rows.txt"));
  x = dlmread (f ("plain.txt"), " ");
  assert (size (v), [frames, vars]);
  assert (max (abs (v(:) - x(:)) ./ max (abs (x(:)), realmin)) <= eps ("single"), "ascii rows values differ");
  [~, ~, ~, ~, c] = qon (f ("ascii_columns.txt"));
  assert (isequal (c, v), "ascii columns values differ from the rows");
  [~, ~, ~, ~, b] = qon (f ("binary_columns.dat"));
  assert (isequal (b, double (raw_read (f ("binary_columns.dat"), frames, vars))), "binary columns values differ");
  [~, ~, ~, ~, r] = qon (f ("binary_rows.dat"));
  assert (isequal (r, b), "binary rows values differ from the columns");
end

function varargout = qon (file)
  out = cell (1, 5);
  evalc ("[out{:}] = qon_read_dataset (file);");
  varargout = out;
end

function x = raw_read (file, frames, vars)
  % The peer reads the samples after the header, as the issue's call does.
  fid = fopen (file, "rb");
  fseek (fid, data_offset (fid), SEEK_SET);
  x = fread (fid, [frames vars], "float32", "ieee-be");
  fclose (fid);
end

function offset = data_offset (fid)
  head = fread (fid, [1 65536], "uint8=>char");
  k = strfind (head, "$END_HEADER\n");
  offset = k(1) + numel ("$END_HEADER\n") - 1;
end

function t = timed (f)
  tic ();
  f ();
  t = toc ();
end

function m = mb (file)
  d = dir (file);
  m = d.bytes / 1e6;
end
