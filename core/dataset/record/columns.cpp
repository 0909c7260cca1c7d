/*
 * Makes, regroups and hands over the sample columns, in one of two forms chosen by `file->values`.
 * Float columns alias the variables' own buffers; double columns point into one column-major
 * block, with separate buffers for variables the matrix leaves out. A reader makes the columns,
 * may gather them into a new set of rows, then finishes with the hand-over, which moves ownership
 * of the block to `DataFileValues`. Failures leave the need in the record and return -1.
 */
#include "record/columns.h"

#include <stdlib.h>
#include <string.h>

#include "record/alloc.h"
#include "record/samples.h"
#include "large_pages.h"
#include "memory_room.h"

#define FILE_ALLOC_MODULE "file"

void DataFileValuesRelease(DataFileValues *values) {
  if (!values) return;
  if (values->values) {
    if (values->memory.release)
      values->memory.release(values->memory.user, values->values, values->bytes);
    else
      free(values->values);
  }
  // With the pointer cleared, a second release frees nothing.
  values->values = NULL;
  values->rows = values->column_count = values->bytes = 0;
}

static void *allocate_block(DataFile *file, size_t bytes) {
  DataFileValues *values = file->values;
  if (!values->memory.allocate) {
    void *block = FILE_ALLOC(file, bytes);
    LargePagesAdvise(block, bytes);
    return block;
  }
  void *block = values->memory.allocate(values->memory.user, bytes);
  // The caller's allocator bypasses the record's, so its failure has to be noted here; otherwise
  // the reading would not count as out of memory.
  if (!block) DataFileNeeds(file, FILE_ALLOC_MODULE, __LINE__, bytes);
  return block;
}

static void release_block(DataFile *file, void *block, size_t bytes) {
  if (!block) return;
  DataFileValues *values = file->values;
  if (values->memory.release)
    values->memory.release(values->memory.user, block, bytes);
  else
    free(block);
}

// Which column each variable fills. A map that gives one column to two
// variables keeps the first of them.
static int map_columns(DataFile *file, int *column_of) {
  int n = file->var_count;
  DataFileValues *values = file->values;
  int count = n;
  if (values->columns) {
    // The callback fills `column_of` and returns the number of matrix columns, which may differ
    // from the number of variables.
    count = values->columns(values->columns_user, file, column_of);
    if (count < 0) count = 0;
  } else {
    for (int i = 0; i < n; i++) column_of[i] = i;
  }
  bool *taken = (bool *)FILE_ALLOC_ZEROED(file, (size_t)count + 1);
  if (!taken) return -1;
  for (int i = 0; i < n; i++) {
    int c = column_of[i];
    // With 2 columns and the map {0, 0, 1}, the second variable finds column 0 taken and the map
    // becomes {0, -1, 1}. Columns outside the range are also left out.
    if (c < 0 || c >= count || taken[c]) {
      column_of[i] = -1;
    } else {
      taken[c] = true;
    }
  }
  free(taken);
  return count;
}

static int make_floats(DataFile *file, DataFileColumns *c, size_t rows) {
  // The extra entry keeps the request above zero bytes when the record has no variables.
  c->floats = (float **)FILE_ALLOC_ZEROED(file, ((size_t)c->count + 1) * sizeof(float *));
  if (!c->floats) return -1;
  if (rows > 0 && !DataFileCanHold(file, rows)) return -1;
  for (int i = 0; i < c->count; i++) {
    FileVariable *v = file->vars[i];
    // The old samples go before the new buffer is requested, so that the two are not held at once.
    free(v->samples);
    v->samples = NULL;
    v->sample_capacity = 0;
    file->var_data[i] = NULL;
    if (rows == 0) continue;
    size_t bytes = MemoryRoomProduct(rows, sizeof(float), 1);
    float *samples = (float *)FILE_ALLOC(file, bytes);
    if (!samples) return -1;
    LargePagesAdvise(samples, bytes);
    // The variable owns the buffer; `floats` only lists it, and freeing the columns leaves the
    // samples alone.
    v->samples = samples;
    v->sample_capacity = rows;
    file->var_data[i] = samples;
    c->floats[i] = samples;
  }
  return 0;
}

