// Creating a connecting pipe and taking a pipe down.
#include <stdlib.h>
#include <string.h>

#include "logger.h"
#include "peer_wait.h"
#include "pipe.h"

static Pipe *pipe_create(void) {
  Pipe *p = (Pipe *)calloc(1, sizeof(Pipe));
  if (!p) return NULL;
  p->socket = -1;
  p->packet_type = PIPE_MSG_DATA_TEXT;
  // One byte beyond the message buffer keeps every received text
  // terminated, even one that fills the buffer.
  p->rx = (unsigned char *)malloc(PIPE_BUFFER_SIZE + 1);
  p->tx = (unsigned char *)malloc(PIPE_BUFFER_SIZE);
  p->net = createNetBuf();
  if (!p->rx || !p->tx || !p->net) {
    PipeTakeDown(p);
    return NULL;
  }
  return p;
}

void PipeLoseConnection(Pipe *pipe) {
  NetAbort(pipe->socket);
  pipe->socket = -1;
  pipe->flags |= PIPE_FAILED;
}

void PipeTakeDown(Pipe *pipe) {
  if (!pipe) return;
  if (pipe->socket >= 0) {
    // The close message goes if the socket takes it at once: a peer that
    // reads nothing must not hold up the closing. Without it the
    // connection is reset, so that no unsent bytes are kept for that peer.
    static const unsigned char close_message[2] = {PIPE_MSG_CLOSE, 0};
    if (pipe->net && NetWriteStreamNow(pipe->net, pipe->socket, close_message, 2) == 2)
      NetClose(pipe->socket);
    else
      NetAbort(pipe->socket);
    pipe->socket = -1;
  }
  free(pipe->rx_vars);
  pipe->rx_vars = NULL;
  pipe->rx_vars_room = 0;
  pipe->rx_var_count = 0;
  pipe->rx_declared = 0;
  pipe->rx_param_count = 0;
  free(pipe->rx);
  free(pipe->tx);
  destroyNetBuf(pipe->net);
  free(pipe->host);
  free(pipe);
}

void PipeClose(Pipe *pipe) { PipeTakeDown(pipe); }

int PipeParseHost(const char *hostspec, int *port, char *host, int size) {
  size_t length = strlen(hostspec);
  if (length >= (size_t)size) return -1;
  memcpy(host, hostspec, length + 1);
  char *comma = strchr(host, ',');
  if (comma) {
    *port = PIPE_DEFAULT_PORT + atoi(comma + 1);
    *comma = '\0';
  }
  return 0;
}

static void pipe_attach(Pipe *p, int socket, PipeLookupFn lookup_variable, PipeEventFn on_event,
                        PipeRequestFn on_request, int user_data) {
  p->socket = socket;
  p->lookup_variable = lookup_variable;
  p->on_event = on_event;
  p->on_request = on_request;
  p->user_data = user_data;
  p->flags |= PIPE_CONNECTING;
}

Pipe *PipeConnect(int port, const char *hostspec, PipeLookupFn lookup_variable,
                  PipeEventFn on_event, PipeRequestFn on_request, int user_data) {
  Pipe *p = pipe_create();
  if (!p) return NULL;
  char host[PIPE_HOST_SIZE];
  // A specification too long for the working buffer is refused like an
  // unreachable host.
  if (PipeParseHost(hostspec, &port, host, sizeof host) == 0) p->socket = connectNet(host, port);
  if (p->socket < 0) {
    log_message(LOG_ERROR, "libqonpipes: Pipe: Can't initiate pipe (no acceptor at %s?)\n",
                hostspec);
    PipeTakeDown(p);
    return NULL;
  }
  p->host = strdup(host);
  pipe_attach(p, p->socket, lookup_variable, on_event, on_request, user_data);
  return p;
}

Pipe *PipeAttach(int socket, PipeLookupFn lookup_variable, PipeEventFn on_event,
                 PipeRequestFn on_request, int user_data) {
  Pipe *p = pipe_create();
  if (!p) return NULL;
  // Waits on the socket are the library's own, in slices.
  PeerWaitNonBlocking(socket);
  pipe_attach(p, socket, lookup_variable, on_event, on_request, user_data);
  return p;
}
