#pragma once
// The remote function requests of one send pipe, oldest first, as they
// arrived: a name and an argument text each. The queue keeps at most
// REQUEST_QUEUE_BYTES of them; an acceptor that floods requests faster than
// they are taken has the later ones dropped and counted.

#include <stddef.h>

#include <deque>
#include <string>
#include <utility>

enum { REQUEST_QUEUE_BYTES = 64 << 20 };

class RequestQueue {
 public:
  RequestQueue() : bytes(0), dropped(0) {}
  virtual ~RequestQueue() {}

  void add(const char *name, const char *argument);
  // The oldest request into *out: true, or false when there is none.
  bool take(std::pair<std::string, std::string> *out);
  size_t size() const { return queue.size(); }
  // Requests dropped since the last call; the count starts again at 0.
  size_t takeDropped();

 private:
  static size_t cost(size_t name_length, size_t argument_length);

  std::deque<std::pair<std::string, std::string>> queue;
  size_t bytes;
  size_t dropped;
};

// The request callback of the pipes (PipeRequestFn). Requests arrive only
// while a pipe is drained, on the thread that drains it; that thread names
// the queue they go to for the length of the drain.
int QueueRequestOfDrain(int user_data, const char *name, const char *argument);

class DrainingInto {
 public:
  explicit DrainingInto(RequestQueue *queue);
  virtual ~DrainingInto();

 private:
  RequestQueue *previous;
};
