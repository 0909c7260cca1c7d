#include "ring_buffer_set.h"

#include <new>
#include <stdio.h>
#include <string.h>

#include "library_print.h"
#include "ring_buffer.h"

RingBufferSet::RingBufferSet(int depth, int slots) : buffers(slots), held(0), depth(depth), recordBytes(0) {
  memset(defaultSample, 0, sizeof defaultSample);
}

RingBufferSet::~RingBufferSet() {
  for (int i = 0; i < held; i++) delete buffers[i];
}

void RingBufferSet::addBuffer(const char *name, int typeCode) {
  if (held >= buffers.size()) {
    LibraryPrint(LIBRARY_STDERR, "RingBufferSet::addBuffer(): no room for %s.\n", name ? name : "");
    return;
  }
  qonRingBufferBase *b = NULL;
  switch (typeCode) {
    case RING_TYPE_FLOAT:
      b = new (std::nothrow) qonRingBuffer<float>(depth, (const float *)(void *)defaultSample);
      break;
    case RING_TYPE_INT:
      b = new (std::nothrow) qonRingBuffer<int>(depth, (const int *)(void *)defaultSample);
      break;
    case RING_TYPE_DOUBLE:
      b = new (std::nothrow) qonRingBuffer<double>(depth, (const double *)(void *)defaultSample);
      break;
    default:
      LibraryPrint(LIBRARY_STDOUT, "Unknown type.\n");
      return;
  }
  if (!b) return;
  b->setName(name);
  buffers[held++] = b;
  recordBytes += b->sampleSize();
}

void RingBufferSet::storeRecord(const void *record, int index, const unsigned char *mask) {
  storeRecord(record, (size_t)recordBytes, index, mask);
}

void RingBufferSet::storeRecord(const void *record, size_t length, int index, const unsigned char *mask) {
  if (!record) return;
  const unsigned char *cursor = (const unsigned char *)record;
  size_t left = length;
  for (int i = 0; i < held; i++) {
    if (mask && !mask[i]) continue;
    size_t width = (size_t)buffers[i]->sampleSize();
    if (width > left) return;
    buffers[i]->put(index, cursor);
    cursor += width;
    left -= width;
  }
}

void RingBufferSet::collectFloats(float *out, int index) {
  int n = 0;
  for (int i = 0; i < held; i++) n += buffers[i]->toFloatArray(out + n, index);
}
