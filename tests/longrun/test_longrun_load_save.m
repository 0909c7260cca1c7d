% qon_load and qon_save called many times in one session hold their
% memory, their descriptors and their threads: one file, a pattern read on
% worker threads, a file that cannot be opened, and saves that replace a
% file.

%!function n = threads ()
%!  n = numel (dir ("/proc/self/task")) - 2;
%!endfunction

%!function load_missing (file)
%!  try
%!    qon_load (file);
%!  catch
%!  end
%!endfunction

%!test
%! descriptors = qon_open_descriptors ();
%! before = threads ();
%! fixtures = getenv ("QON_FIXTURES");
%! [early, late] = qon_long_run (@() qon_load (fullfile (fixtures, "gait_columns.txt")), 30000);
%! assert (late <= 1.1 * early);
%! [early, late] = qon_long_run (@() qon_load (fullfile (fixtures, "gait_*")), 5000);
%! assert (late <= 1.1 * early);
%! [early, late] = qon_long_run (@() load_missing ([tempname() ".dat"]), 30000);
%! assert (late <= 1.1 * early);
%! assert (threads (), before);
%! assert (qon_open_descriptors (), descriptors);

%!test
%! descriptors = qon_open_descriptors ();
%! folder = tempname ();
%! mkdir (folder);
%! s = qon_load (fullfile (getenv ("QON_FIXTURES"), "gait_columns.txt"));
%! f = fullfile (folder, "x.dat");
%! [early, late] = qon_long_run (@() qon_save (f, s), 2000);
%! assert (late <= 1.1 * early);
%! assert (qon_load (f).values, s.values);
%! assert (numel (dir (folder)), 3, "only the file itself is left");
%! assert (qon_open_descriptors (), descriptors);
%! confirm_recursive_rmdir (false, "local");
%! rmdir (folder, "s");
