#include "sendpipe_print.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

static SendPipePrintFn current_printer = NULL;

void SendPipeSetPrinter(SendPipePrintFn printer) { current_printer = printer; }

static void emit(const char *text) {
  if (current_printer)
    current_printer(text);
  else
    fputs(text, stdout);
}

void SendPipePrint(const char *format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < (int)sizeof text) {
    emit(text);
    return;
  }
  // A received request name is printed before it is queued (and cut), so
  // it can be as long as a whole message; such a line is printed whole.
  char *whole = (char *)malloc((size_t)n + 1);
  if (!whole) {
    emit(text);
    return;
  }
  va_start(args, format);
  vsnprintf(whole, (size_t)n + 1, format, args);
  va_end(args);
  emit(whole);
  free(whole);
}
