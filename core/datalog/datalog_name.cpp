#include "datalog_name.h"

#include <new>
#include <stdlib.h>
#include <string.h>

#include "little_endian.h"

void DataLogName::clear() {
  free(name);
  name = NULL;
  tag = 0;
  type = -1;
  nameLength = 0;
}

void DataLogName::decode(const unsigned char *record) {
  tag = (int32_t)readLE32(record);
  type = (int32_t)readLE32(record + 4);
  nameLength = readLE32(record + 8);
  // The last four bytes mean nothing on the wire.
  name = NULL;
}

DataLogName *DataLogNameCopy(const DataLogName &from) {
  DataLogName *copy = new (std::nothrow) DataLogName;
  if (!copy) return NULL;
  copy->tag = from.tag;
  copy->type = from.type;
  copy->nameLength = from.nameLength;
  copy->name = NULL;
  if (from.name && !(copy->name = strdup(from.name))) {
    delete copy;
    return NULL;
  }
  return copy;
}

void DataLogNameFree(DataLogName *name) {
  if (!name) return;
  name->clear();
  delete name;
}
