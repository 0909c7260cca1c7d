% Octave-level tests of qon_load: every part of a recording, many files,
% the errors and the warning; what a file promised and did not give; the
% exact time axis.

%!shared fixtures, gait, rich
%! fixtures = getenv ("QON_FIXTURES");
%! gait = cell (1, 5);
%! [gait{:}] = qon_read_dataset (fullfile (fixtures, "gait_columns.txt"));
%! ## Units, ranges, a parameter, a constant, comments, and two repairs:
%! ## b is short, and c is not declared.
%! rich = qon_write_text (sprintf (["$BEGIN_HEADER\n$COLUMN\n$TITLE Trial 3, left\n$WHEN today\n" ...
%!   "$SOURCE lab\n$MODEL big walker\n$INDIVIDUAL s01\n$DT 0.01\n$N 3\n$IN 1\n$OUT 2\n" ...
%!   "$VAR a m -1 1\n$VAR b rad 0 3.25\n$PARAM mass 72.5 kg\n$CONST g 9.81 m/s2\n" ...
%!   "$COMMENT first comment\n$COMMENT\n$END_HEADER\n$a\n1 2 3\n$b\n4\n$c\n5 6 7\n"]));

%!function check_fields (s, expected, label)
%!  for f = fieldnames (expected)'
%!    try
%!      assert (s.(f{1}), expected.(f{1}));
%!    catch err
%!      error ("%s, field %s: %s", label, f{1}, err.message);
%!    end
%!  end
%!endfunction

%!test
%! ## A table of fixtures: what each file holds, field by field.
%! params = struct ("name", {"mass"; "g"}, "value", {double(single(72.5)); double(single(9.81))}, ...
%!                  "units", {"kg"; "m/s2"}, "constant", {false; true});
%! repairs = {"Read Ascii Col Data: found variable not in header.\nCreating new variable: c";
%!            ["Read Ascii Column Data:  Not enough points found in variable ``b''.\n" ...
%!             "       .  Extending final value."]};
%! twins = qon_write_text (sprintf (["$BEGIN_HEADER\n$ROW\n$N 5\n$VAR x\n$VAR X s\n$VAR x m 0 9\n" ...
%!   "$BOGUS 1\n$END_HEADER\n1 2 3\n4 5 6\n7 8 9\n"]));
%! bare = qon_write_text (sprintf ("$BEGIN_HEADER\n$END_HEADER\n"));
%! table = {rich, struct("title", "Trial 3, left", "when", "today", "source", "lab", "model", "big walker", ...
%!   "individual", "s01", "dt", 0.01, "time", [0; 0.01; 0.02], "layout", "ascii-columns", "scrambled", false, ...
%!   "frames_declared", 3, "in_mark", 1, "out_mark", 2, "names", {{"a"; "b"; "c"}}, ...
%!   "units", {{"m"; "rad"; "nounits"}}, "range", [-1 1; 0 3.25; -1 1], "values", [1 4 5; 2 4 6; 3 4 7], ...
%!   "params", params, "comments", {{"first comment"; ""}}, "repairs", {repairs})};
%! ## A name declared twice is one column with its later declaration; X is
%! ## a column of its own; fewer rows than $N.
%! table(end + 1, :) = {twins, struct("title", "", "model", "", "layout", "ascii-rows", ...
%!   "frames_declared", 5, "out_mark", 3, "names", {{"x"; "X"}}, "units", {{"m"; "s"}}, ...
%!   "range", [0 9; 0 0], "values", [3 2; 6 5; 9 8], "repairs", {{": Unknown keyword '$BOGUS' in data file";
%!   "3 of the 5 frames that $N declares were read; the data end at line 11"}})};
%! table(end + 1, :) = {bare, struct("dt", 0.008, "time", zeros (0, 1), "layout", "ascii-rows", ...
%!   "names", {cell(0, 1)}, "range", zeros (0, 2), "values", zeros (0, 0), "comments", {cell(0, 1)}, ...
%!   "repairs", {cell(0, 1)}, "params", struct ("name", cell (0, 1), "value", cell (0, 1), ...
%!   "units", cell (0, 1), "constant", cell (0, 1)))};
%! ## The gait recording in every layout, plain and scrambled.
%! gait_fields = struct ("title", "Five frames of a gait trial", "model", "walker", "individual", "s01", ...
%!   "dt", 0.02, "time", (0:4)' * 0.02, "names", {cellstr(gait{4})}, "values", gait{5}, "comments", ...
%!   {{"small fixture shared by the layout tests"}}, "repairs", {cell(0, 1)});
%! gait_files = {"gait_columns.txt", "ascii-columns", false; "gait_rows.txt", "ascii-rows", false;
%!   "gait_binary_columns.dat", "binary-columns", false; "gait_binary_rows.dat", "binary-rows", false;
%!   "gait_scrambled_columns.txt", "ascii-columns", true; "gait_scrambled_binary_rows.dat", "binary-rows", true};
%! for k = 1:rows (gait_files)
%!   e = gait_fields;
%!   [e.layout, e.scrambled] = deal (gait_files{k, 2:3});
%!   table(end + 1, :) = {fullfile(fixtures, gait_files{k, 1}), e};
%! end
%! warning ("off", "qon:load:repaired", "local");
%! for k = 1:rows (table)
%!   s = qon_load (table{k, 1});
%!   assert (s.file, table{k, 1});
%!   check_fields (s, table{k, 2}, table{k, 1});
%! end

