% Octave-level tests of qon_save: round trips through qon_load in every
% layout, plain and scrambled; the plain-array form; what a file cannot
% hold; an existing file that a refused or failed save leaves alone.

%!shared folder, recording, layouts
%! folder = tempname ();
%! mkdir (folder);
%! layouts = {"ascii-columns", "ascii-rows", "binary-columns", "binary-rows"};
%! ## A struct as qon_load gives it, with every field in use; the samples
%! ## and numbers are single-precision values, dt what its text reads as.
%! recording = struct ("file", "", "title", "Trial 3, left side", "when", "2026-12-24 10:00", ...
%!   "source", "lab", "model", "big walker", "individual", "s01", "dt", 0.0125, "time", (0:3)' * 0.0125, ...
%!   "layout", "", "scrambled", false, "frames_declared", 4, "in_mark", 1, "out_mark", 3, ...
%!   "names", {{"hip_rz"; "N"; "force"; "COMMENT"}}, "units", {{"rad"; ""; "N"; "au"}}, ...
%!   "range", double (single ([-3.25 3.25; 0 0; 0 1000; -1 1])), ...
%!   "values", double (single ([0.1 1 7 0; -1e-7 2 -0 1; 3.4e38 3 1e-40 2; -4 4 123456.789 3])), ...
%!   "params", struct ("name", {"mass"; "g"; "gain"}, "value", num2cell (double (single ([72.5; 9.81; 0.1]))), ...
%!                     "units", {"kg"; "m/s2"; ""}, "constant", {false; true; false}), ...
%!   "comments", {{"first comment"; ""; "$END_HEADER is only a word here"}}, "repairs", {cell(0, 1)});

%!test
%! ## Every field comes back, in all four layouts, plain and scrambled.
%! for k = 1:numel (layouts)
%!   for scrambled = [false true]
%!     s = recording;
%!     s.file = fullfile (folder, sprintf ("%s_%d.dat", layouts{k}, scrambled));
%!     s.layout = layouts{k};
%!     s.scrambled = scrambled;
%!     qon_save (s.file, s);
%!     got = qon_load (s.file);
%!     assert (got, s);
%!     assert (signbit (got.values(2, 3)), "%s: -0 keeps its sign", s.file);
%!   end
%! end

%!test
%! ## NaN and the infinities are kept where a layout holds them.
%! x = [NaN; Inf; -Inf; realmin("single"); -0];
%! for k = [1 3 4]
%!   f = fullfile (folder, ["special_" layouts{k}]);
%!   qon_save (f, {"x"}, x, "layout", layouts{k});
%!   s = qon_load (f);
%!   assert (isequaln (s.values, x), layouts{k});
%! end

%!test
%! ## Names and values with options; single values; a name matrix as
%! ## qon_read_dataset gives it; defaults for what is not given.
%! f = fullfile (folder, "options.dat");
%! qon_save (f, {"a", "knee_angle"}, single ([1 2; 3 4]), "dt", 0.01, "layout", "ascii-columns", ...
%!           "scrambled", true, "units", {"m", "rad"}, "MODEL", "walker", "individual", "s01", ...
%!           "comments", "one comment", "range", [0 1; -2 2]);
%! s = qon_load (f);
%! assert ({s.dt, s.layout, s.scrambled, s.model, s.individual, s.title, s.comments}, ...
%!         {0.01, "ascii-columns", true, "walker", "s01", "", {"one comment"}});
%! assert ({s.names, s.units, s.range, s.values}, {{"a"; "knee_angle"}, {"m"; "rad"}, [0 1; -2 2], [1 2; 3 4]});
%! gait = fullfile (getenv ("QON_FIXTURES"), "gait_rows.txt");
%! evalc ("[dt, m, ind, names, v] = qon_read_dataset (gait);");
%! qon_save (f, names, v, "dt", dt);
%! s = qon_load (f);
%! assert ({s.names, s.values, single(s.dt), s.layout, s.scrambled}, ...
%!         {cellstr(names), v, single(dt), "binary-columns", false});
%! no_params = struct ("name", cell (0, 1), "value", cell (0, 1), "units", cell (0, 1), "constant", cell (0, 1));
%! assert ({s.units, s.range, s.params, s.out_mark}, {repmat({""}, 5, 1), zeros(5, 2), no_params, 5});

