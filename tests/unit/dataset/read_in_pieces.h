#pragma once
// Test helpers: a dataset file read in one pass from a memory stream (which
// the reader cannot read at offsets), and the same bytes read from a
// regular file in pieces, with all that each read gives in a form to
// compare: the messages on both channels in order, and the record with
// every sample's bits.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "datafile.h"

namespace {

// A sample as the bits of the double it is in the result: a float's own
// sample widened, or the element of a matrix as it stands.
inline uint64_t SampleBits(double x) {
  uint64_t w;
  memcpy(&w, &x, 8);
  return w;
}

// Each text the reader reports, marked with its channel, in order.
inline void Collect(void *user, int channel, const char *text) {
  *(std::string *)user += (channel == DATAFILE_STDOUT ? "[out]" : "[err]") + std::string(text);
}

struct Read {
  int result;
  std::string messages;
  std::string record;
};

inline std::string Describe(const DataFile *file, const DataFileValues *values) {
  std::ostringstream s;
  s << "frames " << file->frames_read << ", ended early " << file->end_reached << ", out " << file->out_mark
    << "\n";
  for (int v = 0; v < file->var_count; v++) {
    const FileVariable *var = file->vars[v];
    s << var->name << " [" << var->units << "] " << var->range_min << " " << var->range_max << ":";
    for (int f = 0; f < file->frames_read; f++) {
      double x = values ? values->values[(size_t)v * values->rows + (size_t)f] : (double)var->samples[f];
      s << " " << std::hex << SampleBits(x) << std::dec;
    }
    s << "\n";
  }
  for (int c = 0; c < file->comment_count; c++) s << "comment " << file->comments[c] << "\n";
  return s.str();
}

// The one pass: the file as a memory stream, which the reader cannot read
// at offsets.
// In the record's form, or as a matrix widened from it.
inline Read OnePass(const std::string &text, bool matrix = false) {
  Read r;
  FILE *f = fmemopen((void *)text.data(), text.size(), "rb");
  DataFileValues values = {};
  DataFileReadOptions options = {{Collect, &r.messages}, 0, NULL, 0, matrix ? &values : NULL};
  DataFile *file = NULL;
  r.result = DataFileRead(f, &options, &file, NULL);
  fclose(f);
  if (file) r.record = Describe(file, matrix ? &values : NULL);
  DataFileValuesRelease(&values);
  DataFileDestroy(file);
  return r;
}

// The pieces: a regular file, cut where `starts` say (offsets in the data
// section), read on `threads` threads, into the variables or as a matrix.
inline Read InPieces(const std::string &text, const std::vector<long long> &starts, int threads, bool matrix) {
  Read r;
  FILE *f = tmpfile();
  fwrite(text.data(), 1, text.size(), f);
  rewind(f);
  DataFileValues values = {};
  DataFileReadOptions options = {{Collect, &r.messages}, threads, starts.data(), (int)starts.size(),
                                 matrix ? &values : NULL};
  DataFile *file = NULL;
  r.result = DataFileRead(f, &options, &file, NULL);
  fclose(f);
  if (file) {
    if (matrix) {
      EXPECT_EQ((size_t)file->frames_read, values.rows);
      EXPECT_EQ((size_t)file->var_count, values.column_count);
      for (int v = 0; v < file->var_count; v++) EXPECT_EQ(nullptr, file->vars[v]->samples);
    }
    r.record = Describe(file, matrix ? &values : NULL);
  }
  DataFileValuesRelease(&values);
  DataFileDestroy(file);
  return r;
}

inline void ExpectSameRead(const Read &want, const Read &got) {
  EXPECT_EQ(want.result, got.result);
  EXPECT_EQ(want.messages, got.messages);
  EXPECT_EQ(want.record, got.record);
}

}  // namespace
