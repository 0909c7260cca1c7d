/*
 * Forwards to Octave's interrupt state, or does nothing under other hosts.
 */
#include "mex_interrupt.h"

#if defined(QON_HOST_OCTAVE)
#include "host_interrupt.h"
#include "octave_interrupt.h"

// Hands over the function, not its result, so later looks see current state.
void MexInterruptWatch(void) { HostInterruptInstall(OctaveInterruptPending); }
int MexInterruptPending(void) { return OctaveInterruptPending(); }
void MexInterruptHandBack(void) { OctaveInterruptRaise(); }
#else
void MexInterruptWatch(void) {}
int MexInterruptPending(void) { return 0; }
void MexInterruptHandBack(void) {}
#endif