%!function id = lasterr_of (f)
%!  id = "";
%!  try
%!    f ();
%!  catch e
%!    id = e.identifier;
%!  end
%!endfunction

%!test
%! ## Nothing is printed; the repairs raise one warning that names the
%! ## file and their count, which a user may turn into an error.
%! warning ("on", "qon:load:repaired", "local");
%! lastwarn ("");
%! f = fullfile (fixtures, "gait_rows.txt");
%! assert (evalc ("s = qon_load (f);"), "");
%! assert (lastwarn (), "");
%! out = evalc ("s = qon_load (rich);");
%! [text, id] = lastwarn ();
%! assert (id, "qon:load:repaired");
%! assert (text, ["qon_load: " rich ": 2 repairs by the reader, listed in the field repairs"]);
%! assert (strncmp (out, ["warning: " text "\n"], numel (text) + 10), out);
%! evalc ("s = qon_load ({rich, f, rich});");
%! assert (lastwarn (), sprintf (["qon_load: 2 of 3 files needed repairs by the reader (listed in their " ...
%!                                "field repairs): %s (2), %s (2)"], rich, rich));
%! warning ("off", "qon:load:repaired", "local");
%! assert (evalc ("s = qon_load (rich);"), "");
%! warning ("error", "qon:load:repaired", "local");
%! assert (lasterr_of (@() qon_load (rich)), "qon:load:repaired");

%!function f = binary_file (layout, frames, samples, cut)
%!  ## Samples 1, 2, ... of a and b, big-endian, less the last `cut` bytes.
%!  f = qon_write_text (sprintf ("$BEGIN_HEADER\n$BINARY\n%s\n$N %d\n$VAR a\n$VAR b\n$END_HEADER\n", ...
%!                               layout, frames));
%!  fid = fopen (f, "a", "ieee-be");
%!  fwrite (fid, 1:samples, "float32");
%!  fclose (fid);
%!  fid = fopen (f);
%!  bytes = fread (fid, Inf, "uint8=>uint8");
%!  fclose (fid);
%!  fid = fopen (f, "w");
%!  fwrite (fid, bytes(1:end - cut));
%!  fclose (fid);
%!endfunction

