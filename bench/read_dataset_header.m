function read_dataset_header (folder, repeats)
  % A header of 100,000 $VAR lines (1.3 MB) through qon_read_dataset, in
  % ASCII columns with two frames of one variable: the time against the
  % goal of about a second, and the growth from 10,000 lines, which is
  % about 10 when the cost is linear in the count and about 100 when it is
  % quadratic.
  counts = [10000 100000];
  t = cell (1, 2);
  for k = 1:2
    file = fullfile (folder, sprintf ("header_%d.txt", counts(k)));
    write_header (file, counts(k));
    t{k} = zeros (1, repeats);
    for r = 1:repeats
      out = cell (1, 5);
      tic;
      % The reader tells of every variable without data on the error
      % stream; evalc keeps the info lines out of the figures.
      evalc ("[out{:}] = qon_read_dataset (file);");
      t{k}(r) = toc;
      assert (size (out{5}), [2, counts(k)]);
    end
    delete (file);
  end
  bytes = 13 * counts(2);
  a = struct ("name", "qon", "samples", t{2}, "unit", "s");
  b = struct ("name", "goal", "samples", 1, "unit", "s");
  bench_line (sprintf ("fig 4  header of %d $VAR lines (%.1f MB), read time", counts(2), bytes / 1e6), ...
              a, b, median (t{2}), "<= 1.0", median (t{2}) <= 1);
  a = struct ("name", "100k", "samples", t{2}, "unit", "s");
  b = struct ("name", "10k", "samples", t{1}, "unit", "s");
  growth = median (t{2}) / median (t{1});
  bench_line ("extra  header 10,000 -> 100,000 $VAR lines, time growth", a, b, growth, "<= 20", growth <= 20);
end

function write_header (file, count)
  fid = fopen (file, "w");
  fprintf (fid, "$BEGIN_HEADER\n$COLUMN\n$N 2\n");
  fprintf (fid, "$VAR v%06d\n", 0:count - 1);
  fprintf (fid, "$END_HEADER\n$v000000\n1 2\n");
  fclose (fid);
end
