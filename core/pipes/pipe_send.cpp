// What a sender sends: the header, data packets and named values.
#include <stdio.h>
#include <string.h>

#include "logger.h"
#include "pipe.h"

static int table_length(const char *const *table) {
  int n = 0;
  if (table)
    while (table[n]) n++;
  return n;
}

static double storage_value(const Pipe *pipe, const void *cell) {
  if (pipe->flags & PIPE_DOUBLE) return *(const double *)cell;
  return (double)*(const float *)cell;
}

int PipeSendHeader(Pipe *pipe, const char *model, const char *individual,
                   const char *const *out_names, void *const *out_values,
                   const char *const *param_names, void *const *param_values) {
  if (!pipe) return -4;
  int n_out = table_length(out_names);
  int n_param = table_length(param_names);
  if (WriteNetFormatted(pipe->net, pipe->socket, "%c%s %s %d %d", PIPE_MSG_HEADER, model,
                        individual, n_out, n_param) != 0) {
    PipeLoseConnection(pipe);
    return -1;
  }
  pipe->tx_var_count = n_out;
  // The rest stops at the first message that cannot go, so that a peer
  // that reads nothing costs one time-out, not one per variable.
  int ok = 1;
  for (int k = 0; ok && k < n_out; k++)
    ok = WriteNetFormatted(pipe->net, pipe->socket, "%c%s %g", PIPE_MSG_VARIABLE, out_names[k],
                           storage_value(pipe, out_values[k])) == 0;
  for (int k = 0; ok && k < n_param; k++)
    ok = WriteNetFormatted(pipe->net, pipe->socket, "%c%s %g", PIPE_MSG_VALUE, param_names[k],
                           storage_value(pipe, param_values[k])) == 0;
  if (ok) ok = WriteNetFormatted(pipe->net, pipe->socket, "%c", PIPE_MSG_HEADER_END) == 0;
  if (!ok) PipeLoseConnection(pipe);
  return 0;
}

// Builds the packet in tx; its length, or -1 when it does not fit.
static int build_binary(Pipe *pipe, void *const *values, int width) {
  int n = pipe->tx_var_count;
  if (width + (long)width * n > PIPE_BUFFER_SIZE) return -1;
  unsigned char *tx = pipe->tx;
  memset(tx, 0, (size_t)width);
  tx[0] = (unsigned char)(width == 4 ? PIPE_MSG_DATA_FLOAT : PIPE_MSG_DATA_DOUBLE);
  unsigned char *out = tx + width;
  for (int i = 0; i < n; i++, out += width) {
    double v = storage_value(pipe, values[i]);
    if (width == 4)
      PipePutFloat(out, (float)v);
    else
      PipePutDouble(out, v);
  }
  return width + width * n;
}

static int build_text(Pipe *pipe, void *const *values) {
  char *tx = (char *)pipe->tx;
  int used = 1;
  tx[0] = PIPE_MSG_DATA_TEXT;
  for (int i = 0; i < pipe->tx_var_count; i++) {
    int room = PIPE_BUFFER_SIZE - used;
    int n = snprintf(tx + used, (size_t)room, " %f", storage_value(pipe, values[i]));
    if (n < 0 || n >= room) return -1;
    used += n;
  }
  if (used >= PIPE_BUFFER_SIZE) return -1;
  tx[used] = '\0';
  return used + 1;
}

int PipeSendData(Pipe *pipe, void *const *values) {
  if (!pipe || pipe->socket < 0) return -1;
  if (pipe->debug & PIPE_DEBUG_PACKETS)
    log_message(LOG_ERROR, "QONPIPE: Pipe: sending data packet.\n");
  int length;
  if (pipe->packet_type == PIPE_MSG_DATA_FLOAT)
    length = build_binary(pipe, values, 4);
  else if (pipe->packet_type == PIPE_MSG_DATA_DOUBLE)
    length = build_binary(pipe, values, 8);
  else
    length = build_text(pipe, values);
  // A packet too large for the buffer fails like a broken send, so that
  // the caller learns of it at the next poll; nothing of it went out.
  if (length < 0) {
    pipe->flags |= PIPE_FAILED;
    return -1;
  }
  if (WriteNetStream(pipe->net, pipe->socket, pipe->tx, length) < 0) {
    PipeLoseConnection(pipe);
    return -1;
  }
  return pipe->tx_var_count;
}

int PipeSendValue(Pipe *pipe, const char *name, double value) {
  if (!pipe || pipe->socket < 0) return -1;
  if (WriteNetFormatted(pipe->net, pipe->socket, "%c%s %g", PIPE_MSG_VALUE, name, value) != 0) {
    PipeLoseConnection(pipe);
    return -1;
  }
  return 0;
}
