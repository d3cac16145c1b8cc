#pragma once
// What the plant part shapes and the tapered segments share: the record head, the common slots and the
// small geometry of their intersections.
#include "ov3/plant.h"

struct _OV3_SURFACE;
struct _OV3_VOXEL_NODE;

namespace ov_plant {

// Every plant primitive begins so: the head and its component's shared attribute record.
struct PlantPrim {
  _OV3_PRIM head;
  _OV3_PLANT_ATTR* attr;
};

inline _OV3_PLANT_ATTR* attr_of(_OV3_PRIM* p) { return reinterpret_cast<PlantPrim*>(p)->attr; }
inline double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void cross(const double a[3], const double b[3], double out[3]) {
  const double x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}

// A table with the shared slots and the kind's own intersection, box, texture frame and surface.
_OV3_PRIM_VFT make_table(int32_t type, int (*intersect)(_OV3_RAY*, _OV3_PRIM*, double, double),
                         int (*bounds)(_OV3_PRIM*, double*), int (*mapping)(_OV3_PRIM*, _OV3_MAPPING*),
                         int (*surface)(_OV3_PRIM*, _OV3_RAY*, _OV3_SURFACE*));
int surface_front(_OV3_PRIM* p, _OV3_RAY* ray, _OV3_SURFACE* out);

void unpack(DWORD packed, double out[3]);
DWORD pack(const double v[3]);
// A part's frame, axis by axis.
void unpack_axes(const DWORD packed[3], double out[3][3]);
void pack_axes(const double (*axes)[3], DWORD out[3]);
void normalise(double n[3]);
// The caller's window, the ray's nearest hit and lower bound, and with `upper` its upper bound.
bool accept(const _OV3_RAY* ray, double t, double tmin, double tmax, bool upper);
void record_hit(_OV3_RAY* ray, _OV3_PRIM* p, double t, const double n[3], const double shading[3]);
void start_bounds(double box[6]);
void grow_bounds(double box[6], const double p[3]);
// Grows the build record's bounds by the eight corners of the primitive's box.
void grow_entity(_OV3_ENTITY* entity, _OV3_PRIM* p);
void* allocate(_OV3_PLANT_COMPONENT* c, _OV3_ENTITY* entity, unsigned size);
// Null (memory) or -1 (allocation limit).
bool failed(void* p);
void push(_OV3_ENTITY* entity, _OV3_PRIM* p);

}  // namespace ov_plant
