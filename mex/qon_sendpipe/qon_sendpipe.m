% QON_SENDPIPE  Stream data to acceptor programs over TCP send pipes.
%
%   Every action has a name and a number; both do the same, with the same
%   arguments and results:
%
%   qon_sendpipe('open', host, model, individual, names [, slot])
%   qon_sendpipe(100, ...)
%       Opens a send pipe in SLOT (0 to 99, default 0) to the acceptor at
%       HOST. HOST is 'name' (port 2050) or 'name,N' (port 2050 + N).
%       NAMES is a character matrix with one variable name per row (the
%       blanks that pad shorter rows are part of the names), or a cell
%       row or column of texts, one name each, taken as they are (the
%       names field of a struct from qon_load). The header announces
%       MODEL, INDIVIDUAL and every variable with the value 0. MODEL and
%       INDIVIDUAL are one word each, as the acceptor reads them: not
%       empty, and without white space (a blank, a tab, a line end, or a
%       Unicode space such as the no-break space).
%   qon_sendpipe('broadcast', host, model, individual [, slot])
%   qon_sendpipe(150, ...)
%       Opens a broadcast pipe with the one variable 't_broadcast'.
%       MODEL and INDIVIDUAL are one word each, as for 'open'.
%   qon_sendpipe('send', data, slot)
%   qon_sendpipe(200, ...)
%       Sets every variable of SLOT from the first column of the double
%       matrix DATA (one row per variable) and sends one data packet
%       (single precision). Then handles what the acceptor sent back.
%   qon_sendpipe('value', slot, value)
%   qon_sendpipe(250, ...)
%       Sends VALUE as a named value on a slot with exactly one variable.
%   qon_sendpipe('close' [, slot])
%   qon_sendpipe(300 [, slot])
%       Closes SLOT (default 0): the acceptor receives the close message.
%       Every later open slot moves down one number: after closing slot 3,
%       the pipe of slot 5 is in slot 4. Closing a free slot does nothing.
%   [flag, name, argument] = qon_sendpipe('request')
%   [flag, name, argument] = qon_sendpipe(400)
%       Polls every pipe and hands out the oldest remote function request
%       the acceptors sent: FLAG is 1 with its NAME and ARGUMENT, or 0 with
%       two empty texts when none is queued. One request per call.
%   flag = qon_sendpipe('isopen' [, slot])
%   flag = qon_sendpipe(500 [, slot])
%       FLAG is 1 when SLOT (default 0) has an open pipe, else 0.
%   old = qon_sendpipe('timeout', seconds)
%   t = qon_sendpipe('timeout')
%       Sets, or reads, the time-out of every wait on an acceptor: a
%       positive number of SECONDS, or Inf to wait for ever. The default
%       is 10. Setting it gives back the time-out it replaces.
%
%   Names are matched exactly (case matters: 'Open' is no action). A
%   number is truncated toward zero, so 100.9 acts as 100.
%
%   Errors end the call with a message that starts with 'qon_sendpipe: ',
%   under one identifier per kind of error (err.identifier):
%     qon:sendpipe:usage        an argument is missing, or not of its kind
%       'A desired action is required.'         no arguments
%       'An unknown action was specified.'      a number not listed above
%                                               (the call first prints
%                                               "Action N", without a line
%                                               end)
%       'An unknown action was specified: 'NAME'. The actions are ...'
%                                               a text that names no action
%       'A destination host is required.', 'A model name is required.',
%       'An individual name is required.', 'A list of variable names is
%       required.'                              an argument of 'open' or
%                                               'broadcast' is missing or
%                                               not text (nor, for NAMES,
%                                               a cell)
%       'The cell of variable names is one row or one column of texts.'
%       'Variable name K of the cell is not a text (a character row).'
%       'A slot number from 0 to 99 is required.'
%       'Incorrect data to send'                DATA missing, not a double
%                                               matrix, or not one row per
%                                               variable; 'value' without
%                                               both a slot and a value
%       'The time-out is a positive number of seconds, or Inf to wait for ever.'
%     qon:sendpipe:invalid      a text that cannot go into the header
%       'The model must be one word, not empty.'
%       'The model must be one word, without white space: 'TEXT' has a
%       blank at character K.'                  (or a tab, a line end, white
%                                               space); the same for 'The
%                                               individual'
%       'The cell of variable names holds no name.'
%       'Variable name K of the cell is empty.'
%       'Variable name K of the cell holds a zero character.'
%       'The variable names must differ from each other.'
%       'A variable name has at most 127 characters.'
%                                               'open' with a name matrix
%                                               wider than that, or a
%                                               longer name in the cell
%       'The host is "host" or "host,N", N a whole number (the port 2050 + N).'
%                                               a HOST with more than a
%                                               number after its comma, or
%                                               with a zero character
%     qon:sendpipe:alreadyOpen  'A send pipe is already open.'
%                                               'open' or 'broadcast' on a
%                                               slot in use
%     qon:sendpipe:openFailed   'Unable to open sendpipe.'
%                                               no acceptor answers at HOST
%     qon:sendpipe:notOpen      'No sendpipe is open.'
%                                               'send' or 'value' on a free
%                                               slot
%     qon:sendpipe:sendFailed   'Error sending on pipe.'
%                                               the pipe was lost (below);
%                                               'value' on a slot with more
%                                               than one variable
%     qon:sendpipe:pollFailed   'Error polling on pipe.'
%                                               'request': a pipe was lost
%     qon:sendpipe:memory       'Unable to allocate memory.', 'Unable to
%                               allocate dataset.'
%   The arguments of 'open' and 'broadcast' are all checked before
%   anything is sent: a refused open leaves the acceptor untouched.
%
%   Waits: no call waits on an acceptor for ever. Connecting, sending
%   while the acceptor takes no bytes, and waiting for the rest of a
%   message that has begun to arrive give up once the acceptor has been
%   silent for the time-out; a wait that gives up loses the pipe, and the
%   call fails as for a lost pipe ('Unable to open sendpipe.' for 'open'
%   and 'broadcast', 'Error sending on pipe.' for 'send' and 'value',
%   'Error polling on pipe.' for 'request'). 'send' and 'request' take in
%   what the acceptor had sent when the call began; what keeps arriving
%   waits for the next call, so an acceptor that never stops sending holds
%   no call. Ctrl-C ends a wait at once: the pipe is lost the same way and
%   Octave's interrupt ends the call.
%
%   A slot whose pipe was lost (a failed send, or the acceptor closed it)
%   stays in use without a pipe: 'send' and 'value' then fail with 'Error
%   sending on pipe.', 'request' with 'Error polling on pipe.' on every
%   call, and 'open' and 'broadcast' with 'A send pipe is already open.',
%   until the slot is closed with 'close'. A failed open leaves its slot
%   free and does not renumber the other slots.
%
%   Limits: slot numbers outside 0 to 99 are refused. Variable names
%   longer than 127 characters are refused, and so are names that are
%   equal; a model or an individual longer than 63 characters is cut to
%   63. Remote function request names and arguments longer than 1023
%   characters are cut to 1023. The queue of requests holds at most 64 MiB
%   of them; requests that arrive while it is full are dropped (a line
%   says so, once) until 'request' has taken some.
%
%   Example, against the reference acceptor qon_acceptor (qon_tool_path
%   gives its path; run it with --help for its options), here on any free
%   port, which it writes to a file once it listens, and ending after one
%   pipe. A sender reaches port P as '127.0.0.1,N' with N = P - 2050.
%     file = [tempname() '.port'];
%     system([qon_tool_path('qon_acceptor') ' --port 0 --port-file ' file ...
%             ' --request-after "50:plot knee" --exit-after-pipes 1' ...
%             ' --no-stdin > /dev/null &']);
%     pause(0.5);                                  % until it listens
%     host = sprintf('127.0.0.1,%d', str2double(fileread(file)) - 2050);
%     qon_sendpipe('open', host, 'walker', 's01', ['knee'; 'heel']);
%     for k = 1:100
%       qon_sendpipe('send', [sin(k/10); cos(k/10)], 0);
%     end
%     [flag, name, arg] = qon_sendpipe('request');  % 1, 'plot', 'knee'
%     qon_sendpipe('close', 0);

%   See also QON_READ_DATASET, DATALOG_CLIENT, MEX_TIMER, QON_TOOL_PATH.
