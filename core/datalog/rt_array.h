#pragma once
// qonRTArray<T>: an array whose size changes only by an explicit
// reallocation, which discards the old elements. Indices are the caller's
// to keep within 0 to size() - 1.

#include <new>

template <typename T>
class qonRTArray {
 public:
  explicit qonRTArray(int n = 0) : data(NULL), count(n > 0 ? n : 0), capacity(count) {
    if (count > 0) reallocate(count);
  }
  qonRTArray(const qonRTArray &other) : data(NULL), count(0), capacity(0) { *this = other; }
  virtual ~qonRTArray() {
    release();
    count = 0;
    capacity = 0;
  }

  // Destroys the elements and frees the storage; the counts stay as they are.
  virtual void release() {
    delete[] data;
    data = NULL;
  }

  // n new elements (default-constructed for classes, undefined content
  // otherwise). False when the storage cannot be had: the array is then empty.
  bool reallocate(int n) {
    release();
    count = capacity = n > 0 ? n : 0;
    if (count == 0) return true;
    data = new (std::nothrow) T[count];
    if (data) return true;
    count = capacity = 0;
    return false;
  }

  qonRTArray &operator=(const qonRTArray &other) {
    if (this == &other) return *this;
    count = other.count;
    if (count > capacity || (count > 0 && !data)) {
      release();
      capacity = count;
      data = new (std::nothrow) T[count];
      if (!data) count = capacity = 0;
    }
    for (int i = 0; i < count; i++) data[i] = other.data[i];
    return *this;
  }

  T &operator[](int i) { return data[i]; }
  const T &operator[](int i) const { return data[i]; }
  T *elements() { return data; }
  const T *elements() const { return data; }
  int size() const { return count; }
  int allocated() const { return capacity; }

 private:
  T *data;
  int count;
  int capacity;
};
