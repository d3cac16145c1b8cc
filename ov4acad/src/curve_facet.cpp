// Curve faceting: wide polylines become bands, thick curves walls with caps, circles disks and
// cylinders, as the CAD program shades them. One entity is faceted at a time; its points gather in
// one list the module keeps, and every triangle becomes a face group of its own.
#include "ov4acad/curve_facet.h"

#include "ov4acad/model_load.h"
#include "resbuf_util.h"

#include "acdbads.h"
#include "aced.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
int g_segments = 16;

// The points of the mesh being built; a point's place in the list is its vertex index.
std::vector<double> g_points;
std::vector<int32_t> g_triangles;

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 v3(const double p[3]) { return {p[0], p[1], p[2]}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 unit(V3 a) {
  const double l = length(a);
  return l > 0 ? a * (1 / l) : a;
}
void put(double out[3], V3 a) { out[0] = a.x, out[1] = a.y, out[2] = a.z; }
bool finite(V3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
// Rotates v about the unit axis by the angle (counter-clockwise looking down the axis).
V3 rotate(V3 v, V3 axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1 - c));
}

int32_t add_point(V3 p) {
  g_points.insert(g_points.end(), {p.x, p.y, p.z});
  return int32_t(g_points.size() / 3 - 1);
}
void add_triangle(int32_t a, int32_t b, int32_t c) { g_triangles.insert(g_triangles.end(), {a, b, c}); }

// The gathered points (through the context's transform) and triangles as a mesh; null when it
// cannot be allocated.
ac_face_mesh* gathered_mesh(const ac_translate_ctx* ctx) {
  const size_t n = g_points.size() / 3;
  if (n > size_t(INT32_MAX)) return nullptr;
  ac_face_mesh* mesh = ac_mesh_new(int32_t(n));
  if (!mesh) return nullptr;
  for (size_t i = 0; i < n; ++i) {
    double p[3];
    ac_transform_point(ctx->transform, &g_points[3 * i], p);
    ac_mesh_set_vertex(mesh->vertices, int32_t(i), p, mesh->min, mesh->max);
  }
  for (size_t t = 0; t + 2 < g_triangles.size(); t += 3) {
    if (!ac_mesh_add_face(ac_mesh_add_group(&mesh->groups), 3, &g_triangles[t])) {
      ac_mesh_free(mesh);
      return nullptr;
    }
  }
  return mesh;
}

void clear_lists() {
  g_points.clear();
  g_triangles.clear();
}

// Hands the mesh to the callback with the entity's properties, as the face reader does.
void deliver(ac_face_mesh* mesh, ac_translate_ctx* ctx, ac_mesh_callback cb) {
  if (!mesh) return;
  mesh->properties = ctx->properties;
  mesh->mapping = ctx->mapping;
  if (cb) cb(mesh, ctx);
  ac_mesh_free(mesh);
}

ac_curve g_no_geometry{};

ac_curve* new_curve(const AcDbEntity* e, double thickness, bool closed) {
  const AcGeVector3d n = e->normal();
  const V3 nv = unit({n.x, n.y, n.z});
  if (!finite(nv) || length(nv) == 0 || !std::isfinite(thickness)) return nullptr;
  auto* c = static_cast<ac_curve*>(std::calloc(1, sizeof(ac_curve)));
  if (!c) return nullptr;
  c->flags = closed ? uint32_t(AC_CURVE_CLOSED) : 0u;
  c->thickness = thickness;
  put(c->normal, nv);
  return c;
}

ac_curve_segment* new_segment(ac_curve* curve, ac_curve_segment* prev) {
  auto* s = static_cast<ac_curve_segment*>(std::calloc(1, sizeof(ac_curve_segment)));
  if (!s) throw std::bad_alloc();
  s->prev = prev;
  if (prev) {
    s->next = prev->next;
    prev->next = s;
  } else {
    s->next = curve->first;
    curve->first = s;
  }
  if (s->next) s->next->prev = s;
  return s;
}

