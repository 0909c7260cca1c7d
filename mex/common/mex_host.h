#pragma once
// Small helpers the gateways share on top of the MEX API. Everything a
// gateway allocates is held by an object whose destructor releases it, so
// that an error raised with mexErrMsgTxt (which unwinds the gateway) leaves
// nothing behind.

#include <stddef.h>

#include "mex.h"

// A text copied out of a character array with mxArrayToString.
class MexText {
 public:
  explicit MexText(const mxArray *array) : text_(array ? mxArrayToString(array) : NULL) {}
  ~MexText() {
    if (text_) mxFree(text_);
  }
  MexText(const MexText &) = delete;
  MexText &operator=(const MexText &) = delete;
  const char *get() const { return text_; }
  bool ok() const { return text_ != NULL; }

 private:
  char *text_;
};

// Memory from mxCalloc, released with mxFree.
template <typename T>
class MexBuffer {
 public:
  explicit MexBuffer(size_t count) : data_((T *)mxCalloc(count ? count : 1, sizeof(T))) {}
  ~MexBuffer() {
    if (data_) mxFree(data_);
  }
  MexBuffer(const MexBuffer &) = delete;
  MexBuffer &operator=(const MexBuffer &) = delete;
  T *get() const { return data_; }

 private:
  T *data_;
};

// A 1x1 real double.
inline mxArray *MexScalar(double value) {
  mxArray *a = mxCreateDoubleMatrix(1, 1, mxREAL);
  *mxGetPr(a) = value;
  return a;
}
