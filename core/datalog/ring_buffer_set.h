#pragma once
// RingBufferSet: the ring buffers of one data-log set, one per selected
// variable of known type, in list order. It spreads a packed record of
// values over its ring buffers and collects one float from each.

#include <stddef.h>

#include "ring_buffer_base.h"
#include "rt_array.h"

enum { RING_TYPE_FLOAT = 0, RING_TYPE_INT = 1, RING_TYPE_DOUBLE = 2 };

class RingBufferSet {
 public:
  RingBufferSet(int depth, int slots);
  virtual ~RingBufferSet();

  // Type codes 0, 1 and 2 give a float, int or double ring buffer of the
  // set's depth; any other code prints "Unknown type.\n" and adds nothing.
  void addBuffer(const char *name, int typeCode);
  // Puts the record's values, packed in buffer order, at `index`. With a
  // mask, only the buffers whose mask byte is not 0 take a value.
  void storeRecord(const void *record, int index, const unsigned char *mask);
  // The same for a record of `length` bytes: only the values that lie
  // completely inside it are stored.
  void storeRecord(const void *record, size_t length, int index, const unsigned char *mask);
  // One float per buffer, in order; `out` has room for bufferCount() floats.
  void collectFloats(float *out, int index);

  int bufferCount() const { return held; }
  int recordSize() const { return recordBytes; }
  qonRingBufferBase *buffer(int i) { return i >= 0 && i < held ? buffers[i] : NULL; }

 private:
  RingBufferSet(const RingBufferSet &) = delete;
  RingBufferSet &operator=(const RingBufferSet &) = delete;

  qonRTArray<qonRingBufferBase *> buffers;
  int held;
  int depth;
  int recordBytes;
  alignas(double) unsigned char defaultSample[8];
};
