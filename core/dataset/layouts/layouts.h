#pragma once
// The data-section readers, one per layout, and the table that picks one.
#include <stdio.h>

#include "datafile.h"

// Reads the data section with the reader of the header's layout and leaves
// the samples in host order. Each reader leaves every variable with a
// buffer of at least `frames_read` samples, all written: what the file does
// not give is 0.0 (or, for ASCII columns, the repair of a short variable).
// When the caller takes the values as a matrix, they are there instead and
// the variables hold none. Memory running out ends the reading with
// `needed_bytes` set.
void DataFileReadLayout(DataFile *file, FILE *stream);

// The readers of a stream, in one pass.
void DataFileReadAsciiColumns(DataFile *file, FILE *stream);
void DataFileReadAsciiRows(DataFile *file, FILE *stream);
void DataFileReadBinaryColumns(DataFile *file, FILE *stream);
// The binary readers turn the samples from big-endian into host order as
// they arrive.
void DataFileReadBinaryRows(DataFile *file, FILE *stream);

// The readers of the data section [begin, end) of a regular file open at
// fd, in pieces at once (pieces/pieces.h), straight into the result in
// either form. Each returns false, with the record untouched, when the
// section is better read in one pass from the stream.
bool DataFileReadAsciiColumnsInPieces(DataFile *file, int fd, long long begin, long long end);
bool DataFileReadAsciiRowsInPieces(DataFile *file, int fd, long long begin, long long end);
bool DataFileReadBinaryInPieces(DataFile *file, int fd, long long begin, long long end);