static int make_doubles(DataFile *file, DataFileColumns *c, size_t rows) {
  c->doubles = (double **)FILE_ALLOC_ZEROED(file, ((size_t)c->count + 1) * sizeof(double *));
  c->column_of = (int *)FILE_ALLOC(file, ((size_t)c->count + 1) * sizeof(int));
  if (!c->doubles || !c->column_of) return -1;
  int count = map_columns(file, c->column_of);
  if (count < 0) return -1;
  c->matrix_columns = count;
  size_t left_out = 0;
  for (int i = 0; i < c->count; i++) left_out += c->column_of[i] < 0;
  // The matrix and the buffers of the variables it leaves out must fit
  // at once.
  size_t bytes = MemoryRoomProduct(rows, (size_t)count, sizeof(double));
  // For 1000 rows, 2 matrix columns and 1 variable left out, the matrix takes 16000 bytes and the
  // check covers 24000.
  size_t all = MemoryRoomProduct(rows, (size_t)count + left_out, sizeof(double));
  if (!MemoryRoomCanCommit(all)) {
    DataFileNeeds(file, FILE_ALLOC_MODULE, __LINE__, all);
    return -1;
  }
  if (bytes > 0) {
    c->block = (double *)allocate_block(file, bytes);
    if (!c->block) return -1;
    c->block_bytes = bytes;
  }
  for (int i = 0; i < c->count; i++) {
    if (rows == 0) continue;
    if (c->column_of[i] >= 0) {
      // Columns lie one after another: with 100 rows, column 2 starts at element 200 of the block.
      c->doubles[i] = c->block + (size_t)c->column_of[i] * rows;
    } else {
      c->doubles[i] = (double *)FILE_ALLOC(file, rows * sizeof(double));
      if (!c->doubles[i]) return -1;
    }
  }
  return 0;
}

int DataFileColumnsMake(DataFile *file, DataFileColumns *columns, size_t rows) {
  memset(columns, 0, sizeof *columns);
  columns->rows = rows;
  columns->count = file->var_count;
  // Beyond this limit the byte size of a single column of doubles would overflow `size_t`.
  if (rows > 0 && rows >= MEMORY_ROOM_SIZE_MAX / sizeof(double)) {
    DataFileNeeds(file, FILE_ALLOC_MODULE, __LINE__, MEMORY_ROOM_SIZE_MAX);
    return -1;
  }
  int r = file->values ? make_doubles(file, columns, rows) : make_floats(file, columns, rows);
  if (r != 0) DataFileColumnsFree(file, columns);
  return r;
}

static void free_left_out(DataFileColumns *c) {
  if (!c->doubles || !c->column_of) return;
  for (int i = 0; i < c->count; i++) {
    // Only left-out variables have a buffer of their own; the other pointers lead into the block
    // and must not be freed.
    if (c->column_of[i] < 0) free(c->doubles[i]);
    c->doubles[i] = NULL;
  }
}

void DataFileColumnsFree(DataFile *file, DataFileColumns *columns) {
  // This must run while `column_of` still exists, since it tells which buffers are separate.
  free_left_out(columns);
  if (columns->block) release_block(file, columns->block, columns->block_bytes);
  free(columns->doubles);
  free(columns->column_of);
  free(columns->floats);
  memset(columns, 0, sizeof *columns);
}

