#pragma once
// Network layer of the pipe library: TCP connections with the library's
// socket options, and messages carried over the byte stream as frames of a
// 2-byte big-endian body length followed by the body.

#include <stdarg.h>

enum {
  NET_RING_SIZE = 32767,   // usable bytes of the receive ring
  NET_TEXT_SIZE = 32768,   // text buffer of WriteNetFormatted
  NET_SOCKET_BUFFER = 262144
};

// Per-connection framing state. The socket is not part of it and is passed
// to every call.
typedef struct NetBuf {
  int count;       // received bytes held in ring, not yet handed out
  int read_pos;    // next byte to hand out
  int write_pos;   // where the next received byte goes
  int frame_left;  // body bytes of the current frame still to hand out; 0: a header is due
  char *text;      // NET_TEXT_SIZE bytes, owned
  unsigned char ring[NET_RING_SIZE];
} NetBuf;

void netStartup(void);
int netCleanup(void);

NetBuf *createNetBuf(void);
int destroyNetBuf(NetBuf *netbuf);

// A connected, blocking socket, or -1.
int connectNet(const char *host, int port);
void closeNet(int socket);

// L when the whole frame has gone out, -1 on failure.
int WriteNetStream(NetBuf *netbuf, int socket, const void *bytes, int length);
// Prints the text into the NetBuf's text buffer and sends it with its
// terminating zero as one frame. 0 when sent; -1 when the text does not fit
// the buffer (nothing is sent) or the send fails.
int WriteNetFormatted(NetBuf *netbuf, int socket, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int WriteNetFormattedV(NetBuf *netbuf, int socket, const char *format, va_list args);

// Body bytes delivered (> 0), 0 for an empty frame, -1 on a receive failure
// (or the peer closing inside a body), -2 when no body can be delivered yet.
int ReadNetStream(NetBuf *netbuf, int socket, void *dest, int capacity);
// Bytes received (> 0); 0 when size is 0 or the peer has closed; -1 on failure.
int wait_read(int socket, void *buffer, int size);