// A polyline's vertex as read: its point (owner coordinates), bulge and widths.
struct Vertex {
  V3 p;
  double bulge, w0, w1;
};
bool finite(const Vertex& v) {
  return finite(v.p) && std::isfinite(v.bulge) && std::isfinite(v.w0) && std::isfinite(v.w1);
}

ac_curve_segment* last_segment(ac_curve* c) {
  ac_curve_segment* s = c->first;
  while (s && s->next) s = s->next;
  return s;
}

// The left and right edge lines of two segments meet: both segments' points at the joint move to
// the crossings. Fails when the path turns back by more than about 150 degrees or an edge pair
// does not cross.
bool mitre(ac_curve_segment* a, ac_curve_segment* b) {
  const V3 la = unit(v3(a->end_left) - v3(a->start_left)), lb = unit(v3(b->end_left) - v3(b->start_left));
  const V3 ra = unit(v3(a->end_right) - v3(a->start_right)), rb = unit(v3(b->end_right) - v3(b->start_right));
  if (!(dot(la, lb) > -0.87) || !(dot(ra, rb) > -0.87)) return false;
  ads_point left, right;
  if (acdbInters(a->start_left, a->end_left, b->start_left, b->end_left, 0, left) != RTNORM) return false;
  if (acdbInters(a->start_right, a->end_right, b->start_right, b->end_right, 0, right) != RTNORM) return false;
  std::memcpy(a->end_left, left, sizeof left);
  std::memcpy(b->start_left, left, sizeof left);
  std::memcpy(a->end_right, right, sizeof right);
  std::memcpy(b->start_right, right, sizeof right);
  return true;
}

// The band at height z along the normal (orientation 0 facing the normal, 1 away from it).
void add_band(const ac_curve* c, double z, int orientation) {
  const V3 up = v3(c->normal) * z;
  int32_t endL = -1, endR = -1;
  const ac_curve_segment* emitted = nullptr;  // the last segment that added points
  for (const ac_curve_segment* s = c->first; s; s = s->next) {
    if (s->start_width == 0 && s->end_width == 0) continue;
    const bool zeroStart = s->start_flags & AC_SEG_ZERO_WIDTH, zeroEnd = s->end_flags & AC_SEG_ZERO_WIDTH;
    int32_t SL, SR;
    // A segment after one that added nothing starts with points of its own.
    if (s == c->first || (s->start_flags & AC_SEG_CAP) || emitted != s->prev || endL < 0) {
      SL = add_point(v3(s->start_left) + up);
      SR = zeroStart ? SL : add_point(v3(s->start_right) + up);
    } else {
      SL = endL, SR = endR;
    }
    const int32_t EL = add_point(v3(s->end_left) + up);
    const int32_t ER = zeroEnd ? EL : add_point(v3(s->end_right) + up);
    if (zeroStart) {
      if (orientation == 0) add_triangle(SL, EL, ER);
      else add_triangle(ER, EL, SL);
    } else if (zeroEnd) {
      if (orientation == 0) add_triangle(SL, SR, EL);
      else add_triangle(EL, SR, SL);
    } else if (orientation == 0) {
      add_triangle(SL, SR, ER);
      add_triangle(SL, ER, EL);
    } else {
      add_triangle(ER, SR, SL);
      add_triangle(EL, ER, SL);
    }
    endL = EL, endR = ER;
    emitted = s;
  }
}

