#pragma once
// The libraries report through the message logger, and print progress and
// warnings for a person to read. In Python both belong to the `logging`
// module (logger "qon"): nothing of the package reaches the C streams. The
// logger's messages of a call that fails go into its exception's text
// instead. The logger's handler may run on any
// thread and without the GIL, so it only keeps each message with the thread
// that logged it; the binding hands them on once it holds the GIL again.

#include <string>
#include <vector>

struct LibraryMessage {
  int level;
  std::string text;  // without its line end
};

// Adds the handler to the module's logger, in place of the default one,
// which writes to the standard error stream; and takes what the libraries
// print, whole lines, as messages of level INFO (standard output) or
// WARNING (standard error).
void InstallLibraryMessages();

// The messages this thread logged since they were last taken, oldest first.
std::vector<LibraryMessage> TakeLibraryMessages();
// The same, joined into one text ("" when there are none).
std::string TakeLibraryMessageText();
// Hands this thread's messages and printed lines to logging.getLogger("qon");
// needs the GIL. A printed line not yet ended goes too.
void FlushLibraryMessages();
