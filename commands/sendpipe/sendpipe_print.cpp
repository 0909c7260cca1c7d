#include "sendpipe_print.h"

#include <stdarg.h>
#include <stdio.h>

static SendPipePrintFn current_printer = NULL;

void SendPipeSetPrinter(SendPipePrintFn printer) { current_printer = printer; }

void SendPipePrint(const char *format, ...) {
  // Request names are at most 1023 characters, so every text fits.
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (current_printer)
    current_printer(text);
  else
    fputs(text, stdout);
}
