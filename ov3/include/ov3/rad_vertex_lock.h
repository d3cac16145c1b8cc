#pragma once
// One lock for the vertex colours of radiosity solutions: the solver's batch end and a display
// that recolours the vertices take turns. The lock may be taken again by the thread that holds it.
#include "ov3/api.h"

OV3_API void ov_lock_rad_vertices(void);
OV3_API void ov_unlock_rad_vertices(void);
