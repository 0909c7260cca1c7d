#pragma once
// Network layer of the pipe library: TCP connections with the library's
// socket options, and messages carried over the byte stream as frames of a
// 2-byte big-endian body length followed by the body.
//
// Every wait on the peer (connecting, room to send, the rest of a frame
// that has begun) runs in short slices with the module's time-out as its
// bound on the peer's silence, and gives up at the host's interrupt
// request (support/peer_wait.h). A wait that gives up fails its call.

#include <stdarg.h>
#include <stdint.h>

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
  // Running totals, so that a reader can tell when it has handed out all
  // that had arrived at some point: bytes taken into the ring, bytes
  // handed out (length headers included), and the bytes that had arrived
  // when a read last asked the socket (those taken plus those it held).
  int64_t received;
  int64_t handed;
  int64_t arrived;
  int query_due;   // 1: the next read asks the socket, even with a whole frame in the ring
  int64_t queried_us;  // when a read last asked the socket (PeerWaitNowUs); 0: never
  char *text;      // NET_TEXT_SIZE bytes, owned
  unsigned char ring[NET_RING_SIZE];
} NetBuf;

void netStartup(void);
int netCleanup(void);

NetBuf *createNetBuf(void);
int destroyNetBuf(NetBuf *netbuf);

// A connected socket, or -1 (also when no connection came within the
// time-out, or the host asked to interrupt). The socket is non-blocking.
int connectNet(const char *host, int port);
void NetClose(int socket);
// Closes with a reset: bytes not yet sent are dropped instead of being
// held for a peer that may never read them, and the peer learns at once
// that the connection is gone.
void NetAbort(int socket);

// L when the whole frame has gone out, -1 on failure. Waits for room while
// the peer takes bytes; a failure may leave part of the frame sent, so the
// stream is out of step after it.
int WriteNetStream(NetBuf *netbuf, int socket, const void *bytes, int length);
// The same without waiting for room: what the socket does not take at once
// is not sent (-1). For a message on the way out, which must not hold the
// caller.
int NetWriteStreamNow(NetBuf *netbuf, int socket, const void *bytes, int length);
// Prints the text into the NetBuf's text buffer and sends it with its
// terminating zero as one frame. 0 when sent; -1 when the text does not fit
// the buffer (nothing is sent) or the send fails.
int WriteNetFormatted(NetBuf *netbuf, int socket, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int NetWriteFormattedV(NetBuf *netbuf, int socket, const char *format, va_list args);

// Body bytes delivered (> 0), 0 for an empty frame, -1 on a receive failure
// (or the peer closing inside a body, or a wait for the rest of a body that
// gave up), -2 when no body can be delivered yet. A frame that has not
// begun is never waited for.
int ReadNetStream(NetBuf *netbuf, int socket, void *dest, int capacity);
// Bytes received (> 0), waiting for the first of them; 0 when size is 0 or
// the peer has closed; -1 on failure or when the wait gave up.
int wait_read(int socket, void *buffer, int size);
