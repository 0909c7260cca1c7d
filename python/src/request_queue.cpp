#include "request_queue.h"

#include <string.h>

#include <new>

static thread_local RequestQueue *draining = nullptr;

size_t RequestQueue::cost(size_t name_length, size_t argument_length) {
  // The texts and what the queue and the allocator keep beside them.
  return name_length + argument_length + 2 * sizeof(std::string) + 32;
}

void RequestQueue::add(const char *name, const char *argument) {
  size_t c = cost(name ? strlen(name) : 0, argument ? strlen(argument) : 0);
  if (bytes + c > (size_t)REQUEST_QUEUE_BYTES) {
    dropped++;
    return;
  }
  // Out of memory the request is lost, as one beyond the bound is.
  try {
    queue.emplace_back(name ? name : "", argument ? argument : "");
  } catch (const std::bad_alloc &) {
    dropped++;
    return;
  }
  bytes += c;
}

bool RequestQueue::take(std::pair<std::string, std::string> *out) {
  if (queue.empty()) return false;
  *out = std::move(queue.front());
  queue.pop_front();
  bytes -= cost(out->first.size(), out->second.size());
  return true;
}

size_t RequestQueue::takeDropped() {
  size_t n = dropped;
  dropped = 0;
  return n;
}

int QueueRequestOfDrain(int /*user_data*/, const char *name, const char *argument) {
  if (!draining) return -1;
  draining->add(name, argument);
  return 0;
}

DrainingInto::DrainingInto(RequestQueue *queue) : previous(draining) { draining = queue; }

DrainingInto::~DrainingInto() { draining = previous; }
