% Files of some megabytes are read on several threads: whatever the
% threads (QON_READER_THREADS), every layout gives the same results and
% the same repairs, reported in the same order, and a read adds little
% more memory than the matrix it returns.

%!function name = layout_file (folder, layout, frames)
%!  ## A damaged recording of FRAMES frames x 8 variables (of some
%!  ## megabytes as text) in LAYOUT, written by the dataset tool from binary
%!  ## columns, then damaged where the layout allows it.
%!  rand ("seed", 3);
%!  x = single (round (randn (frames, 8) .* 10 .^ (0:7) * 1e4) / 1e4);
%!  bin = fullfile (folder, "all.dat");
%!  fid = fopen (bin, "wb");
%!  fprintf (fid, "$BEGIN_HEADER\n$BINARY\n$COLUMN\n$N %d\n%s$END_HEADER\n", frames, sprintf ("$VAR v%d m\n", 1:8));
%!  fwrite (fid, x, "float32", 0, "ieee-be");
%!  fclose (fid);
%!  name = fullfile (folder, [layout ".txt"]);
%!  tool = fullfile (getenv ("QON_BIN"), "qon_dataset");
%!  [status, out] = system (sprintf ('"%s" convert "%s" "%s" --layout %s', tool, bin, name, strrep (layout, "_", "-")));
%!  assert (status, 0, out);
%!  if (strcmp (layout, "ascii_columns"))
%!    ## Data before any label, a label with more behind its name, a block
%!    ## beyond $N, undeclared variables, words, and variables whose blocks
%!    ## are short.
%!    text = fileread (name);
%!    text = strrep (text, "$v3\n", "$v3\n1.5abc 2 NaN inf\n");
%!    text = strrep (text, "$END_HEADER\n", "$END_HEADER\n7 8 9\n$ a label with more\n");
%!    text = [text "$v2\n1 2 3\n$extra\n4 5\n"];
%!    text = strrep (text, "$v8\n", sprintf ("$v8\n%s\n$v9\n", repmat ("6 ", 1, 1000)));
%!    fid = fopen (name, "wb"); fwrite (fid, text); fclose (fid);
%!  elseif (strcmp (layout, "ascii_rows"))
%!    ## Comment lines, a row over two lines and rows beyond $N.
%!    lines = strsplit (fileread (name), "\n");
%!    data = find (strcmp (lines, "$END_HEADER")) + 1;
%!    lines(data + 100) = {"$ a comment"};
%!    k = data + floor (frames / 3);
%!    lines(k) = {strrep(lines{k}, " ", "\n")};
%!    text = [strjoin(lines, "\n") sprintf("%d %d %d %d %d %d %d %d\n", 1:16)];
%!    fid = fopen (name, "wb"); fwrite (fid, text); fclose (fid);
%!  end
%!endfunction

%!function [out, err] = read_with (file, threads)
%!  ## The five results, with QON_READER_THREADS set to THREADS ("" for
%!  ## none), and what the read wrote on the process's standard error (in
%!  ## an Octave of its own, where it can be taken).
%!  if (isempty (threads))
%!    unsetenv ("QON_READER_THREADS");
%!  else
%!    setenv ("QON_READER_THREADS", threads);
%!  end
%!  out = cell (1, 5);
%!  [~, out{:}] = evalc ("qon_read_dataset (file)");
%!  script = sprintf ("addpath ('%s'); [~, ~, ~, ~, x] = qon_read_dataset ('%s');", getenv ("QON_TOOLBOX"), file);
%!  [~, err] = system (sprintf ('octave --no-gui --no-window-system -q --norc --eval "%s" 2>&1 >/dev/null', script));
%!  lines = strsplit (err, "\n");
%!  noise = regexp (lines, "X11 DISPLAY|disabling GUI|ignoring const execution_exception");
%!  err = strjoin (lines(cellfun ("isempty", noise)), "\n");
%!  unsetenv ("QON_READER_THREADS");
%!endfunction

%!test
%! folder = tempname ();
%! mkdir (folder);
%! frames = 60000;
%! for layout = {"ascii_columns", "ascii_rows", "binary_columns", "binary_rows"}
%!   file = layout_file (folder, layout{1}, frames);
%!   [one, one_err] = read_with (file, "1");
%!   assert (rows (one{5}) >= frames, layout{1});
%!   if (strcmp (layout{1}, "ascii_columns"))
%!     ## Each repair, where its damage lies.
%!     texts = {"Found data without a variable label", "Unrecognized variable not created", ...
%!              "in variable v3 are being dropped", "Creating new variable: v9", ...
%!              "in variable v2 are being dropped", "Creating new variable: extra", ...
%!              "Not enough points found in variable ``v8''", "Not enough points found in variable ``extra''"};
%!     at = cellfun (@(t) min ([strfind(one_err, t) Inf]), texts);
%!     assert (all (isfinite (at)) && issorted (at), "%s", one_err);
%!   end
%!   for threads = {"4", "", "0", "many"}
%!     what = sprintf ("%s, QON_READER_THREADS '%s'", layout{1}, threads{1});
%!     [got, err] = read_with (file, threads{1});
%!     assert (isequaln (got, one), what);
%!     assert (err, one_err, what);
%!   end
%! end
%! confirm_recursive_rmdir (false, "local");
%! rmdir (folder, "s");

%!test
%! ## A read of 200,000 frames x 20 variables holds the 32 MB matrix it
%! ## returns and little more: no copy of the samples in single precision.
%! folder = tempname ();
%! mkdir (folder);
%! frames = 200000;
%! file = fullfile (folder, "big.txt");
%! fid = fopen (file, "w");
%! fprintf (fid, "$BEGIN_HEADER\n$N %d\n%s$END_HEADER\n", frames, sprintf ("$VAR v%d\n", 1:20));
%! fprintf (fid, [repmat("%d ", 1, 19) "%d\n"], reshape (mod (1:frames * 20, 997), 20, []));
%! fclose (fid);
%! fid = fopen ("/proc/self/clear_refs", "w");
%! fputs (fid, "5");
%! fclose (fid);
%! before = qon_vm_peak ("VmRSS");
%! [~, ~, ~, ~, x] = qon_read_dataset (file);
%! grown = qon_vm_peak ("VmHWM") - before;
%! assert (size (x), [frames, 20]);
%! assert (x(end, :), mod (frames * 20 - 19:frames * 20, 997));
%! result = numel (x) * 8 / 1024;
%! assert (grown < 1.3 * result, "resident memory grew by %d KiB for a result of %d KiB", grown, result);
%! clear x;
%! confirm_recursive_rmdir (false, "local");
%! rmdir (folder, "s");
