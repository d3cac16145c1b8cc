#pragma once
// The progressive preview as the ray-trace request and the display thread reach it.
#include "core/core_state.h"
#include "ov3/raytrace.h"

// Starts the progressive thread for the request (the caller prepared the document and the view):
// 1, or 0 when the thread could not start.
int ov_start_progressive_preview(_OV3_RAYTRACE_ARGS* args);
// Waits for the last progressive thread to end and releases it.
OV3_STATE void ov_reap_progressive_preview();
// 1 while the progressive thread runs.
int ov_preview_running();
void ov_set_preview_image_valid(int valid);
// A traced channel as the preview writes it over the display: raised to the exponent and scaled
// when positive, held within 0..0.95 and looked up in the display gamma table.
OV3_STATE float ov_preview_display_value(float channel, double exponent, double scale);
