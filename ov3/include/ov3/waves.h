#pragma once
// Surface waves: concentric ripples around a centre that tilt an object's shading normal at every hit
// without changing its geometry. An object's waves hang under one attribute node of kind 4 on each of
// its primitives.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/prim.h"

struct _OV3_RAY;

struct _OV3_WAVE {
  struct _OV3_WAVE* next;
  int32_t kind;
  double center[3];
  double frequency;  // 1 / wavelength
  float amplitude;
  float decay;       // 1 - damping: the factor per wavelength of distance
  float phase;       // radians
};

// A host's description of one wave, chained in the order the waves apply.
struct _OV3_HOST_WAVE {
  const WCHAR* name;
  int32_t kind;
  double center[3];
  double wavelength;
  float amplitude;
  float damping;
  float phase;
  struct _OV3_HOST_WAVE* next;
};

struct _OV3_PRIM_ATTR_WAVES {
  struct _OV3_PRIM_ATTR head;  // kind 4
  struct _OV3_WAVE* waves;
};

// Hangs the waves under a new kind-4 node of the primitive; records and node come from the build
// record's memory list and go with the object group. 1, 0 when memory ran out; nothing without waves.
OV3_API int ov_attach_waves(int ignored, struct _OV3_PRIM* prim, const struct _OV3_HOST_WAVE* first,
                            struct _OV3_ENTITY* entity);
// Tilts the normal by the waves of the ray's hit primitive (its first kind-4 node). 1 when applied.
OV3_API int ov_apply_waves(struct _OV3_RAY* ray, double normal[3]);
// One wave at point p.
OV3_API void ov_apply_wave(const struct _OV3_WAVE* wave, const double p[3], double normal[3]);
