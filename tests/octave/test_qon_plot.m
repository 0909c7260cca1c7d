% Octave-level tests of qon_plot: what the figure holds (one axes per unit,
% lines named after the variables against time, labels and the title), a
% PNG printed without a display, and what it refuses.

%!shared folder, file, s
%! folder = tempname ();
%! mkdir (folder);
%! file = fullfile (folder, "trial.dat");
%! frames = 50;
%! k = (0:frames - 1)';
%! qon_save (file, {"hip", "knee", "force", "count", "knee_2"}, ...
%!           [sin(k / 5), cos(k / 5), 100 * k, k, -k], "dt", 0.01, "title", "Trial 7, left", ...
%!           "units", {"rad", "rad", "N", "", "rad"});
%! s = qon_load (file);

%!function axes_list = plots_of (h)
%!  ## The figure's axes, legends left out, from the top down.
%!  axes_list = findobj (h, "type", "axes", "-not", "tag", "legend");
%!  y = arrayfun (@(a) get (a, "position")(2), axes_list);
%!  [~, order] = sort (y, "descend");
%!  axes_list = axes_list(order);
%!endfunction

%!function lines = lines_of (ax)
%!  ## The axes' lines in the order they were drawn.
%!  lines = flipud (findobj (ax, "type", "line"));
%!endfunction

