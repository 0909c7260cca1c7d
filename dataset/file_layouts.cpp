// The layout table: (is_binary, is_column) picks the data-section reader.
#include "datafile_layouts.h"

typedef void (*DataFileReader)(DataFile *file, FILE *stream);

void DataFileReadLayout(DataFile *file, FILE *stream) {
  static const DataFileReader readers[2][2] = {
      {DataFileReadAsciiRows, DataFileReadAsciiColumns},
      {DataFileReadBinaryRows, DataFileReadBinaryColumns},
  };
  readers[file->is_binary != 0][file->is_column != 0](file, stream);
}
