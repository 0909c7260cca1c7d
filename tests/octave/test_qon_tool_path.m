% Octave-level tests of qon_tool_path and of help qon, from the build's
% toolbox folder (the installed package is tested by
% tests/end_to_end/qon_package_check.m).

%!test
%! ## Each tool is in the build's bin folder, beside the toolbox, and runs.
%! bin = getenv ("QON_BIN");
%! assert (qon_tool_path (), bin);
%! for name = {"qon_acceptor", "qon_datalog_server", "qon_dataset"}
%!   where = qon_tool_path (name{1});
%!   assert (where, fullfile (bin, name{1}));
%!   [code, out] = system (["'" where "' --help"]);
%!   assert (code, 0);
%!   assert (strncmp (out, "usage: ", 7), out);
%! end

%!test
%! ## Anything but a tool's name is refused with the list of the tools.
%! list = "the tools are qon_acceptor, qon_datalog_server, qon_dataset";
%! refused = {"qon_sendpipe", "QON_ACCEPTOR", "", "qon_acceptor ", 5, {}, ["qon"; "acc"]};
%! shown = {"qon_sendpipe", "QON_ACCEPTOR", "", "qon_acceptor ", "double", "cell", "char"};
%! for k = 1:numel (refused)
%!   try
%!     qon_tool_path (refused{k});
%!     error ("no error for case %d", k);
%!   catch err
%!     assert (err.identifier, "qon:tool_path");
%!     assert (strncmp (err.message, ["no reference tool is called " shown{k}], 28 + numel (shown{k})), err.message);
%!     assert (! isempty (strfind (err.message, list)), err.message);
%!   end
%! end

%!test
%! ## help qon lists every command, tool and the demo, as the toolbox
%! ## folder's contents do.
%! text = evalc ("help qon");
%! names = {"qon_read_dataset", "qon_sendpipe", "datalog_client", "mex_timer", "qon_load", ...
%!          "qon_save", "qon_acceptor", "qon_datalog_server", "qon_dataset", "qon_tool_path", "qon_demo"};
%! for k = 1:numel (names)
%!   assert (! isempty (strfind (text, names{k})), "help qon lacks %s", names{k});
%! end
%! assert (! isempty (strfind (text, "qon toolbox")));
%! ## Every command and tool it names has its own help.
%! for k = [1:6, 10:11]
%!   assert (! isempty (evalc (["help " names{k}])), "no help for %s", names{k});
%! end
