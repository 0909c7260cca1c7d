#pragma once
// qonRingBufferBase: the interface through which a RingBufferSet reaches the
// float, int and double ring buffers alike. Samples travel as untyped
// pointers here; each qonRingBuffer<T> reads and writes them as T.

class qonRingBufferBase {
 public:
  qonRingBufferBase() : elementSize(0), name(0) {}
  virtual ~qonRingBufferBase();

  // Sample indices wrap into 0 to capacity() - 1, negative ones included.
  virtual void *at(int index) = 0;
  virtual int put(int index, const void *value) = 0;
  // Writes the sample as a float with a range check; returns 1.
  virtual int toFloatArray(float *out, int index) = 0;
  // Writes "|%15s:%4.3f|" for the sample at `index` (not wrapped).
  virtual int print(int index) = 0;
  virtual void hook(int /*value*/) {}
  virtual void pushDefault() {}
  virtual void resize(int newCapacity) = 0;
  virtual void clear() = 0;
  virtual bool isWrapped() = 0;
  virtual int capacity() = 0;
  virtual int size() = 0;
  virtual int lastIndex() = 0;

  int sampleSize() const { return elementSize; }
  const char *getName() const { return name ? name : ""; }
  // Keeps its own copy; false when the copy cannot be made.
  bool setName(const char *text);

 protected:
  // Logs the range-check warning for this buffer's variable.
  void warnFloatLimits() const;

  int elementSize;

 private:
  qonRingBufferBase(const qonRingBufferBase &) = delete;
  qonRingBufferBase &operator=(const qonRingBufferBase &) = delete;

  char *name;
};
