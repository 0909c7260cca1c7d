/*
 * Collects the library's log messages per thread and later passes them to Python's logging or into
 * an exception text. The handler appends to a thread-local list; the two take functions empty it,
 * so a message is delivered once at most.
 */
#include "library_messages.h"

#include <pybind11/pybind11.h>

#include "logger.h"
#include "python_interrupt.h"

namespace py = pybind11;

// A thread that logs without end between two calls keeps only the latest.
enum { KEPT_MESSAGES = 32 };

static thread_local std::vector<LibraryMessage> kept;

static int keep_message(int level, const char *text, int /*user_data*/) {
  std::string t = text ? text : "";
  while (!t.empty() && (unsigned char)t.back() <= ' ') t.pop_back();
  // The oldest message gives way: after 33 messages, numbers 2 to 33 are left.
  if (kept.size() >= KEPT_MESSAGES) kept.erase(kept.begin());
  kept.push_back(LibraryMessage{level, t});
  return 0;
}

void InstallLibraryMessages() {
  MessageLogger *logger = logger_global();
  if (logger) logger_add_handler(logger, LOG_WARNING, keep_message, 0);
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

static const char *level_name(int level) {
  if (level <= LOG_FATAL) return "critical";
  if (level == LOG_ERROR) return "error";
  return "warning";
}

void FlushLibraryMessages() {
  std::vector<LibraryMessage> messages = TakeLibraryMessages();
  // The messages are already taken at this point, so they are dropped when Python cannot receive
  // them.
  if (messages.empty() || !Py_IsInitialized() || PythonFinalizing()) return;
  // A message must never become an error of the call that logged it.
  try {
    py::object logger = py::module_::import("logging").attr("getLogger")("qon");
    // Passed as an argument of "%s", so that a percent sign in the message is not read as a
    // format.
    for (const LibraryMessage &m : messages) logger.attr(level_name(m.level))("%s", m.text);
  } catch (py::error_already_set &) {
  }
}
