// Radiosity meshes: packed light, building from a host's mesh, the initial meshing into strips,
// patches and elements, the subdivision of one element, and the reset that drops a solution's
// subdivisions.
#include "ov3/radiosity_mesh.h"

#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "radiosity/rmesh_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using ov3rad::luminance;

namespace {

// No mesh parameter ever justifies deeper trees; a stray tiny or negative area stops here.
constexpr int kMaxDepth = 16;
// Caps what make_strip builds from one quad at 500 cells, which is 1000 triangles.
constexpr int kMaxStripCells = 500;

// The result must match the number of side records allocated behind each vertex by
// ov_rmesh_new_vertex; a loop that ran to 2 on a solid mesh would read past the block.
int side_count(const _OV3_RMESH* mesh) { return (mesh->mesh_flags & OV3_RMESH_SOLID) ? 1 : 2; }

// New vertices go in front, so the list runs from newest to oldest. ov_reset_radiosity_mesh
// depends on this order: it cuts off everything ahead of the vertex marked at creation.
void link_vertex(_OV3_RMESH* mesh, _OV3_RMESH_VERTEX* v) {
  v->next = mesh->vertices;
  mesh->vertices = v;
}

// Squared distance, summed in double. It can be compared with an area directly, which spares
// needs_subdivision a square root.
double dist2(const float a[3], const float b[3]) {
  double s = 0.0;
  for (int i = 0; i < 3; ++i) s += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return s;
}

// A zero vector is left as it is, so two opposite normals that cancel do not cause a division by
// zero.
void normalize(float v[3]) {
  const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
  if (len > 0.0)
    for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] / len);
}

// A root element has depth 0 and each split adds 1. The meshing passes compare this with kMaxDepth
// before they split.
int depth_of(const _OV3_RMESH_ELEMENT* e) {
  int d = 0;
  for (; e->parent; e = e->parent) ++d;
  return d;
}

// Texture pairs of an interpolated vertex: a pair that is "none" at either end stays none.
void mix_uv(const _OV3_RMESH_VERTEX* a, const _OV3_RMESH_VERTEX* b, double t, WORD out[2][2]) {
  // The two sets are judged separately, and a zero in either component makes the whole pair
  // "none". Other values are cut to whole numbers: 100 and 201 at t = 0.5 give 150.5, stored as
  // 150.
  for (int set = 0; set < 2; ++set) {
    if (!a->uv[set][0] || !a->uv[set][1] || !b->uv[set][0] || !b->uv[set][1]) {
      out[set][0] = out[set][1] = 0;
      continue;
    }
    for (int i = 0; i < 2; ++i)
      out[set][i] = static_cast<WORD>(a->uv[set][i] + t * (double(b->uv[set][i]) - a->uv[set][i]));
  }
}

// Only the ends and flags are set here. The element slots, halves and parent keep the values of
// the freshly initialized record, and null there means "no neighbour" and "not split".
_OV3_RMESH_EDGE* new_edge(_OV3_MEMORY_LIST* list, _OV3_RMESH_VERTEX* a, _OV3_RMESH_VERTEX* b, uint32_t flags) {
  auto* e = static_cast<_OV3_RMESH_EDGE*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_EDGE)));
  if (!e) return nullptr;
  e->flags = flags;
  e->vertex[0] = a;
  e->vertex[1] = b;
  return e;
}

// Records that `element` runs along the edge starting at `from`.
void set_side(_OV3_RMESH_EDGE* e, const _OV3_RMESH_VERTEX* from, _OV3_RMESH_ELEMENT* element) {
  // There is one slot per direction, so two triangles with the same winding that meet at an edge
  // fill different slots. A later element running the same way takes the slot over.
  if (e->vertex[0] == from) e->forward = element;
  else e->reverse = element;
}

// Null has two meanings: the edge has no second element, or the given element is in neither slot.
_OV3_RMESH_ELEMENT* other_side(const _OV3_RMESH_EDGE* e, const _OV3_RMESH_ELEMENT* element) {
  if (e->forward == element) return e->reverse;
  if (e->reverse == element) return e->forward;
  return nullptr;
}

// Clears only the slots that still name this element, so a neighbour recorded on the same edge
// stays.
void forget(_OV3_RMESH_ELEMENT* element) {
  for (_OV3_RMESH_EDGE* e : element->edges) {
    if (!e) continue;
    if (e->forward == element) e->forward = nullptr;
    if (e->reverse == element) e->reverse = nullptr;
  }
}

// The edge test catches slivers whose area alone would pass. With a limit of 4, a triangle of area
// 3 is still split if one edge is longer than the root of 12, about 3.46. An equilateral triangle
// within the limit has squared sides of about 2.31 times its area, so it passes. A limit of zero
// or less turns splitting off.
bool needs_subdivision(const _OV3_RMESH_ELEMENT* e, double area) {
  if (e->area == 0.0f || area <= 0.0) return false;
  if (e->area > area) return true;
  for (const _OV3_RMESH_EDGE* edge : e->edges)
    if (dist2(edge->vertex[0]->position, edge->vertex[1]->position) > 3.0 * area) return true;
  return false;
}

int32_t* new_patch_record(_OV3_MEMORY_LIST* list) {
  return static_cast<int32_t*>(ov_new_initialized_object(list, 6 * sizeof(int32_t)));
}

// The solver's light at a vertex is the packed colour plus what the packing could not hold; a
// midpoint holds the mean of its ends' light in full, so nothing is lost or made by a split.
void carry_rest(const float rest_a[3], const float rest_b[3], const float mean[3], const BYTE packed[4], float rest[3]) {
  float held[3];
  ov_unpack_color(packed, held);
  // The rest can be negative, because unpacking returns the middle of a step. A grey mean of 1.0
  // packs to mantissa 128 and reads back as 128.5 / 128 = 1.00390625, so the rest gets -0.00390625
  // plus the mean of the ends' rests.
  for (int i = 0; i < 3; ++i) rest[i] = mean[i] + (rest_a[i] + rest_b[i]) * 0.5f - held[i];
}

// One kind of light (direct or indirect) at the midpoint of two vertices: the mean colour, its rest
// and the directions blended by the ends' luminance.
void mean_light(const BYTE a[4], const float rest_a[3], const signed char dir_a[3], const BYTE b[4],
                const float rest_b[3], const signed char dir_b[3], BYTE out[4], float rest[3], signed char dir[3]) {
  float ca[3], cb[3], mean[3], da[3], db[3], d[3];
  ov_unpack_color(a, ca);
  ov_unpack_color(b, cb);
  for (int i = 0; i < 3; ++i) mean[i] = (ca[i] + cb[i]) * 0.5f;
  ov_pack_color(mean, out);
  // Must follow the packing, since the rest is measured against what the packed bytes give back.
  carry_rest(rest_a, rest_b, mean, out, rest);
  ov_unpack_direction(dir_a, da);
  ov_unpack_direction(dir_b, db);
  // The weights come from the packed colours without their rests. An end with zero weight leaves
  // the other end's direction unchanged.
  ov_blend_directions(da, luminance(ca), db, luminance(cb), d);
  ov_pack_direction(d, dir);
}

