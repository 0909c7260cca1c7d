function write_bench (bench, tools, folder, frames, vars, repeats, python, rscript, threads_var)
  % Figure 7: writing the same float32 matrix of FRAMES x VARS, against the
  % writers a user would pick instead and against floors of plain C++.
  %   ASCII rows and columns: qon_save with all threads and with one
  %   (THREADS_VAR set to 1), data.table's fwrite (R) with all threads and
  %   with one, qon_bench_write_floor (std::to_chars on all cores, and on
  %   one, pieces written in order, fsync), qon_dataset convert of the
  %   binary recording into ASCII rows, qon.save (Python); as extras
  %   Octave's dlmwrite and fprintf ("%.9g", which reads back whole),
  %   numpy.savetxt ("%.9g") and pandas' to_csv.
  %   Binary columns and rows: qon_save against the binary floor (a byte
  %   swap, one write, fsync).
  %   Many small files: qon.save of 1,000 recordings of 1,000 x 10 one
  %   after another, against a C++ loop of to_chars, write and fsync per
  %   file.
  % Every side writes the matrix that qon_bench_files made, in the form it
  % takes (Octave's single matrix, R's doubles of the same floats, NumPy's
  % float32), to a file of its own; the peers in R and Python stay up and
  % time the write alone, their garbage collected first. Every side writes
  % once before the rounds, then once in every round, the sides taking
  % turns; the medians give the ratios. qon's files are read back and must
  % hold the matrix bit for bit; every other side's first row must.
  % BENCH holds the helper programs, TOOLS qon_dataset, FOLDER the files.
  bench_make_files (bench, folder, frames, vars, {"matrix", "binary-columns"});
  small = fullfile (folder, "small");
  mkdir (small);
  bench_make_files (bench, small, 1000, 10, {"matrix"});
  f = @(name) fullfile (folder, name);
  x = read_matrix (f ("matrix.f32"), frames, vars);
  names = arrayfun (@(k) sprintf ("v%02d", k), 1:vars, "uniformoutput", false);
  qon_write (f ("qon_rows.txt"), names, x, "ascii-rows", "");
  printf ("%d frames x %d variables of float32 (ASCII rows %.1f MB), %d rounds, %d cores\n", frames, vars, ...
          bytes_of (f ("qon_rows.txt")) / 1e6, repeats, nproc ());
  here = fileparts (mfilename ("fullpath"));
  peers.r = bench_peer_start ("R data.table", rscript, fullfile (here, "peer_datatable.R"), "r-base-core, r-cran-data.table");
  peers.py = bench_peer_start ("Python", python, fullfile (here, "peer_python.py"), "python3-numpy, python3-pandas");
  unwind_protect
    peer_ask (peers.r, "matrix", f ("matrix.f32"), frames, vars);
    peer_ask (peers.py, "matrix", f ("matrix.f32"), frames, vars);
    ascii_figures (bench, tools, f, x, names, repeats, peers, threads_var);
    binary_figures (bench, f, x, names, repeats);
    peer_ask (peers.py, "matrix", fullfile (small, "matrix.f32"), 1000, 10);
    small_figure (bench, small, repeats, peers);
  unwind_protect_cleanup
    bench_peer_stop (peers.py);
    bench_peer_stop (peers.r);
  end_unwind_protect
  confirm_recursive_rmdir (false, "local");
  rmdir (small, "s");
  delete (f ("binary_columns.dat"));
  growth (bench, folder, x, names, frames, vars, max (3, repeats - 2));
  delete (f ("matrix.f32"));
end

