% Octave-level tests of qon_read_dataset on ASCII column files.

%!shared walker
%! walker = qon_write_text (sprintf (["$BEGIN_HEADER\n$COLUMN\n$DT 0.01\n$MODEL walker\n" ...
%!   "$INDIVIDUAL s01\n$N 3\n$VAR a m\n$VAR knee_angle rad\n$END_HEADER\n" ...
%!   "$a\n1 2.5 -3\n$knee_angle\n0.25\n0.5 0.75\n"]));

%!test
%! [dt, m, ind, names, vals] = qon_read_dataset (walker);
%! assert (dt, double (single (0.01)));
%! assert (m, "walker");
%! assert (ind, "s01");
%! assert (names, ["a         "; "knee_angle"]);
%! assert (vals, [1 0.25; 2.5 0.5; -3 0.75]);

%!test
%! out = evalc ("[dt, m, ind, names, vals] = qon_read_dataset (walker);");
%! assert (out, sprintf (["Info: Opening file: %s\nInfo: Read in 2 vars, 3 frames\n" ...
%!   "Info: model is 'walker', individual is 's01'\n"], walker));

%!test
%! ## No $DT, no $MODEL and no $INDIVIDUAL
%! f = qon_write_text (sprintf ("$BEGIN_HEADER\n$COLUMN\n$N 2\n$VAR x\n$END_HEADER\n$x\n7 8\n"));
%! [dt, m, ind, names, vals] = qon_read_dataset (f);
%! assert (dt, double (single (0.008)));
%! assert ({m, ind, names}, {"UNKNOWN", "ANONYMOUS", "x"});
%! assert (vals, [7; 8]);

%!test
%! ## Repairs: infinities, not-a-number, words, a short variable, a final
%! ## number without a line end.
%! f = qon_write_text (sprintf ("$BEGIN_HEADER\n$COLUMN\n$N 5\n$VAR a\n$VAR b\n$END_HEADER\n$a\ninf -inf NaN word +-3\n$b\n1 2"));
%! [~, ~, ~, names, vals] = qon_read_dataset (f);
%! assert (vals(:, 1), [Inf; -Inf; NaN; 0; 0]);
%! assert (vals(:, 2), [1; 2; 2; 2; 2]);

%!test
%! ## A variable the header did not declare is created.
%! f = qon_write_text (sprintf ("$BEGIN_HEADER\n$COLUMN\n$N 2\n$VAR a\n$END_HEADER\n$a\n1 2\n$extra\n3 4\n"));
%! [~, ~, ~, names, vals] = qon_read_dataset (f);
%! assert (names, ["a    "; "extra"]);
%! assert (vals, [1 3; 2 4]);

%!test
%! ## Values are single precision, widened.
%! f = qon_write_text (sprintf ("$BEGIN_HEADER\n$COLUMN\n$N 1\n$VAR a\n$END_HEADER\n$a\n0.1\n"));
%! [~, ~, ~, ~, vals] = qon_read_dataset (f);
%! assert (vals, double (single (0.1)));

%!test
%! ## A missing file is no error: the results of an empty dataset.
%! [dt, m, ind, names, vals] = qon_read_dataset (fullfile (tempname (), "none.txt"));
%! assert (dt, double (single (0.033)));
%! assert ({m, ind}, {"UNKNOWN", "ANONYMOUS"});
%! assert (ischar (names) && isempty (names));
%! assert (isa (vals, "double") && isempty (vals));

%!test
%! ## A file whose header is refused gives the same empty results.
%! f = qon_write_text (sprintf ("not a header\n$N 3\n"));
%! [dt, m, ~, names, vals] = qon_read_dataset (f);
%! assert ({dt, m, rows(names), numel(vals)}, {double(single(0.033)), "UNKNOWN", 0, 0});

%!test
%! ## Two calls in a row, then the module is cleared and loaded again.
%! [~, ~, ~, n1, v1] = qon_read_dataset (walker);
%! [~, ~, ~, n2, v2] = qon_read_dataset (walker);
%! assert (n1, n2);
%! clear qon_read_dataset
%! [~, ~, ~, n3, v3] = qon_read_dataset (walker);
%! assert (n3, n1);
%! assert (v3, v2);

