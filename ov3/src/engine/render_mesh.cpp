// Turning a host's mesh description into primitives: the choice of mesh kind, and the render mesh
// builder that fans each polygon into type-2 faces over a shared attribute record.
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/matrix.h"
#include "ov3/mesh.h"
#include "ov3/rpc_content.h"
#include "document/document_internal.h"
#include "engine/build_threads.h"
#include "engine/mesh_build.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

OV3_RMESH_MAKER ov_rmesh_maker = nullptr;

namespace {

void grow_bounds(double* bounds, const float p[3]) {
  for (int a = 0; a < 3; ++a) {
    if (p[a] < static_cast<float>(bounds[a])) bounds[a] = p[a];
    if (p[a] > static_cast<float>(bounds[a + 3])) bounds[a + 3] = p[a];
  }
}

// A large mesh's faces, made on several threads: what one face at a time makes, in the same order
// and with the same vertex variants. A vertex's variants depend only on the normals of the faces
// that share it, taken in the order of the faces, so the vertices are shared out among the threads
// and each walks its vertices' corners in that order. Face records are cut in order from the mesh's
// memory list; the few vertex variants come from a list per thread that joins the mesh's memory.
constexpr int kParallelTriangles = 16384;
constexpr int kVerticesPerRun = 4096;

struct Triangle {
  int corner[3];
  int face_index;
};

// Fills faces (oldest first); false when memory ran out.
bool make_faces_on_threads(_OV3_ENTITY* desc, _OV3_YVERTEX_ENTRY* table, int nv, const std::vector<Triangle>& triangles,
                           const _OV3_PRIM* pattern, _OV3_YMESH_ATTR* attributes, int threads,
                           std::vector<_OV3_YFACE*>& faces, double* area) {
  const int n = static_cast<int>(triangles.size());
  faces.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Every field is written below, so the record is not zero-filled.
    faces[static_cast<size_t>(i)] = static_cast<_OV3_YFACE*>(ov_new_object(desc->memory, sizeof(_OV3_YFACE)));
    if (!faces[static_cast<size_t>(i)]) return false;
  }
  const double limit = desc->properties ? desc->properties->break_angle : 0.0;
  // The corners as the faces take them, orientation applied, and each face's area.
  std::vector<int> corners(static_cast<size_t>(n) * 3);
  std::vector<double> areas(static_cast<size_t>(n));
  ov_on_build_threads(threads, [&](int t) {
    for (int i = n * t / threads; i < n * (t + 1) / threads; ++i) {
      _OV3_YFACE* f = faces[static_cast<size_t>(i)];
      f->head.next = pattern->next;
      f->head.vft = pattern->vft;
      f->attr = attributes;
      f->uv_room = 0;
      const int flags = f->head.vft->get_flags ? f->head.vft->get_flags(&f->head) : attributes->flags;
      const bool reverse = (flags & OV3_PROP_REVERSE) != 0;
      const int* c = triangles[static_cast<size_t>(i)].corner;
      const int corner[3] = {reverse ? c[2] : c[0], c[1], reverse ? c[0] : c[2]};
      const _OV3_YVERTEX* const at[3] = {table[corner[0]].vertex, table[corner[1]].vertex, table[corner[2]].vertex};
      ov_mesh_face_normal(at, f->normal, &areas[static_cast<size_t>(i)]);
      f->area = static_cast<float>(areas[static_cast<size_t>(i)]);
      for (int v = 0; v < 3; ++v) corners[static_cast<size_t>(3 * i + v)] = corner[v];
    }
  });
  // Summed in the order of the faces, as one face at a time sums them.
  for (double a : areas) *area += a;
  // Each vertex's corners, in the order of the faces.
  std::vector<int> start(static_cast<size_t>(nv) + 1, 0);
  for (int k : corners) ++start[static_cast<size_t>(k) + 1];
  for (int v = 0; v < nv; ++v) start[static_cast<size_t>(v) + 1] += start[static_cast<size_t>(v)];
  std::vector<int> order(corners.size());
  {
    std::vector<int> at(start.begin(), start.end() - 1);
    for (int k = 0; k < 3 * n; ++k) order[static_cast<size_t>(at[static_cast<size_t>(corners[static_cast<size_t>(k)])]++)] = k;
  }
  std::vector<_OV3_MEMORY_LIST*> lists(static_cast<size_t>(threads), nullptr);
  std::atomic<int> next_run{0};
  std::atomic<bool> failed{false};
  const int runs = (nv + kVerticesPerRun - 1) / kVerticesPerRun;
  ov_on_build_threads(threads, [&](int t) {
    _OV3_MEMORY_LIST*& list = lists[static_cast<size_t>(t)];
    if (!ov_init_memory_list(&list, desc->memory->block_size)) {
      failed.store(true);
      return;
    }
    for (;;) {
      const int run = next_run.fetch_add(1);
      if (run >= runs || failed.load(std::memory_order_relaxed)) return;
      for (int v = run * kVerticesPerRun; v < std::min(nv, (run + 1) * kVerticesPerRun); ++v)
        for (int j = start[static_cast<size_t>(v)]; j < start[static_cast<size_t>(v) + 1]; ++j) {
          const int k = order[static_cast<size_t>(j)];
          _OV3_YFACE* f = faces[static_cast<size_t>(k / 3)];
          f->vertex[k % 3] = ov_mesh_corner_vertex(list, table, v, f->normal, limit);
          if (!f->vertex[k % 3]) {
            failed.store(true);
            return;
          }
        }
    }
  });
  for (_OV3_MEMORY_LIST* list : lists) {
    if (!list) continue;
    ov_memory_list_adopt(desc->memory, list);
    ov_free_memory_list(&list);
    ov_free(list);
  }
  return !failed.load();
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
  const int threads = face_table ? 1 : ov_build_thread_count();
  std::vector<Triangle> triangles;
  if (threads > 1) {
    // Fanned in list order, as below; a small mesh is made one face at a time.
    size_t count = 0;
    for (_OV3_MESH_POLYGON_NODE* node = mesh->polygons; node; node = node->next)
      if (node->polygon && node->polygon->count > 2) count += static_cast<size_t>(node->polygon->count - 2);
    if (count >= static_cast<size_t>(kParallelTriangles)) triangles.reserve(count);
    for (_OV3_MESH_POLYGON_NODE* node = count >= static_cast<size_t>(kParallelTriangles) ? mesh->polygons : nullptr; node;
         node = node->next)
      if (const _OV3_MESH_POLYGON* poly = node->polygon)
        for (int i = 2; i < poly->count; ++i)
          triangles.push_back({{poly->indices[0], poly->indices[i - 1], poly->indices[i]}, poly->face_index});
    // Corners outside the vertex table are left to the one-face maker, as they always were.
    const bool inside = std::all_of(triangles.begin(), triangles.end(), [nv](const Triangle& t) {
      return t.corner[0] >= 0 && t.corner[0] < nv && t.corner[1] >= 0 && t.corner[1] < nv && t.corner[2] >= 0 &&
             t.corner[2] < nv;
    });
    if (!inside || triangles.size() < static_cast<size_t>(kParallelTriangles)) triangles.clear();
  }
  if (!triangles.empty()) {
    std::vector<_OV3_YFACE*> faces;
    if (!make_faces_on_threads(&local, table, nv, triangles, prim, tmpl.attr, threads, faces, &area)) {
      free_vtx_table(table, nv);
      return 0;
    }
    for (_OV3_YFACE* f : faces) {
      f->head.next = first;
      first = &f->head;
    }
    oldest = &faces.front()->head;
    made = static_cast<int>(faces.size());
  }
  for (_OV3_MESH_POLYGON_NODE* node = triangles.empty() ? mesh->polygons : nullptr; node; node = node->next) {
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
