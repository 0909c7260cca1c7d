#pragma once
// Work spread over threads: fn(user, i) for every i from 0 to count-1, on
// up to `threads` threads, the calling one among them; returns when all is
// done. fn must not call the host.
typedef void (*LoadParallelFn)(void *user, int i);

void LoadParallelFor(int count, int threads, LoadParallelFn fn, void *user);
