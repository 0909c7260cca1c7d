// ASCII column data: blocks of numbers, each introduced by a `$name` label
// line, read from a stream in one pass. Damaged input is repaired and
// every repair reported (on stderr, unless the caller takes the reader's
// messages).
#include <stdlib.h>
#include <string.h>

#include "datafile.h"
#include "record/alloc.h"
#include "read/blocks.h"
#include "text/chars.h"
#include "layouts/column_labels.h"
#include "layouts/column_messages.h"
#include "text/column_tokens.h"
#include "record/samples.h"

namespace {

// Each variable's buffer grows as its points arrive, up to the declared
// frame count; it starts at what the rest of the file could give each
// declared variable (record/samples.h).
struct ColumnReader {
  DataFile *file;
  FILE *stream;
  size_t first_room;
  ColumnLabels labels;
  FileVariable *current_var = NULL;  // vars[labels.current]; records stay where they are
  bool out_of_memory = false;

  bool failed() const { return out_of_memory || labels.failed; }

  void word(const char *token, const char *end) {
    float v;
    ColumnTokenValue(token, end, &v);
    value(v);
  }

  // Most values go to a variable whose buffer has room: that path is a
  // compare and a store.
  void value(float v) {
    FileVariable *var = current_var;
    if (var && (size_t)var->point_count < var->sample_capacity) {
      var->samples[var->point_count++] = v;
      return;
    }
    store_slowly(v);
  }

  void store_slowly(float v) {
    int current = labels.current;
    if (current < 0) {
      ColumnReportNoLabel(file);
      return;
    }
    FileVariable *var = file->vars[current];
    if (var->point_count >= file->frames_declared) {
      ColumnReportExtraPoint(file, var->name);
      return;
    }
    size_t count = (size_t)var->point_count + 1;
    size_t want = count < first_room ? first_room : count;
    if (DataFileReserve(file, current, want, (size_t)file->frames_declared) != 0) {
      out_of_memory = true;
      return;
    }
    var->samples[var->point_count++] = v;
  }

  void ended(bool in_dollar_line) {
    if (ferror(stream)) ColumnReportReadError(file, in_dollar_line);
  }

  void too_big() { ColumnReportNumberTooBig(file); }
  void comment_too_long() { ColumnReportCommentTooLong(file); }

  void dollar_line(const char *line) {
    ColumnLineKind kind = ColumnLabelsApply(&labels, line);
    ColumnLabelsReport(file, kind, line);
    current_var = labels.current >= 0 ? file->vars[labels.current] : NULL;
  }

  void finish() {
    int frames = 0;
    for (int i = 0; i < file->var_count; i++) {
      if (file->vars[i]->point_count > frames) frames = file->vars[i]->point_count;
    }
    file->frames_read = frames;
    if (frames == 0) {
      ColumnReportNoData(file);
      return;
    }
    // Every variable is filled to the frames read: that is the result,
    // which must fit in memory as a whole before any of it is made.
    if (!DataFileCanHold(file, (size_t)frames)) return;
    for (int i = 0; i < file->var_count; i++) {
      FileVariable *var = file->vars[i];
      int p = var->point_count;
      if (p == 0) {
        ColumnReportNoPoints(file, var->name);
        if (DataFileReserveCleared(file, i, 0, (size_t)frames) != 0) return;
        var->point_count = frames;
      } else if (p < frames) {
        ColumnReportNotEnoughPoints(file, var->name);
        if (DataFileReserve(file, i, (size_t)frames, (size_t)frames) != 0) return;
        float last = var->samples[p - 1];
        for (int k = p; k < frames; k++) var->samples[k] = last;
        var->point_count = frames;
      }
    }
  }
};

}  // namespace

void DataFileReadAsciiColumns(DataFile *file, FILE *stream) {
  for (int i = 0; i < file->var_count; i++) file->vars[i]->point_count = 0;
  file->frames_read = 0;
  if (file->frames_declared <= 0) return;

  int vars = file->var_count > 0 ? file->var_count : 1;
  ColumnReader reader{file, stream, DataFileFirstRoom(file->frames_declared, DataFileBytesLeft(stream), 2 * (long long)vars),
                      ColumnLabelsStart(file)};
  FileBlocks *in = FileBlocksCreate(stream);
  if (!in) {
    file->needed_bytes = file->needed_bytes ? file->needed_bytes : sizeof(FileBlocks);
    return;
  }
  ColumnTokensRead(in, reader);
  FileBlocksDestroy(in);
  if (!reader.failed()) reader.finish();
}
