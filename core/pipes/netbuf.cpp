// NetBuf: the receive ring and text buffer of one connection.
#include <stdio.h>
#include <stdlib.h>

#include "library_print.h"
#include "network.h"

// The record and its text buffer are separate allocations; if the second fails the first is
// released, so a caller gets a complete NetBuf or NULL.
NetBuf *createNetBuf(void) {
  NetBuf *netbuf = (NetBuf *)malloc(sizeof(NetBuf));
  if (!netbuf) return NULL;
  netbuf->count = 0;
  netbuf->read_pos = 0;
  netbuf->write_pos = 0;
  netbuf->frame_left = 0;
  netbuf->received = 0;
  netbuf->handed = 0;
  netbuf->arrived = 0;
  netbuf->query_due = 0;
  netbuf->queried_us = 0;
  netbuf->text = (char *)malloc(NET_TEXT_SIZE);
  if (!netbuf->text) {
    LibraryPrint(LIBRARY_STDOUT, "\n ERROR: createNetBuf(), couldn't allocate buffer memory\n");
    free(netbuf);
    return NULL;
  }
  return netbuf;
}

int destroyNetBuf(NetBuf *netbuf) {
  if (!netbuf) return 0;
  // The text buffer goes first, while the record still holds its pointer.
  free(netbuf->text);
  free(netbuf);
  return 0;
}
