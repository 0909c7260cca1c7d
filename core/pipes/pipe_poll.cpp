// Polling a pipe: one received message per call, dispatched by its type.
#include <string.h>

#include "pipe.h"

// Splits "word rest" at the first blank; a text without a blank is all word.
static const char *split_at_blank(char *text) {
  char *blank = strchr(text, ' ');
  if (!blank) return text + strlen(text);
  *blank = '\0';
  return blank + 1;
}

int PipePoll(Pipe *pipe) {
  if (!pipe) return -4;
  if ((pipe->flags & PIPE_FAILED) || pipe->socket < 0) {
    PipeTakeDown(pipe);
    return -1;
  }
  int r = ReadNetStream(pipe->net, pipe->socket, pipe->rx, PIPE_BUFFER_SIZE);
  if (r == -2 || r == 0) return 0;
  if (r < 0) {
    PipeTakeDown(pipe);
    return -1;
  }
  // Texts end at the frame's end when the peer left out the zero byte.
  pipe->rx[r] = '\0';
  char *text = (char *)pipe->rx + 1;
  switch (pipe->rx[0]) {
    case PIPE_MSG_HEADER:
      PipeReceiveHeader(pipe, text);
      return 1;
    case PIPE_MSG_HEADER_END:
      return 2;
    case PIPE_MSG_VARIABLE:
      PipeReceiveVariable(pipe, text);
      return 3;
    case PIPE_MSG_DATA_TEXT:
      PipeReceiveTextData(pipe, text);
      return 4;
    case PIPE_MSG_VALUE:
      PipeReceiveValue(pipe, text);
      return 5;
    case PIPE_MSG_EVENT: {
      const char *rest = split_at_blank(text);
      if (pipe->on_event) pipe->on_event(pipe->user_data, text, rest);
      return 7;
    }
    case PIPE_MSG_REQUEST: {
      const char *argument = split_at_blank(text);
      if (pipe->on_request) pipe->on_request(pipe->user_data, text, argument);
      return 8;
    }
    case PIPE_MSG_IGNORED:
      return 9;
    case PIPE_MSG_DATA_FLOAT:
      PipeReceiveBinaryData(pipe, pipe->rx + 4, r - 4, 4);
      return 4;
    case PIPE_MSG_DATA_DOUBLE:
      PipeReceiveBinaryData(pipe, pipe->rx + 8, r - 8, 8);
      return 4;
    case PIPE_MSG_CLOSE:
      PipeTakeDown(pipe);
      return -1;
    default:
      return 0;
  }
}
