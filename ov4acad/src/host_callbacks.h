#pragma once
// The coordinate converters the drawing code shares. The core's callbacks beside them in
// host_callbacks.cpp are declared by the core (ov3/host_callbacks.h).
#include <windows.h>

#include "adscodes.h"

// Points (vector 0) or displacements (vector 1) between the world and the current user coordinate
// system. 1, or 0 when the CAD program cannot convert.
int ac_wcs_to_ucs(const double* in, double* out, int vector);
int ac_ucs_to_wcs(const double* in, double* out, int vector);
// A point of an entity's own coordinate system into the world. 1, or 0 for a name that is no entity.
int ac_ecs_to_wcs(const double* in, const ads_name entity, double* out);
// A world point into the coordinate system of a normal vector. 1, or 0 for a zero normal.
int ac_wcs_to_ocs(const double* in, const double* normal, double* out);
