// The frame writer: a 2-byte big-endian body length, then the body.
#include <stdio.h>
#include <string.h>

#include "logger.h"
#include "net_socket.h"
#include "network.h"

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

int WriteNetStream(NetBuf *netbuf, int socket, const void *bytes, int length) {
  (void)netbuf;
  unsigned char header[2];
  header[0] = (unsigned char)((length >> 8) & 0xff);
  header[1] = (unsigned char)(length & 0xff);
  if (send_all(socket, header, 2, length > 0 ? NET_SEND_MORE : 0) != 0) {
    log_message(LOG_NOTICE, "libqonpipes: WriteNetStream: header:\n");
    return -1;
  }
  if (length <= 0) return length;
  if (send_all(socket, (const unsigned char *)bytes, length, 0) != 0) {
    log_message(LOG_NOTICE, "libqonpipes: WriteNetStream: data:\n");
    return -1;
  }
  return length;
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
