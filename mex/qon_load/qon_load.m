% QON_LOAD  Read dataset files whole: texts, variables, values, parameters.
%
%   s = qon_load(file)
%   s = qon_load({file1, file2, ...})
%   s = qon_load('trials/*.dat')
%
%   Reads a dataset file (ASCII columns, ASCII rows, binary columns or
%   binary rows, with a plain or scrambled header) with the same reader as
%   qon_read_dataset and returns everything it holds as a struct:
%
%     file             the file's name, as given (or as the pattern found it)
%     title, when, source, model, individual
%                      the header's texts ($TITLE, $WHEN, $SOURCE, $MODEL,
%                      $INDIVIDUAL); '' when the file gives none (where
%                      qon_read_dataset says 'UNKNOWN' and 'ANONYMOUS')
%     dt               sample interval in seconds: the text of $DT read in
%                      double precision (0.01 for $DT 0.01, where
%                      qon_read_dataset gives the single-precision value,
%                      widened); 0.008 when the file gives none
%     time             frames x 1 column of the frame times: frame k (from
%                      0) at k * dt, as (0:rows(values)-1)' * dt gives them
%     layout           'ascii-columns', 'ascii-rows', 'binary-columns' or
%                      'binary-rows'
%     scrambled        true when the header was stored scrambled
%     frames_declared  the frame count the header announced ($N)
%     in_mark, out_mark  the header's frame marks ($IN, $OUT); out_mark is
%                      the number of frames read when the file gives none
%     names, units     cell columns, one row per variable
%     range            variables x 2: the lower and upper end each variable
%                      declares
%     values           frames x variables matrix of the samples, the very
%                      matrix qon_read_dataset returns (each sample a
%                      single-precision value, widened to double)
%     params           struct column, one element per $PARAM or $CONST
%                      line, with the fields name, value, units and
%                      constant (true for $CONST)
%     comments         cell column of the $COMMENT texts
%     repairs          cell column: every message of the reader, in order.
%                      Each repair of damaged data is one text (the lines
%                      of one repair joined by newlines), and so is each
%                      notice of the header, such as an unknown keyword,
%                      and each case of data the file promised and did not
%                      give (see below). The first 1000 are kept; a last
%                      text counts the rest.
%
%   The variables are those of qon_read_dataset, in the file's order:
%   names that differ only in case are two variables; a name declared
%   twice is one, with the units, range and samples of its later
%   declaration.
%
%   What a file promised and did not give is told in repairs, one text
%   per case, naming the frame or the line (both counted from 1); the
%   values are those qon_read_dataset returns, which says nothing of it:
%     - fewer frames than $N in ASCII rows, binary columns or binary rows:
%       how many were read and where the data end (the line; in binary
%       files the byte, the frame or the variable's sample, and which
%       variables have no samples and read as zeros), e.g.
%       "3 of the 5 frames that $N declares were read; the data end at line 9"
%     - an ASCII row whose line goes on after its numbers (the rest of the
%       line is skipped): "line 8 goes on after the 2 numbers of frame 2:
%       the rest is skipped"
%     - an ASCII row that takes numbers from the next lines (the rest of
%       the last one is skipped): "frame 3 takes its 2 numbers from lines 9
%       to 10; the rest of line 10 is skipped"
%     - a number that cannot be read, which ends the rows: "line 8: 'abc'
%       is no number (frame 2, variable b): the rows end there, and the
%       rest of the file is unused"; or the file ends within a frame
%   Rows alike after the first are counted in its text ("so do 4 later
%   lines"). A file read whole gives no such text.
%
%   qon_load prints nothing. When the reader had to repair a file, or the
%   file did not give what it promised, one warning with the identifier
%   'qon:load:repaired' names the file and the number of messages
%   (warning('off', 'qon:load:repaired') silences it;
%   warning('error', 'qon:load:repaired') makes it an error).
%
%   Many files: a cell of names gives a struct array of the cell's shape;
%   a name that holds *, ? or [ and names no file as it stands is a
%   pattern, and gives a column with one element per matching file, in
%   sorted order (byte by byte); folders that match are left out. The
%   files are read at the same time, on one thread per core. An error
%   names the first file, in order, that could not be read. Ctrl-C ends
%   the call once the files being read are done.
%
%   Errors (the message starts with 'qon_load: '), by identifier:
%     qon:load:usage    not one input, more than one output, or an input
%                       that is no file name or cell of file names
%     qon:load:open     a file cannot be opened: the system's reason (No
%                       such file or directory, Permission denied, Is a
%                       directory), "not a regular file" for a FIFO or a
%                       device, or no file matches the pattern
%     qon:load:header   the file's header is refused: the file is empty,
%                       there is no $BEGIN_HEADER on its first line (or on
%                       the line after a $START line), or the header does
%                       not end
%     qon:load:memory   the file's values (or its frame times) do not
%                       fit in memory (the message names the size)
%
%   Example:
%     s = qon_load('walk.txt');
%     k = find(strcmp(s.names, 'knee_angle'));
%     plot(s.time, s.values(:, k));
%     ylabel(sprintf('%s (%s)', s.names{k}, s.units{k}));
%
%     trials = qon_load('trials/*.dat');
%     peaks = arrayfun(@(t) max(t.values(:, 1)), trials);
%
%   See also QON_SAVE, QON_READ_DATASET.
