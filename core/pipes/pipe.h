#pragma once
// Pipe: one TCP connection from a sender to an acceptor. The sender
// announces named variables (the header), then streams their values as
// data packets; both sides may send the other messages of the set. Every
// message is one frame whose first body byte is its type.

#include "network.h"

enum {
  PIPE_MSG_HEADER = 1,
  PIPE_MSG_HEADER_END = 2,
  PIPE_MSG_VARIABLE = 3,
  PIPE_MSG_DATA_TEXT = 4,
  PIPE_MSG_VALUE = 5,
  PIPE_MSG_EVENT = 7,
  PIPE_MSG_REQUEST = 8,
  PIPE_MSG_IGNORED = 9,
  PIPE_MSG_DATA_FLOAT = 11,
  PIPE_MSG_DATA_DOUBLE = 12,
  PIPE_MSG_CLOSE = 127
};

enum {
  PIPE_CONNECTING = 1,  // this side connected; the record goes with the pipe
  PIPE_FAILED = 2,      // a send failed or gave up; the next poll takes the pipe down
  PIPE_DOUBLE = 4       // variable storage holds doubles (clear: floats)
};

enum {
  PIPE_DEBUG_PACKETS = 4,  // log every data packet before it is sent
  PIPE_BUFFER_SIZE = 32767,
  PIPE_HOST_SIZE = 128,
  PIPE_NAME_SIZE = 128,
  PIPE_TEXT_SIZE = 64,
  PIPE_DEFAULT_PORT = 2050
};

typedef void *(*PipeLookupFn)(int user_data, const char *name);
typedef void (*PipeEventFn)(int user_data, const char *key, const char *value);
typedef int (*PipeRequestFn)(int user_data, const char *name, const char *argument);

typedef struct Pipe {
  int socket;  // -1 when none
  char *host;  // host part of the host specification, owned
  PipeLookupFn lookup_variable;
  PipeEventFn on_event;
  PipeRequestFn on_request;
  int user_data;
  int debug;
  unsigned int flags;
  int packet_type;       // 11, 12, anything else: text packets (type 4)
  unsigned char *rx;     // the last received message, owned
  unsigned char *tx;     // the data packet being built, owned
  NetBuf *net;
  int rx_var_count;
  void **rx_vars;        // storage of the declared variables; entries may be none
  int rx_declared;
  int rx_param_count;
  int tx_var_count;
  int rx_vars_room;      // entries allocated in rx_vars
} Pipe;

// A connected pipe, or none. A host specification "host,N" connects to port
// 2050 + N; without a comma, to `port`.
Pipe *PipeConnect(int port, const char *hostspec, PipeLookupFn lookup_variable,
                  PipeEventFn on_event, PipeRequestFn on_request, int user_data);

// A pipe over a socket that is connected already (one end of a socket pair
// in the tests); the pipe owns the socket from then on and puts it into
// non-blocking mode. None when memory cannot be had, and the socket is
// then still the caller's.
Pipe *PipeAttach(int socket, PipeLookupFn lookup_variable, PipeEventFn on_event,
                 PipeRequestFn on_request, int user_data);

// Splits a host specification into the host (copied into `host`, `size`
// bytes) and the port: "host,N" gives 2050 + N, otherwise *port is kept.
// -1 when the host text does not fit.
int PipeParseHost(const char *hostspec, int *port, char *host, int size);

// Tables are terminated by a none entry; storage is read as PIPE_DOUBLE says.
// A message that cannot be sent fails the pipe and ends the header there:
// -1 when it was the first, else 0 with PIPE_FAILED set.
int PipeSendHeader(Pipe *pipe, const char *model, const char *individual,
                   const char *const *out_names, void *const *out_values,
                   const char *const *param_names, void *const *param_values);
int PipeSendData(Pipe *pipe, void *const *values);
int PipeSendValue(Pipe *pipe, const char *name, double value);

// Handles at most one received message: its type (4 also for types 11 and
// 12), 0 when none was handled, -1 when the pipe has been taken down (the
// record is gone), -4 for no pipe.
int PipePoll(Pipe *pipe);
void PipeClose(Pipe *pipe);

// Releasing a pipe, used by the operations above; sends the close message
// when the socket is still open and takes it without waiting.
void PipeTakeDown(Pipe *pipe);
// After a failed send the stream is out of step: the connection is reset
// at once (a close message now would be read as part of the broken frame)
// and the pipe is failed, so that the next poll takes it down.
void PipeLoseConnection(Pipe *pipe);

// The handlers of received messages (text starts after the type byte and is
// zero-terminated at the frame's end).
void PipeReceiveHeader(Pipe *pipe, const char *text);
void PipeReceiveVariable(Pipe *pipe, const char *text);
void PipeReceiveValue(Pipe *pipe, const char *text);
void PipeReceiveTextData(Pipe *pipe, const char *text);
void PipeReceiveBinaryData(Pipe *pipe, const unsigned char *bytes, int length, int width);

// Big-endian IEEE numbers as they travel in data packets. A double goes as
// its low 32-bit half, then its high half, each most significant byte first.
void PipePutFloat(unsigned char *out, float value);
float PipeGetFloat(const unsigned char *in);
void PipePutDouble(unsigned char *out, double value);
double PipeGetDouble(const unsigned char *in);
