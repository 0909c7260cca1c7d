#pragma once
// Texts the command prints go through a printer the gateway installs (the
// host's command window); without one they go to standard output.

typedef void (*SendPipePrintFn)(const char *text);
void SendPipeSetPrinter(SendPipePrintFn printer);
void SendPipePrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
