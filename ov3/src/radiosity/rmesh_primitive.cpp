// The radiosity-mesh triangle as a render primitive: its method table, the exact ray test on the
// precomputed projection, and the scan that hands every leaf's stored light to a display.
#include "ov3/document.h"
#include "ov3/mapping.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/ray.h"
#include "ov3/screen_frustum.h"
#include "ov3/voxel_grid.h"
#include "radiosity/rmesh_internal.h"

#include <cmath>

// Answers the renderer's calls for one triangle of a radiosity mesh and walks the refined mesh to
// hand lit triangles to a callback. set_prim_geometry precomputes plane, axis code and edge
// coefficients, which intersect and get_bounds later combine with the corners read from the
// element, so it must run again when a corner moves. Flags, material, mapping and attributes live
// in the mesh, so a setter called on one triangle changes them for the whole mesh. The scans read
// ov_scan_stop but do not reset it: a non-zero value ends them, and later ones too, until 0 is
// stored.
volatile int ov_scan_stop = 0;

namespace ov3rad {

double set_prim_geometry(_OV3_RMESH_PRIM* prim, const float* c0, const float* c1, const float* c2) {
  const float* c[3] = {c0, c1, c2};
  const double e1[3] = {double(c1[0]) - c0[0], double(c1[1]) - c0[1], double(c1[2]) - c0[2]};
  const double e2[3] = {double(c2[0]) - c0[0], double(c2[1]) - c0[1], double(c2[2]) - c0[2]};
  const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A triangle without area has a zero cross product; its normal then stays zero instead of being
  // divided by zero, and intersect rejects it as parallel to the ray.
  for (int a = 0; a < 3; ++a) prim->normal[a] = static_cast<float>(len > 0.0 ? n[a] / len : n[a]);
  prim->plane = -(prim->normal[0] * c0[0] + prim->normal[1] * c0[1] + prim->normal[2] * c0[2]);

  // Four bits for each entry: the corner with the smallest x, y, z in bits 0 to 11, the corner
  // with the largest in bits 12 to 23, then the second and first projection axes. Corners (0,0,0),
  // (4,0,0), (0,2,0) have their largest x at corner 1 and largest y at corner 2, and project on
  // axes 0 and 1, which gives 0x01021000. On a tie the lower corner number stays.
  uint32_t code = 0;
  for (int a = 0; a < 3; ++a) {
    int lo = 0, hi = 0;
    for (int k = 1; k < 3; ++k) {
      if (c[k][a] < c[lo][a]) lo = k;
      if (c[k][a] > c[hi][a]) hi = k;
    }
    code |= uint32_t(lo) << (4 * a);
    code |= uint32_t(hi) << (12 + 4 * a);
  }
  // Project along the normal's dominant axis, so the 2-D triangle keeps as much area as it can.
  const double ax = std::fabs(prim->normal[0]), ay = std::fabs(prim->normal[1]), az = std::fabs(prim->normal[2]);
  int first = 0, second = 1;
  if (ax > ay && ax > az) first = 1, second = 2;
  else if (ay > az) first = 0, second = 2;
  code |= uint32_t(second) << 24;
  code |= uint32_t(first) << 28;
  prim->axis_code = code;

  // Each coefficient pair turns a projected offset from corner 0 into the weight of the corner
  // opposite its edge.
  auto coefficients = [&](const float* end, const float* third, float* out) {
    // The perpendicular of the edge from corner 0 to end, dotted with the offset of the third
    // corner, gives twice the projected area with a sign that depends on the winding.
    const double ex = double(end[first]) - c0[first], ey = double(end[second]) - c0[second];
    double px = ey, py = -ex;
    const double tx = double(third[first]) - c0[first], ty = double(third[second]) - c0[second];
    double d = px * tx + py * ty;
    // The sign is forced negative for either winding, which is why intersect negates the sums. For
    // corners (0,0), (4,0), (0,2) the pairs become (0, -0.5) and (-0.25, 0), so the weight of
    // corner 2 is 0.5*dy and that of corner 1 is 0.25*dx; each reaches 1 at its own corner.
    if (d > 0.0) px = -px, py = -py, d = -d;
    double mag = std::fabs(d);
    // Keeps the division finite when the projected triangle has collapsed to a line or point.
    if (mag < 1e-10) mag = 1e-10;
    out[0] = static_cast<float>(px / mag);
    out[1] = static_cast<float>(py / mag);
  };
  coefficients(c1, c2, &prim->coef[0]);
  coefficients(c2, c1, &prim->coef[2]);
  return len;
}

}  // namespace ov3rad

