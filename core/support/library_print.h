#pragma once
// What the libraries print for a person to read (the data-log client's
// progress, a socket's warnings) goes to the C streams, unless a host that
// owns no console takes it: the Python package hands it to its logger.

enum { LIBRARY_STDOUT = 1, LIBRARY_STDERR = 2 };

// Takes one printed text, on the stream it was meant for. It may be called
// from any thread; a text need not end a line.
typedef void (*LibraryPrinter)(int stream, const char *text);

// NULL puts the C streams back.
void LibrarySetPrinter(LibraryPrinter printer);
void LibraryPrint(int stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
