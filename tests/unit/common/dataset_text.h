#pragma once
// Test helpers: dataset files held in memory.
#include <stdio.h>

#include <string>

#include "datafile.h"

// Reads a whole dataset file from a byte string.
inline DataFile *ReadDataText(const std::string &text) {
  FILE *f = fmemopen((void *)text.data(), text.size(), "rb");
  DataFile *file = NULL;
  DataFileRead(f, NULL, &file, NULL);
  fclose(f);
  return file;
}

// Big-endian bytes of a float.
inline std::string BigEndian(float x) {
  unsigned char b[4];
  unsigned int w;
  static_assert(sizeof w == 4, "32-bit words");
  __builtin_memcpy(&w, &x, 4);
  b[0] = (unsigned char)(w >> 24);
  b[1] = (unsigned char)(w >> 16);
  b[2] = (unsigned char)(w >> 8);
  b[3] = (unsigned char)w;
  return std::string((const char *)b, 4);
}