namespace {

// The cast holds only while the _OV3_PRIM head is the first member of _OV3_RMESH_PRIM.
_OV3_RMESH_PRIM* tri(_OV3_PRIM* prim) { return reinterpret_cast<_OV3_RMESH_PRIM*>(prim); }
_OV3_RMESH* mesh_of(_OV3_PRIM* prim) { return tri(prim)->mesh; }

int get_flags(_OV3_PRIM* prim) { return mesh_of(prim)->prim_flags; }

int get_attr_bytes(_OV3_PRIM* prim, BYTE* out4) {
  for (int i = 0; i < 4; ++i) out4[i] = mesh_of(prim)->attr_bytes[i];
  return 1;
}

_OV3_PRIM_ATTR* get_attr_list(_OV3_PRIM* prim) { return mesh_of(prim)->attrs; }

// Solves the plane equation for t, then tests the hit point in the 2-D projection. The ray is
// written only after every test has passed, so a miss leaves an earlier hit intact. Both sides of
// the triangle can be hit, and the stored normal is not turned towards the ray.
int intersect(_OV3_RAY* ray, _OV3_PRIM* prim, double tmin, double tmax) {
  const _OV3_RMESH_PRIM* p = tri(prim);
  const double n[3] = {p->normal[0], p->normal[1], p->normal[2]};
  const double g = n[0] * ray->direction[0] + n[1] * ray->direction[1] + n[2] * ray->direction[2];
  if (g < 1e-10 && g > -1e-10) return 0;
  const double t = -(n[0] * ray->origin[0] + n[1] * ray->origin[1] + n[2] * ray->origin[2] + p->plane) / g;
  // ray->t holds the nearest hit so far, so a farther one is dropped here; tmin and tmax narrow
  // the range further for this call. Written as a negated conjunction, the test also rejects a t
  // that is not a number.
  if (!(t >= ray->tmin && t <= ray->t && t <= ray->tmax && t >= tmin && t <= tmax)) return 0;
  double x[3];
  for (int a = 0; a < 3; ++a) x[a] = ray->origin[a] + t * ray->direction[a];
  _OV3_RMESH_VERTEX* c[3];
  ov_rmesh_element_corners(p->element, c);
  const int first = (p->axis_code >> 28) & 0xF, second = (p->axis_code >> 24) & 0xF;
  const double dx = x[first] - c[0]->position[first], dy = x[second] - c[0]->position[second];
  // With the triangle (0,0), (4,0), (0,2) and a hit at (1,1), l2 is 0.5 and l1 is 0.25, which
  // leaves 0.25 for corner 0.
  const double l2 = -(p->coef[0] * dx + p->coef[1] * dy);
  const double l1 = -(p->coef[2] * dx + p->coef[3] * dy);
  if (l2 < 0.0 || l2 > 1.0 || l1 < 0.0 || l1 > 1.0 || l1 + l2 > 1.0) return 0;
  const double l0 = 1.0 - l1 - l2;
  ray->t = t;
  ray->hit = prim;
  for (int a = 0; a < 3; ++a) {
    ray->hit_point[a] = x[a];
    ray->normal[a] = n[a];
    // The blend of the vertex normals is not brought back to unit length.
    ray->shading_normal[a] = l0 * c[0]->normal[a] + l1 * c[1]->normal[a] + l2 * c[2]->normal[a];
  }
  ray->barycentric[0] = l2;
  ray->barycentric[1] = l1;
  ray->barycentric[2] = l0;
  return 1;
}

// Looks up the extreme corners through the axis code instead of comparing coordinates, so the box
// is right only while the corners keep the order they had when the code was built.
int get_bounds(_OV3_PRIM* prim, double* out6) {
  const _OV3_RMESH_PRIM* p = tri(prim);
  _OV3_RMESH_VERTEX* c[3];
  ov_rmesh_element_corners(p->element, c);
  for (int a = 0; a < 3; ++a) {
    out6[a] = c[(p->axis_code >> (4 * a)) & 0xF]->position[a];
    out6[a + 3] = c[(p->axis_code >> (12 + 4 * a)) & 0xF]->position[a];
  }
  return 1;
}

int grid_insert(_OV3_VOXEL_NODE* node, _OV3_PRIM* prim) {
  _OV3_RMESH_VERTEX* c[3];
  ov_rmesh_element_corners(tri(prim)->element, c);
  double vertices[4 * 3];  // the insertion clips in place and needs room for one more corner
  for (int v = 0; v < 3; ++v)
    for (int a = 0; a < 3; ++a) vertices[3 * v + a] = c[v]->position[a];
  double box[6];
  get_bounds(prim, box);
  ov_voxel_grid_insert(node, prim, 3, vertices, box);
  return 1;
}

// Radiosity faces enter the screen frustum by their triangle, which covers less screen than its box.
int frustum_insert(_OV3_SCREEN_FRUSTUM* frustum, _OV3_PRIM* prim) {
  if (!ov_frustum_enabled(nullptr, nullptr, prim)) return 1;
  _OV3_RMESH_VERTEX* c[3];
  ov_rmesh_element_corners(tri(prim)->element, c);
  double vertices[3 * 3];
  for (int v = 0; v < 3; ++v)
    for (int a = 0; a < 3; ++a) vertices[3 * v + a] = c[v]->position[a];
  return ov_frustum_insert_polygon(frustum, prim, 3, vertices);
}

// Pushes the node itself on the front of the mesh's list, without a copy. It must outlive its
// place there, and adding the node that is already at the head would link it to itself.
int add_attr(_OV3_PRIM* prim, _OV3_PRIM_ATTR* node) {
  _OV3_RMESH* mesh = mesh_of(prim);
  node->next = mesh->attrs;
  mesh->attrs = node;
  return 1;
}

// Mode 0 replaces the flags, 1 sets the given bits and any other mode clears them: flags 6 with
// value 2 and mode 2 become 4.
int set_flags(_OV3_PRIM* prim, int value, int mode) {
  int32_t& flags = mesh_of(prim)->prim_flags;
  if (mode == 0) flags = value;
  else if (mode == 1) flags |= value;
  else flags &= ~value;
  return 1;
}

// The material to shade with: the face's own entry or the host's colour table, by colour number.
_OV3_MATERIAL* get_material(_OV3_PRIM* prim) { return ov_get_color_material(prim, mesh_of(prim)->material); }

// Returns 0 and leaves out untouched when the mesh has no mapping.
int get_mapping(_OV3_PRIM* prim, _OV3_MAPPING* out) {
  const _OV3_MAPPING* mapping = mesh_of(prim)->mapping;
  if (!mapping) return 0;
  return ov_copy_mapping(out, mapping);
}

// Through the table's own material slot, so that a host that replaces it is asked here too.
int get_surface(_OV3_PRIM* prim, _OV3_RAY* ray, _OV3_SURFACE* out) {
  return ov_evaluate_material(prim->vft->get_material(prim), ray, out);
}

// Keeps the pointer, not a copy; get_material resolves it anew on each call, so a later change of
// the entry shows at once.
int set_material(_OV3_PRIM* prim, _OV3_MATERIAL_REF* entry) {
  mesh_of(prim)->material = entry;
  return 1;
}

int set_attr_bytes(_OV3_PRIM* prim, const BYTE* bytes4) {
  for (int i = 0; i < 4; ++i) mesh_of(prim)->attr_bytes[i] = bytes4[i];
  return 1;
}

int set_mapping(_OV3_PRIM* prim, _OV3_MAPPING* mapping) {
  mesh_of(prim)->mapping = mapping;
  return 1;
}

int full_contrast(_OV3_PRIM*) { return 1; }

// All triangles of one mesh answer the same, so the antialiasing sees no edge between them.
void* get_identity(_OV3_PRIM* prim) { return mesh_of(prim); }

// weights3 come in the hit record's order: corner 2, 1, 0.
void* get_vertex_uv(_OV3_PRIM* prim, int uv_set, const float* weights3, float* out2) {
  if (uv_set < 0 || uv_set > 1) return nullptr;
  _OV3_RMESH_VERTEX* c[3];
  ov_rmesh_element_corners(tri(prim)->element, c);
  float uv[3][2];
  // All three corners must yield a coordinate before out2 is written; one failure gives null and
  // leaves out2 as it was.
  for (int k = 0; k < 3; ++k)
    if (!ov_prim_uv_to_float(c[k]->uv[uv_set], uv[k])) return nullptr;
  for (int i = 0; i < 2; ++i) out2[i] = weights3[2] * uv[0][i] + weights3[1] * uv[1][i] + weights3[0] * uv[2][i];
  return out2;
}

// Polygon output of the scan-line preview: the top-level element's corners and vertex normals, the
// material's colour, and its self-luminance weighted by the luminance of its colour.
int draw(_OV3_PRIM* prim, int, INT_PTR, OV3_DRAW_ITEM_FN item, INT_PTR user) {
  const auto* p = reinterpret_cast<const _OV3_RMESH_PRIM*>(prim);
  _OV3_RMESH_VERTEX* c[3];
  ov_rmesh_element_corners(p->element, c);
  const float* corners[3] = {c[0]->position, c[1]->position, c[2]->position};
  const float* normals[3] = {c[0]->normal, c[1]->normal, c[2]->normal};
  _OV3_DRAW_ITEM record;
  ov_prim_draw_triangle(prim, corners, normals, static_cast<int>(user), &record);
  const _OV3_MATERIAL* material = prim->vft->get_material ? prim->vft->get_material(prim) : nullptr;
  // For a blended material, or none, the record keeps what ov_prim_draw_triangle put there.
  if (material && !(material->Flags & OV3_MATERIAL_BLENDED)) {
    for (int k = 0; k < 3; ++k) record.self_luminance_color[k] = material->Color[k];
    record.self_luminance = (0.3f * material->Color[0] + 0.6f * material->Color[1] + 0.1f * material->Color[2]) *
                            material->SelfLuminance;
  }
  // The record lives on this stack frame, so the callback must copy what it wants to keep.
  item(&record);
  return 1;
}

// Entries fill the slots by position: a null has to hold the place of each slot without a
// function, or those after it would shift.
const _OV3_PRIM_VFT kRadiosityMeshFace = {
    1,
    get_flags,
    get_material,
    get_attr_bytes,
    get_attr_list,
    intersect,
    grid_insert,
    frustum_insert,
    get_bounds,
    nullptr,
    draw,
    nullptr,  // get_area: the radiosity mesh has none
    get_mapping,
    get_surface,
    add_attr,
    set_flags,
    set_material,
    set_attr_bytes,
    set_mapping,
    full_contrast,
    get_identity,
    nullptr,
    get_vertex_uv,
    nullptr,
};

// What stays the same for all leaves under one top-level element: side 0 reads the front light and
// 1 the back, and prim is the top element's primitive, however deep the leaf.
struct ScanState {
  OV3_SCAN_FN callback;
  int user;
  int side;
  _OV3_PRIM* prim;
};

// The corner order is the same for both sides; only the colours change. The polygon is valid only
// during the callback.
void emit(ScanState& s, _OV3_RMESH_VERTEX* a, _OV3_RMESH_VERTEX* b, _OV3_RMESH_VERTEX* c) {
  _OV3_SCAN_POLYGON poly{};
  poly.count = 3;
  _OV3_RMESH_VERTEX* v[3] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    const float* color = s.side ? v[k]->back : v[k]->front;
    for (int i = 0; i < 3; ++i) {
      poly.vertex[k].position[i] = v[k]->position[i];
      poly.vertex[k].color[i] = color[i];
    }
  }
  poly.prim = s.prim;
  poly.user = s.user;
  s.callback(&poly);
}

