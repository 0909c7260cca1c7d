#pragma once
#include <stdio.h>

#include "datafile.h"

// The header summary of a dataset file as the reader sees it.
void PrintDataFileInfo(FILE *out, const char *path, const DataFile *file);

// The name of the layout of a read file ("ascii-columns" and so on).
const char *DataFileLayoutName(const DataFile *file);
