// What a pipe does with the header, declarations, values and data packets
// that the peer sends. Every text is read into fixed fields by bounded
// scans; a word too long for its field is refused, never cut or overrun.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "logger.h"
#include "pipe.h"

// Reads the next blank-separated word into a field of `size` bytes.
// 1 when read, 0 when there is none, -1 when it does not fit.
static int scan_word(const char **text, char *field, size_t size) {
  const char *p = *text;
  while (*p && isspace((unsigned char)*p)) p++;
  const char *start = p;
  while (*p && !isspace((unsigned char)*p)) p++;
  size_t n = (size_t)(p - start);
  if (n == 0) return 0;
  if (n >= size) return -1;
  memcpy(field, start, n);
  field[n] = '\0';
  *text = p;
  return 1;
}

static int scan_int(const char **text, int *value) {
  int used = 0;
  if (sscanf(*text, "%d%n", value, &used) != 1) return 0;
  *text += used;
  return 1;
}

static int scan_number(const Pipe *pipe, const char **text, double *value) {
  int used = 0;
  if (pipe->flags & PIPE_DOUBLE) {
    if (sscanf(*text, "%lg%n", value, &used) != 1) return 0;
  } else {
    float f;
    if (sscanf(*text, "%g%n", &f, &used) != 1) return 0;
    *value = f;
  }
  *text += used;
  return 1;
}

static void store(const Pipe *pipe, void *cell, double value) {
  if (pipe->flags & PIPE_DOUBLE)
    *(double *)cell = value;
  else
    *(float *)cell = (float)value;
}

// "model individual nvar nparam", or the older "model nvar nparam".
static int parse_header(const char *text, char *model, char *individual, int *nvar, int *nparam) {
  const char *p = text;
  if (scan_word(&p, model, PIPE_TEXT_SIZE) == 1) {
    const char *q = p;
    if (scan_word(&q, individual, PIPE_TEXT_SIZE) == 1 && scan_int(&q, nvar) && scan_int(&q, nparam))
      return 1;
    if (scan_int(&p, nvar) && scan_int(&p, nparam)) {
      strcpy(individual, "Anonymous");
      return 1;
    }
  }
  return 0;
}

// The announced count is the peer's word and may ask for gigabytes: the
// table of declared variables grows only as declarations arrive.
void PipeReceiveHeader(Pipe *pipe, const char *text) {
  char model[PIPE_TEXT_SIZE];
  char individual[PIPE_TEXT_SIZE];
  int nvar = 0, nparam = 0;
  if (!parse_header(text, model, individual, &nvar, &nparam)) {
    log_message(LOG_ERROR, "libqonpipes: Pipe: header protocol error\n");
    pipe->rx_var_count = 0;
    pipe->rx_param_count = 0;
    return;
  }
  free(pipe->rx_vars);
  pipe->rx_vars = NULL;
  pipe->rx_vars_room = 0;
  pipe->rx_var_count = nvar > 0 ? nvar : 0;
  pipe->rx_param_count = nparam;
  pipe->rx_declared = 0;
  if (pipe->on_event) {
    pipe->on_event(pipe->user_data, "MODEL", model);
    pipe->on_event(pipe->user_data, "INDIVIDUAL", individual);
  }
}

static bool room_for_declaration(Pipe *pipe) {
  if (pipe->rx_declared < pipe->rx_vars_room) return true;
  long grown = pipe->rx_vars_room ? 2L * pipe->rx_vars_room : 16;
  if (grown > pipe->rx_var_count) grown = pipe->rx_var_count;
  void **bigger = (void **)realloc(pipe->rx_vars, (size_t)grown * sizeof(void *));
  if (!bigger) return false;
  pipe->rx_vars = bigger;
  pipe->rx_vars_room = (int)grown;
  return true;
}

// Variables announced but not declared have no storage, so data packets
// are read only as far as the declared ones.
static int declared_values(const Pipe *pipe) {
  return pipe->rx_declared < pipe->rx_var_count ? pipe->rx_declared : pipe->rx_var_count;
}

void PipeReceiveVariable(Pipe *pipe, const char *text) {
  if (pipe->rx_declared >= pipe->rx_var_count) return;
  char name[PIPE_NAME_SIZE];
  double value = 0.0;
  const char *p = text;
  int named = scan_word(&p, name, sizeof name);
  int valued = named == 1 && scan_number(pipe, &p, &value);
  if (!pipe->lookup_variable) return;
  // A declaration whose name does not fit keeps its place in the packets,
  // without storage.
  void *cell = named == 1 ? pipe->lookup_variable(pipe->user_data, name) : NULL;
  if (cell && valued) store(pipe, cell, value);
  if (!room_for_declaration(pipe)) return;
  pipe->rx_vars[pipe->rx_declared] = cell;
  pipe->rx_declared++;
}

void PipeReceiveValue(Pipe *pipe, const char *text) {
  char name[PIPE_NAME_SIZE];
  double value;
  const char *p = text;
  if (scan_word(&p, name, sizeof name) != 1 || !scan_number(pipe, &p, &value)) return;
  if (!pipe->lookup_variable) return;
  void *cell = pipe->lookup_variable(pipe->user_data, name);
  if (cell) store(pipe, cell, value);
}

void PipeReceiveTextData(Pipe *pipe, const char *text) {
  const char *p = text;
  int n = declared_values(pipe);
  for (int i = 0; i < n; i++) {
    while (*p == ' ') p++;
    // Numbers missing at the end leave their variables as they are; a
    // header that announced millions of variables must not cost millions
    // of steps per short packet.
    if (!*p) break;
    if (pipe->rx_vars[i]) {
      double value;
      const char *q = p;
      if (scan_number(pipe, &q, &value)) store(pipe, pipe->rx_vars[i], value);
    }
    while ((unsigned char)*p > ' ') p++;
  }
}

void PipeReceiveBinaryData(Pipe *pipe, const unsigned char *bytes, int length, int width) {
  // Values beyond the bytes that came leave their variables unchanged.
  int n = length > 0 ? length / width : 0;
  if (n > declared_values(pipe)) n = declared_values(pipe);
  for (int i = 0; i < n; i++, bytes += width) {
    if (!pipe->rx_vars[i]) continue;
    double value = width == 4 ? (double)PipeGetFloat(bytes) : PipeGetDouble(bytes);
    store(pipe, pipe->rx_vars[i], value);
  }
}