void scan_leaf(ScanState& s, const _OV3_RMESH_ELEMENT* e) {
  _OV3_RMESH_VERTEX* slots[6];
  const BYTE(*triangles)[3];
  const int count = ov_rmesh_leaf_triangles(e, slots, &triangles);
  // Slots of unsplit edges are null, but the chosen triangles name only midpoints that exist.
  for (int t = 0; t < count; ++t) emit(s, slots[triangles[t][0]], slots[triangles[t][1]], slots[triangles[t][2]]);
}

// The colour a display shows for a primitive: its material's average diffuse colour times its
// factor. Through the table's material slot, so that a host's replacement answers here too.

void scan_top_triangles(_OV3_RMESH* head, OV3_SCAN_FN callback, bool normals) {
  // Visits top-level elements only and ignores their refinement. The colour goes into vertex 0
  // alone; the other vertices' colours stay zero, as do the normals when they are not asked for.
  for (_OV3_RMESH* mesh = head; mesh; mesh = mesh->next)
    for (_OV3_RMESH_ELEMENT_NODE* node = mesh->elements; node; node = node->next) {
      const _OV3_RMESH_ELEMENT* e = node->element;
      _OV3_RMESH_VERTEX* c[3];
      ov_rmesh_element_corners(e, c);
      _OV3_SCAN_POLYGON poly{};
      poly.count = 3;
      for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a) {
          poly.vertex[k].position[a] = c[k]->position[a];
          if (normals) poly.vertex[k].normal[a] = c[k]->normal[a];
        }
      ov_prim_average_color(&e->prim->head, poly.vertex[0].color);
      callback(&poly);
    }
}

