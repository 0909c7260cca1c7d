#include "ring_buffer_base.h"

#include <stdlib.h>
#include <string.h>

#include "logger.h"

qonRingBufferBase::~qonRingBufferBase() { free(name); }

bool qonRingBufferBase::setName(const char *text) {
  char *copy = strdup(text ? text : "");
  if (!copy) return false;
  free(name);
  name = copy;
  return true;
}

void qonRingBufferBase::warnFloatLimits() const {
  log_message(LOG_WARNING, "qonRingBuffer::toFloatArray(): %s exceeds float limits. Zeroing variable.\n",
              getName());
}