// The midpoint of an edge carries the mean of its ends' light, so a new element starts from what
// the solution already knows there.
int split_edge(_OV3_MEMORY_LIST* list, _OV3_RMESH* mesh, _OV3_RMESH_EDGE* edge, int edge_flag) {
  // The edge must not be split yet; ov_rmesh_subdivide checks half[0] before calling. Splitting it
  // again would give its two elements different midpoints.
  const int sides = side_count(mesh);
  _OV3_RMESH_VERTEX* a = edge->vertex[0];
  _OV3_RMESH_VERTEX* b = edge->vertex[1];
  _OV3_RMESH_VERTEX* m = ov_rmesh_new_vertex(list, sides == 1);
  if (!m) return 0;
  for (int i = 0; i < 3; ++i) {
    m->position[i] = static_cast<float>((double(a->position[i]) + b->position[i]) * 0.5);
    // The sum is enough here because the normal is scaled to unit length just below.
    m->normal[i] = a->normal[i] + b->normal[i];
  }
  normalize(m->normal);
  mix_uv(a, b, 0.5, m->uv);
  for (int s = 0; s < sides; ++s) {
    const _OV3_RMESH_SIDE& sa = a->sides[s];
    const _OV3_RMESH_SIDE& sb = b->sides[s];
    _OV3_RMESH_SIDE& sm = m->sides[s];
    mean_light(sa.direct, sa.direct_rest, sa.direct_direction, sb.direct, sb.direct_rest, sb.direct_direction,
               sm.direct, sm.direct_rest, sm.direct_direction);
    mean_light(sa.indirect, sa.indirect_rest, sa.indirect_direction, sb.indirect, sb.indirect_rest,
               sb.indirect_direction, sm.indirect, sm.indirect_rest, sm.indirect_direction);
  }
  // An end without a direct record counts as black, so a midpoint next to it gets half of the
  // other end's colour. If neither end has a record, the midpoint gets none either.
  if (a->direct || b->direct) {
    auto* rec = static_cast<_OV3_RMESH_DIRECT*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_DIRECT)));
    if (!rec) return 0;
    static const _OV3_RMESH_DIRECT kNone{};
    const _OV3_RMESH_DIRECT& ra = a->direct ? *a->direct : kNone;
    const _OV3_RMESH_DIRECT& rb = b->direct ? *b->direct : kNone;
    for (int s = 0; s < 2; ++s) {
      for (int i = 0; i < 3; ++i) rec->color[s][i] = (ra.color[s][i] + rb.color[s][i]) * 0.5f;
      float da[3], db[3], d[3];
      ov_unpack_direction(ra.direction[s], da);
      ov_unpack_direction(rb.direction[s], db);
      ov_blend_directions(da, luminance(ra.color[s]), db, luminance(rb.color[s]), d);
      ov_pack_direction(d, rec->direction[s]);
    }
    m->direct = rec;
  }
  // The halves keep the direction of the whole edge: half[0] runs from a to the midpoint, half[1]
  // from the midpoint to b. half_at, the midpoint lookup in ov_rmesh_subdivide and its neighbour
  // search all depend on this. The vertex is linked and the halves attached only once both exist,
  // so running out of memory leaves the edge unsplit.
  _OV3_RMESH_EDGE* h0 = new_edge(list, a, m, static_cast<uint32_t>(edge_flag));
  _OV3_RMESH_EDGE* h1 = new_edge(list, m, b, static_cast<uint32_t>(edge_flag));
  if (!h0 || !h1) return 0;
  h0->parent = h1->parent = edge;
  link_vertex(mesh, m);
  edge->half[0] = h0;
  edge->half[1] = h1;
  return 1;
}

// The half of an element's edge k that touches corner `at`.
_OV3_RMESH_EDGE* half_at(_OV3_RMESH_EDGE* e, const _OV3_RMESH_VERTEX* at) {
  // The edge must already be split and `at` must be one of its ends, because any vertex other than
  // vertex[0] is taken to be vertex[1].
  return e->vertex[0] == at ? e->half[0] : e->half[1];
}

// Edge k must join corner k to the next corner: e0 joins v0 and v1, e1 joins v1 and v2, e2 joins
// v2 and v0. set_side then finds the direction in which the child runs along each edge by
// comparing its starting corner with vertex[0].
_OV3_RMESH_ELEMENT* make_child(_OV3_MEMORY_LIST* list, _OV3_RMESH_ELEMENT* parent, _OV3_RMESH_VERTEX* v0,
                               _OV3_RMESH_VERTEX* v1, _OV3_RMESH_VERTEX* v2, _OV3_RMESH_EDGE* e0,
                               _OV3_RMESH_EDGE* e1, _OV3_RMESH_EDGE* e2) {
  auto* c = static_cast<_OV3_RMESH_ELEMENT*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_ELEMENT)));
  if (!c) return nullptr;
  // Splitting a triangle at its edge midpoints gives four triangles of equal area, so a quarter is
  // exact and needs no new geometry.
  c->area = parent->area * 0.25f;
  c->parent = parent;
  c->prim = parent->prim;
  // Only the initial flag is handed down, not the leaf flag. During initial meshing the parent
  // carries neither, so this takes effect for children made under a marked leaf later on. The pair
  // "initial but not initial leaf" is how reset_element recognises them.
  if (parent->flags & OV3_ELEMENT_INITIAL) c->flags = OV3_ELEMENT_INITIAL;
  c->edges[0] = e0;
  c->edges[1] = e1;
  c->edges[2] = e2;
  set_side(e0, v0, c);
  set_side(e1, v1, c);
  set_side(e2, v2, c);
  return c;
}