// One side wall from z0 to z1: the left wall follows the left points, the right wall (right 1) the
// right points and skips segments without width.
void add_wall(const ac_curve* c, double z0, double z1, bool right) {
  const V3 lo = v3(c->normal) * z0, hi = v3(c->normal) * z1;
  int32_t EB = -1, ET = -1;
  bool skipped = false;
  for (const ac_curve_segment* s = c->first; s; s = s->next) {
    if (right && s->start_width == 0 && s->end_width == 0) {
      skipped = true;
      continue;
    }
    const V3 a = v3(right ? s->start_right : s->start_left), b = v3(right ? s->end_right : s->end_left);
    int32_t SB, ST;
    if (s == c->first || (s->start_flags & AC_SEG_CAP) || (c->flags & AC_CURVE_SPLIT_WALLS) || skipped || EB < 0) {
      SB = add_point(a + lo);
      ST = add_point(a + hi);
    } else {
      SB = EB, ST = ET;
    }
    EB = add_point(b + lo);
    ET = add_point(b + hi);
    if (!right) {
      add_triangle(SB, ST, ET);
      add_triangle(SB, ET, EB);
    } else {
      add_triangle(ET, ST, SB);
      add_triangle(EB, ET, SB);
    }
    skipped = false;
  }
}

void add_caps(const ac_curve* c, double z0, double z1) {
  const V3 lo = v3(c->normal) * z0, hi = v3(c->normal) * z1;
  for (const ac_curve_segment* s = c->first; s; s = s->next) {
    if ((s->start_flags & AC_SEG_CAP) && s->start_width != 0) {
      const int32_t Ll = add_point(v3(s->start_left) + lo), Lh = add_point(v3(s->start_left) + hi);
      const int32_t Rl = add_point(v3(s->start_right) + lo), Rh = add_point(v3(s->start_right) + hi);
      add_triangle(Ll, Rh, Lh);
      add_triangle(Ll, Rl, Rh);
    }
    if ((s->end_flags & AC_SEG_CAP) && s->end_width != 0) {
      const int32_t Ll = add_point(v3(s->end_left) + lo), Lh = add_point(v3(s->end_left) + hi);
      const int32_t Rl = add_point(v3(s->end_right) + lo), Rh = add_point(v3(s->end_right) + hi);
      add_triangle(Ll, Lh, Rl);
      add_triangle(Rl, Lh, Rh);
    }
  }
}

// The segments of a polyline from its vertices: kind_of says of segment i whether it is left out
// (0), straight (1) or an arc (2, with its centre).
template <class KindOf>
void add_polyline_segments(ac_curve* c, const std::vector<Vertex>& v, int n, KindOf kind_of) {
  ac_curve_segment* prev = nullptr;
  const size_t count = (c->flags & AC_CURVE_CLOSED) ? v.size() : v.size() - 1;
  for (size_t i = 0; i < count; ++i) {
    const Vertex& a = v[i];
    const Vertex& b = v[(i + 1) % v.size()];
    double p[3], q[3];
    put(p, a.p), put(q, b.p);
    V3 centre;
    const int kind = kind_of(i, centre);
    if (kind == 1) {
      prev = ac_curve_add_line(c, prev, p, q, a.w0, a.w1);
    } else if (kind == 2) {
      double m[3];
      put(m, centre);
      prev = ac_curve_add_arc(c, prev, a.bulge, p, m, n, a.w0, a.w1);
    }
  }
}

// An entity's own resolution counts from 4 up to a bound, so that a value from a file sizes no
// mesh beyond what any display would show.
constexpr int kMaxOwnSegments = 1024;
int entity_segments(const ac_translate_ctx* ctx) {
  const int own = ctx->properties.circle_resolution;
  if (own != -1) return std::clamp(own, 4, kMaxOwnSegments);
  return g_segments;
}

// Polylines: read, join, mesh and hand over. 0 when the entity is not to be taken here.
int facet_polyline(ac_translate_ctx* ctx, ac_mesh_callback cb, bool lightweight) {
  AcDbObjectId id;
  if (acdbGetObjectId(id, ctx->entity) != Acad::eOk) return 0;
  ac_load_entity_properties(ctx);
  if (ac_external_solution_on() && !(ctx->properties.flags & OV4_OBJ_RAYTRACE_ONLY)) return 1;
  const int n = entity_segments(ctx);
  ac_curve* c = nullptr;
  try {
    c = lightweight ? ac_read_lwpolyline(id, n) : ac_read_2d_polyline(id, n);
  } catch (const std::bad_alloc&) {
    return 1;  // taken without a mesh
  }
  if (!c) return 0;
  if (c == ac_curve_no_geometry()) return 1;
  ac_curve_join_segments(c);
  if (lightweight && ctx->properties.break_angle >= 0.71) c->flags |= AC_CURVE_SPLIT_WALLS;
  ac_face_mesh* mesh = ac_curve_to_mesh(c, ctx);
  ac_curve_free(c);
  clear_lists();
  deliver(mesh, ctx, cb);
  return 1;
}

