#pragma once
// The frame times of a recording: frame k (from 0) at k times dt, each
// product in double precision, as (0:frames-1)' * dt gives them.
#include <stddef.h>

// Fills times[0..frames-1], on a few threads when the column is long
// enough to pay for them.
void LoadTimesFill(double *times, size_t frames, double dt);
