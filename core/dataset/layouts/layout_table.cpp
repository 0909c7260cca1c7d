// The layout table: (is_binary, is_column) picks the data-section reader.
#include "layouts/layouts.h"

#include "record/alloc.h"
#include "record/columns.h"
#include "pieces/pieces.h"

typedef void (*DataFileReader)(DataFile *file, FILE *stream);
typedef bool (*DataFilePieceReader)(DataFile *file, int fd, long long begin, long long end);

static bool read_in_pieces(DataFile *file, FILE *stream) {
  // Indexed [is_binary][is_column]; one function serves both binary layouts.
  static const DataFilePieceReader readers[2][2] = {
      {DataFileReadAsciiRowsInPieces, DataFileReadAsciiColumnsInPieces},
      {DataFileReadBinaryInPieces, DataFileReadBinaryInPieces},
  };
  int fd;
  long long begin, end;
  if (!DataFileSectionOf(stream, &fd, &begin, &end)) return false;
  // The `!= 0` turns any nonzero flag into 1, which keeps the index within the table.
  return readers[file->is_binary != 0][file->is_column != 0](file, fd, begin, end);
}

void DataFileReadLayout(DataFile *file, FILE *stream) {
  static const DataFileReader readers[2][2] = {
      {DataFileReadAsciiRows, DataFileReadAsciiColumns},
      {DataFileReadBinaryRows, DataFileReadBinaryColumns},
  };
  // Falling through to the stream is possible because a piece reader that returns false has left
  // the record untouched.
  if (read_in_pieces(file, stream)) return;
  readers[file->is_binary != 0][file->is_column != 0](file, stream);
  // The stream readers fill the variables' own buffers, so a wanted matrix is made from them
  // afterwards; the piece readers write either form directly.
  if (file->values && !DataFileOutOfMemory(file)) DataFileValuesFromVariables(file);
}