%!test
%! ## What a file promised and did not give: one text per case in repairs,
%! ## naming the frame or the line, and the warning. The values are those
%! ## of qon_read_dataset, which prints its two lines and nothing of it.
%! ## Six header lines: the rows begin on line 7.
%! row_file = @(n, data) qon_write_text (sprintf (["$BEGIN_HEADER\n$ROW\n$N %d\n$VAR a\n$VAR b\n" ...
%!                                                 "$END_HEADER\n" data], n));
%! cases = {
%!   row_file(4, "1 2\n3 4 5\n6\n7 8\n"), [1 2; 3 4; 6 7], {
%!     "line 8 goes on after the 2 numbers of frame 2: the rest is skipped";
%!     "frame 3 takes its 2 numbers from lines 9 to 10; the rest of line 10 is skipped";
%!     "3 of the 4 frames that $N declares were read; the data end at line 10"};
%!   row_file(5, "1 2\n3 4\n5 6\n"), [1 2; 3 4; 5 6], {
%!     "3 of the 5 frames that $N declares were read; the data end at line 9"};
%!   row_file(5, "1 2\n3 abc\n5 6\n"), [1 2], {
%!     "line 8: 'abc' is no number (frame 2, variable b): the rows end there, and the rest of the file is unused";
%!     "1 of the 5 frames that $N declares were read; the data end at line 8"};
%!   row_file(2, "1 2\n3 4\n5\n"), [1 2; 3 4], {
%!     "the file ends within frame 3 (line 9), after 1 of its 2 numbers: the frame is left out"};
%!   binary_file("$COLUMN", 10, 20, 10), [(1:7)' (11:17)'], {
%!     ["7 of the 10 frames that $N declares were read: the file ends after 132 bytes, 2 bytes into sample 8 " ...
%!      "of variable b; samples 8 to 10 of variable a are left out"]};
%!   binary_file("$COLUMN", 10, 8, 0), [(1:8)' zeros(8, 1)], {
%!     ["8 of the 10 frames that $N declares were read: the file ends after 94 bytes, after sample 8 of " ...
%!      "variable a; variable b has no samples and reads as zeros"]};
%!   binary_file("$ROW", 10, 20, 10), reshape(1:16, 2, 8)', {
%!     "8 of the 10 frames that $N declares were read: the file ends after 129 bytes, 6 bytes into frame 9"};
%!   row_file(2, "1 2\n3 4\r\n$ comment\n5 6 \n\n"), [1 2; 3 4; 5 6], cell(0, 1);
%!   binary_file("$COLUMN", 10, 20, 0), [(1:10)' (11:20)'], cell(0, 1);
%!   binary_file("$ROW", 10, 20, 0), reshape(1:20, 2, 10)', cell(0, 1);
%! };
%! warning ("on", "qon:load:repaired", "local");
%! for k = 1:rows (cases)
%!   [f, values, repairs] = cases{k, :};
%!   lastwarn ("");
%!   evalc ("s = qon_load (f);");
%!   [text, id] = lastwarn ();
%!   check_fields (s, struct ("repairs", {repairs}, "values", values), sprintf ("case %d", k));
%!   n = numel (repairs);
%!   if (n == 0)
%!     assert (text, "");
%!   else
%!     assert (id, "qon:load:repaired");
%!     assert (text, sprintf ("qon_load: %s: %d %s by the reader, listed in the field repairs", f, n, ...
%!                            {"repair", "repairs"}{1 + (n > 1)}));
%!   end
%!   printed = evalc ("[dt, model, individual, names, v] = qon_read_dataset (f);");
%!   assert (printed, sprintf (["Info: Opening file: %s\nInfo: Read in 2 vars, %d frames\n" ...
%!                              "Info: model is 'UNKNOWN', individual is 'ANONYMOUS'\n"], f, rows (values)));
%!   assert (v, s.values);
%! end