int facet_round(ac_translate_ctx* ctx, ac_mesh_callback cb, bool circle) {
  AcDbObjectId id;
  if (acdbGetObjectId(id, ctx->entity) != Acad::eOk) return 1;
  ac_load_entity_properties(ctx);
  if (ac_external_solution_on() && !(ctx->properties.flags & OV4_OBJ_RAYTRACE_ONLY)) return 1;
  const int n = entity_segments(ctx);
  if (circle) ac_facet_circle(id, n, ctx, cb);
  else ac_facet_arc(id, n, ctx, cb);
  return 1;
}

// The shape of a circle or arc: centre (object coordinates), radius, thickness, unit normal.
struct Round {
  V3 centre, normal;
  double radius, thickness, start, end;
};
// false when the entity is not of the kind; ok false when it has no usable geometry.
bool read_round(AcDbObjectId id, bool circle, Round& r, bool& ok) {
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return false;
  const AcDbCircle* ci = circle ? AcDbCircle::cast(e) : nullptr;
  const AcDbArc* ar = circle ? nullptr : AcDbArc::cast(e);
  if (!ci && !ar) {
    e->close();
    return false;
  }
  const AcGePoint3d c = ci ? ci->center() : ar->center();
  const AcGeVector3d n = e->normal();
  r.centre = {c.x, c.y, c.z};
  r.normal = unit({n.x, n.y, n.z});
  r.radius = ci ? ci->radius() : ar->radius();
  r.thickness = e->thickness();
  r.start = ci ? 0 : ar->startAngle();
  r.end = ci ? 2 * kPi : ar->endAngle();
  e->close();
  if (!circle && std::isfinite(r.start) && std::isfinite(r.end)) {
    // An arc runs counter-clockwise from its start angle to its end angle.
    double sweep = std::fmod(r.end - r.start, 2 * kPi);
    if (sweep <= 0) sweep += 2 * kPi;
    r.end = r.start + sweep;
  }
  ok = finite(r.centre) && finite(r.normal) && length(r.normal) > 0 && std::isfinite(r.radius) && r.radius > 0 &&
       std::isfinite(r.thickness) && std::isfinite(r.start) && std::isfinite(r.end) && r.end > r.start;
  return true;
}

// The point at an angle of the circle, in the owner's coordinates, moved by h along the normal.
V3 round_point(const Round& r, const AcGeMatrix3d& ocs, double angle, double h) {
  const AcGePoint3d p = ocs * AcGePoint3d(r.centre.x + r.radius * std::cos(angle),
                                          r.centre.y + r.radius * std::sin(angle), r.centre.z);
  return V3{p.x, p.y, p.z} + r.normal * h;
}

// Layers of a thick circle or rings of a thick arc: one per ten radii of height.
int64_t layer_count(double thickness, double radius, int64_t a) {
  if (thickness == 0) return 1;
  const double d = std::floor(std::fabs(thickness) / radius * 0.1 + 1);
  const int64_t cap = ac_curve_layer_cap(a);
  return !(d < double(cap)) ? cap : std::max<int64_t>(1, int64_t(d));
}

}  // namespace

// ---- Segments per circle ----------------------------------------------------------------------

int ac_curve_segments_from_facetres(double f) {
  if (!(f >= 0.5)) f = 0.5;
  // The host keeps FACETRES within 10; a file's larger value counts as 10.
  if (f > 10) f = 10;
  return int(64 * (f - 0.5) / 9.5 + 16);
}
void ac_set_curve_segments(int n) { g_segments = n; }
int ac_curve_segments(void) { return g_segments; }

