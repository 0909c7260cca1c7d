#pragma once
// Ticks during pause and drawnow. Octave serves its graphics event queue on
// the interpreter thread while `pause` sleeps (every 100 ms of it), in
// `drawnow` and at the prompt, in non-interactive runs too. A worker thread
// of this module sleeps until the next tick is due and then posts one
// function onto that queue; Octave runs it on the interpreter thread, and
// it delivers the ticks. At most one post is in the queue at a time, and
// none is made while the ticks of the last one could not be delivered (a
// tick's own text was running): the queue never fills with posts.

#include <stdint.h>

// Microseconds until the next tick is due (0: due now), or -1 for none.
// Called on the worker thread; it must be safe there.
typedef int64_t (*TickPosterDueFn)(void);
// Runs on the interpreter thread for every post; 0 when it could not
// deliver because a tick is already being delivered.
typedef int (*TickPosterRunFn)(void);

// Starts the worker unless it runs. 0 when no thread could be made: the
// ticks then come at the prompt and in mex_timer('Wait') only.
int TickPosterStart(TickPosterDueFn due, TickPosterRunFn run);
// A timer started that is first due in `due_in_us`: the worker looks at the
// schedule again if it would otherwise look later. A timer that stops needs
// no call: the worker finds it gone when it looks.
void TickPosterWake(int64_t due_in_us);
// A delivery of ticks ended: a post that found a tick running may be made
// again.
void TickPosterDelivered(void);
// Stops the worker and joins it. Returns 1 when a post is still in Octave's
// queue: it calls into this module, which must then stay loaded.
int TickPosterStop(void);