%!test
%! ## dt is the text of $DT read in double precision, time the frame times
%! ## (frame k from 0 at k times dt); qon_read_dataset keeps its float.
%! cases = {"$DT 0.01\n", 0.01; "$DT 1e-3\n", 1e-3; "$DT 0.0125\n", 0.0125; "", 0.008};
%! for k = 1:rows (cases)
%!   f = qon_write_text (sprintf (["$BEGIN_HEADER\n$ROW\n" cases{k, 1} "$VAR a\n$END_HEADER\n1\n2\n3\n4\n"]));
%!   s = qon_load (f);
%!   assert ({s.dt, s.time}, {cases{k, 2}, (0:3)' * cases{k, 2}});
%!   evalc ("[dt, m, i, n, v] = qon_read_dataset (f);");
%!   assert (dt, double (single (cases{k, 2})));
%! end
%! s = qon_load (f);
%! assert (fieldnames (s)(7:8), {"dt"; "time"});

%!test
%! ## A folder of 20 files: a pattern gives them in sorted order, a cell
%! ## in its own order and shape.
%! folder = tempname ();
%! mkdir (folder);
%! for k = 20:-1:1
%!   qon_save (fullfile (folder, sprintf ("trial%02d.dat", k)), {"k"}, [k; -k]);
%! end
%! mkdir (fullfile (folder, "trial99.dat"));  # a folder that matches is left out
%! s = qon_load (fullfile (folder, "trial*.dat"));
%! assert (size (s), [20 1]);
%! assert ([s.values], [1:20; -1:-1:-20]);
%! assert ({s.file}', arrayfun (@(k) fullfile (folder, sprintf ("trial%02d.dat", k)), (1:20)', "UniformOutput", false));
%! c = qon_load ({s(4).file, s(2).file; s(3).file, s(1).file});
%! assert (size (c), [2 2]);
%! assert (cellfun (@(v) v(1), {c.values}), [4 3 2 1]);
%! assert (size (qon_load ({})), [0 0]);
%! confirm_recursive_rmdir (false, "local");
%! rmdir (folder, "s");

%!test
%! ## The errors, by identifier, with the reason and the file they met.
%! folder = tempname ();
%! mkdir (folder);
%! missing = fullfile (folder, "none.txt");
%! fifo = fullfile (folder, "fifo");
%! assert (system (sprintf ("mkfifo '%s'", fifo)), 0);
%! refused = qon_write_text ("not a header\n$N 3\n");
%! empty = qon_write_text ("");
%! unended = qon_write_text (sprintf ("$BEGIN_HEADER\n$N 3\n"));
%! restarted = qon_write_text (sprintf ("$BEGIN_HEADER\n$START\n$N 3\n$END_HEADER\n"));
%! good = fullfile (fixtures, "gait_rows.txt");
%! cases = {
%!   {missing}, "qon:load:open", ["cannot open '" missing "': No such file or directory"];
%!   {folder}, "qon:load:open", "Is a directory";
%!   {fifo}, "qon:load:open", "not a regular file";
%!   {fullfile(folder, "*.none")}, "qon:load:open", "no file matches";
%!   {refused}, "qon:load:header", ["the header of '" refused "' is refused: no $BEGIN_HEADER on its first line"];
%!   {empty}, "qon:load:header", "the file is empty";
%!   {unended}, "qon:load:header", "the header does not end";
%!   {restarted}, "qon:load:header", "no $BEGIN_HEADER on the line after $START";
%!   {{good, good, missing, refused}}, "qon:load:open", missing;
%!   {{good, refused, missing}}, "qon:load:header", refused;
%!   {3}, "qon:load:usage", "Usage:";
%!   {{good, 3}}, "qon:load:usage", "element 2";
%!   {good, good}, "qon:load:usage", "Usage:";
%! };
%! for k = 1:rows (cases)
%!   try
%!     qon_load (cases{k, 1}{:});
%!     error ("case %d: no error", k);
%!   catch e
%!     assert (strcmp (e.identifier, cases{k, 2}), "case %d: %s (%s)", k, e.message, e.identifier);
%!     assert (! isempty (strfind (e.message, cases{k, 3})), "case %d: %s", k, e.message);
%!   end
%! end
%! confirm_recursive_rmdir (false, "local");
%! rmdir (folder, "s");

%!error <Usage:> [a, b] = qon_load ("x.txt")
