#pragma once
// Ctrl-C inside Octave, behind a plain interface: the gateways cannot
// include Octave's interpreter headers beside mex.h.

// 1 when the user has pressed Ctrl-C during the running call.
int OctaveInterruptPending(void);
// Hands a pending interrupt to Octave, which unwinds the call as after any
// Ctrl-C (the gateway's destructors run, no error is printed, the prompt
// comes back). Returns when no interrupt is pending.
void OctaveInterruptRaise(void);
