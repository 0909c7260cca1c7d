% qon_read_dataset on the four layouts, and qon_dataset convert round trips.

%!shared fixtures, tool, reference
%! fixtures = getenv ("QON_FIXTURES");
%! tool = fullfile (getenv ("QON_BIN"), "qon_dataset");
%! reference = cell (1, 5);
%! [reference{:}] = qon_read_dataset (fullfile (fixtures, "gait_columns.txt"));

%!test
%! [dt, m, ind, names, vals] = deal (reference{:});
%! assert (dt, double (single (0.02)));
%! assert ({m, ind}, {"walker", "s01"});
%! assert (names, ["hip_rz"; "hip_rx"; "hip_ry"; "knee  "; "force "]);
%! assert (vals(:, 4), [12.5; 30.25; 45; 60.125; 90]);
%! assert (vals(3, 5), double (realmax ("single")));
%! assert (vals(:, 1), double (single ([0.1; 0.2; 0.3; -0.4; 0.5])));

%!test
%! ## Every layout, plain and scrambled, gives the same results.
%! files = {"gait_rows.txt", "gait_binary_columns.dat", "gait_binary_rows.dat", ...
%!          "gait_scrambled_columns.txt", "gait_scrambled_binary_rows.dat"};
%! for k = 1:numel (files)
%!   got = cell (1, 5);
%!   [got{:}] = qon_read_dataset (fullfile (fixtures, files{k}));
%!   assert (isequal (got, reference), "%s differs", files{k});
%! end

%!test
%! ## qon_dataset convert into every layout, plain and scrambled, and back.
%! layouts = {"ascii-columns", "ascii-rows", "binary-columns", "binary-rows"};
%! folder = tempname ();
%! mkdir (folder);
%! for k = 1:numel (layouts)
%!   for scramble = {"", " --scramble"}
%!     out = fullfile (folder, sprintf ("%s%s.dat", layouts{k}, strtrim (scramble{1})));
%!     cmd = sprintf ('"%s" convert "%s" "%s" --layout %s%s', tool, ...
%!                    fullfile (fixtures, "gait_columns.txt"), out, layouts{k}, scramble{1});
%!     [status, text] = system (cmd);
%!     assert (status, 0, text);
%!     got = cell (1, 5);
%!     [got{:}] = qon_read_dataset (out);
%!     assert (isequal (got, reference), "%s differs", out);
%!   end
%! end
%! confirm_recursive_rmdir (false, "local");
%! rmdir (folder, "s");

%!test
%! ## info reports the header as the reader sees it.
%! [status, text] = system (sprintf ('"%s" info "%s"', tool, fullfile (fixtures, "gait_scrambled_binary_rows.dat")));
%! assert (status, 0);
%! for want = {"layout:     binary-rows", "model:      walker", "frames:     5 (declared 5)", ...
%!             "hip_rz", "mass", "72.5", "kg", "small fixture shared by the layout tests"}
%!   assert (! isempty (strfind (text, want{1})), want{1});
%! end

%!test
%! ## A short binary file gives the frames that are complete.
%! fid = fopen (fullfile (fixtures, "gait_binary_rows.dat"), "rb");
%! bytes = fread (fid, Inf, "uint8=>char")';
%! fclose (fid);
%! f = qon_write_text (bytes(1:end-4));
%! [~, ~, ~, names, vals] = qon_read_dataset (f);
%! assert (rows (names), 5);
%! assert (vals, reference{5}(1:4, :));

%!test
%! ## A short binary-columns file: the frames of the short block, and the
%! ## variables after it zeroed.
%! fid = fopen (fullfile (fixtures, "gait_binary_columns.dat"), "rb");
%! bytes = fread (fid, Inf, "uint8=>char")';
%! fclose (fid);
%! f = qon_write_text (bytes(1:end-32));
%! [~, ~, ~, names, vals] = qon_read_dataset (f);
%! assert (rows (names), 5);
%! assert (vals, [reference{5}(1:2, 1:4), zeros(2, 1)]);

%!test
%! ## Variables x and X each keep their own samples, in every layout:
%! ## ASCII columns as written by hand (the converter refuses such labels),
%! ## the others converted from ASCII rows.
%! head = "$BEGIN_HEADER\n%s$N 3\n$VAR x mm\n$VAR X cm\n$END_HEADER\n";
%! rows_file = qon_write_text (sprintf ([head "1 4\n2 5\n3 6\n"], ""));
%! files = {qon_write_text(sprintf ([head "$x\n1 2 3\n$X\n4 5 6\n"], "$COLUMN\n")), rows_file};
%! for layout = {"binary-columns", "binary-rows"}
%!   out = [tempname() ".dat"];
%!   [status, text] = system (sprintf ('"%s" convert "%s" "%s" --layout %s', tool, rows_file, out, layout{1}));
%!   assert (status, 0, text);
%!   files{end+1} = out;
%! end
%! for k = 1:numel (files)
%!   [~, ~, ~, names, vals] = qon_read_dataset (files{k});
%!   assert (isequal (names, ["x"; "X"]) && isequal (vals, [1 4; 2 5; 3 6]), "%s differs", files{k});
%! end
%! delete (files{3:4});

%!test
%! ## The tool refuses what is no regular file, at once, and says why.
%! folder = tempname ();
%! mkdir (folder);
%! fifo = fullfile (folder, "fifo");
%! assert (system (sprintf ("mkfifo '%s'", fifo)), 0);
%! for name = {fifo, "not a regular file"; folder, "Is a directory"}'
%!   t = tic ();
%!   [status, text] = system (sprintf ('timeout 10 "%s" info "%s" 2>&1', tool, name{1}));
%!   assert (toc (t) < 5);
%!   assert (status, 1);
%!   assert (strtrim (text), ["qon_dataset: cannot open " name{1} ": " name{2}]);
%! end
%! delete (fifo);
%! rmdir (folder);

%!test
%! ## The bundled example recording.
%! [dt, m, ind, names, vals] = qon_read_dataset (fullfile (fixtures, "..", "..", "examples", "walk.txt"));
%! assert (dt, double (single (0.01)));
%! assert ({m, ind}, {"gait_model", "subject_07"});
%! assert (size (vals), [600, 9]);
%! assert (strtrim (names(4, :)), "knee_angle");
