% DATALOG_CLIENT  Lists, selects and fetches the variables of a data-log server.
%
%  datalog_client('connect', host)
%     Connects to the data-log server on host (a name or a dotted IPv4
%     address), port 5050, and fetches its variable list. Any previous
%     connection is closed first. Prints "Connected" and the number of
%     variables; prints "Unable to connect" when no server answers.
%
%  names = datalog_client('get_vars')
%     The variable names, one per row, in the server's order.
%
%  datalog_client('record', number, flag)
%     Selects (flag nonzero) or deselects (flag 0) variable number (1-based)
%     and sends the whole selection to the server. Number and flag are
%     truncated toward zero, so a flag of 0.5 deselects.
%
%  values = datalog_client('get')
%     The latest values, one per variable, as a column; variables that are
%     not selected read 0. Every value passes through single precision;
%     a value outside its range reads 0.
%
%  datalog_client('disconnect')
%     Ends the connection.
%
%  Example
%     datalog_client('connect', '127.0.0.1');
%     names = datalog_client('get_vars');
%     datalog_client('record', 1, 1);
%     v = datalog_client('get');
%     datalog_client('disconnect');
