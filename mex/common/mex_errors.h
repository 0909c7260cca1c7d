#pragma once
// Errors that carry an identifier, "qon:<command>:<kind>", so that a
// script can tell the kinds of error apart (err.identifier) without
// matching their texts. Each command's help lists its identifiers.

#include "mex.h"

// Ends the call with the error `text` under the identifier `id`. The text
// is taken as it is (a '%' in it is no format), and the message reads as
// mexErrMsgTxt makes it: the command's name first, without the line end
// that may close the text.
void MexFail(const char *id, const char *text);
