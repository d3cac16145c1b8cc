#pragma once
// Waiting for a flag that another thread sets, and the host's exception filter on rendering threads.
#include "ov3/api.h"

#include <windows.h>

// Polls *state every `milliseconds`: with mask 0 until it is 0, otherwise until it has a bit of the
// mask. Returns the last value read; a value that already satisfies the wait returns at once.
OV3_API int ov_wait_for_state_variable_ex(int* state, int milliseconds, int mask);
// 100 ms steps, mask 0xffffff.
OV3_API int ov_wait_for_state_variable(int* state);

OV3_API int ov_install_exception_handler(LPTOP_LEVEL_EXCEPTION_FILTER filter);
// Every rendering thread calls this first; 0 when the host gave no filter.
OV3_API int ov_set_render_exception_filter();
