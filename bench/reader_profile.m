function reader_profile (folder, frames, runs, what)
  % The reader's own measurements, apart from `make bench`. WHAT is
  % "make" (write the recording of FRAMES x 20 variables, six significant
  % digits, in FOLDER), "ratios" (qon_read_dataset against dlmread and
  % fread, min/median/max of RUNS), "growth NAME" (time per MB of the file
  % NAME) or "peak NAME" (the process's peak memory while reading NAME).
  vars = 20;
  words = strsplit (what, " ");
  switch (words{1})
    case "make"
      rand ("seed", 7); randn ("seed", 7);
      x = randn (frames, vars) .* 10 .^ randi ([-3 3], 1, vars);
      fid = fopen (fullfile (folder, "plain.txt"), "w");
      fprintf (fid, [repmat("%.6g ", 1, vars - 1) "%.6g\n"], x');
      fclose (fid);
      names = sprintf ("$VAR v%02d m -1 1\n", 1:vars);
      fid = fopen (fullfile (folder, "rows.txt"), "w");
      fprintf (fid, "$BEGIN_HEADER\n$DT 0.01\n$N %d\n%s$END_HEADER\n", frames, names);
      fclose (fid);
    case "ratios"
      [dl, sdl] = timed (@() dlmread (fullfile (folder, "plain.txt")), runs);
      [fr, sfr] = timed (@() raw (fullfile (folder, "raw.f32"), frames, vars), runs);
      printf ("%-16s %s\n%-16s %s\n", "dlmread", sdl, "fread", sfr);
      layouts = {"rows.txt", dl; "columns.txt", dl; "bincols.dat", fr; "binrows.dat", fr};
      for k = 1:rows (layouts)
        [t, s] = timed (@() qon (fullfile (folder, layouts{k, 1})), runs);
        printf ("%-16s %s   ratio of medians %.3f\n", layouts{k, 1}, s, t / layouts{k, 2});
      end
    case "growth"
      f = fullfile (folder, words{2});
      d = dir (f);
      [t, s] = timed (@() qon (f), runs);
      printf ("%-16s %7.1f MB  %s  %.3f ms/MB\n", words{2}, d.bytes / 2^20, s, 1000 * t / (d.bytes / 2^20));
    case "peak"
      before = status_kb ("VmRSS");
      qon (fullfile (folder, words{2}));
      printf ("%-16s peak %.0f MB, %.0f MB above the %.0f MB before the read\n", words{2}, ...
              status_kb ("VmHWM") / 1024, (status_kb ("VmHWM") - before) / 1024, before / 1024);
  end
end

function v = qon (file)
  out = cell (1, 5);
  evalc ("[out{:}] = qon_read_dataset (file);");
  v = out{5};
end

function x = raw (file, frames, vars)
  fid = fopen (file, "rb");
  x = fread (fid, [frames vars], "float32", 0, "ieee-be");
  fclose (fid);
end

function kb = status_kb (key)
  s = fileread (sprintf ("/proc/%d/status", getpid ()));
  kb = str2double (regexp (s, [key ":\\s+(\\d+)"], "tokens", "once"){1});
end

function [t, s] = timed (f, runs)
  ts = zeros (1, runs);
  for k = 1:runs
    tic ();
    f ();
    ts(k) = toc ();
  end
  t = median (ts);
  s = sprintf ("min %.4f  median %.4f  max %.4f s", min (ts), t, max (ts));
end
