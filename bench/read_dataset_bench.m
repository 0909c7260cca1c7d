function read_dataset_bench (bench, folder, frames, vars, repeats, growth_repeats, python, rscript, threads_var)
  % Figures 1 to 3: qon_read_dataset against the readers a user would pick
  % instead, each in its best form, and against floors that show what the
  % machine allows; then its growth with the file's size.
  %   ASCII: data.table's fread (R) with all threads and with one thread,
  %   a fast_float parse on all cores into a matrix of doubles (the floor,
  %   qon_bench_ascii_floor), and as extras Octave's dlmread(f) and
  %   load -ascii, pandas' C reader and numpy.loadtxt (Python). The peers
  %   read the same rows without the header; qon_read_dataset reads them
  %   in rows and in columns, with all threads and with one (THREADS_VAR
  %   set to 1 in the environment).
  %   Binary: Octave's fread of big-endian float32, numpy.fromfile widened
  %   to doubles, and a read + swap + widen on one thread (the floor,
  %   qon_bench_binary_floor), in columns and in rows.
  % The peers in R and Python stay up between their reads and time the
  % read alone (bench/peer_datatable.R, bench/peer_python.py); a peer that
  % is not installed gives a line that says so. Every side's numbers are
  % checked against the reader's. Each measurement is repeated, the sides
  % taking turns in every round, and the medians give the ratios; every
  % side is timed on its second read in a row (the peers and the floors in
  % processes of their own, the Octave sides after a read of their own), so
  % that none finds the memory of its result warm or cold by turn. BENCH
  % holds the helper programs, FOLDER the recordings, which are deleted when
  % their figures are taken, except the 16x files that read_dataset_memory
  % reads next.
  bench_make_files (bench, folder, frames, vars, {"plain", "ascii-rows", "ascii-columns", "binary-rows", "binary-columns"});
  f = @(name) fullfile (folder, name);
  printf ("%d frames x %d variables (ASCII rows %.1f MB, binary %.1f MB), %d rounds, %d cores\n", frames, vars, ...
          mb (f ("ascii_rows.txt")), mb (f ("binary_columns.dat")), repeats, nproc ());
  here = fileparts (mfilename ("fullpath"));
  peers.r = bench_peer_start ("R data.table", rscript, fullfile (here, "peer_datatable.R"), "r-base-core, r-cran-data.table");
  peers.py = bench_peer_start ("Python", python, fullfile (here, "peer_python.py"), "python3-numpy, python3-pandas");
  unwind_protect
    ascii_figures (bench, f, frames, vars, repeats, peers, threads_var);
    binary_figures (bench, f, frames, vars, repeats, peers);
  unwind_protect_cleanup
    % The later peer holds copies of the earlier one's pipes: it goes first.
    bench_peer_stop (peers.py);
    bench_peer_stop (peers.r);
  end_unwind_protect
  delete (f ("plain.txt"), f ("ascii_columns.txt"), f ("binary_rows.dat"));
  growth (bench, folder, frames, vars, growth_repeats);
end

