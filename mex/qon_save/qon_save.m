% QON_SAVE  Write a dataset file from a struct or from plain arrays.
%
%   qon_save(file, s)
%   qon_save(file, names, values, 'option', value, ...)
%
%   Writes the dataset file FILE. S is a struct like the one qon_load
%   returns; qon_save reads its fields title, when, source, model,
%   individual, dt, layout, scrambled, in_mark, out_mark, names, units,
%   range, values, params and comments. Only names and values must be
%   there; file, frames_declared, repairs and any other field are not
%   read. In the second form, NAMES and VALUES are given by position and
%   every other field as an option of the same name (in any case):
%
%     names       cell of variable names, or a character matrix with one
%                 name per row (its padding blanks are dropped)
%     values      frames x variables matrix, double or single
%     dt          sample interval in seconds (default 0.008, what the
%                 reader takes when a file gives none)
%     layout      'ascii-columns', 'ascii-rows', 'binary-columns' (the
%                 default) or 'binary-rows'
%     scrambled   true to store the header scrambled (default false)
%     units       cell of units, one per name (default: none)
%     range       variables x 2: each variable's lower and upper end
%                 (default 0 to 0)
%     title, when, source, model, individual
%                 texts of the header; '' or absent writes none
%     in_mark, out_mark
%                 whole numbers, the header's frame marks (0: none)
%     params      struct array with the fields name, value, units and
%                 constant (true writes $CONST, false $PARAM); units and
%                 constant may be left out
%     comments    cell of comment texts, or one text
%
%   Samples are 32-bit floats in the file: each value is rounded to the
%   nearest single-precision number, and a value too large for one is an
%   error, never an infinity. NaN, Inf and -Inf are kept as they are in
%   every layout but 'ascii-rows', which holds finite numbers only and
%   refuses them. dt, ranges and parameter values are 32-bit floats too.
%   In the ASCII layouts each sample is the shortest decimal text that
%   reads back as the same float ("0.1", "-1e-07", "123456"), so every
%   sample reads back bit for bit in every layout.
%
%   A recording of some megabytes is written in pieces on several threads
%   at once, in order, from the values where they are (no copy of them is
%   made); the threads are the machine's cores unless the environment
%   variable QON_WRITER_THREADS names a number from 1:
%     setenv('QON_WRITER_THREADS', '1');   % one thread
%     unsetenv('QON_WRITER_THREADS');      % the machine's cores
%   The workers live only during the call and never call the host.
%
%   What a file cannot hold is an error that names it, and nothing is
%   written: a name that is empty, holds white space, is longer than 127
%   characters or is given twice; in 'ascii-columns', a name that is no
%   label (it must begin with a letter, '.' or '_' and hold only letters,
%   digits, '.' and '_') and two names that differ only in case; units or
%   a parameter's name or units that hold white space (63 characters at
%   most for units); a range without units; a text or comment with a line
%   break or too long for a header line (about 990 characters); a number
%   of names other than the columns of values. Blanks at either end of a
%   text or comment are not kept.
%
%   The file is written beside FILE under a temporary name and takes
%   FILE's place only when it is whole: a refused or failed save leaves an
%   existing FILE as it was. A FILE that is replaced keeps its
%   permissions. A FILE that is a symbolic link is followed: the file it
%   points to is replaced, and the link stays. A folder, a FIFO, a socket
%   or a device is refused ("not a regular file", as qon_load says) and
%   left as it is.
%
%   qon_load(file) after qon_save(file, s) gives back every field of S
%   (with frames_declared the number of rows of values, and no repairs).
%
%   Errors (the message starts with 'qon_save: '), by identifier:
%     qon:save:usage    a wrong form of call, type of value or option
%     qon:save:invalid  what the file cannot hold (above), as
%                       "cannot save 'FILE': REASON", for example
%                       "cannot save 'f.dat': 2 names but 1 column of values"
%     qon:save:memory   memory ran out for the record or the writing
%     qon:save:write    the file cannot be written: the system's reason
%
%   Example:
%     t = (0:99)' * 0.01;
%     qon_save('sine.dat', {'x', 'v'}, [sin(t), cos(t)], 'dt', 0.01, ...
%              'units', {'m', 'm/s'}, 'model', 'oscillator');
%     s = qon_load('sine.dat');
%     s.layout = 'ascii-columns';
%     qon_save('sine.txt', s);
%
%   See also QON_LOAD, QON_READ_DATASET.
