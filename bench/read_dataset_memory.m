function read_dataset_memory (file, frames, vars, label)
  % Figure 3's memory: the peak resident memory that qon_read_dataset adds
  % to this Octave process while it reads FILE, a recording of FRAMES
  % frames of VARS variables, against the matrix of doubles it returns. It
  % runs in an Octave that has read nothing before, so that the peak is the
  % reader's and the host's own, and deletes FILE at the end. LABEL names
  % the layout in the figure.
  bench_clear_peak ();
  before = bench_resident_kb ("VmRSS");
  out = cell (1, 5);
  evalc ("[out{:}] = qon_read_dataset (file);");
  peak = bench_resident_kb ("VmHWM");
  assert (size (out{5}), [frames, vars]);
  clear out;
  delete (file);
  result = frames * vars * 8 / 1024;
  added = peak - before;
  printf ("  %s read of %d x %d: resident before %.0f MB, peak %.0f MB (added %.0f MB); result matrix %.0f MB\n", ...
          label, frames, vars, before / 1024, peak / 1024, added / 1024, result / 1024);
  a = struct ("name", "added", "samples", added / 1024, "unit", "MB");
  b = struct ("name", "result", "samples", result / 1024, "unit", "MB");
  bench_line (sprintf ("fig 3  %s 16x, peak memory added / result matrix", label), a, b, added / result, ...
              "<= 1.15", added <= 1.15 * result);
end
