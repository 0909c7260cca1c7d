#pragma once
// qonRTList<T>: a doubly linked list of element pointers. The list owns its
// nodes, never its elements: whoever appends an element frees it.
// qonRTListIterator<T> walks it from the head and ends with none.

#include <stddef.h>

class qonRTListBase;

struct qonRTListNode {
  qonRTListNode *next;
  qonRTListNode *prev;
  qonRTListBase *owner;
  void *item;
};

class qonRTListBase {
 public:
  qonRTListBase() : count(0), head(NULL), tail(NULL) {}
  virtual ~qonRTListBase() { qonRTListBase::clear(); }
  // Removes every node, head to tail; the elements are untouched.
  virtual void clear();
  int size() const { return count; }
  const qonRTListNode *first() const { return head; }

 protected:
  // False when no node can be had; the list is then unchanged.
  bool appendItem(void *item);
  void *popFrontItem();
  void removeNode(qonRTListNode *node);

 private:
  qonRTListBase(const qonRTListBase &) = delete;
  qonRTListBase &operator=(const qonRTListBase &) = delete;

  int count;
  qonRTListNode *head;
  qonRTListNode *tail;
};

template <typename T>
class qonRTList : public qonRTListBase {
 public:
  bool append(T *item) { return appendItem(item); }
  // The head's element, removed from the list; none when the list is empty.
  T *popFront() { return (T *)popFrontItem(); }
};

template <typename T>
class qonRTListIterator {
 public:
  explicit qonRTListIterator(const qonRTList<T> *walked) : list(walked), current(NULL) {}
  virtual ~qonRTListIterator() {}

  T *first() {
    current = list ? list->first() : NULL;
    return current ? (T *)current->item : NULL;
  }
  T *next() {
    if (!current) return NULL;
    current = current->next;
    return current ? (T *)current->item : NULL;
  }

 private:
  const qonRTList<T> *list;
  const qonRTListNode *current;
};
