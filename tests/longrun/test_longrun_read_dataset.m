% qon_read_dataset called 100,000 times in one session holds its memory
% and its descriptors, for a file that loads and for one that cannot be
% opened.

%!function read_file (file)
%!  evalc ("[dt, model, individual, names, values] = qon_read_dataset (file);");
%!endfunction

%!test
%! descriptors = qon_open_descriptors ();
%! file = fullfile (getenv ("QON_FIXTURES"), "gait_binary_rows.dat");
%! [early, late] = qon_long_run (@() read_file (file), 100000);
%! assert (late <= 1.1 * early);
%! missing = [tempname() ".dat"];
%! [early, late] = qon_long_run (@() read_file (missing), 100000);
%! assert (late <= 1.1 * early);
%! assert (qon_open_descriptors (), descriptors);
