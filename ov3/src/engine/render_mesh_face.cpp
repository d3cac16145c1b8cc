// The render mesh face (type 2): a triangle over shared vertex copies, its method table, and the
// face operations that make faces and smooth their vertex normals.
#include "ov3/mapping.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/ray.h"
#include "ov3/screen_frustum.h"
#include "ov3/voxel_grid.h"
#include "engine/face_hit.h"
#include "engine/mesh_normals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>

namespace {

_OV3_YFACE* face_of(_OV3_PRIM* prim) { return reinterpret_cast<_OV3_YFACE*>(prim); }

int get_flags(_OV3_PRIM* prim) { return face_of(prim)->attr->flags; }

int get_attr_bytes(_OV3_PRIM* prim, BYTE* out4) {
  for (int i = 0; i < 4; ++i) out4[i] = face_of(prim)->attr->attr_bytes[i];
  return 1;
}

_OV3_PRIM_ATTR* get_attr_list(_OV3_PRIM* prim) { return face_of(prim)->attr->attrs; }

int get_bounds(_OV3_PRIM* prim, double* out6) {
  const _OV3_YFACE* f = face_of(prim);
  for (int a = 0; a < 3; ++a) {
    out6[a] = 1e12;
    out6[a + 3] = -1e15;
    for (int v = 0; v < 3; ++v) {
      out6[a] = std::fmin(out6[a], f->vertex[v]->position[a]);
      out6[a + 3] = std::fmax(out6[a + 3], f->vertex[v]->position[a]);
    }
  }
  return 1;
}

// A face enters only the cells its triangle crosses.
int grid_insert(_OV3_VOXEL_NODE* node, _OV3_PRIM* prim) {
  const _OV3_YFACE* f = face_of(prim);
  double vertices[4 * 3];
  for (int v = 0; v < 3; ++v)
    for (int a = 0; a < 3; ++a) vertices[3 * v + a] = f->vertex[v]->position[a];
  double box[6];
  get_bounds(prim, box);
  return ov_voxel_grid_insert(node, prim, 3, vertices, box);
}

double get_area(_OV3_PRIM* prim) { return face_of(prim)->area; }

int add_attr(_OV3_PRIM* prim, _OV3_PRIM_ATTR* node) {
  _OV3_YMESH_ATTR* attr = face_of(prim)->attr;
  node->next = attr->attrs;
  attr->attrs = node;
  return 1;
}

int set_flags(_OV3_PRIM* prim, int value, int mode) {
  int32_t& flags = face_of(prim)->attr->flags;
  if (mode == 0) flags = value;
  else if (mode == 1) flags |= value;
  else flags &= ~value;
  return 1;
}

// The material to shade with: the face's own entry or the host's colour table, by colour number.
_OV3_MATERIAL* get_material(_OV3_PRIM* prim) { return ov_get_color_material(prim, face_of(prim)->attr->material); }

int get_mapping(_OV3_PRIM* prim, _OV3_MAPPING* out) {
  const _OV3_MAPPING* mapping = face_of(prim)->attr->mapping;
  if (!mapping) return 0;
  return ov_copy_mapping(out, mapping);
}

// Through the table's own material slot, so that a host that replaces it is asked here too.
int get_surface(_OV3_PRIM* prim, _OV3_RAY* ray, _OV3_SURFACE* out) {
  return ov_evaluate_material(prim->vft->get_material(prim), ray, out);
}

int set_material(_OV3_PRIM* prim, _OV3_MATERIAL_REF* entry) {
  face_of(prim)->attr->material = entry;
  return 1;
}

int set_attr_bytes(_OV3_PRIM* prim, const BYTE* bytes4) {
  for (int i = 0; i < 4; ++i) face_of(prim)->attr->attr_bytes[i] = bytes4[i];
  return 1;
}

int set_mapping(_OV3_PRIM* prim, _OV3_MAPPING* mapping) {
  face_of(prim)->attr->mapping = mapping;
  return 1;
}

int full_contrast(_OV3_PRIM*) { return 1; }

void* get_identity(_OV3_PRIM* prim) { return face_of(prim)->attr; }

// weights3 come in the hit record's order: corner 2, 1, 0. A content mesh's own per-face
// coordinates win; otherwise the corners' pair uv_set, which every corner must have.
void* get_vertex_uv(_OV3_PRIM* prim, int uv_set, const float* weights3, float* out2) {
  const _OV3_YFACE* f = face_of(prim);
  if (f->uv_room) {
    const auto* t = reinterpret_cast<const _OV3_YFACE_UV*>(f);
    if (t->texture >= 0) {
      for (int i = 0; i < 2; ++i)
        out2[i] = weights3[2] * t->uv[0][i] + weights3[1] * t->uv[1][i] + weights3[0] * t->uv[2][i];
      return out2;
    }
  }
  if (uv_set < 0 || uv_set > 1) return nullptr;
  float uv[3][2];
  for (int k = 0; k < 3; ++k)
    if (!ov_prim_uv_to_float(f->vertex[k]->uv[uv_set], uv[k])) return nullptr;
  for (int i = 0; i < 2; ++i) out2[i] = weights3[2] * uv[0][i] + weights3[1] * uv[1][i] + weights3[0] * uv[2][i];
  return out2;
}

// The model display's triangle: the face's corners with their shared normals.
int draw(_OV3_PRIM* prim, int, INT_PTR, OV3_DRAW_ITEM_FN item, INT_PTR user) {
  const auto* f = reinterpret_cast<const _OV3_YFACE*>(prim);
  const float* corners[3] = {f->vertex[0]->position, f->vertex[1]->position, f->vertex[2]->position};
  const float* normals[3] = {f->vertex[0]->normal, f->vertex[1]->normal, f->vertex[2]->normal};
  _OV3_DRAW_ITEM record;
  ov_prim_draw_triangle(prim, corners, normals, static_cast<int>(user), &record);
  item(&record);
  return 1;
}

}  // namespace