int DataFileColumnsDone(DataFile *file, DataFileColumns *columns, size_t frames) {
  if (!file->values) {
    DataFileColumnsFree(file, columns);
    return 0;
  }
  // Column starts were computed from the room, so a shorter result would leave gaps between the
  // columns. A failure here or below leaves the columns with the caller to free.
  if (frames != columns->rows) return -1;
  // A column that no variable filled holds zeros.
  bool *filled = (bool *)FILE_ALLOC_ZEROED(file, (size_t)columns->matrix_columns + 1);
  if (!filled) return -1;
  for (int i = 0; i < columns->count; i++)
    if (columns->column_of[i] >= 0) filled[columns->column_of[i]] = true;
  for (int k = 0; k < columns->matrix_columns && frames > 0; k++)
    if (!filled[k]) memset(columns->block + (size_t)k * frames, 0, frames * sizeof(double));
  free(filled);
  DataFileValues *values = file->values;
  values->values = columns->block;
  values->bytes = columns->block_bytes;
  values->rows = frames;
  values->column_count = (size_t)columns->matrix_columns;
  // The block now belongs to `DataFileValues`; clearing it keeps the next call from releasing it.
  columns->block = NULL;
  DataFileColumnsFree(file, columns);
  return 0;
}

template <typename Sample>
static void gather_into(Sample *const *from, Sample *const *to, int count, const DataFileSegment *segments,
                        size_t n, size_t frames) {
  for (int v = 0; v < count; v++) {
    if (!to[v]) continue;
    size_t at = 0;
    for (size_t s = 0; s < n && at < frames; s++) {
      const DataFileSegment &seg = segments[s];
      size_t rows = seg.from >= 0 ? seg.count : 1;
      // The last segment is cut to the room left: with 5 frames, a run of 3 and a single row fill
      // rows 0 to 3, and a following run of 2 gives only its first row.
      if (rows > frames - at) rows = frames - at;
      if (seg.from >= 0)
        memcpy(to[v] + at, from[v] + seg.from, rows * sizeof(Sample));
      else
        to[v][at] = ((const Sample *)seg.row)[v];
      at += rows;
    }
  }
}

int DataFileColumnsGather(DataFile *file, DataFileColumns *columns, const DataFileSegment *segments,
                          size_t count, size_t frames) {
  DataFileColumns fresh;
  if (!columns->floats) {
    // The old matrix stays alive until the copy is done, so both must fit in memory together.
    if (DataFileColumnsMake(file, &fresh, frames) != 0) return -1;
    gather_into<double>(columns->doubles, fresh.doubles, columns->count, segments, count, frames);
  } else {
    // The variables' buffers are replaced by new ones; on failure the
    // record ends as out of memory and releases what it holds.
    float **old = columns->floats;
    // Making new float columns frees the variables' samples, so the old buffers are detached first
    // and freed below by hand.
    columns->floats = NULL;
    for (int i = 0; i < columns->count; i++) {
      file->vars[i]->samples = NULL;
      file->var_data[i] = NULL;
    }
    int r = DataFileColumnsMake(file, &fresh, frames);
    if (r == 0) gather_into<float>(old, fresh.floats, columns->count, segments, count, frames);
    for (int i = 0; i < columns->count; i++) free(old[i]);
    free(old);
    if (r != 0) return -1;
  }
  DataFileColumnsFree(file, columns);
  *columns = fresh;
  return 0;
}

int DataFileValuesFromVariables(DataFile *file) {
  size_t frames = file->frames_read > 0 ? (size_t)file->frames_read : 0;
  DataFileColumns c;
  // Relies on `file->values` being set: float columns would free the very samples that are to be
  // widened.
  if (DataFileColumnsMake(file, &c, frames) != 0) return -1;
  for (int i = 0; i < file->var_count; i++) {
    FileVariable *v = file->vars[i];
    if (c.doubles[i] && v->samples)
      for (size_t f = 0; f < frames; f++) c.doubles[i][f] = v->samples[f];
    free(v->samples);
    v->samples = NULL;
    v->sample_capacity = 0;
    file->var_data[i] = NULL;
  }
  int r = DataFileColumnsDone(file, &c, frames);
  if (r != 0) DataFileColumnsFree(file, &c);
  return r;
}

