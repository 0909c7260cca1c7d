#pragma once
// The libraries report through the message logger. In Python their
// messages belong to the `logging` module (logger "qon"), or, when a call
// fails, to the text of its exception. The logger's handler may run on any
// thread and without the GIL, so it only keeps each message with the thread
// that logged it; the binding hands them on once it holds the GIL again.

#include <string>
#include <vector>

struct LibraryMessage {
  int level;
  std::string text;  // without its line end
};

// Adds the handler to the module's logger; in place of the default one,
// which writes to the standard error stream.
void InstallLibraryMessages();

// The messages this thread logged since they were last taken, oldest first.
std::vector<LibraryMessage> TakeLibraryMessages();
// The same, joined into one text ("" when there are none).
std::string TakeLibraryMessageText();
// Hands this thread's messages to logging.getLogger("qon"); needs the GIL.
void FlushLibraryMessages();
