#pragma once
// The record of one ray and its sample: made for each camera sample, copied for reflection,
// refraction and shadow rays, walked through the scene's indexes and shaded at its hit.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_PRIM;
struct _OV3_LIGHT;
struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

#define OV3_RAY_PRIMARY 1
#define OV3_RAY_REFLECTION 2
#define OV3_RAY_REFRACTION 3
#define OV3_RAY_LIMITED 99  // walks stop at its upper distance bound (shadow rays)

#define OV3_RAY_NO_GROUND 0x1
#define OV3_RAY_NO_BACKGROUND 0x10
// A ray of the exposure pre-pass: the exposure is measured from the scene alone, so the haze, which
// is a display colour taken back through the exposure being measured, is left out (its children
// inherit the flag with the rest of the record).
#define OV3_RAY_MEASURING 0x20

#define OV3_NO_HIT 1e12

struct _OV3_RAY {
  int kind;
  int flags;
  int thread;                     // the worker that traces it
  double origin[3];
  double direction[3];            // unit length
  double inverse[3];              // 1/d; 1e12 for |d| < 1e-10 not negative, -1e15 for negative
  double plane_point[3];          // where the ray crosses the view's image plane
  double raw_direction[3];
  double length;                  // origin to image-plane point
  double pixel_size[2];
  double footprint[2];
  double footprint_growth[2];
  WORD screen[2];                 // position over the image, 0..65535

  // The sample's results.
  double color[3];                // -1, -1, -1 until shaded
  float background_color[3];
  float display_color[3];         // a shadow ray's transmission
  float reset_one;
  float indirect[3];
  double weights[3];
  float background_share;
  WORD material_id;

  int reflection_depth;
  int reflection_limit;
  int refraction_depth;
  int refraction_limit;
  int template_sixteen;
  int refraction_count;

  double sample[2];               // pixel units of the traced area
  int pixel[2];
  int sample_index;               // 0..24
  double subpixel[2];

  double t;                       // nearest hit; 1e12 means none
  double tmin;                    // lower and upper distance bounds
  double tmax;
  _OV3_PRIM* hit;
  double hit_point[3];
  double normal[3];               // geometric
  double oriented_normal[3];
  double shading_normal[3];
  double mapped_normal[3];
  double mapping_point[3];        // the copy of the hit point that texture mapping reads
  double barycentric[3];
  int whole_list;

  // Kept for one walk through the voxel grid.
  double miss_t;                  // the nearest distance as handed to the miss callback
  float walk_value;               // cleared at the start of every walk
  int ground_hit;                 // the ground plane was hit nearer than anything else so far

  // Shading bookkeeping.
  double distance_sum;
  int* stats;
  void* shadow_cache;
  _OV3_LIGHT* light;              // the light a shadow ray tests

  _OV3_DOCUMENT* document;
  _OV3_RENDER_VIEW* view;
  _OV3_RAY* parent;
};

// 1/d with the core's guard for components that count as zero.
inline double ov_ray_inverse_component(double d) {
  if (d >= 1e-10 || d <= -1e-10) return 1.0 / d;
  return d < 0.0 ? -1e15 : 1e12;
}
