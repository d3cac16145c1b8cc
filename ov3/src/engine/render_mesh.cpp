// Turning a host's mesh description into primitives: the choice of mesh kind, and the render mesh
// builder that fans each polygon into type-2 faces over a shared attribute record.
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/matrix.h"
#include "ov3/mesh.h"
#include "ov3/rpc_content.h"
#include "document/document_internal.h"

#include <climits>
#include <cmath>

OV3_RMESH_MAKER ov_rmesh_maker = nullptr;

namespace {

void grow_bounds(double* bounds, const float p[3]) {
  for (int a = 0; a < 3; ++a) {
    if (p[a] < static_cast<float>(bounds[a])) bounds[a] = p[a];
    if (p[a] > static_cast<float>(bounds[a + 3])) bounds[a + 3] = p[a];
  }
}

}  // namespace

OV3_API int ov_build_render_mesh(_OV3_DOCUMENT* document, _OV3_ENTITY* entity) {
  _OV3_MESH_DESC* mesh = entity->mesh;
  if (!mesh || mesh->vertex_count <= 0) return 0;
  if (!entity->properties) entity->properties = &mesh->properties;

  // Everything the build adds to the host's records is collected here and handed over only once the
  // whole mesh is made, so a build that runs out of memory leaves the document as it was.
  double bounds[6];
  if (entity->bounds) {
    for (int i = 0; i < 6; ++i) bounds[i] = entity->bounds[i];
  } else {
    for (int a = 0; a < 3; ++a) bounds[a] = 1e12, bounds[a + 3] = -1e15;
  }
  double area = 0.0;
  _OV3_ENTITY local = *entity;
  local.area_total = &area;

  _OV3_YFACE tmpl{};
  tmpl.head.vft = y_mesh_get_vft();
  tmpl.attr = static_cast<_OV3_YMESH_ATTR*>(ov_new_initialized_object(entity->memory, sizeof(_OV3_YMESH_ATTR)));
  if (!tmpl.attr) return 0;
  _OV3_PRIM* prim = &tmpl.head;
  if (!ov_prim_set_attributes(document, prim, &local)) return 0;

  const bool face_table = (entity->build_flags & 0x2) != 0;
  _OV3_PRIM_ATTR_FACES* faces_node = nullptr;
  if (face_table) {
    faces_node = static_cast<_OV3_PRIM_ATTR_FACES*>(ov_new_initialized_object(entity->memory, sizeof(_OV3_PRIM_ATTR_FACES)));
    const int count = entity->face_count > 0 ? entity->face_count : 0;
    _OV3_PRIM** faces = nullptr;
    if (faces_node && count > 0)
      faces = static_cast<_OV3_PRIM**>(ov_new_initialized_object(entity->memory, count * sizeof(_OV3_PRIM*)));
    if (!faces_node || (count > 0 && !faces)) return 0;
    faces_node->head.kind = 10;
    faces_node->count = count;
    faces_node->faces = faces;
    prim->vft->add_attr(prim, &faces_node->head);
    prim->vft->set_flags(prim, OV3_PROP_FACE_TABLE, 1);
    auto* entry = static_cast<_OV3_RPC_MESH*>(ov_new_initialized_object(entity->memory, sizeof(_OV3_RPC_MESH)));
    if (!entry) return 0;
    const _OV3_OBJECT_PROPERTIES* props = entity->properties;
    lstrcpynW(entry->content_file, props->content_file, 512);
    entry->content_frame = props->content_frame;
    entry->content_variant = props->content_variant;
    double reciprocal = 0.0, pivot = 0.0;
    InvertMatrix(props->transform, entry->inverse, &reciprocal, &pivot);
    entry->attributes = tmpl.attr;
    entry->next = document->rpc_meshes;
    document->rpc_meshes = entry;
  }

  if (entity->properties->break_angle == -1.0) entity->properties->break_angle = document->default_break_angle;

  const int nv = mesh->vertex_count;
  // Every entry and every vertex is written whole here, so neither is zero-filled first.
  constexpr int kEntry = static_cast<int>(sizeof(_OV3_YVERTEX_ENTRY));
  if (nv > INT_MAX / kEntry) return 0;
  auto* table = static_cast<_OV3_YVERTEX_ENTRY*>(ov_malloc(nv * kEntry));
  if (!table) return 0;
  for (int i = 0; i < nv; ++i) {
    auto* v = static_cast<_OV3_YVERTEX*>(ov_new_object(entity->memory, sizeof(_OV3_YVERTEX)));
    if (!v) {
      free_vtx_table(table, i);
      return 0;
    }
    for (int a = 0; a < 3; ++a) {
      v->position[a] = static_cast<float>(mesh->vertices[3 * i + a]);
      v->normal[a] = 0.0f;
    }
    v->uv[0][0] = v->uv[0][1] = v->uv[1][0] = v->uv[1][1] = 0;
    grow_bounds(bounds, v->position);
    table[i] = {nullptr, v, 0};
  }

  _OV3_PRIM* first = nullptr;  // the faces made, newest first
  _OV3_PRIM* oldest = nullptr;
  int made = 0;
  for (_OV3_MESH_POLYGON_NODE* node = mesh->polygons; node; node = node->next) {
    const _OV3_MESH_POLYGON* poly = node->polygon;
    if (!poly) continue;
    for (int i = 2; i < poly->count; ++i) {
      const int corners[3] = {poly->indices[0], poly->indices[i - 1], poly->indices[i]};
      _OV3_PRIM* face = y_mesh_add_face_ex(&local, table, corners, prim, tmpl.attr, 0, face_table ? 1 : 0);
      if (!face) {
        free_vtx_table(table, nv);
        return 0;
      }
      if (face_table && poly->face_index >= 0 && poly->face_index < faces_node->count)
        faces_node->faces[poly->face_index] = face;
      face->next = first;
      first = face;
      if (!oldest) oldest = face;
      ++made;
    }
  }
  free_vtx_table(table, nv);

  if (first) {
    oldest->next = *entity->target;
    *entity->target = first;
  }
  if (entity->bounds)
    for (int i = 0; i < 6; ++i) entity->bounds[i] = bounds[i];
  if (entity->area_total) *entity->area_total += area;
  if (entity->counters) {
    entity->counters[OV3_COUNT_VERTICES] += nv;
    entity->counters[OV3_COUNT_FACES] += made;
    entity->counters[OV3_COUNT_TRIANGLES] += made;
  }
  if (entity->prim_counter) *entity->prim_counter += made;
  return 1;
}

OV3_API int ov_create_mesh(_OV3_DOCUMENT* document, _OV3_ENTITY* entity) {
  if (!document || !entity) return 0;
  const _OV3_OBJECT_PROPERTIES* props = entity->properties ? entity->properties
                                                           : (entity->mesh ? &entity->mesh->properties : nullptr);
  const bool render_mesh = props && (props->flags & OV3_PROP_RENDER_MESH);
  ov_document_geometry_added(document);
  if (document->render_method == 1 && !render_mesh) return ov_rmesh_maker ? ov_rmesh_maker(document, entity) : 0;
  return ov_build_render_mesh(document, entity);
}
