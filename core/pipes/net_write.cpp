// The frame writer: a 2-byte big-endian body length, then the body.
#include <stdio.h>
#include <string.h>

#include "logger.h"
#include "net_socket.h"
#include "network.h"

#ifndef _WIN32
#include <sys/uio.h>
#endif

static const char *const no_room = "the peer took no bytes";

// Where a frame being sent has got to: the header's two bytes, then the
// body. `wait` is none for a frame that must not wait for room.
typedef struct OutFrame {
  const unsigned char *header;
  const unsigned char *body;
  int length;
  int sent;  // bytes gone, header included
  NetWait *wait;
} OutFrame;

// The bytes a would-block left unsent go when the peer has made room; a
// peer that makes none within the time-out (or the host's interrupt)
// ends the frame. 0 to try again, -1 to give up.
static int wait_for_room(OutFrame *f, int socket) {
  if (!NetWouldBlock() || !f->wait) return -1;
  return NetWaitReady(f->wait, socket, PEER_WAIT_WRITE, no_room);
}

static void progress(OutFrame *f, int r) {
  f->sent += r;
  if (f->wait && r > 0) NetWaitProgress(f->wait);
}

#ifndef _WIN32
// Header and body in one system call: a frame costs one send, not two,
// which is most of the time of a small data packet. The bytes on the wire
// are the same.
static int send_next(OutFrame *f, int socket) {
  struct iovec parts[2];
  int n = 0;
  if (f->sent < 2) {
    parts[n].iov_base = (void *)(f->header + f->sent);
    parts[n++].iov_len = (size_t)(2 - f->sent);
  }
  int done = f->sent > 2 ? f->sent - 2 : 0;
  if (f->length > done) {
    parts[n].iov_base = (void *)(f->body + done);
    parts[n++].iov_len = (size_t)(f->length - done);
  }
  struct msghdr message;
  memset(&message, 0, sizeof message);
  message.msg_iov = parts;
  message.msg_iovlen = (size_t)n;
  return (int)sendmsg(socket, &message, NET_SEND_FLAGS | NET_DONTWAIT);
}
#else
static int send_next(OutFrame *f, int socket) {
  if (f->sent < 2)
    return (int)send(socket, (const char *)f->header + f->sent, 2 - f->sent,
                     NET_SEND_FLAGS | NET_SEND_MORE);
  int done = f->sent - 2;
  return (int)send(socket, (const char *)f->body + done, f->length - done, NET_SEND_FLAGS);
}
#endif

// 0 when every byte of the frame has gone, -1 otherwise.
static int send_frame(OutFrame *f, int socket) {
  int total = 2 + (f->length > 0 ? f->length : 0);
  while (f->sent < total) {
    int r = send_next(f, socket);
    if (r >= 0) {
      progress(f, r);
    } else if (wait_for_room(f, socket) != 0) {
      log_message(LOG_NOTICE, f->sent < 2 ? "libqonpipes: WriteNetStream: header:\n"
                                          : "libqonpipes: WriteNetStream: data:\n");
      return -1;
    }
  }
  return 0;
}

static int write_frame(int socket, const void *bytes, int length, NetWait *wait) {
  unsigned char header[2];
  header[0] = (unsigned char)((length >> 8) & 0xff);
  header[1] = (unsigned char)(length & 0xff);
  OutFrame f = {header, (const unsigned char *)bytes, length, 0, wait};
  if (send_frame(&f, socket) != 0) return -1;
  return length;
}

int WriteNetStream(NetBuf *netbuf, int socket, const void *bytes, int length) {
  (void)netbuf;
  NetWait wait;
  NetWaitBegin(&wait);
  return write_frame(socket, bytes, length, &wait);
}

int NetWriteStreamNow(NetBuf *netbuf, int socket, const void *bytes, int length) {
  (void)netbuf;
  return write_frame(socket, bytes, length, NULL);
}

int NetWriteFormattedV(NetBuf *netbuf, int socket, const char *format, va_list args) {
  int n = vsnprintf(netbuf->text, NET_TEXT_SIZE, format, args);
  // A text that does not fit is refused rather than cut: a cut message
  // would mean something else to the peer.
  if (n < 0 || n >= NET_TEXT_SIZE) return -1;
  int length = (int)strlen(netbuf->text) + 1;
  return WriteNetStream(netbuf, socket, netbuf->text, length) == -1 ? -1 : 0;
}

int WriteNetFormatted(NetBuf *netbuf, int socket, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int r = NetWriteFormattedV(netbuf, socket, format, args);
  va_end(args);
  return r;
}
