// Octave's mexEvalString keeps the error of the text it runs to itself
// (mexEvalStringWithTrap returns a message that names only the text), and
// mexWarnMsgIdAndTxt names the MEX call that runs, which a tick delivered
// during pause or at the prompt is not part of. The text is run here as
// mexEvalString runs it, and the warning raised as the warning command
// does.
#include <octave/oct.h>
#include <octave/error.h>
#include <octave/interpreter.h>

#include <stdio.h>

#include <string>

#include "octave_text_eval.h"

int OctaveEvalText(const char *text, char *message, size_t size) {
  octave::interpreter *interp = octave::interpreter::the_interpreter();
  if (!interp) return 0;
  int parse_status = 0;
  std::string why;
  bool failed = false;
  try {
    interp->eval_string(std::string(text), false, parse_status, 0);
  } catch (const octave::execution_exception &e) {
    interp->recover_from_exception();
    why = e.message();
    failed = true;
  }
  if (!failed && parse_status == 0) return 0;
  if (why.empty()) why = "the text does not parse";
  snprintf(message, size, "%s", why.c_str());
  return 1;
}

void OctaveWarning(const char *id, const char *text) { warning_with_id(id, "%s", text); }
