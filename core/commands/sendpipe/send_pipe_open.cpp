#include "send_pipe_open.h"

#include <ctype.h>
#include <stddef.h>
#include <string.h>

#include "dataset_pipe.h"

bool SendPipeHostIsValid(const char *host) {
  const char *comma = strchr(host, ',');
  if (!comma) return true;
  if (comma == host) return false;
  const char *p = comma + 1;
  if (*p == '+' || *p == '-') p++;
  if (!isdigit((unsigned char)*p)) return false;
  while (isdigit((unsigned char)*p)) p++;
  return *p == '\0';
}

static int fail(Dataset *dataset, int result) {
  DatasetDestroy(dataset, 1);
  return result;
}

int SendPipeOpenDataset(Dataset **out, const char *host, const char *model, const char *individual,
                        const char *const *names, int count, double *cells, PipeRequestFn on_request) {
  *out = NULL;
  Dataset *dataset = DatasetCreate(1, 1);
  if (!dataset) return SEND_PIPE_OPEN_NO_DATASET;
  for (int i = 0; i < count; i++)
    if (DatasetAddNamedStream(dataset, names[i], &cells[i], STREAM_VALUE_DOUBLE) != 0)
      return fail(dataset, SEND_PIPE_OPEN_NO_MEMORY);
  // The dataset keeps the first stream of a name: repeated names would
  // announce fewer variables than the rows of data hold.
  if (dataset->stream_count != count) return fail(dataset, SEND_PIPE_OPEN_REPEATED_NAME);
  for (int i = 0; i < dataset->stream_count; i++) dataset->streams[i]->is_output = 1;
  DatasetSetModel(dataset, model);
  DatasetSetIndividual(dataset, individual);
  if (DatasetOpenPipe(dataset, host, 1, NULL, on_request, 0) != 0) return fail(dataset, SEND_PIPE_OPEN_FAILED);
  *out = dataset;
  return SEND_PIPE_OPENED;
}