function ascii_figures (bench, f, frames, vars, repeats, peers, threads_var)
  plain = f ("plain.txt");
  rows = f ("ascii_rows.txt");
  cols = f ("ascii_columns.txt");
  sides = {
    "qon rows",           @() qon_read (rows, "", true);
    "qon columns",        @() qon_read (cols, "", true);
    "qon rows 1 thread",  @() qon_read (rows, threads_var, true);
    "qon cols 1 thread",  @() qon_read (cols, threads_var, true);
    "fread",              @() peer_read (peers.r, "fread-all", plain);
    "fread 1 thread",     @() peer_read (peers.r, "fread-one", plain);
    "fast_float floor",   @() tool_read (bench, "qon_bench_ascii_floor", {rows});
    "dlmread(f)",         @() octave_read (@() dlmread (plain));
    "load -ascii",        @() octave_read (@() load ("-ascii", plain));
    "pandas",             @() peer_read (peers.py, "pandas", plain);
    "numpy.loadtxt",      @() peer_read (peers.py, "loadtxt", plain);
  };
  [t, busy] = take_turns (sides, repeats, frames, vars, false);
  check_ascii_values (f, frames, vars, threads_var);
  printf ("  cores busy (CPU time / wall time): qon rows %.1f, columns %.1f; with %s=1: %.1f, %.1f\n", ...
          busy(1), busy(2), threads_var, busy(3), busy(4));

  s = side_of (sides, t);
  m = median (t, 1);
  layouts = {"rows", "columns"};
  for j = 1:2
    bench_goal_line (sprintf ("fig 1  ascii %s, speed-up over data.table fread", layouts{j}), s(j), s(5), ...
                     m(5) / m(j), ">= 2", @(x) x >= 2, peers.r.missing);
  end
  for j = 1:2
    bench_goal_line (sprintf ("fig 1  ascii %s, 1 thread, speed-up over fread 1 thread", layouts{j}), s(j + 2), s(6), ...
                     m(6) / m(j + 2), ">= 1.4", @(x) x >= 1.4, peers.r.missing);
  end
  for j = 1:2
    bench_goal_line (sprintf ("fig 1  ascii %s, speed / fast_float floor", layouts{j}), s(j), s(7), ...
                     m(7) / m(j), ">= 0.5", @(x) x >= 0.5, tool_missing (bench, "qon_bench_ascii_floor"));
  end
  pandas = peers.py.missing;
  if (isempty (pandas) && ! isempty (peers.py.lacks))
    pandas = ["Debian package " peers.py.lacks];
  end
  missing = {"", "", pandas, peers.py.missing};
  for k = 8:11
    bench_goal_line (sprintf ("extra  ascii rows, speed-up over %s", sides{k, 1}), s(1), s(k), m(k) / m(1), "-", ...
                     @(x) true, missing{k - 7});
  end
end

function binary_figures (bench, f, frames, vars, repeats, peers)
  cols = f ("binary_columns.dat");
  rows = f ("binary_rows.dat");
  sides = {
    "qon columns",      @() qon_read (cols, "", true);
    "qon rows",         @() qon_read (rows, "", true);
    "fread columns",    @() octave_read (@() fread_columns (cols, frames, vars));
    "fread rows",       @() octave_read (@() fread_rows (rows, frames, vars));
    "floor columns",    @() tool_read (bench, "qon_bench_binary_floor", {cols, "columns", frames, vars});
    "floor rows",       @() tool_read (bench, "qon_bench_binary_floor", {rows, "rows", frames, vars});
    "fromfile columns", @() peer_read (peers.py, "fromfile-columns", cols, data_offset (cols), frames, vars);
    "fromfile rows",    @() peer_read (peers.py, "fromfile-rows", rows, data_offset (rows), frames, vars);
  };
  t = take_turns (sides, repeats, frames, vars, true);
  check_binary_values (f, frames, vars);

  s = side_of (sides, t);
  m = median (t, 1);
  layouts = {"columns", "rows"};
  for j = 1:2
    bench_goal_line (sprintf ("fig 2  binary %s, time / read+swap+widen floor", layouts{j}), s(j), s(j + 4), ...
                     m(j) / m(j + 4), "<= 1.25", @(x) x <= 1.25, "");
  end
  for j = 1:2
    bench_goal_line (sprintf ("fig 2  binary %s, speed-up over fread", layouts{j}), s(j), s(j + 2), ...
                     m(j + 2) / m(j), ">= 2", @(x) x >= 2, "");
  end
  for j = 1:2
    bench_goal_line (sprintf ("extra  binary %s, speed-up over numpy.fromfile", layouts{j}), s(j), s(j + 6), ...
                     m(j + 6) / m(j), "-", @(x) true, peers.py.missing);
  end
end