int64_t ac_curve_layer_cap(int64_t a) {
  // A circle of a segments and d layers has a (d + 1) + 2 vertices; an arc of a pieces and c
  // rings (a + 1)(c + 1).
  if (a < 1) a = 1;
  return std::max<int64_t>(1, (int64_t(INT32_MAX) - 2) / (a + 1) - 1);
}

// ---- Curve records ----------------------------------------------------------------------------

ac_curve* ac_curve_no_geometry(void) { return &g_no_geometry; }

ac_curve_segment* ac_curve_add_line(ac_curve* curve, ac_curve_segment* prev, const double start[3],
                                    const double end[3], double w0, double w1) {
  ac_curve_segment* s = new_segment(curve, prev);
  if (w0 == 0) s->start_flags |= AC_SEG_ZERO_WIDTH;
  if (w1 == 0) s->end_flags |= AC_SEG_ZERO_WIDTH;
  s->start_width = w0, s->end_width = w1;
  const V3 a = v3(start), b = v3(end);
  const V3 d = unit(b - a);
  const V3 side = cross(d, v3(curve->normal));
  put(s->start_left, a - side * (w0 / 2));
  put(s->start_right, a + side * (w0 / 2));
  put(s->end_left, b - side * (w1 / 2));
  put(s->end_right, b + side * (w1 / 2));
  return s;
}

ac_curve_segment* ac_curve_add_arc(ac_curve* curve, ac_curve_segment* prev, double bulge, const double start[3],
                                   const double centre[3], int n, double w0, double w1) {
  const double theta = 4 * std::atan(bulge);
  const int count = std::max(2, int(std::min(std::fabs(theta) / (2 * kPi) * std::max(n, 0) + 0.5, 1e6)));
  const double wstep = (w1 - w0) / count;
  const V3 c = v3(centre), axis = v3(curve->normal), r = v3(start) - c;
  V3 from = v3(start);
  double w = w0;
  for (int k = 1; k <= count; ++k) {
    const V3 to = c + rotate(r, axis, k * theta / count);
    const double we = std::max(0.0, w + wstep);
    ac_curve_segment* s = new_segment(curve, prev);
    s->start_flags = uint32_t(AC_SEG_ARC) | (k == 1 ? uint32_t(AC_SEG_CAP) : 0u) | (w == 0 ? uint32_t(AC_SEG_ZERO_WIDTH) : 0u);
    s->end_flags = (k == count ? uint32_t(AC_SEG_CAP) : 0u) | (we == 0 ? uint32_t(AC_SEG_ZERO_WIDTH) : 0u);
    s->start_width = w, s->end_width = we;
    const V3 u0 = unit(c - from), u1 = unit(c - to);
    put(s->start_left, from + u0 * (w / 2));
    put(s->start_right, from - u0 * (w / 2));
    put(s->end_left, to + u1 * (we / 2));
    put(s->end_right, to - u1 * (we / 2));
    prev = s;
    from = to;
    w = we;
  }
  return prev;
}

void ac_curve_join_segments(ac_curve* curve) {
  ac_curve_segment* first = curve->first;
  if (!first) return;
  ac_curve_segment* last = last_segment(curve);
  if (first->start_width != 0) first->start_flags |= AC_SEG_CAP;
  if (last->end_width != 0) last->end_flags |= AC_SEG_CAP;
  for (ac_curve_segment* a = first; a->next; a = a->next) {
    ac_curve_segment* b = a->next;
    // An arc's pieces carry their own caps.
    if ((a->start_flags & AC_SEG_ARC) || (b->start_flags & AC_SEG_ARC)) continue;
    if (a->end_width == b->start_width && a->end_width != 0 && mitre(a, b)) continue;
    a->end_flags |= AC_SEG_CAP;
    b->start_flags |= AC_SEG_CAP;
  }
  if ((curve->flags & AC_CURVE_CLOSED) && last != first && !(last->start_flags & AC_SEG_ARC) &&
      !(first->start_flags & AC_SEG_ARC) && last->end_width == first->start_width && last->end_width != 0)
    mitre(last, first);
}