function ascii_figures (bench, tools, f, x, names, repeats, peers, threads_var)
  [frames, vars] = size (x);
  floor = fullfile (bench, "qon_bench_write_floor");
  sides = {
    "qon rows",           @() qon_write (f ("qon_rows.txt"), names, x, "ascii-rows", "");
    "qon columns",        @() qon_write (f ("qon_columns.txt"), names, x, "ascii-columns", "");
    "qon rows 1 thread",  @() qon_write (f ("qon_rows1.txt"), names, x, "ascii-rows", threads_var);
    "qon cols 1 thread",  @() qon_write (f ("qon_columns1.txt"), names, x, "ascii-columns", threads_var);
    "fwrite",             @() peer_ask (peers.r, "fwrite-all", f ("fwrite.txt"));
    "fwrite 1 thread",    @() peer_ask (peers.r, "fwrite-one", f ("fwrite1.txt"));
    "to_chars floor",     @() tool_time (floor, {"ascii", f("matrix.f32"), f("floor.txt"), frames, vars});
    "floor 1 thread",     @() tool_time (floor, {"ascii", f("matrix.f32"), f("floor1.txt"), frames, vars, 1});
    "qon_dataset convert", @() process_time (fullfile (tools, "qon_dataset"), ...
                                             {"convert", f("binary_columns.dat"), f("convert.txt"), "--layout", "ascii-rows"});
    "qon.save",           @() peer_ask (peers.py, "qon-save", f ("qon_python.txt"));
    "numpy.savetxt",      @() peer_ask (peers.py, "savetxt", f ("savetxt.txt"));
    "pandas to_csv",      @() peer_ask (peers.py, "to_csv", f ("to_csv.txt"));
    "dlmwrite",           @() octave_time (@() dlmwrite (f ("dlmwrite.txt"), x, "delimiter", " ", "precision", "%.9g"));
    "fprintf",            @() octave_time (@() fprintf_rows (f ("fprintf.txt"), x));
  };
  t = take_turns (sides, repeats);
  check_qon (f ("qon_rows.txt"), x);
  check_qon (f ("qon_columns.txt"), x);
  check_qon (f ("qon_rows1.txt"), x);
  check_qon (f ("convert.txt"), x);
  check_qon (f ("qon_python.txt"), x);
  for name = {"fwrite.txt", "floor.txt", "savetxt.txt", "to_csv.txt", "dlmwrite.txt", "fprintf.txt"}
    check_first_row (f (name{1}), x);
  end

  s = side_of (sides, t);
  m = median (t, 1);
  layouts = {"rows", "columns"};
  for j = 1:2
    bench_goal_line (sprintf ("fig 7  write ascii %s, speed-up over data.table fwrite", layouts{j}), s(j), s(5), ...
                     m(5) / m(j), ">= 1.2", @(r) r >= 1.2, peers.r.missing);
  end
  for j = 1:2
    bench_goal_line (sprintf ("fig 7  write ascii %s, time / to_chars floor", layouts{j}), s(j), s(7), ...
                     m(j) / m(7), "<= 1.25", @(r) r <= 1.25, "");
  end
  for j = 1:2
    bench_goal_line (sprintf ("fig 7  write ascii %s, 1 thread, speed-up over fwrite 1 thread", layouts{j}), s(j + 2), ...
                     s(6), m(6) / m(j + 2), ">= 1.2", @(r) r >= 1.2, peers.r.missing);
  end
  bench_goal_line ("extra  write ascii rows, 1 thread, time / floor 1 thread", s(3), s(8), m(3) / m(8), "-", ...
                   @(r) true, "");
  bench_goal_line ("fig 7  qon_dataset convert binary -> ascii rows / floor", s(9), s(7), m(9) / m(7), "<= 2", ...
                   @(r) r <= 2, "");
  bench_goal_line ("fig 7  qon.save ascii rows, speed-up over numpy.savetxt", s(10), s(11), m(11) / m(10), ">= 10", ...
                   @(r) r >= 10, peers.py.missing);
  bench_goal_line ("extra  qon.save ascii rows, speed-up over pandas to_csv", s(10), s(12), m(12) / m(10), "-", ...
                   @(r) true, pandas_missing (peers.py));
  for k = 13:14
    bench_goal_line (sprintf ("extra  write ascii rows, speed-up over %s", sides{k, 1}), s(1), s(k), m(k) / m(1), "-", ...
                     @(r) true, "");
  end
  for name = {"qon_rows.txt", "qon_columns.txt", "qon_rows1.txt", "qon_columns1.txt", "fwrite.txt", "fwrite1.txt", ...
              "floor.txt", "floor1.txt", "convert.txt", "qon_python.txt", "savetxt.txt", "to_csv.txt", ...
              "dlmwrite.txt", "fprintf.txt"}
    delete_if_there (f (name{1}));
  end
