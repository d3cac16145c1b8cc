#pragma once
// A progress bar's fraction and text are written by a working thread while the window's thread
// paints them: both sides go through these, which exchange the two under one lock.
#include "ov3/dialogs.h"

// Stores the fraction and, formatted from it, the text "<percent>%" (rounded as `round` says: the
// nearest whole percent, or the percent cut down).
void ov_progress_bar_store(_OV3_PROGRESS_BAR* bar, double fraction, bool round);
// The fraction last stored.
double ov_progress_bar_fraction(const _OV3_PROGRESS_BAR* bar);
// A consistent copy of the fraction and text, for painting.
void ov_progress_bar_snapshot(const _OV3_PROGRESS_BAR* bar, double* fraction, WCHAR (&text)[64]);