%!error <Usage:> [a, b] = qon_read_dataset ("x.txt")
%!error <Usage:> [a, b, c, d, e] = qon_read_dataset ("x.txt", 2)
%!error <Usage:> [a, b, c, d, e] = qon_read_dataset ()
%!error <Usage:> qon_read_dataset ("x.txt")
%!error <Input must be a string\.> [a, b, c, d, e] = qon_read_dataset (3)
%!error <Input must be a string\.> [a, b, c, d, e] = qon_read_dataset (["a.txt"; "b.txt"])
%!error <Input must be a string\.> [a, b, c, d, e] = qon_read_dataset (["a.txt"]')
%!error <Input must be a string\.> [a, b, c, d, e] = qon_read_dataset (repmat ("a", [1 2 2]))
%!error <Input must be a string\.> [a, b, c, d, e] = qon_read_dataset ({"a.txt"})

%!test
%! ## A name that holds a zero character names no file: not even the file
%! ## that its part before the zero names. The info line shows it whole.
%! for name = {[walker char(0) "x"], [walker char(0)], ""}
%!   out = evalc ("[dt, m, ~, names, vals] = qon_read_dataset (name{1});");
%!   assert ({dt, m, rows(names), numel(vals)}, {double(single(0.033)), "UNKNOWN", 0, 0});
%!   shown = strrep (name{1}, char (0), '\0');
%!   assert (strncmp (out, ["Info: Opening file: " shown "\n"], numel (shown) + 21));
%! end
%! [~, ~, ~, ~, vals] = qon_read_dataset (char (zeros (1, 0)));
%! assert (isempty (vals));

%!test
%! ## A FIFO without a writer, a directory and a device are refused at once,
%! ## as files that cannot be opened. (Should the FIFO be waited on, a
%! ## writer comes after 4 s and the bound below fails.)
%! folder = tempname ();
%! mkdir (folder);
%! fifo = fullfile (folder, "fifo");
%! assert (system (sprintf ("mkfifo '%s'", fifo)), 0);
%! system (sprintf ("timeout 8 sh -c \"sleep 4; : > '%s'\" >/dev/null 2>&1 &", fifo));
%! for name = {fifo, folder, "/dev/zero"}
%!   t = tic ();
%!   [dt, m, ~, names, vals] = qon_read_dataset (name{1});
%!   assert (toc (t) < 2, "%s took %g s", name{1}, toc (t));
%!   assert ({dt, m, rows(names), numel(vals)}, {double(single(0.033)), "UNKNOWN", 0, 0});
%! end
%! delete (fifo);
%! rmdir (folder);

%!test
%! ## Lines ended by a carriage return and a newline read as lines ended by a
%! ## newline: labels, blanks before the line end, keyword and comment lines,
%! ## rows.
%! files = {["$BEGIN_HEADER\n$COLUMN\n$N 3\n$VAR a m\n$VAR b\n$END_HEADER\n$a\n1 2 \n3\n" ...
%!           "$new\n4 \n$COMMENT\n$b \n5\n"], ...
%!          "$BEGIN_HEADER\n$N 2\n$VAR a\n$VAR b\n$END_HEADER\n$c\n$d\n1 2 \n3 4\n$e\n5 6\n"};
%! for k = 1:numel (files)
%!   lf = cell (1, 5);
%!   crlf = cell (1, 5);
%!   [lf{:}] = qon_read_dataset (qon_write_text (sprintf (files{k})));
%!   [crlf{:}] = qon_read_dataset (qon_write_text (strrep (sprintf (files{k}), "\n", "\r\n")));
%!   assert (crlf, lf);
%!   assert (columns (lf{5}), rows (lf{4}));
%! end

%!test
%! ## The whole usage text, byte for byte.
%! err = [];
%! try
%!   [a, b] = qon_read_dataset ("x.txt");
%! catch err
%! end
%! expected = [" Usage:\n  [ dt, modelname, individual, varnames, values ] = qon_read_dataset_md( filename )\n\n" ...
%!     " Inputs\n  filename  - relative path of file to be opened (string)\n\n Ouputs\n" ...
%!     "  dt         - time interval between readings (sec)\n  modelname  - Name of model that generated data\n" ...
%!     "  individual - Name of individual that generated data\n  varnames   - List of recorded variable\n" ...
%!     "  values     - Values of recorded variables\n  blah       - Mystery parameter\n"];
%! ## The host drops the final line end of an error message.
%! assert (err.message, ["qon_read_dataset: " sprintf(expected)(1:end-1)]);

%!test
%! ## help reads the help file beside the module.
%! txt = evalc ("help qon_read_dataset");
%! assert (! isempty (strfind (txt, "Read a recorded dataset file")));

%!test
%! ## A large matrix is handed over as Octave's own value: the same numbers,
%! ## an ordinary double matrix, independent of the next call's.
%! x = single (reshape (sin (1:9000) .* 10 .^ mod (1:9000, 7), 3000, 3));
%! text = sprintf ("%.9g %.9g %.9g\n", x');
%! f = qon_write_text (["$BEGIN_HEADER\n$N 3000\n$VAR a\n$VAR b\n$VAR c\n$END_HEADER\n" text]);
%! [~, ~, ~, ~, v1] = qon_read_dataset (f);
%! assert (class (v1), "double");
%! assert (size (v1), [3000 3]);
%! assert (isequal (v1, double (x)));
%! v1(1, 1) = 42;
%! [~, ~, ~, ~, v2] = qon_read_dataset (f);
%! assert (v2(1, 1), double (x(1, 1)));
%! assert (v1(1, 1), 42);
%! assert (v1(2:end), v2(2:end));