void scan_triangles(_OV3_DOCUMENT* document, OV3_SCAN_FN callback, bool normals) {
  if (ov_scan_stop || !document || !callback) return;
  scan_top_triangles(document->group_a.rmeshes, callback, normals);
  // The stop is looked at between the two groups, so one raised during the first takes effect when
  // that group is done.
  if (ov_scan_stop) return;
  scan_top_triangles(document->group_b.rmeshes, callback, normals);
}

// An element is a leaf when its first child is null, so a refined element must fill that slot; the
// others may be empty and are skipped.
void scan_tree(ScanState& s, const _OV3_RMESH_ELEMENT* e) {
  if (!e->children[0]) {
    scan_leaf(s, e);
    return;
  }
  for (const _OV3_RMESH_ELEMENT* child : e->children)
    if (child) scan_tree(s, child);
}

}  // namespace

OV3_API const _OV3_PRIM_VFT* rmesh_get_vft(void) { return &kRadiosityMeshFace; }

// Slots 0..2 are the corners, 3..5 the midpoints of edges 0..2. Indexed by the split edges' bits.
OV3_API int ov_rmesh_leaf_triangles(const _OV3_RMESH_ELEMENT* leaf, _OV3_RMESH_VERTEX* slots[6],
                                    const BYTE (**triangles)[3]) {
  // A leaf may be whole while an edge of it is already split. Its triangles then use the midpoint
  // as a corner, so that no gap opens against finer triangles across that edge. Edges 0 and 2
  // split give bits 1 + 4 = 5 and three triangles; the unused rows are zeros, so the count must be
  // respected.
  static const BYTE kSplits[8][4][3] = {
      {{0, 1, 2}},
      {{0, 3, 2}, {3, 1, 2}},
      {{0, 1, 4}, {0, 4, 2}},
      {{0, 3, 4}, {0, 4, 2}, {3, 1, 4}},
      {{0, 1, 5}, {5, 1, 2}},
      {{0, 3, 5}, {3, 1, 5}, {5, 1, 2}},
      {{0, 1, 4}, {0, 4, 5}, {5, 4, 2}},
      {{3, 4, 5}, {0, 3, 5}, {3, 1, 4}, {5, 4, 2}},
  };
  static const int kCounts[8] = {1, 2, 2, 3, 2, 3, 3, 4};
  ov_rmesh_element_corners(leaf, slots);
  int split = 0;
  for (int k = 0; k < 3; ++k) {
    const _OV3_RMESH_EDGE* half = leaf->edges[k]->half[0];
    // The first half's second vertex is taken as the midpoint, so code that splits an edge must
    // keep that order. Further splits of the halves are not considered.
    slots[3 + k] = half ? half->vertex[1] : nullptr;
    if (half) split |= 1 << k;
  }
  *triangles = kSplits[split];
  return kCounts[split];
}

