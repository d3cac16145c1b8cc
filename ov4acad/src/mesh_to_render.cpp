// The mesh callback of both loading passes: the mesh's properties merged with the context's become
// the core's property record, and the mesh its mesh description; the core builds the render mesh.
#include "ov4acad/face_mesh.h"

#include "ov4acad/cad_util.h"
#include "ov4acad/materials.h"

#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3/rpc_content.h"
#include "ov3/memory.h"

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

void ac_render_properties(const ac_object_properties& merged, const ac_translate_ctx* ctx, _OV3_OBJECT_PROPERTIES* out) {
  const ac_object_properties& p = merged;
  _OV3_OBJECT_PROPERTIES& o = *out;
  o.flags = int32_t(p.flags);
  o.host_word = p.value_3020;
  o.break_angle = p.break_angle;
  o.self_luminance_on = p.self_lum_type;
  o.self_luminance_level = p.self_lum_value;
  std::memcpy(o.self_luminance_color, p.self_lum_colour, sizeof o.self_luminance_color);
  o.decals = p.decals;
  o.waves = p.waves;
  std::memcpy(o.transform, ctx->transform, sizeof o.transform);
  // Patch area, element area, minimum element area, contrast limit.
  for (int i = 0; i < 4; ++i) o.radiosity_params[i] = p.meshing[1 + i];
}

void ac_render_entity(ac_translate_ctx* ctx, int colour_index, _OV3_OBJECT_PROPERTIES* properties, _OV3_ENTITY* e) {
  // The colour: the material's average surface, else a middle grey.
  double rgb[3] = {128.0 / 255, 128.0 / 255, 128.0 / 255};
  if (ctx->material && ctx->material->material && ctx->material->material->Surface) {
    const _OV3_SURFACE* s = ctx->material->material->Surface;
    for (int i = 0; i < 3; ++i) rgb[i] = double(s->DiffuseReflectionColor[i]) * s->DiffuseReflectance;
  }
  *e = _OV3_ENTITY{};
  e->properties = properties;
  e->light = ctx->own_light;
  e->light_list = ctx->folder_light;
  e->material = ac_geometry_material_ref(ctx->document, ctx->material);
  e->target = ctx->group_prims;
  e->host_pointer = ctx->group_rmeshes;
  e->memory = ctx->group_memory;
  e->prim_counter = ctx->group_prim_count;
  e->counters = ctx->group_counters;
  e->bounds = ctx->group_box;
  e->area_total = ctx->group_area;
  for (int i = 0; i < 3; ++i) e->attr_bytes[i] = channel(rgb[i]);
  e->attr_bytes[3] = BYTE(colour_index & 0xff);
}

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
  ac_render_properties(p, ctx, &o);
  o.mapping = mesh->mapping;
  // A content object's mesh: its file, placed by its own insert, kept a render mesh.
  if (mesh->content) {
    o.flags |= int32_t(mesh->content->property_flags);
    std::memcpy(o.transform, mesh->content->transform, sizeof o.transform);
    lstrcpynW(o.content_file, mesh->content->file, 512);
  }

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

  _OV3_ENTITY e;
  ac_render_entity(ctx, p.colour_index, &o, &e);
  e.mesh = desc.get();
  e.build_flags = BYTE(mesh->extra_flags & 0x2);
  e.face_count = (mesh->extra_flags & 0x2) ? mesh->extra_value : int(faces);
  _OV3_RPC_MESH* before = doc->rpc_meshes;
  const int made = ov_create_mesh(doc, &e);
  // The content mesh the core listed keeps its own copy of the object's parameter block.
  if (made && mesh->content && mesh->content->length > 0 && doc->rpc_meshes != before && doc->rpc_meshes) {
    if (void* copy = ov_malloc(mesh->content->length)) {
      std::memcpy(copy, mesh->content->block, size_t(mesh->content->length));
      doc->rpc_meshes->block = copy;
      doc->rpc_meshes->length = mesh->content->length;
    }
  }
  return made;
}