end

function binary_figures (bench, f, x, names, repeats)
  [frames, vars] = size (x);
  floor = fullfile (bench, "qon_bench_write_floor");
  sides = {
    "qon columns",  @() qon_write (f ("qon_columns.dat"), names, x, "binary-columns", "");
    "qon rows",     @() qon_write (f ("qon_rows.dat"), names, x, "binary-rows", "");
    "binary floor", @() tool_time (floor, {"binary", f("matrix.f32"), f("floor.dat"), frames, vars});
  };
  t = take_turns (sides, repeats);
  check_qon (f ("qon_columns.dat"), x);
  check_qon (f ("qon_rows.dat"), x);
  s = side_of (sides, t);
  m = median (t, 1);
  layouts = {"columns", "rows"};
  for j = 1:2
    bench_goal_line (sprintf ("fig 7  write binary %s, time / swap+write floor", layouts{j}), s(j), s(3), ...
                     m(j) / m(3), "<= 1.25", @(r) r <= 1.25, "");
  end
  delete (f ("qon_columns.dat"), f ("qon_rows.dat"), f ("floor.dat"));
end

function small_figure (bench, small, repeats, peers)
  floor = fullfile (bench, "qon_bench_write_floor");
  sides = {
    "qon.save",   @() peer_ask (peers.py, "qon-small", small, 1000);
    "C++ loop",   @() tool_time (floor, {"small", fullfile(small, "matrix.f32"), small, 1000, 10, 1000});
  };
  t = take_turns (sides, repeats);
  check_qon (fullfile (small, "qon999.txt"), read_matrix (fullfile (small, "matrix.f32"), 1000, 10));
  s = side_of (sides, t);
  m = median (t, 1);
  bench_goal_line ("fig 7  1,000 files of 1,000 x 10, qon.save / C++ loop", s(1), s(2), m(1) / m(2), "<= 2", ...
                   @(r) r <= 2, peers.py.missing);
end

function growth (bench, folder, x, names, frames, vars, repeats)
  % Time per MB of ASCII rows at 16 times the frames against that at 1x;
  % the 16x matrix is then written once more in an Octave of its own,
  % which measures the memory that the write adds (write_memory).
  big_folder = fullfile (folder, "x16");
  mkdir (big_folder);
  bench_make_files (bench, big_folder, 16 * frames, vars, {"matrix"});
  big = read_matrix (fullfile (big_folder, "matrix.f32"), 16 * frames, vars);
  one = fullfile (folder, "growth_1x.txt");
  sixteen = fullfile (big_folder, "growth_16x.txt");
  qon_write (one, names, x, "ascii-rows", "");
  qon_write (sixteen, names, big, "ascii-rows", "");
  perMB = zeros (repeats, 2);
  for r = 1:repeats
    perMB(r, 1) = qon_write (one, names, x, "ascii-rows", "") / (bytes_of (one) / 1e6);
    perMB(r, 2) = qon_write (sixteen, names, big, "ascii-rows", "") / (bytes_of (sixteen) / 1e6);
  end
  printf ("  growth: ascii rows 1x %.1f MB, 16x %.1f MB\n", bytes_of (one) / 1e6, bytes_of (sixteen) / 1e6);
  a = struct ("name", "16x", "samples", 1000 * perMB(:, 2), "unit", "ms/MB");
  b = struct ("name", "1x", "samples", 1000 * perMB(:, 1), "unit", "ms/MB");
  ratio = median (perMB(:, 2)) / median (perMB(:, 1));
  bench_line ("fig 7  write ascii rows, time per MB 16x / 1x", a, b, ratio, "<= 1.15", ratio <= 1.15);
  delete (one, sixteen);
  % The 16x matrix stays for write_memory, which runs next in an Octave of
  % its own.
  movefile (fullfile (big_folder, "matrix.f32"), fullfile (folder, "matrix_16x.f32"));
  rmdir (big_folder);
