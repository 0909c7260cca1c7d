#pragma once
// DataLogMessage: the 24-byte header of every data-log message, which in
// memory also owns the message's payload (variable records for MSG_VARS,
// bytes for MSG_RECORD and MSG_DATA).

#include <stddef.h>
#include <stdint.h>

#include "datalog_name.h"

enum {
  MSG_REQUEST_VARS = 0,
  MSG_VARS = 1,
  MSG_SETUP = 2,
  MSG_RECORD = 4,
  MSG_REQUEST_DATA = 6,
  MSG_DATA = 8,
  MSG_NO_DATA = 9
};

enum { DATALOG_HEADER_SIZE = 24, DATALOG_SETUP_PARAM = 10000 };

class DataLogMessage {
 public:
  DataLogMessage();
  virtual ~DataLogMessage() { release(); }

  // Frees the payload according to the type; `data` is none afterwards.
  void release();
  // Zeroes the header fields; the payload must have been released.
  void reset();

  void encodeHeader(unsigned char *out) const;
  // Reads the fields from a received header; `data` is left alone.
  void decodeHeader(const unsigned char *in);

  // The payload as variable records, or as bytes.
  DataLogName *names() const { return (DataLogName *)data; }
  const unsigned char *bytes() const { return (const unsigned char *)data; }

  int32_t type;
  int32_t size;
  int32_t param;
  uint32_t count;
  void *data;
  int32_t option;
  // What the payload really holds: records received for MSG_VARS, bytes
  // received for MSG_DATA. A peer's count alone is never trusted for it.
  size_t held;

 private:
  DataLogMessage(const DataLogMessage &) = delete;
  DataLogMessage &operator=(const DataLogMessage &) = delete;
};
