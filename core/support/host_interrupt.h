#pragma once
// The host's interrupt request (Ctrl-C) as the libraries see it. A gateway
// whose host can tell installs a check; without one nothing is ever
// pending. The libraries only look: raising the interrupt in the host is
// the gateway's business once the library has cleaned up and returned.

typedef int (*HostInterruptCheckFn)(void);

void HostInterruptInstall(HostInterruptCheckFn check);
// 1 when the user has asked to interrupt the running call.
int HostInterruptPending(void);
