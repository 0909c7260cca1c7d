#pragma once
// The data-section readers, one per layout, and the table that picks one.
#include <stdio.h>

#include "datafile.h"

// Reads the data section with the reader of the header's layout and leaves
// the samples in host order.
void DataFileReadLayout(DataFile *file, FILE *stream);

void DataFileReadAsciiRows(DataFile *file, FILE *stream);
void DataFileReadBinaryColumns(DataFile *file, FILE *stream);
void DataFileReadBinaryRows(DataFile *file, FILE *stream);
// Turns the first `frames_read` samples of every variable from big-endian
// into host order.
void DataFileSwapSamples(DataFile *file);
