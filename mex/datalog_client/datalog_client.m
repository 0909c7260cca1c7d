% DATALOG_CLIENT  List, select and fetch the variables of a data-log server.
%
%  datalog_client('connect', host)
%     Connects to the data-log server on HOST (a name or a dotted IPv4
%     address), port 5050, and fetches its variable list. Any previous
%     connection is closed first. Prints "Connected" and the number of
%     variables; prints "Unable to connect" when no server answers, which
%     is not an error.
%
%  names = datalog_client('get_vars')
%     The variable names, one per row, in the server's order.
%
%  datalog_client('record', number, flag)
%  datalog_client('record', name, flag)
%     Selects or deselects variable NUMBER (1-based), or the variable
%     called NAME, and sends the whole selection to the server. NUMBER is
%     truncated toward zero. NAME finds its variable as the dataset reader
%     finds names: the first variable of that very name, else the first
%     whose name differs in case only (the letters a to z); a name with
%     trailing blanks that finds none (a padded row of get_vars) is looked
%     up again without them. FLAG selects when its value truncated toward
%     zero is not 0, that is when it is 1 or more, or -1 or less (Inf
%     too); it deselects otherwise: 0, 0.5, -0.5 and NaN all deselect.
%
%  [values, fresh] = datalog_client('get')
%     Fetches the latest values, one per variable, as a column; variables
%     that are not selected read 0. Every value passes through single
%     precision; a value outside its range reads 0. FRESH is true only
%     when this call received new values from the server; it is false
%     when the server had no data, the connection is down or the wait for
%     the reply gave up: VALUES are then the last ones received (0 before
%     the first), and the client prints its reason ("broken: ...") on the
%     process's standard error.
%
%  datalog_client('disconnect')
%     Ends the connection.
%
%  old = datalog_client('timeout', seconds)
%  t = datalog_client('timeout')
%     Sets how long a call waits on a server that stays silent, in
%     seconds (a positive number, or Inf to wait for ever; 10 until set),
%     and returns the setting before; without SECONDS, returns the
%     setting. The time counts from the server's last sign of life, so a
%     slow but steady reply is not cut short.
%
%  Waits. Connecting, sending and waiting for a reply give up after the
%  time-out, and Ctrl-C ends them at once. A wait that gave up takes the
%  connection down: 'connect' then prints "Unable to connect" (the
%  connection was never made) or fails with 'Unable to receive variable
%  list', 'record' fails with 'Error', and 'get' returns the last values
%  with FRESH false. Every later call on that connection answers at once
%  in the same way, until the next 'connect'.
%
%  The client library also writes its own progress to the process's
%  standard output: the address it connects to ("addr:... port:5050") and
%  the number of variables of each selection ("added N streams!").
%
%  Errors (the message starts with 'datalog_client: '), by identifier:
%     qon:datalog:usage            an argument is missing or not of its
%                                  kind
%        'A desired action is required.'      no arguments
%        'Unrecognized message'               an action not listed above
%        'Insufficient input arguments'       connect without a host
%        'Host name must be text'             connect to a HOST that is
%                                             not text
%        'The host name holds a zero character'
%                                             connect to such a HOST
%        'Three output arguments required.'   record without NUMBER and
%                                             FLAG
%        'The variable of record is a number, or a name (a character row)'
%                                             record of a NAME that is a
%                                             character matrix
%        'The variable name holds a zero character'
%                                             record of such a NAME
%        'The flag of record is a number: not 0 selects, 0 deselects'
%                                             record with a FLAG that is
%                                             no number (a cell, a struct)
%        'The time-out is a positive number of seconds, or Inf to wait for ever'
%                                             timeout with anything else
%     qon:datalog:hostNotFound     'Unable to find hostname for HOST'
%                                             the name does not resolve
%     qon:datalog:noVariableList   'Unable to receive variable list'
%                                             the server sent no list
%     qon:datalog:notConnected     'Not connected to a data-log server'
%                                             get, get_vars or record
%                                             without a connection
%     qon:datalog:noSelection
%        'No selection has been sent; use record first'
%                                             get before any record
%     qon:datalog:unknownVariable  'Variable number outside 1 to N'
%                                             record of a variable the
%                                             server does not log, or of
%                                             a NUMBER that is no number
%                                  'The server logs no variable named 'NAME''
%                                             record of a NAME that finds
%                                             no variable
%     qon:datalog:recordFailed     'Error'    the selection was not sent
%     qon:datalog:memory           'Unable to allocate memory for the
%                                  client' (or the values, the names, the
%                                  name)
%
%  Example, against a reference server on 127.0.0.7, whose port 5050 must
%  be free (any loopback address 127.x.y.z will do):
%     system([qon_tool_path('qon_datalog_server') ...
%             ' --bind 127.0.0.7 --background --lifetime 600 knee:float']);
%     datalog_client('connect', '127.0.0.7');
%     names = datalog_client('get_vars');
%     datalog_client('record', 1, 1);           % or 'knee', by name
%     [v, fresh] = datalog_client('get');
%     datalog_client('disconnect');
%
%  The reference server qon_datalog_server (in the build's bin folder)
%  serves made-up variables or the streams of a dataset file; run
%  qon_datalog_server --help for its options.
%
%  See also QON_READ_DATASET, QON_SENDPIPE, MEX_TIMER, QON_TOOL_PATH.
