#include <stdarg.h>

#include "acceptor.h"

void Trace::Line(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(out_, format, args);
  va_end(args);
  fputc('\n', out_);
  // Tests and people read the trace while the acceptor runs.
  fflush(out_);
}
