#pragma once
// The glow that emitting primitives start a rendering with, taken from the lights they carry. The
// ray tracer and the radiosity solver both run it before they start.
#include "ov3/light.h"
#include "ov3/prim.h"

int ov_compute_source_initial_luminance(struct _OV3_PRIM* first);