// The vertex variant that a face shares: the first whose normal lies within the smoothing limit,
// else a new one appended to the chain.
_OV3_VERTEX_ENTRY* choose_variant(_OV3_MEMORY_LIST* list, _OV3_RMESH* mesh, _OV3_VERTEX_ENTRY* entry,
                                  const float f[3]) {
  _OV3_VERTEX_ENTRY* last = entry;
  for (_OV3_VERTEX_ENTRY* v = entry; v; v = v->next) {
    last = v;
    float* n = v->vertex->normal;
    // The limit is compared with a dot product of unit normals, so it acts as a cosine: 0.5 lets
    // normals up to 60 degrees apart share a vertex. An entry that no face has used yet accepts
    // any normal.
    if (v->faces != 0 && double(n[0]) * f[0] + double(n[1]) * f[1] + double(n[2]) * f[2] < mesh->smoothing_limit)
      continue;
    const double k = v->faces;
    // Running mean over the faces so far. With k = 0 the normal becomes f itself, which is already
    // of unit length; with k = 2 the new face weighs one third. Later results are scaled back to
    // unit length so that the next dot product is still a cosine.
    for (int i = 0; i < 3; ++i) n[i] = static_cast<float>(n[i] * k / (k + 1) + f[i] / (k + 1));
    if (v->faces) normalize(n);
    ++v->faces;
    return v;
  }
  // The entry is a heap block that ov_rmesh_free_vertex_entry_table frees, while its vertex comes
  // from the mesh's memory list and outlives the table.
  auto* variant = static_cast<_OV3_VERTEX_ENTRY*>(ov_calloc(1, sizeof(_OV3_VERTEX_ENTRY)));
  if (!variant) return nullptr;
  _OV3_RMESH_VERTEX* vtx = ov_rmesh_new_vertex(list, side_count(mesh) == 1);
  if (!vtx) {
    ov_free(variant);
    return nullptr;
  }
  std::memcpy(vtx->position, entry->vertex->position, sizeof(vtx->position));
  std::memcpy(vtx->uv, entry->vertex->uv, sizeof(vtx->uv));
  std::memcpy(vtx->normal, f, sizeof(vtx->normal));
  link_vertex(mesh, vtx);
  variant->vertex = vtx;
  variant->faces = 1;
  last->next = variant;
  return variant;
}

// ov_rmesh_add_face registers an edge at both of its ends, so a later face finds it from whichever
// corner it starts at. The node is heap memory; the edge itself belongs to the memory list.
bool add_edge_node(_OV3_VERTEX_ENTRY* v, _OV3_RMESH_EDGE* e) {
  auto* node = static_cast<_OV3_RMESH_EDGE_NODE*>(ov_malloc(sizeof(_OV3_RMESH_EDGE_NODE)));
  if (!node) return false;
  node->edge = e;
  node->next = v->edges;
  v->edges = node;
  return true;
}

void free_edge_nodes(_OV3_RMESH_EDGE_NODE* node) {
  while (node) {
    _OV3_RMESH_EDGE_NODE* next = node->next;
    ov_free(node);
    node = next;
  }
}

// Takes the prim out of the chain without freeing it. A prim that is not in the list changes
// nothing.
void unlink_prim(_OV3_PRIM** list, _OV3_PRIM* prim) {
  for (_OV3_PRIM** p = list; *p; p = &(*p)->next)
    if (*p == prim) {
      *p = prim->next;
      return;
    }
}

// `shared` receives the last shared edge found, so it identifies the edge without doubt only when
// the count is 1.
int count_shared_edges(const _OV3_RMESH_ELEMENT* e, _OV3_RMESH_EDGE** shared) {
  int n = 0;
  for (_OV3_RMESH_EDGE* edge : e->edges)
    if (edge->forward && edge->reverse) {
      ++n;
      *shared = edge;
    }
  return n;
}

// A long thin quad of two triangles becomes a strip of cells that the patch and element passes can
// mesh evenly; its triangles stay whole at their long sides otherwise.
int make_strip(_OV3_MEMORY_LIST* list, _OV3_RMESH* mesh, _OV3_RMESH_ELEMENT* e, _OV3_RMESH_ELEMENT* nb,
               _OV3_RMESH_VERTEX* a, _OV3_RMESH_VERTEX* e1, _OV3_RMESH_VERTEX* b, _OV3_RMESH_VERTEX* e2,
               double l1, double l2, _OV3_PRIM** prims, int* prim_count) {
  const double shorter = std::min(l1, l2), longer = std::max(l1, l2);
  // A cell is aimed at five times the short side, or a fifth of the side of a patch-sized square
  // if that is more. With sides 1 and 40 and a patch area of 100, c = max(5, 2) = 5 and n = 40 / 5
  // + 1 = 9 cells, each about 4.44 long.
  const double c = std::max(5.0 * shorter, 0.2 * std::sqrt(std::max(0.0, double(mesh->patch_area))));
  int n = static_cast<int>(longer / c + 1.0);
  n = std::min(std::max(n, 1), kMaxStripCells);
  _OV3_RMESH_VERTEX *a0, *a1, *b0, *b1;  // side A from a0 to a1, side B from b0 to b1
  // The corners go round the quad as a, e1, b, e2. Either choice puts the long sides into A and B
  // and keeps that order round each cell, so the new triangles wind the same way as the old ones.
  if (l2 >= l1) a0 = a, a1 = e2, b0 = e1, b1 = b;
  else a0 = e2, a1 = b, b0 = a, b1 = e1;

  const int solid = side_count(mesh) == 1;
  auto cut = [&](_OV3_RMESH_VERTEX* from, _OV3_RMESH_VERTEX* to, int i) -> _OV3_RMESH_VERTEX* {
    // The ends return the quad's own corners, so the strip keeps the four original vertices and
    // adds new ones only between them.
    if (i == 0) return from;
    if (i == n) return to;
    _OV3_RMESH_VERTEX* v = ov_rmesh_new_vertex(list, solid);
    if (!v) return nullptr;
    const double t = double(i) / n;
    for (int k = 0; k < 3; ++k) {
      v->position[k] = static_cast<float>(from->position[k] + t * (double(to->position[k]) - from->position[k]));
      // The points in between take the flat normal of the replaced triangle, not a blend of the
      // corner normals.
      v->normal[k] = e->prim->normal[k];
    }
    mix_uv(from, to, t, v->uv);
    link_vertex(mesh, v);
    return v;
  };

  _OV3_RMESH_VERTEX* pa = a0;
  _OV3_RMESH_VERTEX* pb = b0;
  _OV3_RMESH_EDGE* rung = nullptr;  // pa-pb, shared by consecutive cells
  for (int i = 0; i < n; ++i) {
    _OV3_RMESH_VERTEX* qa = cut(a0, a1, i + 1);
    _OV3_RMESH_VERTEX* qb = cut(b0, b1, i + 1);
    if (!qa || !qb) return 0;
    // Only the first cell makes its starting rung; the others take over the closing rung of the
    // cell before. A cell runs along its starting rung in the forward direction and along its
    // closing rung in reverse, so two neighbouring cells fill both slots of the rung they share.
    if (!rung && !(rung = new_edge(list, pa, pb, 0))) return 0;
    _OV3_RMESH_EDGE* side_b = new_edge(list, pb, qb, 0);
    _OV3_RMESH_EDGE* diagonal = new_edge(list, qb, pa, 0);
    _OV3_RMESH_EDGE* next_rung = new_edge(list, qa, qb, 0);
    _OV3_RMESH_EDGE* side_a = new_edge(list, qa, pa, 0);
    if (!side_b || !diagonal || !next_rung || !side_a) return 0;
    // Cell (pa, pb, qb, qa) as the triangles (pa, pb, qb) and (pa, qb, qa).
    _OV3_RMESH_VERTEX* tv[2][3] = {{pa, pb, qb}, {pa, qb, qa}};
    _OV3_RMESH_EDGE* te[2][3] = {{rung, side_b, diagonal}, {diagonal, next_rung, side_a}};
    for (int t = 0; t < 2; ++t) {
      auto* el = static_cast<_OV3_RMESH_ELEMENT*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_ELEMENT)));
      // Needs no initializing because the old triangle's prim is copied over the whole record. The
      // copy still names the old element, so element and geometry are set again right after.
      auto* prim = static_cast<_OV3_RMESH_PRIM*>(ov_new_object(list, sizeof(_OV3_RMESH_PRIM)));
      auto* node =
          static_cast<_OV3_RMESH_ELEMENT_NODE*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_ELEMENT_NODE)));
      int32_t* patch = new_patch_record(list);
      if (!el || !prim || !node || !patch) return 0;
      *prim = *e->prim;
      prim->element = el;
      const double len = ov3rad::set_prim_geometry(prim, tv[t][0]->position, tv[t][1]->position, tv[t][2]->position);
      el->area = static_cast<float>(len * 0.5);
      el->prim = prim;
      // Each strip triangle starts with a patch record of its own, so patch_pass does not make one
      // if the triangle stays whole.
      el->patch = patch;
      for (int k = 0; k < 3; ++k) {
        el->edges[k] = te[t][k];
        set_side(te[t][k], tv[t][k], el);
      }
      prim->head.next = *prims;
      *prims = &prim->head;
      ++*prim_count;
      // The nodes go to the front of the list, behind the point strip_pass has reached, so the new
      // triangles are not examined again in the same pass.
      node->element = el;
      node->next = mesh->elements;
      mesh->elements = node;
    }
    rung = next_rung;
    pa = qa;
    pb = qb;
  }
  // The two replaced triangles leave the host's list, so the count grows by 2n - 2: nine cells add
  // 16.
  unlink_prim(prims, &e->prim->head);
  unlink_prim(prims, &nb->prim->head);
  *prim_count -= 2;
  // The neighbour is only flagged, because its node may lie before or after the current one.
  // strip_pass removes it when it meets it, or in its closing sweep.
  nb->flags |= OV3_ELEMENT_STRIPPED;
  forget(e);
  forget(nb);
  return 1;
}

