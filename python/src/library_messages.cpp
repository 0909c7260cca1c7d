/*
 * Gathers what the libraries log and print in thread-local stores and passes it to Python's
 * logging later. The installed callbacks only append to these stores and never call Python. Logged
 * messages go either into an exception's text or to the log, whichever takes them first; printed
 * text is cut into lines that only a flush hands on. The thread that made the library call must
 * also do the taking, since no other thread sees its stores.
 */
#include "library_messages.h"

#include <pybind11/pybind11.h>

#include "library_print.h"
#include "logger.h"
#include "python_interrupt.h"
#include "sendpipe_print.h"

namespace py = pybind11;

// A thread that logs without end between two calls keeps only the latest.
enum { KEPT_MESSAGES = 32 };

static thread_local std::vector<LibraryMessage> kept;
// Printed lines, kept apart: they tell a person what happened, and belong
// in no exception's text.
static thread_local std::vector<LibraryMessage> printed;
// Index 0 is standard output and 1 standard error, so that halves of lines from the two never mix.
static thread_local std::string printing[2];  // a line not yet ended, per stream

// Python's own numbers for INFO and WARNING, passed unchanged to logger.log; messages in `kept`
// use the C logger's scale instead.
enum { PRINTED_INFO = 20, PRINTED_WARNING = 30 };

// Blank lines are dropped. With 32 lines held, the next one pushes out the oldest.
static void keep_printed(int level, const std::string &line) {
  size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return;
  size_t last = line.find_last_not_of(" \t\r");
  if (printed.size() >= KEPT_MESSAGES) printed.erase(printed.begin());
  printed.push_back(LibraryMessage{level, line.substr(first, last - first + 1)});
}

// Text may arrive in pieces: "ab\ncd" keeps the line "ab" and leaves "cd" open; a following "e\n"
// completes "cde".
static void take_printed(int stream, const char *text) {
  std::string &open = printing[stream == LIBRARY_STDERR];
  int level = stream == LIBRARY_STDERR ? PRINTED_WARNING : PRINTED_INFO;
  open += text;
  size_t start = 0, end;
  while ((end = open.find('\n', start)) != std::string::npos) {
    keep_printed(level, open.substr(start, end - start));
    start = end + 1;
  }
  open.erase(0, start);
}

static void take_command_print(const char *text) { take_printed(LIBRARY_STDOUT, text); }

static int keep_message(int level, const char *text, int /*user_data*/) {
  // Null text becomes an empty message, which the exception text skips but a flush still logs.
  std::string t = text ? text : "";
  while (!t.empty() && (unsigned char)t.back() <= ' ') t.pop_back();
  if (kept.size() >= KEPT_MESSAGES) kept.erase(kept.begin());
  kept.push_back(LibraryMessage{level, t});
  return 0;
}

void InstallLibraryMessages() {
  MessageLogger *logger = logger_global();
  if (logger) logger_add_handler(logger, LOG_WARNING, keep_message, 0);
  LibrarySetPrinter(take_printed);
  SendPipeSetPrinter(take_command_print);
}

std::vector<LibraryMessage> TakeLibraryMessages() {
  std::vector<LibraryMessage> out;
  out.swap(kept);
  return out;
}

std::string TakeLibraryMessageText() {
  std::string text;
  for (const LibraryMessage &m : TakeLibraryMessages()) {
    if (m.text.empty()) continue;
    if (!text.empty()) text += "; ";
    text += m.text;
  }
  return text;
}

// Smaller numbers are graver here. The result is the name of a method of Python's logger.
static const char *level_name(int level) {
  if (level <= LOG_FATAL) return "critical";
  if (level == LOG_ERROR) return "error";
  return "warning";
}

void FlushLibraryMessages() {
  std::vector<LibraryMessage> messages = TakeLibraryMessages();
  for (int stream = 0; stream < 2; stream++) {
    if (printing[stream].empty()) continue;
    keep_printed(stream ? PRINTED_WARNING : PRINTED_INFO, printing[stream]);
    printing[stream].clear();
  }
  // Both stores are emptied before Python runs, so anything logged meanwhile lands in fresh
  // vectors, not in those being looped over. When the interpreter is ending, the lines taken are
  // dropped.
  std::vector<LibraryMessage> lines;
  lines.swap(printed);
  if ((messages.empty() && lines.empty()) || !Py_IsInitialized() || PythonFinalizing()) return;
  // A message must never become an error of the call that logged it.
  try {
    py::object logger = py::module_::import("logging").attr("getLogger")("qon");
    // Passed as an argument to "%s", so a percent sign in the message is not read as a format.
    for (const LibraryMessage &m : messages) logger.attr(level_name(m.level))("%s", m.text);
    for (const LibraryMessage &m : lines) logger.attr("log")(m.level, "%s", m.text);
  } catch (py::error_already_set &) {
  }
}
