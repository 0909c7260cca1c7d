/*
 * Keeps one check callback for the process and reduces its answer to 0 or 1.
 */
#include "host_interrupt.h"

static HostInterruptCheckFn installed_check = 0;

void HostInterruptInstall(HostInterruptCheckFn check) { installed_check = check; }

int HostInterruptPending(void) { return installed_check && installed_check() ? 1 : 0; }
