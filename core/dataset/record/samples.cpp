/*
 * Sizes the float buffers that hold each variable's samples, from a first guess based on the bytes
 * left in the stream to geometric growth as samples arrive. A change of buffer passes through
 * set_room or the cleared path of DataFileReserveCleared. Both update the variable's pointer, its
 * capacity and the record's var_data entry together, because var_data repeats the same pointers
 * and a moved buffer would leave it dangling.
 */
#include "record/samples.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "record/alloc.h"
#include "large_pages.h"
#include "memory_room.h"

#define FILE_ALLOC_MODULE "file"

// The smallest room a growing buffer is given, so that a variable with few
// samples costs one small allocation.
enum { MIN_ROOM = 16 };

long long DataFileBytesLeft(FILE *stream) {
  int fd = fileno(stream);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  long long at = (long long)ftello(stream);
  if (at < 0) return -1;
  return st.st_size > at ? (long long)st.st_size - at : 0;
}

size_t DataFileFirstRoom(long long declared, long long bytes_left, long long bytes_per_sample) {
  if (declared <= 0 || bytes_left < 0) return 0;
  // A header that declares 1000 samples with 2000 bytes left at 4 bytes each gets room for 500.
  // The divisor must not be zero.
  long long fits = bytes_left / bytes_per_sample;
  return (size_t)(declared < fits ? declared : fits);
}

// The limit is applied last and wins over MIN_ROOM: room 0 and count 5 give 16 under a limit of
// 1000, but 5 under a limit of 5. Room 100 with count 101 and limit 150 gives 150, not 200.
static size_t grown_room(size_t room, size_t count, size_t limit) {
  size_t want = room > MEMORY_ROOM_SIZE_MAX / 2 / sizeof(float) ? room : room * 2;
  if (want < MIN_ROOM) want = MIN_ROOM;
  if (want < count) want = count;
  return want < limit ? want : limit;
}

static int set_room(DataFile *file, int i, size_t room) {
  FileVariable *v = file->vars[i];
  size_t bytes = MemoryRoomProduct(room, sizeof(float), 1);
  float *samples = (float *)FILE_REALLOC(file, v->samples, bytes);
  if (!samples) return -1;
  LargePagesAdvise(samples, bytes);
  v->samples = samples;
  v->sample_capacity = room;
  file->var_data[i] = samples;
  return 0;
}

int DataFileReserve(DataFile *file, int i, size_t count, size_t limit) {
  FileVariable *v = file->vars[i];
  if (count == 0 || (count <= v->sample_capacity && v->samples)) return 0;
  if (limit < count) limit = count;
  return set_room(file, i, grown_room(v->sample_capacity, count, limit));
}

size_t DataFileReserveAll(DataFile *file, size_t count, size_t limit) {
  size_t room = limit;
  for (int i = 0; i < file->var_count; i++) {
    if (DataFileReserve(file, i, count, limit) != 0) return 0;
    // The smallest capacity counts, so a caller may write that many samples to any variable
    // without another check.
    if (file->vars[i]->sample_capacity < room) room = file->vars[i]->sample_capacity;
  }
  return room < count ? count : room;
}

int DataFileReserveCleared(DataFile *file, int i, size_t from, size_t count) {
  FileVariable *v = file->vars[i];
  // The fresh buffer is zero throughout, so `from` plays no part here.
  if (!v->samples && count > 0) {
    float *samples = (float *)FILE_ALLOC_ZEROED(file, MemoryRoomProduct(count, sizeof(float), 1));
    if (!samples) return -1;
    v->samples = samples;
    v->sample_capacity = count;
    file->var_data[i] = samples;
    return 0;
  }
  if (DataFileReserve(file, i, count, count) != 0) return -1;
  if (from < count) memset(v->samples + from, 0, (count - from) * sizeof(float));
  return 0;
}

bool DataFileCanHold(DataFile *file, size_t frames) {
  size_t bytes = MemoryRoomProduct((size_t)file->var_count, frames, sizeof(float));
  if (MemoryRoomCanCommit(bytes)) return true;
  DataFileNeeds(file, FILE_ALLOC_MODULE, __LINE__, bytes);
  return false;
}
