% Headers that promise far more than their files hold, in every layout:
% the call comes back within seconds with what the file really holds, and
% the memory it takes is bounded by the file, not by the header. The same
% files through the dataset tool.

%!function text = header (layout, vars, frames, hint)
%!  layouts = struct ("ascii_columns", "$COLUMN\n", "ascii_rows", "", ...
%!                    "binary_columns", "$BINARY\n$COLUMN\n", "binary_rows", "$BINARY\n");
%!  text = ["$BEGIN_HEADER\n" layouts.(layout) sprintf("$N %d\n", frames)];
%!  if (! isempty (hint))
%!    text = [text sprintf("$NVAR %d\n", hint)];
%!  end
%!  text = [text sprintf("$VAR v%05d\n", 0:vars-1) "$END_HEADER\n"];
%!endfunction

%!function text = big_endian (values)
%!  bytes = flipud (reshape (typecast (single (values(:)'), "uint8"), 4, []));
%!  text = char (bytes(:)');
%!endfunction

%!## The data section of a layout for the true values M (frames x
%!## variables, only the first `given` variables non-zero), and what the
%!## reader makes of it: binary columns give all their samples to the first
%!## variable, whose block is short, and zeros to the later ones.
%!function [text, expected] = data_section (layout, M, given, declared)
%!  [frames, vars] = size (M);
%!  expected = M;
%!  switch (layout)
%!    case "ascii_columns"
%!      text = "";
%!      for v = 1:given
%!        text = [text sprintf("$v%05d\n", v - 1) sprintf("%d ", M(:, v)) "\n"];
%!      end
%!    case "ascii_rows"
%!      text = sprintf ([repmat("%d ", 1, vars) "\n"], M');
%!    case "binary_columns"
%!      if (declared == frames)
%!        text = big_endian (M);
%!      else
%!        text = big_endian (M(:, 1));
%!        expected = zeros (frames, vars);
%!        expected(:, 1) = M(:, 1);
%!      end
%!    case "binary_rows"
%!      text = big_endian (M');
%!  end
%!endfunction

%!function kib = resident_peak_since_reset ()
%!  kib = qon_vm_peak ("VmHWM");
%!endfunction

%!## Resets the process's resident high-water mark to what it holds now.
%!function rss = reset_resident_peak ()
%!  fid = fopen ("/proc/self/clear_refs", "w");
%!  fputs (fid, "5");
%!  fclose (fid);
%!  rss = qon_vm_peak ("VmRSS");
%!endfunction

%!## Peak resident memory of the dataset tool reading PATH, in KiB.
%!function [kib, status, text] = tool_peak (path)
%!  tool = fullfile (getenv ("QON_BIN"), "qon_dataset");
%!  [status, text] = system (sprintf ('/usr/bin/time -f "peak %%M" "%s" info "%s" 2>&1 >/dev/null', tool, path));
%!  kib = str2double (regexp (text, "peak (\\d+)", "tokens", "once"){1});
%!endfunction

%!shared cases, layouts
%! ## name, variables, declared frames, $NVAR (or []), true frames,
%! ## variables that hold data
%! cases = {
%!   "N 2000000000 in a few hundred bytes",       2,     2000000000, [],         3, 2
%!   "NVAR 2000000000 in a few hundred bytes",    2,     3,          2000000000, 3, 2
%!   "30,000 variables and 100,000 frames",       30000, 100000,     [],         2, 2
%!   "3,000 variables and N 1000000",             3000,  1000000,    [],         2, 2
%!   "N 500000000 in a tiny file",                1,     500000000,  [],         3, 1
%!   "N 200000000 in a tiny file",                1,     200000000,  [],         1, 1
%! };
%! layouts = {"ascii_columns", "ascii_rows", "binary_columns", "binary_rows"};

%!test
%! for c = 1:rows (cases)
%!   [name, vars, frames, hint, real_frames, given] = cases{c, :};
%!   M = zeros (real_frames, vars);
%!   M(:, 1:given) = reshape (1:real_frames * given, real_frames, given);
%!   for l = 1:numel (layouts)
%!     what = sprintf ("%s, %s", name, layouts{l});
%!     [data, expected] = data_section (layouts{l}, M, given, frames);
%!     f = qon_write_text ([header(layouts{l}, vars, frames, hint) data]);
%!     before = reset_resident_peak ();
%!     tic;
%!     [~, ~, ~, names, vals] = qon_read_dataset (f);
%!     took = toc;
%!     grown = resident_peak_since_reset () - before;
%!     assert (took < 10, "%s: %g s", what, took);
%!     assert (grown < 512 * 1024, "%s: resident memory grew by %d KiB", what, grown);
%!     assert (rows (names) == vars, what);
%!     assert (strcmp (strtrim (names(1, :)), "v00000"), what);
%!     assert (isequal (vals, expected), "%s: the values differ", what);
%!     [peak, status, text] = tool_peak (f);
%!     assert (status == 0, "%s: %s", what, text);
%!     assert (peak < 512 * 1024, "%s: the tool's resident peak is %d KiB", what, peak);
%!     unlink (f);
%!   end
%! end

%!test
%! ## ASCII rows beyond the declared count, or with none declared, grow the
%! ## buffers as they arrive.
%! for declared = [0 1 2 3 1000000000]
%!   f = qon_write_text ([header("ascii_rows", 2, declared, []) sprintf("%d %d\n", 1:2000)]);
%!   [~, ~, ~, ~, vals] = qon_read_dataset (f);
%!   assert (isequal (vals, reshape (1:2000, 2, [])'), sprintf ("$N %d", declared));
%! end

%!test
%! ## A result that cannot fit in memory ends the call with an error that
%! ## names its size, and the session goes on: one variable of 1,000,000
%! ## points and 300,000 variables without any make 1.2 TB of zeros.
%! vars = 300000;
%! text = [header("ascii_columns", vars, 1000000, []) "$v00000\n" repmat("1 ", 1, 1000000) "\n"];
%! f = qon_write_text (text);
%! before = reset_resident_peak ();
%! tic;
%! try
%!   [~, ~, ~, ~, vals] = qon_read_dataset (f);
%!   error ("no error");
%! catch err
%!   assert (regexp (err.message, "^qon_read_dataset: Not enough memory to read .*: its values need \\d+ bytes\\.$"), 1, err.message);
%!   needed = str2double (regexp (err.message, "need (\\d+) bytes", "tokens", "once"){1});
%!   assert (needed >= vars * 1e6 * 4, err.message);
%! end
%! assert (toc < 30);
%! assert (resident_peak_since_reset () - before < 512 * 1024);
%! [peak, status, text] = tool_peak (f);
%! assert (status, 1);
%! assert (! isempty (regexp (text, "qon_dataset: not enough memory to read .*: it needs \\d+ bytes")), text);
%! assert (peak < 512 * 1024, "the tool's resident peak is %d KiB", peak);
%! [~, ~, ~, names, vals] = qon_read_dataset (qon_write_text (header ("ascii_rows", 1, 1, [])));
%! assert (rows (names), 1);
