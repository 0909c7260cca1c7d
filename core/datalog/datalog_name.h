#pragma once
// DataLogName: one variable that a data-log server logs, as it arrives in a
// 16-byte little-endian record frame, with the name that follows it.

#include <stdint.h>

enum { DATALOG_NAME_RECORD_SIZE = 16 };

struct DataLogName {
  int32_t tag;          // the server's, kept and not interpreted
  int32_t type;         // 0 float, 1 int, 2 double; -1 when cleared
  uint32_t nameLength;  // bytes of the name frame, terminating zero included
  char *name;           // owned zero-terminated text, or none

  // Frees the name: tag 0, type -1, no name.
  void clear();
  // Takes tag, type and nameLength from a record frame; the name is none.
  void decode(const unsigned char *record);
};

// A new record with the same fields and its own copy of the name; none when
// memory cannot be had.
DataLogName *DataLogNameCopy(const DataLogName &from);
void DataLogNameFree(DataLogName *name);
