#include "sendpipe_slots.h"

#include <stdlib.h>

SendPipeSlot sendpipe_slots[SENDPIPE_SLOTS];

int SlotInUse(int slot) { return sendpipe_slots[slot].dataset || sendpipe_slots[slot].values; }

void ReleaseSlot(int slot) {
  SendPipeSlot *s = &sendpipe_slots[slot];
  if (s->dataset) DatasetDestroy(s->dataset, 1);
  free(s->values);
  s->dataset = NULL;
  s->values = NULL;
}

void CloseSlot(int slot) {
  if (!SlotInUse(slot)) return;
  ReleaseSlot(slot);
  // Callers rely on the renumbering: the pipe of slot k+1 becomes slot k.
  for (int k = slot; k < SENDPIPE_SLOTS - 1; k++) sendpipe_slots[k] = sendpipe_slots[k + 1];
  sendpipe_slots[SENDPIPE_SLOTS - 1].dataset = NULL;
  sendpipe_slots[SENDPIPE_SLOTS - 1].values = NULL;
}
