#pragma once
// A progress bar's fraction and text are written by a working thread while the window's thread
// paints them: both sides go through these, which exchange the two under one lock.
#include "ov3/dialogs.h"

// Stores the fraction and, formatted from it, the text "<percent>%" (rounded as `round` says: the
// nearest whole percent, or the percent cut down).
void ov_progress_bar_store(_OV3_PROGRESS_BAR* bar, double fraction, bool round);
// Stores the fraction and a text of the caller's. Hosts may read the fraction alone without the lock
// (it is written and read atomically), never the text.
void ov_progress_bar_store_text(_OV3_PROGRESS_BAR* bar, double fraction, const WCHAR* text);
// The fraction last stored.
double ov_progress_bar_fraction(const _OV3_PROGRESS_BAR* bar);
// A consistent copy of the fraction and text, for painting.
void ov_progress_bar_snapshot(const _OV3_PROGRESS_BAR* bar, double* fraction, WCHAR (&text)[64]);
