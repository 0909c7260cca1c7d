#pragma once
// Worker threads for reading one file in pieces. They are started inside
// one call and joined before it returns; they run the reader's own code
// only, never the host's, and leave every signal to the calling thread.

typedef void (*DataFileTaskFn)(void *user, int task);

// A crew of up to threads-1 workers that, with the calling thread, runs
// one batch of tasks after another. Crews that run at the same time share
// the machine's cores: a crew gets fewer workers while others hold them.
typedef struct DataFileWorkers DataFileWorkers;

// None when memory ran out; a crew whose workers cannot be started is a
// crew of the calling thread alone.
DataFileWorkers *DataFileWorkersStart(int threads);
// Runs fn(user, task) for every task from 0 to count-1, each once, on the
// crew; returns when all are done. A none crew runs them on the calling
// thread.
void DataFileWorkersRun(DataFileWorkers *workers, int count, DataFileTaskFn fn, void *user);
// Joins the workers and releases the crew.
void DataFileWorkersStop(DataFileWorkers *workers);

// One batch on a crew of its own.
void DataFileRunTasks(int count, int threads, DataFileTaskFn fn, void *user);

// The threads a read may use: `requested` when positive, else the number
// that QON_READER_THREADS gives (a whole number from 1), else the
// machine's cores.
int DataFileThreads(int requested);
// The same for a write, from QON_WRITER_THREADS.
int DataFileWriterThreads(int requested);
