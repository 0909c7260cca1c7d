// Octave's interrupt state. Its SIGINT handler stays installed while a
// module runs and marks the interrupt as pending; the module looks at the
// mark between slices of its waits, and hands it back to Octave once it
// has cleaned up.
#include <octave/oct.h>
#include <octave/quit.h>

#include "octave_interrupt.h"

// Only the interrupt counts: other signals that Octave catches (a child
// that ended, say) must not end a wait.
int OctaveInterruptPending(void) { return octave_interrupt_state > 0 ? 1 : 0; }

void OctaveInterruptRaise(void) {
  if (octave_interrupt_state <= 0) return;
  octave_quit();
  // The signal mark was taken by someone else; the interrupt is still due.
  throw octave::interrupt_exception();
}
