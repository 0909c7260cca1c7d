function read_dataset_bench (folder, frames, vars, repeats)
  % Times qon_read_dataset on every layout of one recording against the
  % host's own readers of the same numbers: dlmread for ASCII, fread for
  % big-endian float32. Prints each time (the best of REPEATS) and the
  % ratio qon / peer; a ratio below 1 means qon_read_dataset is faster.
  if (nargin < 4)
    repeats = 3;
  end
  rand ("seed", 7);
  x = single (randn (frames, vars) .* 10 .^ randi ([-3 3], 1, vars));
  names = arrayfun (@(k) sprintf ("v%02d", k), 1:vars, "uniformoutput", false);

  plain = fullfile (folder, "plain.txt");
  write_numbers (plain, "", x);
  header = @(layout) sprintf ("$BEGIN_HEADER\n%s$DT 0.01\n$N %d\n%s$END_HEADER\n", layout, frames, ...
                              sprintf ("$VAR %s m -1 1\n", names{:}));
  rowsfile = fullfile (folder, "rows.txt");
  write_numbers (rowsfile, header ("$ASCII\n$ROW\n"), x);
  colsfile = fullfile (folder, "columns.txt");
  fid = fopen (colsfile, "w");
  fputs (fid, header ("$ASCII\n$COLUMN\n"));
  for k = 1:vars
    fprintf (fid, "$%s\n", names{k});
    fprintf (fid, "%.9g\n", x(:, k));
  end
  fclose (fid);
  binrows = fullfile (folder, "binary_rows.dat");
  write_binary (binrows, header ("$BINARY\n$ROW\n"), x');
  bincols = fullfile (folder, "binary_columns.dat");
  write_binary (bincols, header ("$BINARY\n$COLUMN\n"), x);
  rawrows = fullfile (folder, "raw_rows.f32");
  write_binary (rawrows, "", x');

  printf ("%d frames x %d variables; best of %d runs\n", frames, vars, repeats);
  printf ("ratio of times qon / peer (below 1: qon_read_dataset is faster)\n");
  printf ("%-16s %10s %10s %8s   %s\n", "layout", "qon (s)", "peer (s)", "ratio", "peer");
  peer_ascii = best (@() dlmread (plain, " "), repeats);
  peer_binary = best (@() read_raw (rawrows, vars), repeats);
  report ("ascii-rows", best (@() qon (rowsfile), repeats), peer_ascii, "dlmread");
  report ("ascii-columns", best (@() qon (colsfile), repeats), peer_ascii, "dlmread");
  report ("binary-rows", best (@() qon (binrows), repeats), peer_binary, "fread float32 ieee-be");
  report ("binary-columns", best (@() qon (bincols), repeats), peer_binary, "fread float32 ieee-be");

  [~, ~, ~, ~, v] = qon (rowsfile);
  assert (isequal (v, double (x)), "ascii-rows values differ");
  [~, ~, ~, ~, v] = qon (bincols);
  assert (isequal (v, double (x)), "binary-columns values differ");
end

function varargout = qon (file)
  out = cell (1, 5);
  evalc ("[out{:}] = qon_read_dataset (file);");
  varargout = out;
end

function x = read_raw (file, vars)
  fid = fopen (file, "rb");
  x = fread (fid, [vars, Inf], "float32", 0, "ieee-be")';
  fclose (fid);
end

function t = best (f, repeats)
  t = Inf;
  for k = 1:repeats
    tic ();
    f ();
    t = min (t, toc ());
  end
end

function report (layout, t, peer, name)
  printf ("%-16s %10.3f %10.3f %8.2f   %s\n", layout, t, peer, t / peer, name);
end

function write_numbers (file, header, x)
  fid = fopen (file, "w");
  fputs (fid, header);
  fprintf (fid, [repmat("%.9g ", 1, columns (x) - 1) "%.9g\n"], x');
  fclose (fid);
end

function write_binary (file, header, x)
  fid = fopen (file, "w");
  fputs (fid, header);
  fwrite (fid, x, "float32", 0, "ieee-be");
  fclose (fid);
end
