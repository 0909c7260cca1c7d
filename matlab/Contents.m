% qon toolbox: datasets, send pipes, data-log client and timers
% Version 1.0.0 22-Dec-2026
%
% MEX commands that connect a MATLAB or Octave workspace to the
% programs of the qon family.
%
% Datasets
%   qon_read_dataset - Read a recorded dataset file.
%   qon_load         - Read dataset files whole: texts, variables, values, parameters.
%   qon_save         - Write a dataset file from a struct or from plain arrays.
%
% Send pipes
%   qon_sendpipe     - Stream data to acceptor programs over TCP send pipes.
%
% Data-log servers
%   datalog_client   - List, select and fetch the variables of a data-log server.
%
% Timers
%   mex_timer        - Run command texts periodically from timers.
%
% Reference tools (the build's bin folder; --help lists their options)
%   qon_acceptor       - acceptor of send pipes; traces, records, answers.
%   qon_datalog_server - data-log server of made-up variables or a dataset file.
%   qon_dataset        - prints a dataset file's header, converts layouts.
