// The frame writer: a 2-byte big-endian body length, then the body.
#include <stdio.h>
#include <string.h>

#include "logger.h"
#include "net_socket.h"
#include "network.h"

#ifndef _WIN32
#include <sys/uio.h>
#endif

// Sends every byte, retrying at once while the socket would block.
static int send_all(int socket, const unsigned char *bytes, int length, int flags) {
  int sent = 0;
  while (sent < length) {
    int r = (int)send(socket, (const char *)bytes + sent, (size_t)(length - sent), NET_SEND_FLAGS | flags);
    if (r < 0) {
      if (net_would_block()) continue;
      return -1;
    }
    sent += r;
  }
  return 0;
}

#ifndef _WIN32
// Header and body in one system call: a frame costs one send, not two,
// which is most of the time of a small data packet. The bytes on the wire
// are the same. Returns the bytes sent, or -1; a short send leaves the rest
// to the caller.
static int send_together(int socket, const unsigned char *header, const unsigned char *body,
                         int length) {
  struct iovec parts[2];
  parts[0].iov_base = (void *)header;
  parts[0].iov_len = 2;
  parts[1].iov_base = (void *)body;
  parts[1].iov_len = (size_t)length;
  struct msghdr message;
  memset(&message, 0, sizeof message);
  message.msg_iov = parts;
  message.msg_iovlen = 2;
  for (;;) {
    int r = (int)sendmsg(socket, &message, NET_SEND_FLAGS);
    if (r >= 0) return r;
    if (!net_would_block()) return -1;
  }
}
#endif

static int send_frame(int socket, const unsigned char *header, const unsigned char *body, int length) {
  int sent = 0;
#ifndef _WIN32
  sent = send_together(socket, header, body, length);
  if (sent < 0) {
    log_message(LOG_NOTICE, "libqonpipes: WriteNetStream: header:\n");
    return -1;
  }
#endif
  if (sent < 2 && send_all(socket, header + sent, 2 - sent, NET_SEND_MORE) != 0) {
    log_message(LOG_NOTICE, "libqonpipes: WriteNetStream: header:\n");
    return -1;
  }
  int done = sent > 2 ? sent - 2 : 0;
  if (send_all(socket, body + done, length - done, 0) != 0) {
    log_message(LOG_NOTICE, "libqonpipes: WriteNetStream: data:\n");
    return -1;
  }
  return 0;
}

int WriteNetStream(NetBuf *netbuf, int socket, const void *bytes, int length) {
  (void)netbuf;
  unsigned char header[2];
  header[0] = (unsigned char)((length >> 8) & 0xff);
  header[1] = (unsigned char)(length & 0xff);
  if (length <= 0) {
    if (send_all(socket, header, 2, 0) != 0) {
      log_message(LOG_NOTICE, "libqonpipes: WriteNetStream: header:\n");
      return -1;
    }
    return length;
  }
  return send_frame(socket, header, (const unsigned char *)bytes, length) == 0 ? length : -1;
}

int WriteNetFormattedV(NetBuf *netbuf, int socket, const char *format, va_list args) {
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
  int r = WriteNetFormattedV(netbuf, socket, format, args);
  va_end(args);
  return r;
}