const _OV3_PRIM_VFT ov_render_mesh_face_vft = {
    2,
    get_flags,
    get_material,
    get_attr_bytes,
    get_attr_list,
    ov_face_intersect,
    grid_insert,
    ov_frustum_insert_prim_box,
    get_bounds,
    nullptr,
    draw,
    get_area,
    get_mapping,
    get_surface,
    add_attr,
    set_flags,
    set_material,
    set_attr_bytes,
    set_mapping,
    full_contrast,
    get_identity,
    nullptr,  // prepare_view: mesh faces do not turn to the camera
    get_vertex_uv,
    nullptr,
};

namespace {

// The variant of vertex `index` that the face shares: the first that no face took yet or whose
// normal lies within the smoothing limit of the face normal (normal . face normal >= limit), else a
// new variant appended to the chain.
_OV3_YVERTEX* corner_vertex(_OV3_ENTITY* desc, _OV3_YVERTEX_ENTRY* table, int index, const float n[3], double limit) {
  auto close = [&](const _OV3_YVERTEX* v) { return ov_normal_within(v->normal, n, limit); };
  _OV3_YVERTEX_ENTRY* last = nullptr;
  for (_OV3_YVERTEX_ENTRY* e = &table[index]; e; e = e->next) {
    last = e;
    if (e->faces == 0) {
      for (int a = 0; a < 3; ++a) e->vertex->normal[a] = n[a];
      e->faces = 1;
      return e->vertex;
    }
    if (!close(e->vertex)) continue;
    ov_take_face_normal(e->vertex->normal, e->faces, n);
    ++e->faces;
    return e->vertex;
  }
  auto* copy = static_cast<_OV3_YVERTEX*>(ov_new_object(desc->memory, sizeof(_OV3_YVERTEX)));
  auto* variant = static_cast<_OV3_YVERTEX_ENTRY*>(ov_calloc(1, sizeof(_OV3_YVERTEX_ENTRY)));
  if (!copy || !variant) {
    ov_free(variant);
    return nullptr;
  }
  *copy = *table[index].vertex;
  for (int a = 0; a < 3; ++a) copy->normal[a] = n[a];
  variant->vertex = copy;
  variant->faces = 1;
  last->next = variant;
  return copy;
}

}  // namespace

OV3_API const _OV3_PRIM_VFT* y_mesh_get_vft(void) { return &ov_render_mesh_face_vft; }

OV3_API _OV3_PRIM* y_mesh_add_face_ex(_OV3_ENTITY* desc, _OV3_YVERTEX_ENTRY* table, const int corners[3],
                                      const _OV3_PRIM* pattern, _OV3_YMESH_ATTR* attributes, int flat, int extra) {
  const unsigned size = extra ? sizeof(_OV3_YFACE_UV) : sizeof(_OV3_YFACE);
  // Every field is written below, so the record is not zero-filled first.
  auto* f = static_cast<_OV3_YFACE*>(ov_new_object(desc->memory, size));
  if (!f) return nullptr;
  // A host's table may read the face before its corners are set: they read as unset, as they did.
  f->vertex[0] = f->vertex[1] = f->vertex[2] = nullptr;
  f->uv_room = 0;
  f->head.next = pattern->next;
  f->head.vft = pattern->vft;
  f->attr = attributes;
  // The face's own table answers, so a host whose table reads its own object is asked too.
  const int flags = f->head.vft->get_flags ? f->head.vft->get_flags(&f->head) : attributes->flags;
  const bool reverse = (flags & OV3_PROP_REVERSE) != 0;
  const int corner[3] = {reverse ? corners[2] : corners[0], corners[1], reverse ? corners[0] : corners[2]};
  double area = 0.0;
  ov_face_normal_and_area(table[corner[0]].vertex->position, table[corner[1]].vertex->position,
                          table[corner[2]].vertex->position, f->normal, &area);
  f->area = static_cast<float>(area);
  if (desc->area_total) *desc->area_total += area;
  const double limit = desc->properties ? desc->properties->break_angle : 0.0;
  for (int v = 0; v < 3; ++v) {
    f->vertex[v] = flat ? table[corner[v]].vertex : corner_vertex(desc, table, corner[v], f->normal, limit);
    if (!f->vertex[v]) return nullptr;
  }
  if (extra) {
    f->uv_room = 1;
    auto* uv = reinterpret_cast<_OV3_YFACE_UV*>(f);
    uv->texture = -1;
    std::memset(uv->uv, 0, sizeof uv->uv);
  }
  return &f->head;
}

OV3_API _OV3_PRIM* y_mesh_add_face(_OV3_ENTITY* desc, _OV3_YVERTEX_ENTRY* table, const int corners[3],
                                   const _OV3_PRIM* pattern, _OV3_YMESH_ATTR* attributes, int flat) {
  return y_mesh_add_face_ex(desc, table, corners, pattern, attributes, flat, 0);
}

OV3_API int free_vtx_table(_OV3_YVERTEX_ENTRY* table, int vertex_count) {
  if (!table) return 1;
  for (int i = 0; i < vertex_count; ++i) {
    _OV3_YVERTEX_ENTRY* e = table[i].next;
    while (e) {
      _OV3_YVERTEX_ENTRY* next = e->next;
      ov_free(e);
      e = next;
    }
  }
  ov_free(table);
  return 1;
}