// Looks for two triangles that share one edge with each other and none with anything else, in
// other words a quad standing alone. Only such a pair can be replaced without tearing edges away
// from other elements.
int strip_pass(_OV3_MEMORY_LIST* list, _OV3_RMESH* mesh, _OV3_PRIM** prims, int* prim_count) {
  for (_OV3_RMESH_ELEMENT_NODE** link = &mesh->elements; *link;) {
    _OV3_RMESH_ELEMENT* e = (*link)->element;
    if (e->flags & OV3_ELEMENT_STRIPPED) {
      *link = (*link)->next;
      continue;
    }
    _OV3_RMESH_EDGE* shared = nullptr;
    _OV3_RMESH_EDGE* nb_shared = nullptr;
    _OV3_RMESH_ELEMENT* nb = nullptr;
    bool replaced = false;
    if (count_shared_edges(e, &shared) == 1) {
      nb = other_side(shared, e);
      if (nb && !(nb->flags & OV3_ELEMENT_STRIPPED) && count_shared_edges(nb, &nb_shared) == 1) {
        _OV3_RMESH_VERTEX* ce[3];
        _OV3_RMESH_VERTEX* cn[3];
        ov_rmesh_element_corners(e, ce);
        ov_rmesh_element_corners(nb, cn);
        // e1 is the end at which e starts along the shared edge. That makes a, e1, b, e2 the order
        // round the quad in e's own winding, which make_strip expects.
        _OV3_RMESH_VERTEX* e1 = shared->forward == e ? shared->vertex[0] : shared->vertex[1];
        _OV3_RMESH_VERTEX* e2 = e1 == shared->vertex[0] ? shared->vertex[1] : shared->vertex[0];
        _OV3_RMESH_VERTEX* a = nullptr;
        _OV3_RMESH_VERTEX* b = nullptr;
        for (int k = 0; k < 3; ++k) {
          if (ce[k] != e1 && ce[k] != e2) a = ce[k];
          if (cn[k] != e1 && cn[k] != e2) b = cn[k];
        }
        if (a && b) {
          const double l1 = std::sqrt(dist2(e1->position, a->position));
          const double l2 = std::sqrt(dist2(b->position, e1->position));
          // The quad must be more than five times as long as it is wide, either way round: sides 1
          // and 6 give 0.167 and qualify, sides 1 and 4 give 0.25 and do not. The zero test
          // protects the division.
          if (l2 != 0.0 && (l1 / l2 > 5.0 || l1 / l2 < 0.2) && needs_subdivision(e, mesh->element_area)) {
            // Remembered before the call because make_strip pushes nodes in front, and `link` may
            // be the list head itself.
            _OV3_RMESH_ELEMENT_NODE* next = (*link)->next;
            if (!make_strip(list, mesh, e, nb, a, e1, b, e2, l1, l2, prims, prim_count)) return 0;
            // The strip's nodes went to the front of the list; drop the replaced element's node.
            for (_OV3_RMESH_ELEMENT_NODE** l = &mesh->elements; *l; l = &(*l)->next)
              if ((*l)->element == e) {
                *l = (*l)->next;
                break;
              }
            // The old link may now lead to the new nodes or to the removed one, so the position is
            // found again by searching for the remembered node. If e was the last in the list,
            // nothing matches and the pass ends.
            link = nullptr;
            for (_OV3_RMESH_ELEMENT_NODE** l = &mesh->elements; *l; l = &(*l)->next)
              if (*l == next) {
                link = l;
                break;
              }
            replaced = true;
            if (!link) break;
          }
        }
      }
    }
    if (!replaced) link = &(*link)->next;
  }
  // A neighbour that the pass had already passed when it was replaced goes as well.
  for (_OV3_RMESH_ELEMENT_NODE** link = &mesh->elements; *link;) {
    if ((*link)->element->flags & OV3_ELEMENT_STRIPPED) *link = (*link)->next;
    else link = &(*link)->next;
  }
  return 1;
}

// Children may already exist when this arrives, because ov_rmesh_subdivide also splits coarser
// neighbours; they are then only descended into. Each level quarters the area, and kMaxDepth stops
// a limit too small to be reached.
int element_pass(_OV3_MEMORY_LIST* list, _OV3_RMESH* mesh, _OV3_RMESH_ELEMENT* e) {
  if (!needs_subdivision(e, mesh->element_area) || depth_of(e) >= kMaxDepth) return 1;
  if (!e->children[0] && !ov_rmesh_subdivide(list, mesh, e, nullptr, nullptr, 0)) return 0;
  for (_OV3_RMESH_ELEMENT* c : e->children)
    if (!element_pass(list, mesh, c)) return 0;
  return 1;
}

