#pragma once
// Opening a dataset file for reading.
#include <stdio.h>

// The file at path, open for reading in binary mode; none when it cannot be
// opened or is no regular file. A FIFO, a directory or a device is refused
// without waiting on it: a FIFO without a writer would hold the reader
// forever, and a device may never end.
FILE *DataFileOpen(const char *path);

// Whether `line`, a file's first line, opens a dataset header: it holds
// "$BEGIN_HEADER", plain or scrambled. How a program tells a dataset file
// from others without reading it.
int DataFileLineOpensHeader(const char *line);
