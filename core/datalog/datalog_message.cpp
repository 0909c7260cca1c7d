#include "datalog_message.h"

#include <stdlib.h>

#include "little_endian.h"

DataLogMessage::DataLogMessage() : data(NULL), held(0) { reset(); }

void DataLogMessage::reset() {
  type = 0;
  size = 0;
  param = 0;
  count = 0;
  option = 0;
}

void DataLogMessage::release() {
  if (data && type == MSG_VARS) {
    DataLogName *records = names();
    for (size_t i = 0; i < held; i++) records[i].clear();
  }
  free(data);
  data = NULL;
  held = 0;
}

void DataLogMessage::encodeHeader(unsigned char *out) const {
  writeLE32(out, (uint32_t)type);
  writeLE32(out + 4, (uint32_t)size);
  writeLE32(out + 8, (uint32_t)param);
  writeLE32(out + 12, count);
  // The payload reference means nothing to the peer.
  writeLE32(out + 16, 0);
  writeLE32(out + 20, (uint32_t)option);
}

void DataLogMessage::decodeHeader(const unsigned char *in) {
  type = (int32_t)readLE32(in);
  size = (int32_t)readLE32(in + 4);
  param = (int32_t)readLE32(in + 8);
  count = readLE32(in + 12);
  option = (int32_t)readLE32(in + 20);
}