%!test
%! ## What a file cannot hold is an error naming it; nothing is written,
%! ## and a file already there stays as it was.
%! f = fullfile (folder, "kept.dat");
%! qon_save (f, {"a"}, [1; 2]);
%! before = fileread (f);
%! cases = {
%!   {{"hip angle"}, 1}, "qon:save:invalid", "names{1} ('hip angle') holds white space";
%!   {{"2nd"}, 1, "layout", "ascii-columns"}, "qon:save:invalid", "names{1} ('2nd') is no label";
%!   {{"knee", "KNEE"}, [1 2], "layout", "ascii-columns"}, "qon:save:invalid", "differ only in case";
%!   {{"a", "b", "a"}, [1 2 3]}, "qon:save:invalid", "names{1} and names{3} are both 'a'";
%!   {{"a", "b"}, [1 2 3]}, "qon:save:invalid", "2 names but 3 columns of values";
%!   {{"a"}, [1; 1e39]}, "qon:save:invalid", "the value 1e+39 of 'a' at frame 2 does not fit a 32-bit float";
%!   {{"a"}, [1; NaN], "layout", "ascii-rows"}, "qon:save:invalid", "'a' is NaN at frame 2";
%!   {{"a"}, 1, "units", {"m s"}}, "qon:save:invalid", "hold white space";
%!   {{"a"}, 1, "range", [0 1]}, "qon:save:invalid", "'a' has a range but no units";
%!   {{"a"}, 1, "units", {"m", "s"}}, "qon:save:invalid", "1 name but 2 units";
%!   {{"a"}, 1, "title", "two\nlines"}, "qon:save:invalid", "the title holds a line break";
%!   {{"a"}, 1, "comments", {repmat("x", 1, 1000)}}, "qon:save:invalid", "comments{1} is longer than";
%!   {{"a"}, 1, "params", struct("name", "a b", "value", 1)}, "qon:save:invalid", "params(1).name ('a b')";
%!   {{"a"}, 1, "dt", 1e300}, "qon:save:invalid", "dt 1e+300 does not fit";
%!   {{"a"}, 1, "layout", "columns"}, "qon:save:usage", "layout must be";
%!   {{"a"}, 1, "colour", 3}, "qon:save:usage", "unknown option 'colour'";
%!   {{"a"}, 1, "dt"}, "qon:save:usage", "pairs";
%!   {{"a"}, "text"}, "qon:save:usage", "values must be";
%!   {struct("names", {{"a"}})}, "qon:save:usage", "the struct needs the fields names and values";
%! };
%! for k = 1:rows (cases)
%!   try
%!     qon_save (f, cases{k, 1}{:});
%!     error ("case %d: no error", k);
%!   catch e
%!     assert (strcmp (e.identifier, cases{k, 2}), "case %d: %s (%s)", k, e.message, e.identifier);
%!     assert (! isempty (strfind (e.message, cases{k, 3})), "case %d: %s", k, e.message);
%!     if (strcmp (e.identifier, "qon:save:invalid"))
%!       assert (strncmp (e.message, ["qon_save: cannot save '" f "': "], numel (f) + 23), ...
%!               "case %d does not name the file: %s", k, e.message);
%!     end
%!   end
%!   assert (fileread (f), before);
%! end
%! ## Counts are told in words that fit them; every such text names the
%! ## file.
%! counts = {{{"a", "b"}, [1; 2]}, "2 names but 1 column of values";
%!           {{"a"}, [1 2]}, "1 name but 2 columns of values";
%!           {{"a", "b"}, [1 2 3]}, "2 names but 3 columns of values";
%!           {{"a", "b"}, [1 2], "units", {"m"}}, "2 names but 1 unit";
%!           {{"a"}, 1, "units", {"m", "s"}}, "1 name but 2 units";
%!           {{"a"}, 1, "units", {}}, "1 name but 0 units";
%!           {{"a"}, 1, "range", [0 1; 0 1]}, "range must be a 1x2 double matrix: a lower and an upper end per name";
%!           {{"a"}, 1, "title", ["x" char(0)]}, "title holds a zero character, which a file cannot"};
%! for k = 1:rows (counts)
%!   try
%!     qon_save (f, counts{k, 1}{:});
%!     error ("count %d: no error", k);
%!   catch e
%!     assert (e.identifier, "qon:save:invalid");
%!     assert (e.message, ["qon_save: cannot save '" f "': " counts{k, 2}]);
%!   end
%! end
%! ## A save that fails (the path is a folder) leaves no file behind.
%! sub = fullfile (folder, "sub");
%! mkdir (sub);
%! listing = dir (folder);
%! try
%!   qon_save (sub, {"a"}, 1);
%!   error ("no error");
%! catch e
%!   assert (e.identifier, "qon:save:write");
%!   assert (e.message, ["qon_save: cannot write '" sub "': Is a directory"]);
%! end
%! assert ({dir(folder).name}, {listing.name});
%! try
%!   qon_save (fullfile (folder, "none", "x.dat"), {"a"}, 1);
%!   error ("no error");
%! catch e
%!   assert (e.identifier, "qon:save:write");
%!   assert (! isempty (strfind (e.message, "No such file or directory")), e.message);
%! end

%!test
%! ## A FIFO or a device is refused as qon_load refuses it, and stays; a
%! ## link is followed: the file it points to is replaced, the link stays.
%! fifo = fullfile (folder, "fifo");
%! assert (system (sprintf ("mkfifo '%s'", fifo)), 0);
%! for node = {fifo, "/dev/null"}
%!   try
%!     qon_save (node{1}, {"a"}, 1);
%!     error ("no error");
%!   catch e
%!     assert (e.identifier, "qon:save:write");
%!     assert (e.message, ["qon_save: cannot write '" node{1} "': not a regular file"]);
%!   end
%! end
%! [~, kind] = system (sprintf ("stat -c %%F '%s'", fifo));
%! assert (strtrim (kind), "fifo");
%! target = fullfile (folder, "target.dat");
%! qon_save (target, {"a"}, 1);
%! link = fullfile (folder, "link.dat");
%! assert (system (sprintf ("ln -s target.dat '%s'", link)), 0);
%! qon_save (link, {"b"}, 2);
%! [~, kind] = system (sprintf ("stat -c %%F '%s'", link));
%! assert (strtrim (kind), "symbolic link");
%! s = qon_load (target);
%! assert ({s.names, s.values}, {{"b"}, 2});

%!test
%! ## A file that is replaced keeps its permissions.
%! f = fullfile (folder, "mode.dat");
%! qon_save (f, {"a"}, 1);
%! assert (system (sprintf ("chmod 640 '%s'", f)), 0);
%! qon_save (f, {"a"}, 2);
%! [~, text] = system (sprintf ("stat -c %%a '%s'", f));
%! assert (strtrim (text), "640");
%! assert (qon_load (f).values, 2);

%!error <Usage:> qon_save ()
%!error <Usage:> x = qon_save ("x.dat", {"a"}, 1)

%!test
%! confirm_recursive_rmdir (false, "local");
%! rmdir (folder, "s");
