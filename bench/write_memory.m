function write_memory (matrix, frames, vars, out)
  % Figure 7's memory: the peak resident memory that qon_save adds to this
  % Octave process while it writes the float32 matrix of MATRIX (FRAMES x
  % VARS, as qon_bench_files writes it) as ASCII rows to OUT, against the
  % size of the file. It runs in an Octave of its own, so that the peak is
  % the writer's and the host's own; MATRIX and OUT are deleted at the end.
  fid = fopen (matrix, "rb");
  x = fread (fid, [frames vars], "float32=>single", 0, "ieee-le");
  fclose (fid);
  names = arrayfun (@(k) sprintf ("v%02d", k), 1:vars, "uniformoutput", false);
  bench_clear_peak ();
  before = bench_resident_kb ("VmRSS");
  qon_save (out, names, x, "layout", "ascii-rows");
  peak = bench_resident_kb ("VmHWM");
  d = dir (out);
  written = d.bytes / 1024;
  delete (out, matrix);
  added = peak - before;
  printf ("  ascii rows write of %d x %d: resident before %.0f MB, peak %.0f MB (added %.0f MB); file %.0f MB\n", ...
          frames, vars, before / 1024, peak / 1024, added / 1024, written / 1024);
  a = struct ("name", "added", "samples", added / 1024, "unit", "MB");
  b = struct ("name", "file", "samples", written / 1024, "unit", "MB");
  bench_line ("fig 7  write ascii rows 16x, peak memory added / file size", a, b, added / written, "<= 1.15", ...
              added <= 1.15 * written);
end
