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
%   A file that cannot be opened, that is no regular file (a FIFO, a
%   directory, a device: refused at once, without waiting on it), or whose
%   header cannot be read, is not an error: the results are those of an
%   empty dataset (dt 0.033, 'UNKNOWN', 'ANONYMOUS', empty names and
%   values). So is an empty FILENAME, and one that holds a zero character,
%   which no file name can hold (the info line shows it as \0). Each call
%   prints what it read ("Info: Opening file: ...", "Info: Read in N vars,
%   M frames" and the model and individual); the reader reports every
%   repair of damaged data on the process's standard error stream.
%
%   In ASCII column files, samples written as inf or -inf are read as
%   infinities and NaN as not-a-number; other words, and numbers with a
%   doubled sign such as +-3, are read as 0. Lines may end in a newline or
%   in a carriage return and a newline, with the same results.
%
%   Variables whose names differ only in case (x and X) are two variables,
%   each with its own samples. A label of an ASCII column file selects the
%   variable of exactly its name, or, when there is none, the one whose
%   name differs from it only in case ($A selects a). A name declared twice
%   gives one variable, with the samples of its later declaration.
%
%   A file of some megabytes is read on several threads at once, straight
%   into VALUES, with the same results, repairs and messages as on one
%   thread. The threads are the machine's cores unless the environment
%   variable QON_READER_THREADS names a number from 1:
%     setenv('QON_READER_THREADS', '1');   % one thread
%     unsetenv('QON_READER_THREADS');      % the machine's cores
%
%   The dataset of the last call is kept until the next call or until the
%   command is cleared (clear qon_read_dataset).
%
%   Errors (the message starts with 'qon_read_dataset: '):
%     a usage text       not exactly one input and five outputs
%     'Input must be a string.'
%                        FILENAME is not a character row
%
%   Example:
%     [dt, model, who, names, x] = qon_read_dataset('walk.txt');
%     plot((0:size(x,1)-1) * dt, x(:, 1));
%     title(strtrim(names(1, :)));
%
%   See also QON_SENDPIPE, DATALOG_CLIENT, MEX_TIMER.
