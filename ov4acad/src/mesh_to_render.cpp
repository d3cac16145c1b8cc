// The mesh callback of both loading passes: the mesh's properties merged with the context's become
// the core's property record, and the mesh its mesh description; the core builds the render mesh.
#include "ov4acad/face_mesh.h"

#include "ov4acad/cad_util.h"
#include "ov4acad/materials.h"

#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The meshing values that are sizes take the base radiosity mesh size as their unit.
bool is_size(int i) { return i >= 1 && i <= 3; }

void merge(ac_object_properties& p, const ac_translate_ctx* ctx) {
  const ac_object_properties& c = ctx->properties;
  p.flags |= c.flags;
  p.value_3020 |= c.value_3020;
  p.self_lum_type |= c.self_lum_type;
  if (p.break_angle == -1) p.break_angle = c.break_angle;
  const double r = ac_base_mesh_size();
  for (int i = 0; i < 6; ++i) {
    if (p.meshing[i] == -1) p.meshing[i] = c.meshing[i];
    if (is_size(i) && p.meshing[i] > 0) p.meshing[i] *= r;
  }
  p.decals = c.decals;
  p.waves = c.waves;
  if (p.self_lum_value == 0) p.self_lum_value = c.self_lum_value;
  if (p.self_lum_colour[0] == 1 && p.self_lum_colour[1] == 1 && p.self_lum_colour[2] == 1)
    std::memcpy(p.self_lum_colour, c.self_lum_colour, sizeof p.self_lum_colour);
  p.colour_index = c.colour_index;
}

BYTE channel(double v) {
  const double x = v * 255.0 + 0.5;
  return BYTE(x <= 0 ? 0 : x >= 255 ? 255 : int(x));
}

}  // namespace

int ac_mesh_to_render(ac_face_mesh* mesh, ac_translate_ctx* ctx) {
  if (!mesh || !ctx || !ctx->document) return 0;
  _OV3_DOCUMENT* doc = ctx->document;
  ac_object_properties p = mesh->properties;
  merge(p, ctx);
  // An entity whose colour is not its layer's is marked for the core's colour-to-material table.
  // The mark goes to this entity's own mesh only: set on the context it would reach whatever
  // mesh the context makes next.
  if (p.colour_index != ac_get_layer_color(p.layer_name)) p.flags |= 0x100000;

  auto desc = std::make_unique<_OV3_MESH_DESC>();
  std::memset(desc.get(), 0, sizeof(_OV3_MESH_DESC));
  _OV3_OBJECT_PROPERTIES& o = desc->properties;
  o.flags = int32_t(p.flags);
  o.host_word = p.value_3020;
  o.break_angle = p.break_angle;
  o.mapping = mesh->mapping;
  o.self_luminance_on = p.self_lum_type;
  o.self_luminance_level = p.self_lum_value;
  std::memcpy(o.self_luminance_color, p.self_lum_colour, sizeof o.self_luminance_color);
  o.decals = p.decals;
  o.waves = p.waves;
  std::memcpy(o.transform, ctx->transform, sizeof o.transform);
  // Patch area, element area, minimum element area, contrast limit.
  for (int i = 0; i < 4; ++i) o.radiosity_params[i] = p.meshing[1 + i];

  // Every face of the mesh becomes one polygon of the description.
  size_t faces = 0;
  for (const ac_mesh_group* g = mesh->groups; g; g = g->next) faces += size_t(g->face_count);
  std::vector<_OV3_MESH_POLYGON> polys(faces);
  std::vector<_OV3_MESH_POLYGON_NODE> nodes(faces);
  size_t n = 0;
  for (const ac_mesh_group* g = mesh->groups; g; g = g->next)
    for (const ac_mesh_face* f = g->first; f && n < faces; f = f->next, ++n) {
      polys[n] = {0, f->count, f->indices, 0, int(n)};
      nodes[n] = {nullptr, {0, 0, 0}, &polys[n]};
      if (n) nodes[n - 1].next = &nodes[n];
    }
  desc->vertex_count = mesh->vertex_count;
  desc->vertices = mesh->vertices;
  desc->polygons = faces ? nodes.data() : nullptr;
  std::memcpy(desc->bounds, mesh->min, sizeof mesh->min);
  std::memcpy(desc->bounds + 3, mesh->max, sizeof mesh->max);
  desc->flags = int32_t(mesh->extra_flags);
  desc->face_count = int(faces);

  // The colour: the material's average surface, else a middle grey.
  double rgb[3] = {128.0 / 255, 128.0 / 255, 128.0 / 255};
  if (ctx->material && ctx->material->material && ctx->material->material->Surface) {
    const _OV3_SURFACE* s = ctx->material->material->Surface;
    for (int i = 0; i < 3; ++i) rgb[i] = double(s->DiffuseReflectionColor[i]) * s->DiffuseReflectance;
  }

  _OV3_ENTITY e{};
  e.properties = &o;
  e.light = ctx->own_light;
  e.light_list = ctx->folder_light;
  e.material = ac_geometry_material_ref(doc, ctx->material);
  e.target = ctx->group_prims;
  e.host_pointer = ctx->group_rmeshes;
  e.memory = ctx->group_memory;
  e.prim_counter = ctx->group_prim_count;
  e.counters = ctx->group_counters;
  e.mesh = desc.get();
  e.bounds = ctx->group_box;
  e.area_total = ctx->group_area;
  for (int i = 0; i < 3; ++i) e.attr_bytes[i] = channel(rgb[i]);
  e.attr_bytes[3] = BYTE(p.colour_index & 0xff);
  e.build_flags = BYTE(mesh->extra_flags & 0x2);
  e.face_count = (mesh->extra_flags & 0x2) ? mesh->extra_value : int(faces);
  return ov_create_mesh(doc, &e);
}
