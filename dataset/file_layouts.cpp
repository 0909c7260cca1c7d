// The layout table: (is_binary, is_column) picks the data-section reader.
#include "datafile_layouts.h"

void DataFileReadLayout(DataFile *file, FILE *stream) {
  if (!file->is_binary) {
    if (file->is_column) DataFileReadAsciiColumns(file, stream);
    file->sun_data = 1;
  }
}