end

function t = take_turns (sides, repeats)
  % Every side writes once before the rounds, then once per round, in an
  % order of its own in every round after the first (the same in every
  % run), so that no side always follows the same one.
  n = rows (sides);
  t = NaN (repeats, n);
  for k = 1:n
    sides{k, 2} ();
  end
  for r = 1:repeats
    order = 1:n;
    if (r > 1)
      rand ("state", r);
      order = randperm (n);
    end
    for k = order
      t(r, k) = sides{k, 2} ();
    end
  end
end

function seconds = qon_write (file, names, x, layout, threads_var)
  % THREADS_VAR, when given, is set to 1 for this write only.
  if (! isempty (threads_var))
    setenv (threads_var, "1");
  end
  tic ();
  qon_save (file, names, x, "layout", layout);
  seconds = toc ();
  if (! isempty (threads_var))
    unsetenv (threads_var);
  end
end

function seconds = octave_time (write)
  tic ();
  write ();
  seconds = toc ();
end

function fprintf_rows (file, x)
  fid = fopen (file, "w");
  fprintf (fid, [repmat("%.9g ", 1, columns (x) - 1) "%.9g\n"], x');
  fclose (fid);
end

function seconds = tool_time (program, args)
  % A helper program that prints "SECONDS ..." of its own work.
  seconds = NaN;
  if (! exist (program, "file"))
    return;
  end
  words = cellfun (@(a) sprintf ("'%s'", num2str (a)), args, "uniformoutput", false);
  [status, out] = system (sprintf ("'%s' %s", program, strjoin (words, " ")));
  if (status != 0)
    error ("%s failed: %s", program, out);
  end
  seconds = sscanf (out, "%f", 1);
end

function seconds = process_time (program, args)
  % A whole run of a program, as a user runs it.
  words = cellfun (@(a) sprintf ("'%s'", num2str (a)), args, "uniformoutput", false);
  tic ();
  [status, out] = system (sprintf ("'%s' %s", program, strjoin (words, " ")));
  seconds = toc ();
  if (status != 0)
    error ("%s failed: %s", program, out);
  end
end

function seconds = peer_ask (peer, varargin)
  v = bench_peer_ask (peer, varargin{:});
  seconds = v(1);
end

function why = pandas_missing (peer)
  why = peer.missing;
  if (isempty (why) && ! isempty (peer.lacks))
    why = ["Debian package " peer.lacks];
  end
end

function check_qon (file, x)
  % Bit for bit the floats that were written.
  s = qon_load (file);
  assert (isequal (s.values, double (x)), "%s does not hold the matrix", file);
end

function check_first_row (file, x)
  % A peer's file, if it wrote one: its first row reads back as the
  % matrix's first row.
  if (! exist (file, "file"))
    return;
  end
  fid = fopen (file, "r");
  line = fgetl (fid);
  fclose (fid);
  assert (isequal (single (str2num (line)), x(1, :)), "%s does not begin with the matrix's first row", file);
end

function x = read_matrix (file, frames, vars)
  fid = fopen (file, "rb");
  x = fread (fid, [frames vars], "float32=>single", 0, "ieee-le");
  fclose (fid);
end

function n = bytes_of (file)
  d = dir (file);
  n = d.bytes;
end

function delete_if_there (file)
  if (exist (file, "file"))
    delete (file);
  end
end

function s = side_of (sides, t)
  s = struct ("name", sides(:, 1)', "samples", num2cell (t, 1), "unit", "s");
end
