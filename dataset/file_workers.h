#pragma once
// Worker threads for reading one file in pieces. They are started inside
// one call and joined before it returns; they run the reader's own code
// only, never the host's, and leave every signal to the calling thread.

// Runs fn(user, task) for every task from 0 to count-1, on the calling
// thread and up to threads-1 workers, each task once; returns when all
// are done. When a worker cannot be started, the others (the calling
// thread at least) take its tasks.
typedef void (*DataFileTaskFn)(void *user, int task);
void DataFileRunTasks(int count, int threads, DataFileTaskFn fn, void *user);

// The threads a read may use: `requested` when positive, else the number
// that QON_READER_THREADS gives (a whole number from 1), else the
// machine's cores.
int DataFileThreads(int requested);
