#pragma once
// qonRingBuffer<T>: the most recent samples of one variable in its native
// type (float, int or double). Every sample can be handed out as a float
// with a range check, so that variables of all three types meet in one
// float array.

#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "library_print.h"
#include "ring_buffer_base.h"

template <typename T>
class qonRingBuffer : public qonRingBufferBase {
 public:
  qonRingBuffer(int capacity, const T *defaultValue)
      : begin(NULL), capacity_(0), writePos(NULL), wrapped(false), defaultValue(defaultValue) {
    elementSize = (int)sizeof(T);
    allocate(capacity);
  }
  ~qonRingBuffer() override {
    free(begin);
    begin = writePos = NULL;
  }

  T *sample(int index) { return capacity_ > 0 ? begin + wrap(index) : NULL; }

  void *at(int index) override { return sample(index); }
  int put(int index, const void *value) override {
    T *s = sample(index);
    if (s && value) memcpy(s, value, sizeof(T));
    return elementSize;
  }
  int put(int index, const T *value) { return put(index, (const void *)value); }

  int toFloatArray(float *out, int index) override {
    T *s = sample(index);
    *out = s ? floatOf(*s) : 0.0f;
    return 1;
  }

  int print(int index) override {
    if (index < 0 || index >= capacity_) return 0;
    LibraryPrint(LIBRARY_STDOUT, "|%15s:%4.3f|", getName(), (double)begin[index]);
    return 0;
  }

  void pushDefault() override { push(NULL); }

  void push(const T *value) {
    if (capacity_ <= 0) return;
    if (!value) value = defaultValue;
    if (value) *writePos = *value;
    if (++writePos == begin + capacity_) {
      wrapped = true;
      writePos = begin;
    }
  }

  void resize(int newCapacity) override {
    free(begin);
    begin = writePos = NULL;
    allocate(newCapacity);
  }

  void clear() override {
    if (begin) memset(begin, 0, sizeof(T) * (size_t)capacity_);
    writePos = begin;
    wrapped = false;
  }

  bool isWrapped() override { return wrapped; }
  int capacity() override { return capacity_; }
  int size() override { return wrapped ? capacity_ : (int)(writePos - begin); }
  int lastIndex() override { return writePos > begin ? (int)(writePos - begin) - 1 : capacity_ - 1; }

 private:
  void allocate(int n) {
    capacity_ = 0;
    wrapped = false;
    if (n > 0) begin = (T *)calloc((size_t)n, sizeof(T));
    if (begin) capacity_ = n;
    writePos = begin;
  }

  int wrap(int index) const {
    // Most indexes are in range already; a division per sample is most of
    // the cost of storing and collecting one record.
    if (index >= 0 && index < capacity_) return index;
    int i = index % capacity_;
    return i < 0 ? i + capacity_ : i;
  }

  // The check is made on the sample itself, before any conversion: a double
  // just above FLT_MAX is refused even where it would round down to it.
  float floatOf(T x) const {
    double d = (double)x;
    if (d != d || d < -(double)FLT_MAX || d > (double)FLT_MAX) {
      warnFloatLimits();
      return 0.0f;
    }
    return (float)x;
  }

  T *begin;
  int capacity_;
  T *writePos;
  bool wrapped;
  const T *defaultValue;
};