// Hands out each leaf's triangles with the light of the side the eye sees. Returns the stop value
// when stopped, and 0 after a full scan or when document or callback is null.
OV3_API int ov_rmesh_scan(_OV3_DOCUMENT* document, const double eye[3], OV3_SCAN_FN callback, int user) {
  if (ov_scan_stop) return ov_scan_stop;
  if (!document || !callback) return 0;
  _OV3_RMESH* lists[2] = {document->group_a.rmeshes, document->group_b.rmeshes};
  for (_OV3_RMESH* head : lists) {
    for (_OV3_RMESH* mesh = head; mesh; mesh = mesh->next) {
      const bool solid = (mesh->mesh_flags & OV3_RMESH_SOLID) != 0;
      for (_OV3_RMESH_ELEMENT_NODE* node = mesh->elements; node; node = node->next) {
        const _OV3_RMESH_ELEMENT* e = node->element;
        _OV3_RMESH_VERTEX* c[3];
        ov_rmesh_element_corners(e, c);
        const float* n = e->prim->normal;
        // Distance of the eye from the triangle's plane, positive on the normal's side. With the
        // triangle at z = 0 and normal (0,0,1), an eye at z = 3 sees the front and one at z = -3
        // the back; an eye in the plane counts as behind.
        const double facing = (eye[0] - c[0]->position[0]) * n[0] + (eye[1] - c[0]->position[1]) * n[1] +
                              (eye[2] - c[0]->position[2]) * n[2];
        ScanState s{callback, user, facing < 1e-10 ? 1 : 0, &e->prim->head};
        // The back of a solid mesh is left out, with everything below this element.
        if (s.side == 1 && solid) continue;
        scan_tree(s, e);
      }
      // Checked once a mesh, so a mesh that has been begun is still delivered in full.
      if (ov_scan_stop) return ov_scan_stop;
    }
  }
  return 0;
}

OV3_API void ov_scan_radiosity_triangles(_OV3_DOCUMENT* document, void*, OV3_SCAN_FN callback) {
  scan_triangles(document, callback, false);
}

// Same scan as ov_scan_radiosity_triangles, with the vertex normals filled in as well; the second
// argument is ignored in both.
OV3_API void ov_scan_radiosity_triangles_ex(_OV3_DOCUMENT* document, void*, OV3_SCAN_FN callback) {
  scan_triangles(document, callback, true);
}