// Descends until an element fits the patch limits and makes that one the patch. The finer element
// pass then works below it, so patches are the upper part of the tree and elements the lower.
int patch_pass(_OV3_MEMORY_LIST* list, int* counters, _OV3_RMESH* mesh, _OV3_RMESH_ELEMENT* e) {
  if (needs_subdivision(e, mesh->patch_area) && depth_of(e) < kMaxDepth) {
    // An element that is divided further at this level is not a patch; its descendants are.
    e->flags &= ~OV3_ELEMENT_PATCH;
    if (!e->children[0] && !ov_rmesh_subdivide(list, mesh, e, nullptr, nullptr, 0)) return 0;
    for (_OV3_RMESH_ELEMENT* c : e->children)
      if (!patch_pass(list, counters, mesh, c)) return 0;
    return 1;
  }
  if (counters) ++counters[OV3_COUNT_PATCHES];
  e->flags |= OV3_ELEMENT_PATCH;
  if (!e->patch && !(e->patch = new_patch_record(list))) return 0;
  return element_pass(list, mesh, e);
}

// Marks only leaves, so it has to run after every patch_pass: splitting one element can still
// split a neighbour and turn an earlier leaf into a parent. Inner elements stay unmarked, and
// reset_element walks through them.
void mark_pass(int* counters, _OV3_RMESH_ELEMENT* e) {
  if (!e->children[0]) {
    e->flags |= OV3_ELEMENT_INITIAL | OV3_ELEMENT_INITIAL_LEAF;
    if (counters) ++counters[OV3_COUNT_ELEMENTS];
    return;
  }
  for (_OV3_RMESH_ELEMENT* c : e->children) mark_pass(counters, c);
}

void reset_element(_OV3_RMESH_ELEMENT* e) {
  for (_OV3_RMESH_EDGE* edge : e->edges) {
    // split_edge gives both halves the same flag, so testing the first is enough. Halves from the
    // initial meshing lack the solution flag and stay.
    if (edge->half[0] && (edge->half[0]->flags & OV3_EDGE_SOLUTION)) edge->half[0] = edge->half[1] = nullptr;
    auto added = [](const _OV3_RMESH_ELEMENT* x) {
      return x && (x->flags & OV3_ELEMENT_INITIAL) && !(x->flags & OV3_ELEMENT_INITIAL_LEAF);
    };
    // The slots are cleared while the added elements can still be read; their flags decide what
    // goes, so their memory must not be released before this.
    if (added(edge->forward)) edge->forward = nullptr;
    if (added(edge->reverse)) edge->reverse = nullptr;
  }
  // The initial mesh ends at these leaves. Unhooking the children drops the whole subtree below
  // without visiting it.
  if (e->flags & OV3_ELEMENT_INITIAL_LEAF) {
    e->solver = nullptr;
    for (_OV3_RMESH_ELEMENT*& c : e->children) c = nullptr;
    return;
  }
  for (_OV3_RMESH_ELEMENT* c : e->children)
    if (c) reset_element(c);
}

}  // namespace

// ---- Packed light ------------------------------------------------------------------------------

OV3_API void ov_pack_color(const float rgb[3], BYTE out[4]) {
  // The brightest channel sets one exponent for all three, stored in out[0] with 128 added. For
  // (1, 0.5, 0), frexp gives 0.5 and exponent 1, so the bytes are 129, 128, 64, 0.
  const double m = std::max({double(rgb[0]), double(rgb[1]), double(rgb[2])});
  // Written as a negated test so that a maximum that is not a number also becomes black. Exponent
  // byte 0 is what ov_unpack_color reads as black.
  if (!(m >= 1e-7)) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  int e = 0;
  const double f = std::frexp(m, &e);
  out[0] = static_cast<BYTE>(std::clamp(e + 128, 0, 255));
  for (int i = 0; i < 3; ++i) {
    const double v = rgb[i] * f * 256.0 / m;
    // Negative channels become 0, and fractions are cut off, not rounded.
    out[i + 1] = static_cast<BYTE>(std::clamp(v, 0.0, 255.0));
  }
}

OV3_API void ov_unpack_color(const BYTE packed[4], float rgb[3]) {
  if (packed[0] == 0) {
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    return;
  }
  // The added half puts the result in the middle of the step that packing cut down. The bytes 129,
  // 128, 64, 0 give a scale of 1/128 and read back as 1.00390625, 0.50390625 and 0.00390625.
  const double scale = std::ldexp(1.0, packed[0] - 128) / 256.0;
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>((packed[i + 1] + 0.5) * scale);
}

// Components are cut towards zero: 0.5 becomes 63 and reads back as about 0.496. The range is kept
// symmetric, so -128 does not occur and unpacking stays within -1 to 1.
OV3_API void ov_pack_direction(const float direction[3], signed char out[3]) {
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<signed char>(std::clamp(double(direction[i]) * 127.0, -127.0, 127.0));
}

OV3_API void ov_unpack_direction(const signed char packed[3], float direction[3]) {
  for (int i = 0; i < 3; ++i) direction[i] = packed[i] / 127.0f;
}

// Returns the combined weight, which can serve as the weight of the result in a further blend.
// `out` may be the same array as either input. If both weights are zero the first direction is
// taken, which avoids dividing by zero. Weights 3 and 1 on the x and y axes give (0.75, 0.25, 0),
// scaled to about (0.949, 0.316, 0).
OV3_API double ov_blend_directions(const float d1[3], double w1, const float d2[3], double w2, float out[3]) {
  if (w2 == 0.0) {
    std::memmove(out, d1, 3 * sizeof(float));
  } else if (w1 == 0.0) {
    std::memmove(out, d2, 3 * sizeof(float));
  } else {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>((w1 * d1[i] + w2 * d2[i]) / (w1 + w2));
    normalize(out);
  }
  return w1 + w2;
}

// ---- Records -----------------------------------------------------------------------------------

OV3_API void ov_rmesh_element_corners(const _OV3_RMESH_ELEMENT* element, _OV3_RMESH_VERTEX* corners[3]) {
  // Elements store edges, not corners. The slot the element holds on edge 0 tells which way it
  // runs and so gives corners 0 and 1; corner 2 is the end of edge 1 that is not on edge 0. An
  // element found in neither slot is read as forward.
  const _OV3_RMESH_EDGE* e0 = element->edges[0];
  const bool forward = e0->forward == element ? true : e0->reverse == element ? false : true;
  corners[0] = forward ? e0->vertex[0] : e0->vertex[1];
  corners[1] = forward ? e0->vertex[1] : e0->vertex[0];
  const _OV3_RMESH_EDGE* e1 = element->edges[1];
  corners[2] = (e1->vertex[1] == corners[0] || e1->vertex[1] == corners[1]) ? e1->vertex[0] : e1->vertex[1];
}

