function read_dataset_memory (file, frames, vars)
  % Figure 3's memory: the peak resident memory of this Octave process
  % while qon_read_dataset reads FILE, binary columns of FRAMES frames of
  % VARS variables, against the file's samples held three times as floats
  % plus the result matrix of doubles. It runs in an Octave that has read
  % nothing before, so that the peak is the reader's and the host's own,
  % and deletes FILE at the end.
  clear_peak ();
  before = resident_kb ("VmRSS");
  out = cell (1, 5);
  evalc ("[out{:}] = qon_read_dataset (file);");
  peak = resident_kb ("VmHWM");
  assert (size (out{5}), [frames, vars]);
  clear out;
  delete (file);
  bound = (3 * frames * vars * 4 + frames * vars * 8) / 1024;
  printf ("  binary read of %d x %d: resident before %.0f MB, peak %.0f MB (rise %.0f MB); bound %.0f MB\n", ...
          frames, vars, before / 1024, peak / 1024, (peak - before) / 1024, bound / 1024);
  a = struct ("name", "peak", "samples", peak / 1024, "unit", "MB");
  b = struct ("name", "bound", "samples", bound / 1024, "unit", "MB");
  bench_line ("fig 3  binary columns 16x, peak memory / bound", a, b, peak / bound, "<= 1.0", peak <= bound);
end

function clear_peak ()
  % Writing 5 resets the peak (VmHWM) to the present resident size.
  fid = fopen (sprintf ("/proc/%d/clear_refs", getpid ()), "w");
  fputs (fid, "5");
  fclose (fid);
end

function kb = resident_kb (field)
  text = fileread ("/proc/self/status");
  kb = str2double (regexp (text, [field ":\\s*(\\d+)"], "tokens", "once"){1});
end