ac_face_mesh* ac_curve_to_mesh(ac_curve* curve, ac_translate_ctx* ctx) {
  clear_lists();
  try {
    const double z0 = std::min(curve->thickness, 0.0), z1 = std::max(curve->thickness, 0.0);
    add_band(curve, z1, 0);
    if (curve->thickness != 0) {
      add_band(curve, z0, 1);
      add_wall(curve, z0, z1, false);
      add_wall(curve, z0, z1, true);
      add_caps(curve, z0, z1);
    }
  } catch (const std::bad_alloc&) {
    clear_lists();
    return nullptr;
  }
  ac_face_mesh* mesh = gathered_mesh(ctx);
  clear_lists();
  return mesh;
}

void ac_curve_free(ac_curve* curve) {
  if (!curve || curve == &g_no_geometry) return;
  for (ac_curve_segment* s = curve->first; s;) {
    ac_curve_segment* next = s->next;
    std::free(s);
    s = next;
  }
  std::free(curve);
}

// ---- Readers ----------------------------------------------------------------------------------

ac_curve* ac_read_lwpolyline(AcDbObjectId id, int n) {
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return nullptr;
  const AcDbPolyline* pl = AcDbPolyline::cast(e);
  if (!pl) {
    e->close();
    return nullptr;
  }
  const unsigned count = pl->numVerts();
  ac_curve* c = count < 2 ? nullptr : new_curve(e, pl->thickness(), pl->isClosed());
  std::vector<Vertex> v;
  try {
    v.resize(c ? count : 0);
  } catch (const std::bad_alloc&) {
    ac_curve_free(c);
    e->close();
    throw;
  }
  for (unsigned i = 0; i < v.size(); ++i) {
    AcGePoint3d p;
    pl->getPointAt(i, p);
    v[i].p = {p.x, p.y, p.z};
    pl->getBulgeAt(i, v[i].bulge);
    pl->getWidthsAt(i, v[i].w0, v[i].w1);
    if (!finite(v[i])) {
      // A value that is not a number gives no geometry, as a point that is not one does.
      ac_curve_free(c);
      c = nullptr;
      break;
    }
  }
  if (!c) {
    e->close();
    return ac_curve_no_geometry();
  }
  try {
    add_polyline_segments(c, v, n, [&](size_t i, V3& centre) {
      const AcDbPolyline::SegType k = pl->segType(unsigned(i));
      if (k == AcDbPolyline::kLine) return 1;
      AcGeCircArc3d arc;
      if (k != AcDbPolyline::kArc || pl->getArcSegAt(unsigned(i), arc) != Acad::eOk) return 0;
      centre = {arc.center().x, arc.center().y, arc.center().z};
      return finite(centre) ? 2 : 0;
    });
  } catch (const std::bad_alloc&) {
    ac_curve_free(c);
    e->close();
    throw;
  }
  e->close();
  return c;
}

