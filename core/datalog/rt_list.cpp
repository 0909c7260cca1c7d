#include "rt_list.h"

#include <new>

void qonRTListBase::clear() {
  while (head) removeNode(head);
}

bool qonRTListBase::appendItem(void *item) {
  qonRTListNode *node = new (std::nothrow) qonRTListNode;
  if (!node) return false;
  node->next = NULL;
  node->prev = tail;
  node->owner = this;
  node->item = item;
  if (tail) tail->next = node;
  else head = node;
  tail = node;
  count++;
  return true;
}

void *qonRTListBase::popFrontItem() {
  if (!head) return NULL;
  void *item = head->item;
  removeNode(head);
  return item;
}

void qonRTListBase::removeNode(qonRTListNode *node) {
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  qonRTListBase *owner = node->owner;
  if (owner->head == node) owner->head = node->next;
  if (owner->tail == node) owner->tail = node->prev;
  owner->count--;
  delete node;
}
