// The workers of a read in pieces: every task of every batch runs once,
// the workers leave every signal to the calling thread, and the number of
// threads comes from the caller, QON_READER_THREADS or the machine.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pieces/workers.h"

namespace {

struct Tally {
  std::vector<std::atomic<int>> runs;
  std::mutex lock;
  std::set<std::thread::id> threads;
  std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> signals_open{0};  // tasks on a worker that could take a signal
  explicit Tally(int n) : runs((size_t)n) {}
};

void Count(void *user, int task) {
  Tally *t = (Tally *)user;
  t->runs[(size_t)task]++;
  if (std::this_thread::get_id() != t->caller) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, NULL, &mask);
    if (!sigismember(&mask, SIGINT) || !sigismember(&mask, SIGTERM)) t->signals_open++;
  }
  // Long enough that several threads take part.
  volatile double x = 0;
  for (int i = 0; i < 20000; i++) x = x + i;
  std::lock_guard<std::mutex> hold(t->lock);
  t->threads.insert(std::this_thread::get_id());
}

struct EnvironmentThreads {
  explicit EnvironmentThreads(const char *value) {
    if (value)
      setenv("QON_READER_THREADS", value, 1);
    else
      unsetenv("QON_READER_THREADS");
  }
  ~EnvironmentThreads() { unsetenv("QON_READER_THREADS"); }
};

}  // namespace

TEST(ReaderWorkers, EveryTaskOfEveryBatchRunsOnce) {
  for (int threads : {1, 2, 4, 15}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    DataFileWorkers *crew = DataFileWorkersStart(threads);
    for (int count : {0, 1, 3, 40}) {
      Tally t(count);
      DataFileWorkersRun(crew, count, Count, &t);
      for (int i = 0; i < count; i++) EXPECT_EQ(1, t.runs[(size_t)i].load()) << "task " << i;
      EXPECT_EQ(0, t.signals_open.load());
      EXPECT_LE((int)t.threads.size(), threads);
    }
    DataFileWorkersStop(crew);
  }
  // A none crew, and one batch on a crew of its own.
  Tally none(5), own(30);
  DataFileWorkersRun(NULL, 5, Count, &none);
  DataFileRunTasks(30, 4, Count, &own);
  for (int i = 0; i < 30; i++) EXPECT_EQ(1, own.runs[(size_t)i].load());
  EXPECT_EQ(1u, none.threads.size());
  EXPECT_EQ(0, own.signals_open.load());
}

// Crews that run at the same time (a command reading many files on
// threads of its own) all finish their tasks, whatever share of the
// machine each gets.
TEST(ReaderWorkers, CrewsAtTheSameTimeShareTheMachine) {
  std::vector<std::thread> readers;
  std::atomic<int> wrong{0};
  for (int r = 0; r < 8; r++) {
    readers.emplace_back([&wrong] {
      for (int round = 0; round < 5; round++) {
        Tally t(20);
        DataFileRunTasks(20, 15, Count, &t);
        for (int i = 0; i < 20; i++) wrong += t.runs[(size_t)i].load() != 1;
      }
    });
  }
  for (std::thread &t : readers) t.join();
  EXPECT_EQ(0, wrong.load());
}

TEST(ReaderWorkers, ThreadsComeFromTheCallerTheEnvironmentOrTheMachine) {
  unsigned cores = std::thread::hardware_concurrency();
  int machine = cores == 0 ? 1 : (int)cores;
  const struct {
    const char *value;
    int requested, threads;
  } cases[] = {
      {NULL, 0, machine}, {"3", 0, 3},      {"1", 0, 1},         {"0", 0, machine},   {"-2", 0, machine},
      {"", 0, machine},   {"4x", 0, machine}, {"many", 0, machine}, {"100000", 0, 256}, {"3", 5, 5},
      {NULL, 2, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.value ? c.value : "(unset)") + ", requested " + std::to_string(c.requested));
    EnvironmentThreads environment(c.value);
    EXPECT_EQ(c.threads, DataFileThreads(c.requested));
  }
}