// The vertex and its side records are one block, with `sides` pointing just behind the vertex. A
// vertex must therefore not be copied by value to another place, or its sides would still be the
// original's.
OV3_API _OV3_RMESH_VERTEX* ov_rmesh_new_vertex(_OV3_MEMORY_LIST* list, int solid) {
  const int sides = solid ? 1 : 2;
  auto* v = static_cast<_OV3_RMESH_VERTEX*>(
      ov_new_initialized_object(list, sizeof(_OV3_RMESH_VERTEX) + sides * sizeof(_OV3_RMESH_SIDE)));
  if (!v) return nullptr;
  v->sides = reinterpret_cast<_OV3_RMESH_SIDE*>(v + 1);
  return v;
}

// Has three outcomes: the element, null when memory runs out, and the pointer value -1 for a face
// without area. A caller must test for -1 before using the result; such a face is neither linked
// into the mesh nor added to the total area.
OV3_API _OV3_RMESH_ELEMENT* ov_rmesh_add_face(_OV3_MEMORY_LIST* list, _OV3_RMESH* mesh, _OV3_VERTEX_ENTRY* table,
                                              const int corners[3], const _OV3_PRIM* pattern, double* total_area) {
  auto* pat = const_cast<_OV3_PRIM*>(pattern);
  const int flags = pat->vft->get_flags ? pat->vft->get_flags(pat) : mesh->prim_flags;
  int idx[3] = {corners[0], corners[1], corners[2]};
  // Swapping the first and third corner turns the winding round, and with it the face normal and
  // the direction along each edge.
  if (flags & OV3_PROP_REVERSE) std::swap(idx[0], idx[2]);
  _OV3_VERTEX_ENTRY* entry[3] = {&table[idx[0]], &table[idx[1]], &table[idx[2]]};

  auto* element = static_cast<_OV3_RMESH_ELEMENT*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_ELEMENT)));
  auto* prim = static_cast<_OV3_RMESH_PRIM*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_PRIM)));
  if (!element || !prim) return nullptr;
  prim->head.next = pattern->next;
  prim->head.vft = pattern->vft;
  prim->solid = (mesh->mesh_flags & OV3_RMESH_SOLID) ? 1 : 0;
  prim->mesh = mesh;
  prim->element = element;
  element->prim = prim;

  const float* p[3] = {entry[0]->vertex->position, entry[1]->vertex->position, entry[2]->vertex->position};
  float u[3], v[3], n[3];
  for (int i = 0; i < 3; ++i) u[i] = p[1][i] - p[0][i], v[i] = p[2][i] - p[0][i];
  n[0] = u[1] * v[2] - u[2] * v[1];
  n[1] = u[2] * v[0] - u[0] * v[2];
  n[2] = u[0] * v[1] - u[1] * v[0];
  // The squares are summed in float, so the length of a very small face can underflow to 0.
  // set_prim_geometry is then asked for it, and only a zero from there as well makes the face
  // degenerate. Its normal also stands in below, where dividing by flen is not possible.
  const float flen = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  double area = 0.5 * flen;
  if (area == 0.0) {
    const double len = ov3rad::set_prim_geometry(prim, p[0], p[1], p[2]);
    area = 0.5 * len;
    if (area == 0.0) return reinterpret_cast<_OV3_RMESH_ELEMENT*>(-1);
  }
  float face_normal[3];
  for (int i = 0; i < 3; ++i) face_normal[i] = flen > 0.0f ? n[i] / flen : prim->normal[i];
  element->area = static_cast<float>(area);

  // The variants are chosen before the edges because edges are matched by vertex. Two faces share
  // an edge only if they chose the same variant at both ends, so a crease sharper than the
  // smoothing limit leaves them unconnected.
  _OV3_VERTEX_ENTRY* variant[3];
  for (int k = 0; k < 3; ++k)
    if (!(variant[k] = choose_variant(list, mesh, entry[k], face_normal))) return nullptr;
  for (int k = 0; k < 3; ++k) {
    _OV3_RMESH_VERTEX* a = variant[k]->vertex;
    _OV3_RMESH_VERTEX* b = variant[(k + 1) % 3]->vertex;
    _OV3_RMESH_EDGE* edge = nullptr;
    // Both directions are accepted, since a neighbour with the same winding runs along the edge
    // the other way.
    for (_OV3_RMESH_EDGE_NODE* node = variant[k]->edges; node && !edge; node = node->next)
      if ((node->edge->vertex[0] == a && node->edge->vertex[1] == b) ||
          (node->edge->vertex[0] == b && node->edge->vertex[1] == a))
        edge = node->edge;
    if (!edge) {
      if (!(edge = new_edge(list, a, b, 0))) return nullptr;
      if (!add_edge_node(variant[k], edge)) return nullptr;
      if (variant[(k + 1) % 3] != variant[k] && !add_edge_node(variant[(k + 1) % 3], edge)) return nullptr;
    }
    set_side(edge, a, element);
    element->edges[k] = edge;
  }
  ov3rad::set_prim_geometry(prim, variant[0]->vertex->position, variant[1]->vertex->position,
                            variant[2]->vertex->position);

  // Linked last, so that a face that ran out of memory leaves no element in the mesh.
  auto* node = static_cast<_OV3_RMESH_ELEMENT_NODE*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH_ELEMENT_NODE)));
  if (!node) return nullptr;
  node->element = element;
  node->next = mesh->elements;
  mesh->elements = node;
  if (total_area) *total_area += area;
  return element;
}

// The order matters: strips replace root elements, patches and elements then grow trees under the
// roots, and marking comes last to record the final leaves. Subdividing does not touch the node
// list, so the later loops can walk it while the trees grow.
OV3_API int ov_rmesh_end(_OV3_MEMORY_LIST* list, int* counters, _OV3_RMESH* mesh, _OV3_PRIM** prims,
                         int* prim_count) {
  if (mesh->elements) {
    // The first prim answers for the whole mesh. A render mesh keeps its faces as they are and
    // gets no patches, counts or leaf marks.
    _OV3_PRIM* first = &mesh->elements->element->prim->head;
    if (first->vft->get_flags && (first->vft->get_flags(first) & OV3_PROP_RENDER_MESH)) return 1;
  }
  int dummy_count = 0;
  if (!prim_count) prim_count = &dummy_count;
  _OV3_PRIM* dummy_list = nullptr;
  if (!prims) prims = &dummy_list;
  if (!strip_pass(list, mesh, prims, prim_count)) return 0;
  for (_OV3_RMESH_ELEMENT_NODE* node = mesh->elements; node; node = node->next)
    if (!patch_pass(list, counters, mesh, node->element)) return 0;
  for (_OV3_RMESH_ELEMENT_NODE* node = mesh->elements; node; node = node->next) mark_pass(counters, node->element);
  return 1;
}

