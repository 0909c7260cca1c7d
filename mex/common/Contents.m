% qon toolbox: datasets, send pipes, data-log client and timers
% Version 1.0.0 22-Dec-2026
%
% MEX commands that connect a MATLAB or Octave workspace to the programs
% of the qon family, with the reference tools to try them against.
%
% Datasets
%   qon_load           - Read dataset files whole: texts, variables, values, parameters.
%   qon_save           - Write a dataset file from a struct or from plain arrays.
%   qon_read_dataset   - Read a recording's dt, names and values (five outputs).
%   qon_plot           - Plot a recording against time, one subplot per unit.
%
% Send pipes
%   qon_sendpipe       - Stream data to acceptor programs over TCP send pipes:
%                        'open', 'broadcast', 'send', 'value', 'close',
%                        'request', 'isopen', 'timeout' (or 100 ... 500).
%
% Data-log servers
%   datalog_client     - List, select and fetch the variables of a data-log server.
%
% Timers
%   mex_timer          - Run command texts periodically from timers;
%                        mex_timer('Wait', seconds) lets a script wait for ticks.
%
% Reference tools (programs; qon_tool_path(name) gives their path, and
% --help lists their options)
%   qon_acceptor       - acceptor of send pipes; traces, records, answers.
%   qon_datalog_server - data-log server of made-up variables or a dataset file.
%   qon_dataset        - prints a dataset file's header, converts layouts.
%   qon_tool_path      - The path of a reference tool.
%
% Demo
%   qon_demo           - The whole job end to end, against the reference tools.
%
% MIT licence; see LICENSE (COPYING in the Octave package).
