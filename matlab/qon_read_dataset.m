% QON_READ_DATASET  Read a recorded dataset file.
%
%   [dt, modelname, individual, varnames, values] = qon_read_dataset(filename)
%
%   Reads the dataset file FILENAME (ASCII columns, ASCII rows, binary
%   columns or binary rows, with a plain or scrambled header) and returns:
%
%     dt          sample interval in seconds (a single-precision value,
%                 widened to double)
%     modelname   name of the model that produced the data ('UNKNOWN'
%                 when the file names none)
%     individual  name of the individual that produced the data
%                 ('ANONYMOUS' when the file names none)
%     varnames    character matrix, one variable name per row, padded
%                 with blanks to the longest name
%     values      frames x variables matrix of the samples (each a
%                 single-precision value, widened to double)
%
%   A file that cannot be opened, or whose header cannot be read, is not an
%   error: the results are those of an empty dataset (dt 0.033, 'UNKNOWN',
%   'ANONYMOUS', empty names and values). Each call prints what it read
%   ("Info: Opening file: ...", "Info: Read in N vars, M frames" and the
%   model and individual); the reader reports every repair of damaged data
%   on the process's standard error stream.
%
%   In ASCII column files, samples written as inf or -inf are read as
%   infinities and NaN as not-a-number; other words are read as 0.
%
%   The dataset of the last call is kept until the next call or until the
%   command is cleared (clear qon_read_dataset).
%
%   Errors (the message starts with 'qon_read_dataset: '):
%     a usage text       not exactly one input and five outputs
%     'Input must be a string.'
%                        FILENAME is not text
%
%   Example:
%     [dt, model, who, names, x] = qon_read_dataset('walk.txt');
%     plot((0:size(x,1)-1) * dt, x(:, 1));
%     title(strtrim(names(1, :)));
%
%   See also QON_SENDPIPE, DATALOG_CLIENT, MEX_TIMER.
