#pragma once
// A tick's text run by Octave's interpreter, and the warning that reports
// its failure, behind a plain interface: the gateway cannot include
// Octave's interpreter headers beside mex.h. Both run on the interpreter
// thread, inside a tick.

#include <stddef.h>

// Runs the text as mexEvalString does (its results shown unless a
// semicolon ends them, its error caught and not printed). 0 when it ran;
// else 1, with the error's message in `message` (cut to `size` bytes).
int OctaveEvalText(const char *text, char *message, size_t size);

// Octave's warning with that identifier and text, as the warning command
// raises it: shown, silenced, or turned into an error as the user set it.
void OctaveWarning(const char *id, const char *text);