function [t, busy] = take_turns (sides, repeats, frames, vars, exact)
  % Every side once per round, in turn: the first round in the table's
  % order, every later one in an order of its own (the same in every run),
  % so that no side always follows the same one; a read that comes after
  % another of the same size finds the memory it needs warm. A side gives
  % its seconds and the sum of the matrix it read (NaN when it is not
  % there), and the sum must be the reader's: the same floats in any order
  % for the binary sides, the same decimal numbers to within single
  % precision for the ASCII ones.
  n = rows (sides);
  t = NaN (repeats, n);
  cpu = NaN (repeats, n);
  reference = [];
  for r = 1:repeats
    order = 1:n;
    if (r > 1)
      rand ("state", r);
      order = randperm (n);
    end
    for k = order
      [seconds, total, scale, cpu(r, k)] = sides{k, 2} ();
      t(r, k) = seconds;
      if (isnan (seconds))
        continue;
      end
      if (isempty (reference))
        reference = [total, scale];
      end
      bound = (exact * 1e-9 + ! exact * 1e-6) * reference(2) + 1e-9;
      if (abs (total - reference(1)) > bound)
        error ("%s read other numbers: sum %.17g, the reader's %.17g", sides{k, 1}, total, reference(1));
      end
    end
  end
  busy = median (cpu ./ t, 1);
end