%!function names = names_of (lines)
%!  names = arrayfun (@(l) get (l, "displayname"), lines', "uniformoutput", false);
%!endfunction

%!function t = times_of (s)
%!  if (isfield (s, "time"))
%!    t = s.time(:);
%!  else
%!    t = (0:rows (s.values) - 1)' * s.dt;
%!  end
%!endfunction

%!test
%! ## One axes per unit, in the order the variables come; a variable
%! ## without a unit alone; lines named after their variables, against
%! ## time; the title above; nothing printed.
%! out = evalc ("h = qon_plot (s);");
%! unwind_protect
%!   assert (out, "");
%!   assert (isfigure (h));
%!   assert (get (h, "visible"), "off");
%!   assert (get (h, "name"), "Trial 7, left");
%!   groups = {{"hip", "knee", "knee_2"}, "rad";
%!             {"force"}, "N";
%!             {"count"}, "count"};
%!   axes_list = plots_of (h);
%!   assert (numel (axes_list), rows (groups));
%!   t = times_of (s);
%!   for g = 1:rows (groups)
%!     ax = axes_list(g);
%!     lines = lines_of (ax);
%!     assert (names_of (lines), groups{g, 1});
%!     for k = 1:numel (lines)
%!       column = find (strcmp (s.names, groups{g, 1}{k}));
%!       assert (get (lines(k), "xdata")(:), t);
%!       assert (get (lines(k), "ydata")(:), s.values(:, column));
%!     end
%!     assert (get (get (ax, "ylabel"), "string"), groups{g, 2});
%!     assert (get (legend (ax), "string"), groups{g, 1});
%!   end
%!   assert (get (get (axes_list(1), "title"), "string"), "Trial 7, left");
%!   assert (get (get (axes_list(end), "xlabel"), "string"), "time (s)");
%!   assert (get (get (axes_list(1), "xlabel"), "string"), "");
%! unwind_protect_cleanup
%!   close (h);
%! end_unwind_protect

%!test
%! ## Printed without a display: a PNG picture, not empty.
%! h = qon_plot (s);
%! png = fullfile (folder, "p.png");
%! unwind_protect
%!   print (h, png, "-dpng");
%! unwind_protect_cleanup
%!   close (h);
%! end_unwind_protect
%! info = dir (png);
%! assert (numel (info) == 1 && info.bytes > 1000, "the PNG has %d bytes", info.bytes);
%! fid = fopen (png, "r");
%! magic = fread (fid, 8, "uint8")';
%! fclose (fid);
%! assert (magic, [137 80 78 71 13 10 26 10]);

%!test
%! ## A file name is read with qon_load; the time axis is the field time
%! ## when there is one, else frame x dt, else the frame index; a name
%! ## matrix as qon_read_dataset gives it; the file name when the title is
%! ## empty.
%! plain = rmfield (s, intersect (fieldnames (s), {"time"}));
%! plain.title = "";
%! timed = plain;
%! timed.time = (1:rows (s.values))' * 0.5;
%! frames_only = rmfield (plain, "dt");
%! frames_only.names = char (frames_only.names);
%! frames_only = rmfield (frames_only, "file");
%! n = rows (s.values);
%! cases = {file, times_of(s), "time (s)", "Trial 7, left";
%!          plain, (0:n - 1)' * s.dt, "time (s)", file;
%!          timed, timed.time, "time (s)", file;
%!          frames_only, (0:n - 1)', "frame", ""};
%! for c = 1:rows (cases)
%!   h = qon_plot (cases{c, 1});
%!   unwind_protect
%!     axes_list = plots_of (h);
%!     assert (numel (axes_list) == 3, "case %d", c);
%!     lines = lines_of (axes_list(2));
%!     assert (names_of (lines), {"force"});
%!     assert (get (lines, "xdata")(:), cases{c, 2});
%!     assert (get (get (axes_list(end), "xlabel"), "string"), cases{c, 3});
%!     assert (get (get (axes_list(1), "title"), "string"), cases{c, 4});
%!   unwind_protect_cleanup
%!     close (h);
%!   end_unwind_protect
%! end

%!test
%! ## Without units every variable has an axes of its own, labelled with
%! ## its name; a recording without frames still names its lines, and one
%! ## without variables is one empty axes.
%! bare = rmfield (s, "units");
%! h = qon_plot (bare);
%! unwind_protect
%!   axes_list = plots_of (h);
%!   assert (numel (axes_list), numel (s.names));
%!   labels = arrayfun (@(a) get (get (a, "ylabel"), "string"), axes_list, "uniformoutput", false);
%!   assert (labels, s.names);
%! unwind_protect_cleanup
%!   close (h);
%! end_unwind_protect
%! none = s;
%! none.values = zeros (0, numel (s.names));
%! none = rmfield (none, intersect (fieldnames (none), {"time"}));
%! h = qon_plot (none);
%! unwind_protect
%!   axes_list = plots_of (h);
%!   assert (numel (axes_list), 3);
%!   assert (names_of (lines_of (axes_list(1))), {"hip", "knee", "knee_2"});
%! unwind_protect_cleanup
%!   close (h);
%! end_unwind_protect
%! h = qon_plot (struct ("names", {{}}, "values", zeros (0, 0), "title", "empty"));
%! unwind_protect
%!   axes_list = plots_of (h);
%!   assert (numel (axes_list), 1);
%!   assert (isempty (lines_of (axes_list)));
%!   assert (get (get (axes_list, "title"), "string"), "empty");
%! unwind_protect_cleanup
%!   close (h);
%! end_unwind_protect

%!test
%! ## What is no recording is refused, and qon_load's errors come through.
%! cases = {{}, "qon:plot:usage", "one recording";
%!          {s, s}, "qon:plot:usage", "one recording";
%!          {[s; s]}, "qon:plot:usage", "1x1 struct";
%!          {3}, "qon:plot:usage", "1x1 struct";
%!          {struct("names", {{"a"}})}, "qon:plot:usage", "the fields names and values";
%!          {struct("names", {{"a", "b"}}, "values", [1; 2])}, "qon:plot:usage", "one column per name";
%!          {struct("names", {{"a"}}, "values", {{1}})}, "qon:plot:usage", "one column per name";
%!          {fullfile(folder, "missing.dat")}, "qon:load:open", "No such file or directory"};
%! figures = numel (get (0, "children"));
%! for c = 1:rows (cases)
%!   try
%!     qon_plot (cases{c, 1}{:});
%!     error ("case %d: no error", c);
%!   catch e
%!     assert (strcmp (e.identifier, cases{c, 2}), "case %d: %s", c, e.message);
%!     assert (strncmp (e.message, "qon_", 4) && ! isempty (strfind (e.message, cases{c, 3})), ...
%!             "case %d: %s", c, e.message);
%!   end
%! end
%! assert (numel (get (0, "children")) == figures, "a refused call left a figure");

%!test
%! ## help text
%! text = evalc ("help qon_plot");
%! assert (! isempty (strfind (text, "QON_PLOT  Plot a recording")));
%! assert (! isempty (strfind (text, "print(h, 'walk.png', '-dpng')")));
