#pragma once
// Keeps what the library logs, for the tests to read. Installed once per
// test program: the logger's first handler displaces its default one for
// good, so a handler that comes and goes per test would leave later
// messages unseen.

#include <string>

// Everything logged since the last call.
std::string takeLog();