function s = side_of (sides, t)
  s = struct ("name", sides(:, 1)', "samples", num2cell (t, 1), "unit", "s");
end

function [seconds, total, scale, cpu] = qon_read (file, threads_var, warm)
  % THREADS_VAR, when given, is set to 1 for this read only. WARM: the
  % read is timed after one that warms the memory it needs (see
  % octave_read).
  if (! isempty (threads_var))
    setenv (threads_var, "1");
  end
  out = cell (1, 5);
  if (warm)
    evalc ("[out{:}] = qon_read_dataset (file);");
    out = cell (1, 5);
  end
  started = cputime ();
  tic ();
  evalc ("[out{:}] = qon_read_dataset (file);");
  seconds = toc ();
  cpu = cputime () - started;
  if (! isempty (threads_var))
    unsetenv (threads_var);
  end
  [total, scale] = sums (out{5});
end

function [seconds, total, scale, cpu] = octave_read (read)
  % Every side is timed on its second read in a row: the peers in R and
  % Python and the floors, which run in processes of their own, find the
  % memory of their last read warm, and in this Octave the sides take
  % turns with reads of other sizes in between.
  x = read ();
  clear x;
  tic ();
  x = read ();
  seconds = toc ();
  cpu = NaN;
  [total, scale] = sums (x);
end

function [total, scale] = sums (x)
  total = sum (x(:));
  scale = sum (abs (x(:)));
end

function [seconds, total, scale, cpu] = tool_read (bench, tool, args)
  % A helper program that prints "SECONDS ROWS COLUMNS SUM" of its read.
  [seconds, total, scale, cpu] = deal (NaN);
  program = fullfile (bench, tool);
  if (! exist (program, "file"))
    return;
  end
  words = cellfun (@(a) sprintf ("'%s'", num2str (a)), args, "uniformoutput", false);
  [status, out] = system (sprintf ("'%s' %s", program, strjoin (words, " ")));
  if (status != 0)
    error ("%s failed: %s", tool, out);
  end
  v = sscanf (out, "%f");
  seconds = v(1);
  total = v(4);
  scale = abs (total);
end

function why = tool_missing (bench, tool)
  why = "";
  if (! exist (fullfile (bench, tool), "file"))
    why = "built with libfast-float-dev only";
  end
end

function [seconds, total, scale, cpu] = peer_read (peer, varargin)
  v = bench_peer_ask (peer, varargin{:});
  [seconds, total, scale, cpu] = deal (v(1), v(4), abs (v(4)), NaN);
end

function growth (bench, folder, frames, vars, repeats)
  % The 1x files are the ones above; the 4x and 16x ones are made here.
  scales = [1 4 16];
  dirs = cell (1, 3);
  dirs{1} = folder;
  for k = 2:3
    dirs{k} = fullfile (folder, sprintf ("x%d", scales(k)));
    mkdir (dirs{k});
    bench_make_files (bench, dirs{k}, frames * scales(k), vars, {"ascii-rows", "binary-columns"});
  end
  names = {"ascii_rows.txt", "binary_columns.dat"};
  perMB = zeros (repeats, 3, 2);
  for r = 1:repeats
    for k = 1:3
      for j = 1:2
        file = fullfile (dirs{k}, names{j});
        perMB(r, k, j) = qon_read (file, "", false) / mb (file);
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
    bench_line (sprintf ("fig 3  %s, time per MB 16x / 1x (4x %.3g)", labels{j}, four), big, one, ratio, "<= 1.15", ratio <= 1.15);
  end

  % The 16x files stay for read_dataset_memory, which measures in an
  % Octave of its own.
  movefile (fullfile (dirs{3}, names{1}), fullfile (folder, "ascii_rows_16x.txt"));
  movefile (fullfile (dirs{3}, names{2}), fullfile (folder, "binary_columns_16x.dat"));
  for k = 2:3
    confirm_recursive_rmdir (false, "local");
    rmdir (dirs{k}, "s");
  end
  delete (fullfile (folder, "ascii_rows.txt"), fullfile (folder, "binary_columns.dat"));
end

function check_ascii_values (f, frames, vars, threads_var)
  % The same numbers as dlmread reads, to single precision of the decimal
  % text; columns, rows and the one-thread reads all give the same matrix.
  v = qon (f ("ascii_rows.txt"));
  x = dlmread (f ("plain.txt"));
  assert (size (v), [frames, vars]);
  assert (max (abs (v(:) - x(:)) ./ max (abs (x(:)), realmin)) <= eps ("single"), "ascii rows values differ");
  assert (isequal (qon (f ("ascii_columns.txt")), v), "ascii columns values differ from the rows");
  setenv (threads_var, "1");
  one = {qon(f ("ascii_rows.txt")), qon(f ("ascii_columns.txt"))};
  unsetenv (threads_var);
  assert (isequal (one{1}, v) && isequal (one{2}, v), "the one-thread reads differ");
end

function check_binary_values (f, frames, vars)
  % Bit for bit the floats that fread reads, in either layout.
  b = qon (f ("binary_columns.dat"));
  assert (isequal (b, fread_columns (f ("binary_columns.dat"), frames, vars)), "binary columns values differ");
  assert (isequal (qon (f ("binary_rows.dat")), b), "binary rows values differ from the columns");
  assert (isequal (fread_rows (f ("binary_rows.dat"), frames, vars), b), "fread of the rows differs");
end

function v = qon (file)
  out = cell (1, 5);
  evalc ("[out{:}] = qon_read_dataset (file);");
  v = out{5};
end

function x = fread_columns (file, frames, vars)
  % The peer reads the samples after the header, as a user would.
  fid = fopen (file, "rb");
  fseek (fid, data_offset (file), SEEK_SET);
  x = fread (fid, [frames vars], "float32", 0, "ieee-be");
  fclose (fid);
end

function x = fread_rows (file, frames, vars)
  fid = fopen (file, "rb");
  fseek (fid, data_offset (file), SEEK_SET);
  x = fread (fid, [vars frames], "float32", 0, "ieee-be")';
  fclose (fid);
end

function offset = data_offset (file)
  fid = fopen (file, "rb");
  head = fread (fid, [1 65536], "uint8=>char");
  fclose (fid);
  k = strfind (head, "$END_HEADER\n");
  offset = k(1) + numel ("$END_HEADER\n") - 1;
end

function m = mb (file)
  d = dir (file);
  m = d.bytes / 1e6;
end
