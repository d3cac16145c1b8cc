// Turning a host's mesh description into primitives: the choice of mesh kind, and the render mesh
// builder that fans each polygon into type-2 faces over a shared attribute record.
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/matrix.h"
#include "ov3/mesh.h"
#include "ov3/raytrace.h"
#include "ov3/rpc_content.h"
#include "document/document_internal.h"
#include "engine/build_threads.h"
#include "engine/mesh_normals.h"
#include "memory/populate.h"

#include <climits>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

OV3_RMESH_MAKER ov_rmesh_maker = nullptr;

namespace {

void grow_bounds(double* bounds, const float p[3]) {
  for (int a = 0; a < 3; ++a) {
    if (p[a] < static_cast<float>(bounds[a])) bounds[a] = p[a];
    if (p[a] > static_cast<float>(bounds[a + 3])) bounds[a + 3] = p[a];
  }
}


// A large mesh's faces are made on the build threads, the same faces with the same normals as one
// after another would give, in the same places of the document's memory list:
// 1. every face's normal and area (the faces are independent);
// 2. the vertex normals: each thread takes the corners of its share of the vertex indices, in face
//    order, so that each vertex's running mean takes its faces in the order it always did; a corner
//    whose normal is beyond the smoothing limit of every variant so far starts a variant;
// 3. on this thread, in face order, every face's record and every variant's vertex cut from the
//    memory list where the builder one face at a time would cut them, and the areas summed;
// 4. the records filled in.
constexpr int kFacesOnThreads = 1 << 14;

struct Corners {
  int v[3];  // in the face's corner order (reversed for a reversed mesh)
  int face_index;
};

// A further variant of a vertex, made in step 2.
struct Variant {
  float normal[3];
  int faces;
  int next;    // the next variant of the same vertex (an index into the same thread's variants), or -1
  int vertex;  // the vertex index
  _OV3_YVERTEX* made;
};

// A corner's vertex: -1 for the vertex itself, else variant `ref >> 4` of thread `ref & 15`.
constexpr int kThreadBits = 4;
static_assert(OV3_MAX_RAYTRACE_THREADS <= (1 << kThreadBits), "a corner's reference names its build thread");

bool faces_on_threads(_OV3_ENTITY& local, _OV3_YVERTEX_ENTRY* table, int nv, const std::vector<Corners>& tris,
                      const _OV3_PRIM* prim, _OV3_YMESH_ATTR* attr, bool face_table, _OV3_PRIM_ATTR_FACES* faces_node,
                      double& area, _OV3_PRIM** made, int threads) {
  const int n = static_cast<int>(tris.size());
  const double limit = local.properties ? local.properties->break_angle : 0.0;
  // Written whole below, so not zero-filled first.
  const std::unique_ptr<float[]> normals(new float[static_cast<size_t>(n) * 3]);
  const std::unique_ptr<double[]> areas(new double[n]);
  const std::unique_ptr<int[]> refs(new int[static_cast<size_t>(n) * 3]);
  ov_populate_pages(normals.get(), static_cast<size_t>(n) * 3 * sizeof(float));
  ov_populate_pages(areas.get(), static_cast<size_t>(n) * sizeof(double));
  ov_populate_pages(refs.get(), static_cast<size_t>(n) * 3 * sizeof(int));
  std::vector<int> first_variant(nv, -1);
  std::vector<std::vector<Variant>> variants(threads);
  auto variant_of = [&](int ref) -> Variant& {
    return variants[ref & ((1 << kThreadBits) - 1)][ref >> kThreadBits];
  };

  ov_on_build_threads(threads, [&](int t) {
    for (int k = n * static_cast<int64_t>(t) / threads; k < n * static_cast<int64_t>(t + 1) / threads; ++k) {
      const int* c = tris[k].v;
      ov_face_normal_and_area(table[c[0]].vertex->position, table[c[1]].vertex->position,
                              table[c[2]].vertex->position, &normals[3 * static_cast<size_t>(k)], &areas[k]);
    }
  });
  auto share_vertices = [&](int t) {
    const int lo = static_cast<int>(nv * static_cast<int64_t>(t) / threads);
    const int hi = static_cast<int>(nv * static_cast<int64_t>(t + 1) / threads);
    std::vector<Variant>& own = variants[t];
    for (int k = 0; k < n; ++k)
      for (int c = 0; c < 3; ++c) {
        const int i = tris[k].v[c];
        if (i < lo || i >= hi) continue;
        const float* fn = &normals[3 * static_cast<size_t>(k)];
        int& ref = refs[3 * static_cast<size_t>(k) + c];
        _OV3_YVERTEX_ENTRY& e = table[i];
        if (e.faces == 0) {
          for (int a = 0; a < 3; ++a) e.vertex->normal[a] = fn[a];
          e.faces = 1;
          ref = -1;
          continue;
        }
        if (ov_normal_within(e.vertex->normal, fn, limit)) {
          ov_take_face_normal(e.vertex->normal, e.faces, fn);
          ++e.faces;
          ref = -1;
          continue;
        }
        int last = -1, j = first_variant[i];
        for (; j >= 0; last = j, j = own[j].next)
          if (ov_normal_within(own[j].normal, fn, limit)) break;
        if (j >= 0) {
          ov_take_face_normal(own[j].normal, own[j].faces, fn);
          ++own[j].faces;
        } else {
          j = static_cast<int>(own.size());
          own.push_back(Variant{{fn[0], fn[1], fn[2]}, 1, -1, i, nullptr});
          (last >= 0 ? own[last].next : first_variant[i]) = j;
        }
        ref = (j << kThreadBits) | t;
      }
  };
  std::atomic<bool> short_of_memory{false};
  ov_on_build_threads(threads, [&](int t) {
    try {
      share_vertices(t);
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
    }
  });
  if (short_of_memory) return false;

  const unsigned size = face_table ? sizeof(_OV3_YFACE_UV) : sizeof(_OV3_YFACE);
  for (int k = 0; k < n; ++k) {
    auto* f = static_cast<_OV3_YFACE*>(ov_new_object(local.memory, size));
    if (!f) return false;
    made[k] = &f->head;
    area += areas[k];
    for (int c = 0; c < 3; ++c) {
      const int ref = refs[3 * static_cast<size_t>(k) + c];
      if (ref < 0) continue;
      Variant& v = variant_of(ref);
      if (v.made) continue;
      v.made = static_cast<_OV3_YVERTEX*>(ov_new_object(local.memory, sizeof(_OV3_YVERTEX)));
      if (!v.made) return false;
    }
  }

  ov_on_build_threads(threads, [&](int t) {
    for (Variant& v : variants[t]) {
      *v.made = *table[v.vertex].vertex;
      for (int a = 0; a < 3; ++a) v.made->normal[a] = v.normal[a];
    }
    for (int k = n * static_cast<int64_t>(t) / threads; k < n * static_cast<int64_t>(t + 1) / threads; ++k) {
      auto* f = reinterpret_cast<_OV3_YFACE*>(made[k]);
      f->head.next = k > 0 ? made[k - 1] : nullptr;
      f->head.vft = prim->vft;
      f->attr = attr;
      for (int c = 0; c < 3; ++c) {
        const int ref = refs[3 * static_cast<size_t>(k) + c];
        f->vertex[c] = ref < 0 ? table[tris[k].v[c]].vertex : variant_of(ref).made;
        f->normal[c] = normals[3 * static_cast<size_t>(k) + c];
      }
      f->area = static_cast<float>(areas[k]);
      f->uv_room = face_table ? 1 : 0;
      if (face_table) {
        auto* uv = reinterpret_cast<_OV3_YFACE_UV*>(f);
        uv->texture = -1;
        std::memset(uv->uv, 0, sizeof uv->uv);
      }
    }
  });
  if (face_table)
    for (int k = 0; k < n; ++k)
      if (tris[k].face_index >= 0 && tris[k].face_index < faces_node->count)
        faces_node->faces[tris[k].face_index] = made[k];
  return true;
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
  ov_populate_pages(table, static_cast<size_t>(nv) * kEntry);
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
  const int threads = ov_build_thread_count();
  // The faces' corner order, read once from the template: every face answers its flags from the
  // attributes it shares.
  const bool core_faces = prim->vft == y_mesh_get_vft();
  const bool reverse = core_faces && (prim->vft->get_flags(prim) & OV3_PROP_REVERSE) != 0;
  std::vector<Corners> tris;
  if (threads > 1 && core_faces) {
    try {
      size_t count = 0;
      for (_OV3_MESH_POLYGON_NODE* node = mesh->polygons; node; node = node->next)
        if (node->polygon && node->polygon->count > 2) count += static_cast<size_t>(node->polygon->count - 2);
      if (count >= static_cast<size_t>(kFacesOnThreads)) tris.reserve(count);
      ov_populate_pages(tris.data(), tris.capacity() * sizeof(Corners));
      for (_OV3_MESH_POLYGON_NODE* node = mesh->polygons; count >= static_cast<size_t>(kFacesOnThreads) && node;
           node = node->next) {
        const _OV3_MESH_POLYGON* poly = node->polygon;
        if (!poly) continue;
        for (int i = 2; i < poly->count; ++i) {
          const int a = poly->indices[0], b = poly->indices[i - 1], c = poly->indices[i];
          tris.push_back(Corners{{reverse ? c : a, b, reverse ? a : c}, poly->face_index});
        }
      }
    } catch (const std::bad_alloc&) {
      tris.clear();
    }
  }
  if (static_cast<int>(tris.size()) >= kFacesOnThreads && tris.size() < static_cast<size_t>(INT_MAX >> kThreadBits)) {
    bool whole = false;
    made = static_cast<int>(tris.size());
    try {
      const std::unique_ptr<_OV3_PRIM*[]> faces(new _OV3_PRIM*[made]);
      whole = faces_on_threads(local, table, nv, tris, prim, tmpl.attr, face_table, faces_node, area, faces.get(),
                               threads);
      if (whole) oldest = faces[0], first = faces[made - 1];
    } catch (const std::bad_alloc&) {
      whole = false;
    }
    free_vtx_table(table, nv);
    if (!whole) return 0;
  } else {
    std::vector<Corners>().swap(tris);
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
  }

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