// The first entry of each vertex lies in the table itself, and only the chained variants are
// blocks of their own. Vertices and edges are left alone because they belong to the mesh's memory
// list.
OV3_API int ov_rmesh_free_vertex_entry_table(_OV3_VERTEX_ENTRY* table, int count) {
  if (!table) return 0;
  for (int i = 0; i < count; ++i) {
    free_edge_nodes(table[i].edges);
    for (_OV3_VERTEX_ENTRY* v = table[i].next; v;) {
      _OV3_VERTEX_ENTRY* next = v->next;
      free_edge_nodes(v->edges);
      ov_free(v);
      v = next;
    }
  }
  ov_free(table);
  return 1;
}

// Splits a triangle into three corner triangles and a middle one. An element that already has
// children succeeds at once without counting, so callers and the neighbour recursion may ask
// twice.
OV3_API int ov_rmesh_subdivide(_OV3_MEMORY_LIST* list, _OV3_RMESH* mesh, _OV3_RMESH_ELEMENT* element, int* counter,
                               void* context, int edge_flag) {
  if (element->children[0]) return 1;
  _OV3_RMESH_VERTEX* c[3];
  ov_rmesh_element_corners(element, c);
  // An edge that the neighbour has already split keeps its midpoint, so both sides use the same
  // vertex and no gap opens between them.
  for (_OV3_RMESH_EDGE* e : element->edges)
    if (!e->half[0] && !split_edge(list, mesh, e, edge_flag)) return 0;
  _OV3_RMESH_VERTEX* m[3];
  for (int k = 0; k < 3; ++k) m[k] = element->edges[k]->half[0]->vertex[1];
  _OV3_RMESH_EDGE* i12 = new_edge(list, m[1], m[2], 0);
  _OV3_RMESH_EDGE* i20 = new_edge(list, m[2], m[0], 0);
  _OV3_RMESH_EDGE* i01 = new_edge(list, m[0], m[1], 0);
  if (!i12 || !i20 || !i01) return 0;
  _OV3_RMESH_EDGE** e = element->edges;
  // The children keep the parent's winding. The middle one holds the forward slot of all three
  // inner edges and the corner ones the reverse slots, so the four are neighbours of one another
  // from the start.
  _OV3_RMESH_ELEMENT* kids[4] = {
      make_child(list, element, c[0], m[0], m[2], half_at(e[0], c[0]), i20, half_at(e[2], c[0])),
      make_child(list, element, m[0], c[1], m[1], half_at(e[0], c[1]), half_at(e[1], c[1]), i01),
      make_child(list, element, m[2], m[1], c[2], i12, half_at(e[1], c[2]), half_at(e[2], c[2])),
      make_child(list, element, m[1], m[2], m[0], i12, i20, i01),
  };
  for (_OV3_RMESH_ELEMENT* k : kids)
    if (!k) return 0;
  // Attached only once all four exist, so no element is left with part of its children.
  for (int k = 0; k < 4; ++k) element->children[k] = kids[k];
  // One leaf becomes four, a gain of three.
  if (counter) *counter += 3;
  if (context) {
    auto* ctx = static_cast<_OV3_RMESH_SUBDIVIDE_CONTEXT*>(context);
    if (ctx->init_element)
      for (_OV3_RMESH_ELEMENT* k : kids) ctx->init_element(ctx, k);
  }
  // A coarser neighbour is split too, so neighbouring leaves never differ by more than one level.
  for (int k = 0; k < 3; ++k) {
    // An edge without a parent was not made by splitting, so no coarser element can lie across it.
    // If the opposite slot is filled, the neighbour is already as fine. Otherwise the neighbour is
    // looked up on the parent edge in the same slot, which works because halves run the same way
    // as the whole. The recursion moves to coarser elements and so comes to an end.
    _OV3_RMESH_EDGE* edge = e[k];
    if (!edge->parent) continue;
    const bool along = edge->vertex[0] == c[k];
    if ((along ? edge->reverse : edge->forward) != nullptr) continue;
    _OV3_RMESH_ELEMENT* coarse = along ? edge->parent->reverse : edge->parent->forward;
    if (coarse && !coarse->children[0] && !ov_rmesh_subdivide(list, mesh, coarse, counter, context, edge_flag))
      return 0;
  }
  return 1;
}

OV3_API int ov_reset_radiosity_mesh(_OV3_DOCUMENT* document) {
  _OV3_RMESH* lists[2] = {document->group_a.rmeshes, document->group_b.rmeshes};
  for (_OV3_RMESH* head : lists)
    for (_OV3_RMESH* mesh = head; mesh; mesh = mesh->next) {
      for (_OV3_RMESH_ELEMENT_NODE* node = mesh->elements; node; node = node->next) reset_element(node->element);
      // Vertices are added in front, so everything before the marked one came after creation and
      // is cut off. A mesh without a mark keeps its vertices and their direct records.
      _OV3_RMESH_VERTEX* marked = mesh->vertices;
      while (marked && !(marked->flags & OV3_RVERTEX_CREATION_MARK)) marked = marked->next;
      if (!marked) continue;
      mesh->vertices = marked;
      for (_OV3_RMESH_VERTEX* v = marked; v; v = v->next) v->direct = nullptr;
    }
  // Has to come after the loops: they read flags of added elements and clear the pointers to them,
  // which must not be followed once this memory is gone.
  ov_free_memory_list(&document->element_memory);
  document->group_a.counters[OV3_COUNT_SOLUTION_ELEMENTS] = 0;
  document->group_b.counters[OV3_COUNT_SOLUTION_ELEMENTS] = 0;
  return 1;
}

OV3_API int ov_rmesh_cleanup_prim_list(_OV3_PRIM* list) {
  if (!list) return 0;
  _OV3_PRIM* p = list;
  while (p && p->vft) p = p->next;
  if (!p) return 1;
  // p is the first removed entry; everything removed after it is unlinked.
  for (_OV3_PRIM* prev = p; prev->next;) {
    // `prev` stays put after an unlink, so several removed entries in a row are all taken out.
    // Entries are unlinked, not freed.
    if (!prev->next->vft) prev->next = prev->next->next;
    else prev = prev->next;
  }
  return 1;
}

OV3_API void ov_rmesh_set_params(_OV3_DOCUMENT* document, _OV3_RMESH* mesh, const _OV3_OBJECT_PROPERTIES* properties) {
  const double smoothing = properties ? properties->break_angle : -1.0;
  // -1 stands for "use the document's value". Despite its name the number is used as a cosine,
  // since choose_variant compares it with a dot product of normals.
  mesh->smoothing_limit = static_cast<float>(smoothing == -1.0 ? document->default_break_angle : smoothing);
  // The document keeps contrast first; the object keeps patch, element, minimum element, contrast.
  // A zeroed record sets nothing: 0 is no usable value for any of the four.
  const double* own = properties ? properties->radiosity_params : nullptr;
  // The two indices differ because the records are ordered differently: the object's patch area at
  // 0 falls back to the document's at 1. Without an own record every value comes from the
  // document.
  auto pick = [&](int own_index, int doc_index) {
    const double v = own ? own[own_index] : -1.0;
    return static_cast<float>(v == -1.0 || v == 0.0 ? document->mesh_params[doc_index] : v);
  };
  mesh->patch_area = pick(0, 1);
  mesh->element_area = pick(1, 2);
  mesh->min_element_area = pick(2, 3);
  mesh->contrast_limit = pick(3, 0);
}

