// Reading one data-log message from the server. Every count and length in
// it comes from the peer: none of them may make the client allocate
// without bound, overflow a size or read past a buffer, and a broken
// connection anywhere in the message fails the whole receive.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "datalog_client.h"
#include "library_print.h"
#include "system_error.h"

// A frame that carried nothing, or broke off, leaves a result of 4 or less
// where a payload was asked for.
static bool frameFailed(int r) { return r <= 4; }
static int failure(int r) { return r <= 0 ? r : -1; }

// One fixed-size frame (a header or a variable record), zero-filled where
// the frame is shorter; a failure is reported as "recv1".
static int receiveFixed(FramedTCPSocket &socket, unsigned char *buffer, int size) {
  memset(buffer, 0, (size_t)size);
  int r = socket.receive((char *)buffer, size, NULL);
  if (!frameFailed(r)) return r;
  reportSystemError("recv1");
  return failure(r);
}

// The largest payload frame the client asks for: its result, with the
// frame's length field and a header before it, must still fit an int.
static const uint32_t LARGEST_PAYLOAD = (uint32_t)INT_MAX - 4 - (4 + DATALOG_HEADER_SIZE);

static int failWith(int error) {
  errno = error;
  return -1;
}

// Room for one more record, grown as records arrive rather than as the
// peer's count announces.
static bool roomForRecord(DataLogMessage &message, size_t *room) {
  if (message.held < *room) return true;
  size_t grown = *room ? *room * 2 : 64;
  if (grown > message.count) grown = message.count;
  void *bigger = realloc(message.data, grown * sizeof(DataLogName));
  if (!bigger) return false;
  message.data = bigger;
  *room = grown;
  return true;
}

// Payloads are read in pieces of at most this many bytes, or of what has
// come so far, whichever is more.
static const size_t FIRST_PIECE = 65536;

// One frame of at most `wanted` bytes into a buffer that grows as the bytes
// arrive, so that a length the peer announces costs memory only once it is
// sent; a zero byte follows what came. 4 plus the bytes on success, like
// receive; the buffer is the caller's also when the receive fails.
static int receiveGrowing(FramedTCPSocket &socket, uint32_t wanted, char **buffer, size_t *held) {
  *buffer = NULL;
  *held = 0;
  uint32_t frameLength = 0;
  int r = socket.receiveLength(&frameLength, NULL);
  if (r <= 0) return r;
  size_t take = frameLength < wanted ? frameLength : wanted;
  size_t got = 0;
  do {
    size_t piece = take - got;
    size_t limit = got > FIRST_PIECE ? got : FIRST_PIECE;
    if (piece > limit) piece = limit;
    char *bigger = (char *)realloc(*buffer, got + piece + 1);
    if (!bigger) return failWith(ENOMEM);
    *buffer = bigger;
    if (piece == 0) break;
    int n = socket.receivePart(*buffer + got, (int)piece, NULL);
    if (n <= 0) return n;
    got += (size_t)n;
  } while (got < take);
  (*buffer)[got] = '\0';
  *held = got;
  return 4 + (int)got;
}

static int receiveName(FramedTCPSocket &socket, DataLogName &record) {
  if (record.nameLength > LARGEST_PAYLOAD) return failWith(EOVERFLOW);
  // The zero byte after what came ends a name that lacks its own.
  size_t held = 0;
  int r = receiveGrowing(socket, record.nameLength, &record.name, &held);
  return frameFailed(r) ? failure(r) : r;
}

static int receiveVariables(FramedTCPSocket &socket, DataLogMessage &message, long long total) {
  if (message.count > (uint32_t)INT_MAX) return failWith(EOVERFLOW);
  size_t room = 0;
  while (message.held < message.count) {
    if (!roomForRecord(message, &room)) return failWith(ENOMEM);
    DataLogName &record = message.names()[message.held];
    memset(&record, 0, sizeof record);
    record.type = -1;
    message.held++;
    unsigned char wire[DATALOG_NAME_RECORD_SIZE];
    int r = receiveFixed(socket, wire, DATALOG_NAME_RECORD_SIZE);
    if (r <= 0) return r;
    record.decode(wire);
    total += r;
    if (record.nameLength != 0) {
      r = receiveName(socket, record);
      if (r <= 0) {
        reportSystemError("recv3");
        return r;
      }
      total += r;
    }
  }
  return total > INT_MAX ? INT_MAX : (int)total;
}

static int receivePayload(FramedTCPSocket &socket, DataLogMessage &message, int headerResult) {
  if (message.count == 0) {
    LibraryPrint(LIBRARY_STDOUT, "Len 0!\n");
    return headerResult;
  }
  if (message.count > LARGEST_PAYLOAD) return failWith(EOVERFLOW);
  char *bytes = NULL;
  size_t held = 0;
  int r = receiveGrowing(socket, message.count, &bytes, &held);
  message.data = bytes;
  if (frameFailed(r)) return failure(r);
  message.held = held;
  return headerResult + r;
}

int DataLogClient::receiveMessage(FramedTCPSocket &socket, DataLogMessage &message) {
  message.release();
  message.reset();
  unsigned char header[DATALOG_HEADER_SIZE];
  int r = receiveFixed(socket, header, DATALOG_HEADER_SIZE);
  if (r <= 0) return r;
  message.decodeHeader(header);
  if (message.type == MSG_VARS) return message.count == 0 ? r : receiveVariables(socket, message, r);
  if (message.type == MSG_DATA) return receivePayload(socket, message, r);
  return r;
}
