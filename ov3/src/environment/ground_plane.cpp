// The infinite ground plane: one process-wide primitive at the document's ground height, tested by
// every ray before the grid walk.
#include "ov3/background.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/prim.h"
#include "ov3/ray.h"

#include "ov3/material_library.h"

namespace {

int get_flags(_OV3_PRIM*);
_OV3_MATERIAL* get_material(_OV3_PRIM*);
_OV3_PRIM_ATTR* get_attr_list(_OV3_PRIM*) { return nullptr; }
int intersect(_OV3_RAY* ray, _OV3_PRIM*, double tmin, double tmax);
int get_mapping(_OV3_PRIM*, _OV3_MAPPING*) { return 0; }
int get_surface(_OV3_PRIM* prim, _OV3_RAY* ray, _OV3_SURFACE* out) {
  return ov_evaluate_material(get_material(prim), ray, out);
}
int set_flags(_OV3_PRIM*, int value, int mode);
int set_material(_OV3_PRIM*, _OV3_MATERIAL_REF* entry);

const _OV3_PRIM_VFT kGroundPlane = {
    200,          get_flags, get_material, nullptr, get_attr_list, intersect,   nullptr, nullptr,
    nullptr,      nullptr,   nullptr,      nullptr, get_mapping,   get_surface, nullptr, set_flags,
    set_material, nullptr,   nullptr,      nullptr, nullptr,       nullptr,     nullptr, nullptr,
};

// Written by the set-up before a ray trace starts; only read while workers trace.
struct GroundPlane {
  _OV3_PRIM head;
  int flags;
  _OV3_MATERIAL_REF* material;
  double height;
  bool on;
};

GroundPlane g_ground = {{nullptr, &kGroundPlane}, 0, nullptr, 0.0, false};
_OV3_MATERIAL* g_ground_material;
_OV3_MATERIAL_REF g_ground_entry;

// The plane test within [low, high] and the ray's own bounds, nearer than its nearest hit.
int plane_hit(_OV3_RAY* ray, double low, double high) {
  const double dz = ray->direction[2];
  if (dz < 1e-10 && dz > -1e-10) return 0;
  const double t = (g_ground.height - ray->origin[2]) * ray->inverse[2];
  if (!(t >= low && t <= high && t >= ray->tmin && t <= ray->tmax && t <= ray->t)) return 0;
  ray->t = t;
  ray->hit = &g_ground.head;
  for (int a = 0; a < 3; ++a) {
    ray->hit_point[a] = ray->origin[a] + t * ray->direction[a];
    ray->normal[a] = a == 2 ? 1.0 : 0.0;
    ray->shading_normal[a] = ray->normal[a];
  }
  return 1;
}

int get_flags(_OV3_PRIM*) { return g_ground.flags; }

_OV3_MATERIAL* get_material(_OV3_PRIM*) { return g_ground.material ? g_ground.material->material : nullptr; }

int intersect(_OV3_RAY* ray, _OV3_PRIM*, double tmin, double tmax) { return plane_hit(ray, tmin, tmax); }

int set_flags(_OV3_PRIM*, int value, int mode) {
  if (mode == 0) g_ground.flags = value;
  else if (mode == 1) g_ground.flags |= value;
  else g_ground.flags &= ~value;
  return 1;
}

int set_material(_OV3_PRIM*, _OV3_MATERIAL_REF* entry) {
  g_ground.material = entry;
  return 1;
}

}  // namespace

OV3_API int ov_setup_groundplane(_OV3_DOCUMENT* document) {
  if (!(document->env_flags & OV3_ENV_GROUND)) {
    g_ground.on = false;
    return 0;
  }
  g_ground.height = document->ground_height * document->scale - document->origin[2];
  kGroundPlane.set_flags(&g_ground.head, 0x204, 0);
  // The named material from its library; the plain grey one when none is named or it cannot be loaded.
  free_material(g_ground_material);
  g_ground_material = nullptr;
  if (document->ground_material)
    g_ground_material = ov_load_from_library_ex(document->ground_material, document->ground_library, 1);
  if (!g_ground_material) g_ground_material = ov_build_fake_material();
  g_ground_entry.material = g_ground_material;
  kGroundPlane.set_material(&g_ground.head, &g_ground_entry);
  g_ground.on = true;
  return 1;
}

OV3_API int ov_init_groundplane(_OV3_DOCUMENT* document) { return ov_setup_groundplane(document); }

OV3_API int ov_groundplane_hit(_OV3_DOCUMENT* document, _OV3_RAY* ray) {
  if (!(ray->flags & OV3_RAY_NO_GROUND) && (document->env_flags & OV3_ENV_GROUND) && g_ground.on &&
      plane_hit(ray, -1e15, 1e12)) {
    ray->ground_hit = 1;
    return 1;
  }
  ray->ground_hit = 0;
  return 0;
}