OV3_API int ov_create_rmesh(_OV3_DOCUMENT* document, _OV3_ENTITY* entity) {
  if (!document || !entity || !entity->mesh || entity->mesh->vertex_count <= 0 || !entity->memory) return 0;
  _OV3_MESH_DESC* desc = entity->mesh;
  // A copy, so that the description's properties can fill in for missing ones without changing the
  // host's entity.
  _OV3_ENTITY local = *entity;
  if (!local.properties) local.properties = &desc->properties;
  _OV3_MEMORY_LIST* list = entity->memory;

  auto* mesh = static_cast<_OV3_RMESH*>(ov_new_initialized_object(list, sizeof(_OV3_RMESH)));
  if (!mesh) return 0;
  _OV3_RMESH_PRIM pattern{};
  pattern.head.vft = rmesh_get_vft();
  pattern.mesh = mesh;
  if (!ov_prim_set_attributes(document, &pattern.head, &local)) return 0;

  ov_rmesh_set_params(document, mesh, local.properties);
  // Must be settled before the first vertex is made, because it decides how many side records each
  // vertex is allocated with.
  if (pattern.head.vft->get_flags(&pattern.head) & OV3_RMESH_SOLID) mesh->mesh_flags |= OV3_RMESH_SOLID;
  const int solid = (mesh->mesh_flags & OV3_RMESH_SOLID) ? 1 : 0;

  // Everything is collected here and handed to the document only when the whole mesh is made, so a
  // mesh that runs out of memory leaves the document as it was.
  double bounds[6];
  for (int a = 0; a < 3; ++a) {
    // Starts from the host's box if there is one, so this mesh can only enlarge it. Otherwise the
    // minimum starts high and the maximum low, and the first vertex sets both.
    bounds[a] = entity->bounds ? entity->bounds[a] : 1e12;
    bounds[a + 3] = entity->bounds ? entity->bounds[a + 3] : -1e15;
  }
  double area = 0.0;
  int counters[15] = {};
  _OV3_PRIM* prims = nullptr;
  int prim_count = 0;

  const int nv = desc->vertex_count;
  // Indexed by the host's vertex numbers. Zeroed entries have no faces yet, so the first face at a
  // vertex uses the entry itself and only a crease adds variants.
  auto* table = static_cast<_OV3_VERTEX_ENTRY*>(ov_calloc(nv, sizeof(_OV3_VERTEX_ENTRY)));
  if (!table) return 0;
  for (int i = 0; i < nv; ++i) {
    _OV3_RMESH_VERTEX* v = ov_rmesh_new_vertex(list, solid);
    if (!v) {
      ov_rmesh_free_vertex_entry_table(table, nv);
      return 0;
    }
    for (int a = 0; a < 3; ++a) {
      const double x = desc->vertices[3 * i + a];
      v->position[a] = static_cast<float>(x);
      bounds[a] = std::min(bounds[a], x);
      bounds[a + 3] = std::max(bounds[a + 3], x);
    }
    link_vertex(mesh, v);
    table[i].vertex = v;
    ++counters[OV3_COUNT_VERTICES];
  }

  for (_OV3_MESH_POLYGON_NODE* pn = desc->polygons; pn; pn = pn->next) {
    const _OV3_MESH_POLYGON* poly = pn->polygon;
    if (!poly || poly->count < 3) continue;
    bool in_range = true;
    const int used = poly->count == 4 ? 4 : 3;
    for (int k = 0; k < used; ++k) in_range &= poly->indices[k] >= 0 && poly->indices[k] < nv;
    if (!in_range) continue;  // a host's bad index must not reach outside the table
    // A quad 0, 1, 2, 3 becomes (0, 1, 2) and (2, 3, 0). The triangles run along the diagonal 0-2
    // in opposite directions and so fill both of its slots, which strip_pass needs to see them as
    // a pair. For a triangle the second row is not used.
    const int tris[2][3] = {{poly->indices[0], poly->indices[1], poly->indices[2]},
                            {poly->indices[2], poly->indices[used - 1], poly->indices[0]}};
    for (int t = 0; t < (used == 4 ? 2 : 1); ++t) {
      _OV3_RMESH_ELEMENT* e = ov_rmesh_add_face(list, mesh, table, tris[t], &pattern.head, &area);
      if (!e) {
        ov_rmesh_free_vertex_entry_table(table, nv);
        return 0;
      }
      // A face without area is skipped and not counted; the rest of the mesh goes on.
      if (e == reinterpret_cast<_OV3_RMESH_ELEMENT*>(-1)) continue;
      e->prim->head.next = prims;
      prims = &e->prim->head;
      ++counters[OV3_COUNT_FACES];
      ++counters[OV3_COUNT_TRIANGLES];
      ++prim_count;
    }
  }
  // The table serves only to match vertices and edges while faces are added. What it pointed to
  // lives on in the memory list.
  ov_rmesh_free_vertex_entry_table(table, nv);
  if (!ov_rmesh_end(list, counters, mesh, &prims, &prim_count)) return 0;
  // The front vertex is now the newest of the initial mesh, strip cuts and midpoints included.
  // ov_reset_radiosity_mesh returns the list to this point.
  if (mesh->vertices) mesh->vertices->flags |= OV3_RVERTEX_CREATION_MARK;

  if (prims && entity->target) {
    // The new prims go in front of the host's list as one piece; the walk finds their end to hang
    // the old list on.
    _OV3_PRIM* last = prims;
    while (last->next) last = last->next;
    last->next = *entity->target;
    *entity->target = prims;
  }
  if (entity->prim_counter) *entity->prim_counter += prim_count;
  if (entity->counters)
    for (int i = 0; i < 15; ++i) entity->counters[i] += counters[i];
  if (entity->bounds)
    for (int i = 0; i < 6; ++i) entity->bounds[i] = bounds[i];
  if (entity->area_total) *entity->area_total += area;
  if (!(mesh->prim_flags & OV3_PROP_RENDER_MESH)) {
    // The target list tells the group: only the address of group_b's own list selects group_b, and
    // any other target goes to group_a. A render mesh is not entered in either, so the reset does
    // not visit it.
    _OV3_OBJECT_GROUP* group = entity->target == &document->group_b.prims ? &document->group_b : &document->group_a;
    mesh->next = group->rmeshes;
    group->rmeshes = mesh;
  }
  return 1;
}

// The core's mesh dispatch hands radiosity meshes to this maker.
[[maybe_unused]] static const bool kMakerInstalled = (ov_rmesh_maker = ov_create_rmesh, true);
