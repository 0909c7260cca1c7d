#pragma once
// Reading many dataset files at once, each whole on one of several worker
// threads. The workers touch nothing but their files' records; the calling
// thread waits in short slices, between which it looks at the host's
// interrupt request.
#include "loaded_file.h"

enum { LOAD_BATCH_DONE = 0, LOAD_BATCH_INTERRUPTED = -3 };

// The threads worth starting for `count` files: one per core the process
// may run on, never more than the files.
int LoadBatchThreads(int count);

// Reads files[i] from paths[i] on up to `threads` threads (on the calling
// thread alone for 1). Once a file fails, the later ones are left unread
// (LOADED_NOT_READ); every earlier one is read, so that the first failure
// in order is known. On an interrupt the files not yet begun are left
// unread, the files being read are finished, and the result says so.
int LoadBatchRead(LoadedFile *files, const char *const *paths, int count, int threads);