ac_curve* ac_read_2d_polyline(AcDbObjectId id, int n) {
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return nullptr;
  const AcDb2dPolyline* pl = AcDb2dPolyline::cast(e);
  if (!pl) {
    e->close();
    return nullptr;
  }
  std::vector<Vertex> v;
  bool bad = false;
  AcDbObjectIterator* it = pl->vertexIterator();
  for (it->start(); !it->done() && !bad; it->step()) {
    AcDbEntity* ve = nullptr;
    if (acdbOpenAcDbEntity(ve, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
    if (const AcDb2dVertex* x = AcDb2dVertex::cast(ve)) {
      // A spline's control points frame the curve; they are not on it.
      if (x->vertexType() != AcDb::k2dSplineCtlVertex) {
        const AcGePoint3d p = pl->vertexPosition(*x);
        v.push_back({{p.x, p.y, p.z}, x->bulge(), x->startWidth(), x->endWidth()});
        bad = !finite(v.back());
      }
    }
    ve->close();
  }
  delete it;
  ac_curve* c = bad || v.size() < 2 ? nullptr : new_curve(e, pl->thickness(), pl->isClosed());
  e->close();
  if (!c) return ac_curve_no_geometry();
  try {
    add_polyline_segments(c, v, n, [&](size_t i, V3& centre) {
      if (v[i].bulge == 0) return 1;
      // The centre from the bulge: past half a circle the arc is taken the short way round from
      // the other end, which puts the centre on the right side.
      double theta = 4 * std::atan(v[i].bulge);
      V3 a = v[i].p, b = v[(i + 1) % v.size()].p;
      if (std::fabs(theta) > kPi) {
        theta = std::copysign(2 * kPi - std::fabs(theta), theta);
        std::swap(a, b);
      }
      const V3 d = b - a, mid = (a + b) * 0.5;
      const double len = length(d);
      if (!(len > 0)) return 0;
      const V3 q = cross(v3(c->normal), d * (1 / len));
      centre = std::fabs(theta - kPi) < 1e-7 ? mid : mid + q * (len / 2 / std::tan(theta / 2));
      return finite(centre) ? 2 : 0;
    });
  } catch (const std::bad_alloc&) {
    ac_curve_free(c);
    throw;
  }
  return c;
}

// ---- Circles and arcs -------------------------------------------------------------------------

int ac_mesh_add_strip(ac_face_mesh* mesh, int32_t s1, int32_t s2, int32_t c, int closed) {
  auto tri = [&](int32_t a, int32_t b, int32_t d) {
    const int32_t t[3] = {a, b, d};
    return ac_mesh_add_face(ac_mesh_add_group(&mesh->groups), 3, t) != nullptr;
  };
  for (int32_t i = 0; i < c; ++i)
    if (!tri(s1 + i, s1 + i + 1, s2 + i + 1) || !tri(s1 + i, s2 + i + 1, s2 + i)) return 0;
  if (closed && (!tri(s1 + c, s1, s2) || !tri(s1 + c, s2, s2 + c))) return 0;
  return 1;
}

int ac_facet_circle(AcDbObjectId id, int n, ac_translate_ctx* ctx, ac_mesh_callback cb) {
  Round r{};
  bool ok = false;
  if (!read_round(id, true, r, ok)) return 0;
  if (!ok || n < 3) return 1;  // taken without geometry
  const int64_t a = n;
  const double t = r.thickness;
  const int64_t d = layer_count(t, r.radius, a);
  const int64_t total = t == 0 ? a + 1 : a * (d + 1) + 2;
  ac_face_mesh* mesh = ac_mesh_new(int32_t(total));
  if (!mesh) return 1;
  const AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(AcGeVector3d(r.normal.x, r.normal.y, r.normal.z));
  auto set = [&](int64_t index, V3 p) {
    double q[3], o[3];
    put(q, p);
    ac_transform_point(ctx->transform, q, o);
    ac_mesh_set_vertex(mesh->vertices, int32_t(index), o, mesh->min, mesh->max);
  };
  const AcGePoint3d centre = ocs * AcGePoint3d(r.centre.x, r.centre.y, r.centre.z);
  const V3 c{centre.x, centre.y, centre.z};
  set(0, c);
  for (int64_t i = 0; i < a; ++i) set(1 + i, round_point(r, ocs, r.start + double(i) * (r.end - r.start) / a, 0));
  bool made = true;
  auto tri = [&](int64_t x, int64_t y, int64_t z) {
    const int32_t f[3] = {int32_t(x), int32_t(y), int32_t(z)};
    made = made && ac_mesh_add_face(ac_mesh_add_group(&mesh->groups), 3, f);
  };
  for (int64_t i = 0; i + 1 < a; ++i) tri(0, i + 1, i + 2);
  tri(0, a, 1);
  if (t != 0) {
    set(a + 1, c + r.normal * t);
    for (int64_t i = 0; i < a; ++i)
      set(a + 2 + i, round_point(r, ocs, r.start + double(i) * (r.end - r.start) / a, t));
    for (int64_t j = 0; j + 2 <= d; ++j)
      for (int64_t i = 0; i < a; ++i)
        set(a * (j + 2) + 2 + i, round_point(r, ocs, r.start + double(i) * (r.end - r.start) / a, (j + 1) * t / d));
    for (int64_t i = 0; i + 1 < a; ++i) tri(a + 1, i + a + 2, i + a + 3);
    tri(a + 1, 2 * a + 1, a + 2);
    // The wall: a closed strip for each layer, from the bottom ring through the layers between to
    // the top ring.
    int64_t lower = 1;
    for (int64_t j = 0; j < d && made; ++j) {
      const int64_t upper = j + 1 < d ? a * (j + 2) + 2 : a + 2;
      made = ac_mesh_add_strip(mesh, int32_t(lower), int32_t(upper), int32_t(a - 1), 1) != 0;
      lower = upper;
    }
  }
  if (made) deliver(mesh, ctx, cb);
  else ac_mesh_free(mesh);
  return 1;
}

int ac_facet_arc(AcDbObjectId id, int n, ac_translate_ctx* ctx, ac_mesh_callback cb) {
  Round r{};
  bool ok = false;
  if (!read_round(id, false, r, ok)) return 0;
  if (!ok || r.thickness == 0 || n < 2) return 1;  // a flat arc gives no surface
  const int64_t pieces = std::clamp<int64_t>(int64_t((r.end - r.start) / (2 * kPi) * n + 0.5), 2, n);
  const int64_t rings = layer_count(r.thickness, r.radius, pieces);
  ac_face_mesh* mesh = ac_mesh_new(int32_t((pieces + 1) * (rings + 1)));
  if (!mesh) return 1;
  const AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(AcGeVector3d(r.normal.x, r.normal.y, r.normal.z));
  for (int64_t k = 0; k <= rings; ++k)
    for (int64_t i = 0; i <= pieces; ++i) {
      double q[3], o[3];
      put(q, round_point(r, ocs, r.start + double(i) * (r.end - r.start) / pieces, double(k) * r.thickness / rings));
      ac_transform_point(ctx->transform, q, o);
      ac_mesh_set_vertex(mesh->vertices, int32_t((pieces + 1) * k + i), o, mesh->min, mesh->max);
    }
  bool made = true;
  for (int64_t k = 0; k < rings && made; ++k)
    made = ac_mesh_add_strip(mesh, int32_t((pieces + 1) * k), int32_t((pieces + 1) * (k + 1)), int32_t(pieces), 0) != 0;
  if (made) deliver(mesh, ctx, cb);
  else ac_mesh_free(mesh);
  return 1;
}

// ---- Entry ------------------------------------------------------------------------------------

int ac_facet_curve_entity(ac_translate_ctx* ctx, ac_mesh_callback callback, int kind) {
  if (!ctx || kind == 1) return 0;
  const resbuf* type = ov4::ac_rb_assoc(ctx->entity_data, 0);
  if (!type || type->restype != 0 || !type->resval.rstring) return 0;
  const std::u16string_view t = type->resval.rstring;
  if (t == u"LWPOLYLINE") return facet_polyline(ctx, callback, true);
  // AEC objects are the custom-object pass's.
  if (t.substr(0, 4) == u"AEC_") return 1;
  if (t == u"POLYLINE") {
    const resbuf* f = ov4::ac_rb_assoc(ctx->entity_data, 70);
    int flags = 0;
    if (f) ov4::item_int(f, &flags);
    if (flags & (0x10 | 0x40)) return 0;  // polygon and polyface meshes keep their faces
    return facet_polyline(ctx, callback, false);
  }
  if (t == u"CIRCLE") return facet_round(ctx, callback, true);
  if (t == u"ARC") return facet_round(ctx, callback, false);
  return 0;
}

void ac_free_curve_records(void) {
  std::vector<double>().swap(g_points);
  std::vector<int32_t>().swap(g_triangles);
}
