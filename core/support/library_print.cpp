/*
 * Formats each text into a fixed buffer, then gives it to the installed printer or, without one,
 * to a C stream.
 */
#include "library_print.h"

#include <stdarg.h>
#include <stdio.h>

#include <atomic>

static std::atomic<LibraryPrinter> current_printer{nullptr};

void LibrarySetPrinter(LibraryPrinter printer) { current_printer.store(printer); }

void LibraryPrint(int stream, const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // A longer text is cut to 1023 bytes and the terminating zero.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Loaded once, so that the pointer tested is the pointer called.
  LibraryPrinter printer = current_printer.load();
  if (printer) {
    printer(stream, text);
    return;
  }
  FILE *out = stream == LIBRARY_STDERR ? stderr : stdout;
  fputs(text, out);
  // Read as it happens, as a progress line is.
  fflush(out);
}
