#pragma once
// The send pipe of a dataset: opening it announces the dataset's variables,
// then data packets carry the current values of the output variables.

#include "dataset.h"
#include "pipe.h"

// 0 when the pipe is open and the header has been sent; -1 otherwise (no
// connection, or a header that could not go out whole).
int DatasetOpenPipe(Dataset *dataset, const char *hostspec, int send_all, PipeEventFn on_event,
                    PipeRequestFn on_request, int port_offset);
int DatasetClosePipe(Dataset *dataset);
// 0 when the packet went out and every reply that had arrived was handled;
// -1 when there is no pipe or it was lost (a wait that gave up loses it).
int DatasetSendFrame(Dataset *dataset);
int DatasetPollPipe(Dataset *dataset);
int DatasetSendValue(Dataset *dataset, DataStream *stream);
int DatasetHasPipe(const Dataset *dataset);
