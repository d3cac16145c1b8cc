#pragma once
// Decals as LISP lists: one description of 27 items per decal (image name, projection, origin, the
// two axes, the four extents, strength, bump, flags, radius, v, kt, kDt, the mask's type, flags,
// colour, range and blur, kSh, nSh, shine colour, index of refraction, attenuation, luminance), the
// record they are read into and the conversions to and from the core's decal.
#include <windows.h>

#include "adscodes.h"

#include <cstdint>

struct _OV3_DECAL;

namespace ov4 {

// One description read from a list; reals pass through single precision, points stay doubles.
struct ac_lisp_decal {
  ac_lisp_decal* next;
  WCHAR image[256];
  int32_t projection;
  double origin[3];
  double axis1[3];
  double axis2[3];
  float a, b, c, d;  // azimuth and altitude start and stop; c, d width and height when planar
  float strength, bump;
  int32_t flags;
  float radius;
  float v_squared;   // 1 - kDr
  float kt, kDt;
  int32_t mask_type, mask_flags;
  float mask_color[3];
  float mask_range, mask_blur;
  float kSh, nSh;
  float shine_color[3];
  float ior, attenuation, luminance;
};

constexpr int kLispDecalItems = 27;
constexpr int kDecalImageUnits = 255;

// A record with every item at its default (ov_calloc; null when out of memory).
ac_lisp_decal* ac_new_lisp_decal();
void ac_free_lisp_decals(ac_lisp_decal* first);
// Reads the descriptions of a list argument (p at its opening bracket): 1 read (*out the chain,
// null for none), 0 when the list ends inside a description, -1 when an image name is longer than
// kDecalImageUnits or memory ran out.
int ac_read_lisp_decals(const resbuf* p, ac_lisp_decal** out);
// A new core decal (ac_new_decal's defaults) carrying the description; null when out of memory.
_OV3_DECAL* ac_lisp_decal_to_core(const ac_lisp_decal* decal);
// The 27 items of a core decal, between list brackets, appended after *tail (moved to the last).
void ac_core_decal_to_lisp(const _OV3_DECAL* decal, resbuf** tail);

}  // namespace ov4
