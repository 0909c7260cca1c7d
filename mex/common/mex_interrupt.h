#pragma once
// Ctrl-C as every gateway meets it. The libraries only look whether the
// user asked to interrupt (host_interrupt.h) and clean up; the gateway
// then hands the interrupt back to the host, which ends the call as it
// ends any statement on Ctrl-C. Hosts that cannot tell never interrupt.

// Lets the libraries see the host's interrupt request from now on.
void MexInterruptWatch(void);
// 1 when the user has pressed Ctrl-C during the running call.
int MexInterruptPending(void);
// Hands a pending interrupt to the host, which unwinds the call (the
// gateway's destructors run, no error is printed). Returns when none is
// pending.
void MexInterruptHandBack(void);
