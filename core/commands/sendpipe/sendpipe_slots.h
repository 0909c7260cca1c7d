#pragma once
// The command's 100 pipe slots. A slot in use holds a dataset whose streams
// take their values from the slot's table of doubles, so writing the table
// changes what the next packet sends.

#include "dataset.h"

enum { SENDPIPE_SLOTS = 100 };

typedef struct SendPipeSlot {
  Dataset *dataset;  // owned; its pipe is the slot's send pipe
  double *values;    // owned; element i is the value cell of stream i
} SendPipeSlot;

extern SendPipeSlot sendpipe_slots[SENDPIPE_SLOTS];

int SlotInUse(int slot);
// Destroys the slot's dataset (closing its pipe) and frees its table, then
// moves every later slot one place down.
void CloseSlot(int slot);
// Releases one slot without moving the others (a failed open).
void ReleaseSlot(int slot);
