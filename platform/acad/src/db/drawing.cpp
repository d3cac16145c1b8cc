// How database objects draw themselves: the entity colour and its palette, the drawable side of
// every object, the built-in entities' properties and geometry, the layer record's report, and
// the database's current entity settings that a graphics system starts each entity from.
#include "acgi.h"
#include "db_internal.h"

#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ovacad;

// ---- Entity colours ---------------------------------------------------------------------------
namespace {
// The index palette: 1-9 the standard colours, 10-249 twenty-four hues 15 degrees apart in five
// brightnesses, each full and half saturated, 250-255 six greys; 0 (by block) black.
struct Palette {
  uint32_t rgb[256];
  Palette() {
    static const uint32_t standard[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                          0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    std::memcpy(rgb, standard, sizeof standard);
    static const int levels[5] = {255, 165, 127, 76, 38};
    for (int i = 10; i < 250; ++i) {
      const int angle = (i - 10) / 10 * 15;
      const int level = levels[(i - 10) % 10 / 2];
      const bool pale = (i - 10) % 2 == 1;
      // Full saturation: the brightest channel at the level, the others by the hue's place in its
      // sixth of the circle; a half saturated colour takes each channel halfway to the level.
      const int rise = level * (angle % 60) / 60, fall = level * (60 - angle % 60) / 60;
      int c[3];
      switch (angle / 60) {
        case 0: c[0] = level, c[1] = rise, c[2] = 0; break;
        case 1: c[0] = fall, c[1] = level, c[2] = 0; break;
        case 2: c[0] = 0, c[1] = level, c[2] = rise; break;
        case 3: c[0] = 0, c[1] = fall, c[2] = level; break;
        case 4: c[0] = rise, c[1] = 0, c[2] = level; break;
        default: c[0] = level, c[1] = 0, c[2] = fall; break;
      }
      uint32_t v = 0;
      for (int k = 0; k < 3; ++k) v = v << 8 | uint32_t(pale ? c[k] + (level - c[k]) / 2 : c[k]);
      rgb[i] = v;
    }
    static const int greys[6] = {51, 92, 133, 173, 214, 255};
    for (int i = 0; i < 6; ++i) rgb[250 + i] = uint32_t(greys[i]) * 0x010101u;
  }
};
const Palette& palette() {
  static const Palette p;
  return p;
}
}  // namespace

uint32_t AcCmEntityColor::lookUpRGB(int index) {
  if (index <= 0 || index >= 256) return 0xFFFFFF;
  return palette().rgb[index];
}

Adesk::UInt8 AcCmEntityColor::lookUpACI(Adesk::UInt8 r, Adesk::UInt8 g, Adesk::UInt8 b) {
  // The nearest by the squared distance of the channels; the lowest index among equals, so that
  // the standard colours win over the hue rows that repeat them.
  int best = 1;
  long bestDistance = -1;
  for (int i = 1; i < 256; ++i) {
    const uint32_t c = palette().rgb[i];
    const long dr = long(c >> 16) - r, dg = long((c >> 8) & 0xFF) - g, db = long(c & 0xFF) - b;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return Adesk::UInt8(best);
}

unsigned long acedGetRGB(int color) {
  if (color < 0 || color > 255) return 0;
  const uint32_t c = palette().rgb[color];
  return (c >> 16) | (c & 0xFF00) | ((c & 0xFF) << 16);
}

Adesk::Int16 AcCmEntityColor::colorIndex() const {
  switch (colorMethod()) {
    case kByLayer: return 256;
    case kByBlock: return 0;
    case kForeground: return 7;
    case kByACI:
    case kByPen:
    case kLayerOff:
    case kLayerFrozen: return Adesk::Int16(m_value & 0xFFFF);
    default: return -1;
  }
}

void AcCmEntityColor::setColorIndex(Adesk::Int16 index) {
  if (index == 0) m_value = uint32_t(kByBlock) << 24;
  else if (index == 256) m_value = uint32_t(kByLayer) << 24;
  else m_value = (uint32_t(kByACI) << 24) | uint16_t(index);
}

AcCmEntityColor::ColorMethod AcCmEntityColor::effectiveMethod() const {
  if (colorMethod() == kByACI) {
    const int i = colorIndex();
    if (i == 0) return kByBlock;
    if (i == 256) return kByLayer;
  }
  return colorMethod();
}

uint32_t AcCmEntityColor::trueColor() const {
  switch (colorMethod()) {
    case kByColor: return m_value & 0xFFFFFF;
    case kByACI:
    case kByPen:
    case kForeground: {
      const int i = colorIndex();
      return (i <= 0 || i >= 256) ? 0 : lookUpRGB(i);
    }
    default: return 0;
  }
}
uint8_t AcCmEntityColor::red() const { return uint8_t(trueColor() >> 16); }
uint8_t AcCmEntityColor::green() const { return uint8_t(trueColor() >> 8); }
uint8_t AcCmEntityColor::blue() const { return uint8_t(trueColor()); }

// ---- The drawable side of every object --------------------------------------------------------
AcDbObjectId AcDbObject::id() const { return objectId(); }
bool AcDbObject::isPersistent() const { return !objectId().isNull(); }
Adesk::UInt32 AcDbObject::setAttributes(AcGiDrawableTraits* traits) { return subSetAttributes(traits); }
Adesk::Boolean AcDbObject::worldDraw(AcGiWorldDraw* wd) { return subWorldDraw(wd) ? Adesk::kTrue : Adesk::kFalse; }
void AcDbObject::viewportDraw(AcGiViewportDraw* vd) { subViewportDraw(vd); }
Adesk::UInt32 AcDbObject::subSetAttributes(AcGiDrawableTraits*) { return kDrawableNone; }

// ---- Entity properties ------------------------------------------------------------------------
namespace {
AcDbObjectId handle_id(const AcDbObject* o, int code) {
  const Group* g = find_group(o->impl()->data, code);
  if (!g || !o->database()) return AcDbObjectId();
  return AcDbObjectId(o->database()->impl()->lookup(g->h()));
}
AcCmEntityColor color_of(const Groups& g, int16_t dfltIndex) {
  AcCmEntityColor c;
  if (const Group* t = find_group(g, 420)) {
    const uint32_t v = uint32_t(t->i());
    c.setRGB(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    return c;
  }
  const int64_t i = group_int(g, 62, dfltIndex);
  c.setColorIndex(int16_t(i < 0 ? -i : i));
  return c;
}
AcDbObjectId material_named(const AcDbDatabase* db, std::u16string_view name) {
  DbImpl* d = db->impl();
  if (!d->nod) return AcDbObjectId();
  for (const DictEntry& e : d->nod->obj->impl()->entries) {
    if (!iequal8(e.key, "ACAD_MATERIAL") || !e.stub || !e.stub->obj) continue;
    for (const DictEntry& m : e.stub->obj->impl()->entries)
      if (m.stub && iequal_utf8(m.key, name)) return AcDbObjectId(m.stub);
  }
  return AcDbObjectId();
}
}  // namespace

AcCmEntityColor AcDbEntity::entityColor() const { return color_of(impl()->data, 256); }
AcDbObjectId AcDbEntity::linetypeId() const {
  if (!database()) return AcDbObjectId();
  return AcDbObjectId(database()->impl()->tableRecord(kLtype, group_string(impl()->data, 6, "ByLayer")));
}
int AcDbEntity::lineWeight() const { return int(group_int(impl()->data, 370, -1)); }
double AcDbEntity::linetypeScale() const { return group_real(impl()->data, 48, 1.0); }
double AcDbEntity::thickness() const { return group_real(impl()->data, 39, 0.0); }
AcDbObjectId AcDbEntity::materialId() const {
  const AcDbObjectId id = handle_id(this, 347);
  if (!id.isNull() || !database()) return id;
  return database()->byLayerMaterial();
}

Adesk::UInt32 AcDbEntity::subSetAttributes(AcGiDrawableTraits* traits) {
  if (!traits) return kDrawableIsAnEntity;
  traits->setTrueColor(entityColor());
  traits->setLineType(linetypeId());
  traits->setLineWeight(lineWeight());
  traits->setLineTypeScale(linetypeScale());
  traits->setThickness(thickness());
  traits->setMaterial(materialId());
  traits->setLayer(layerId());
  Adesk::UInt32 flags = kDrawableIsAnEntity;
  AcGeMatrix3d compound;
  if (getCompoundObjectTransform(compound)) flags |= kDrawableIsCompoundObject;
  if (visibility() == AcDb::kInvisible) flags |= kDrawableIsInvisible;
  return flags;
}

// ---- Entity geometry --------------------------------------------------------------------------
// Each built-in class draws itself: surfaces under a render regeneration, thick curves for the
// host to extrude along their normal, block contents as nested drawables.
namespace {
AcGePoint3d point_of(const Group& g) { return {g.p()[0], g.p()[1], g.p()[2]}; }

// The vertices of a polyline or mesh: its VERTEX children in order.
std::vector<const Groups*> vertex_groups(const AcDbEntity* e) {
  std::vector<const Groups*> v;
  for (Stub* s : e->impl()->children)
    if (s && s->obj && !s->obj->impl()->erased && dxf_name_of(s->obj) == "VERTEX") v.push_back(&s->obj->impl()->data);
  return v;
}

// The arc of a polyline segment from a to b: the bulge is the tangent of a quarter of the
// included angle, positive counter-clockwise about the normal. The centre lies on the chord's
// bisector; the arc runs counter-clockwise about its own normal (the polyline's, or the opposite
// one for a negative bulge) from a.
AcGeCircArc3d bulge_arc(const AcGePoint3d& a, const AcGePoint3d& b, double bulge, const AcGeVector3d& normal) {
  const AcGeVector3d nrm = normal.normal();
  const AcGeVector3d chord = b - a;
  const AcGeVector3d left = nrm.crossProduct(chord);
  const AcGePoint3d mid = a + chord * 0.5;
  const AcGePoint3d centre = mid + left * ((1 - bulge * bulge) / (4 * bulge));
  const double radius = chord.length() * (1 + bulge * bulge) / (4 * std::fabs(bulge));
  const double sweep = 4 * std::atan(std::fabs(bulge));
  return AcGeCircArc3d(centre, bulge > 0 ? nrm : -nrm, a - centre, radius, 0, sweep);
}

// Curves an entity divides itself (hatch edges): segments that stray from the curve by no more
// than the graphics system's deviation; a file's absurd sizes stop at a bound.
constexpr int kMaxCurveSegments = 1024;
int curve_segments(AcGiWorldDraw* wd, double radius, double sweep) {
  const double dev = wd->deviation(kAcGiMaxDevForCurve, AcGePoint3d());
  const double step = dev > 0 && dev < radius ? 2 * std::acos(1 - dev / radius) : M_PI / 2;
  const double n = std::ceil(std::fabs(sweep) / step);
  return n >= 1 ? int(std::min(n, double(kMaxCurveSegments))) : 1;
}

// A polyline's vertex: where it lies (world), the bulge and the widths of the segment that starts
// there.
struct PolyVertex {
  AcGePoint3d p;
  double bulge = 0;
  double w0 = 0, w1 = 0;
};

// The wide segments of a flat polyline filled as the host shows them: one shell of a quadrilateral
// for each straight segment and for each piece of an arc, its width going from the start width to
// the end width. Segments without width add nothing.
void fill_wide_segments(AcGiWorldDraw* wd, const std::vector<PolyVertex>& v, bool closed, const AcGeVector3d& n) {
  if (v.size() < 2) return;
  const AcGeVector3d nrm = n.normal();
  std::vector<AcGePoint3d> pts;
  std::vector<Adesk::Int32> faces;
  auto quad = [&](const AcGePoint3d& a, const AcGePoint3d& b, const AcGeVector3d& sa, const AcGeVector3d& sb,
                  double wa, double wb) {
    const Adesk::Int32 k = Adesk::Int32(pts.size());
    pts.push_back(a - sa * (wa / 2));
    pts.push_back(b - sb * (wb / 2));
    pts.push_back(b + sb * (wb / 2));
    pts.push_back(a + sa * (wa / 2));
    faces.insert(faces.end(), {4, k, k + 1, k + 2, k + 3});
  };
  const size_t segments = closed ? v.size() : v.size() - 1;
  for (size_t i = 0; i < segments; ++i) {
    const PolyVertex& a = v[i];
    const PolyVertex& b = v[(i + 1) % v.size()];
    if ((a.w0 == 0 && a.w1 == 0) || !std::isfinite(a.w0) || !std::isfinite(a.w1) || a.p.isEqualTo(b.p)) continue;
    if (a.bulge == 0 || !std::isfinite(a.bulge)) {
      const AcGeVector3d side = (b.p - a.p).crossProduct(nrm).normal();
      quad(a.p, b.p, side, side, a.w0, a.w1);
      continue;
    }
    const AcGeCircArc3d arc = bulge_arc(a.p, b.p, a.bulge, nrm);
    const int k = std::max(2, curve_segments(wd, arc.radius(), arc.endAng()));
    std::vector<AcGePoint3d> along;
    arc.getSamplePoints(k + 1, along);
    for (int j = 0; j < k; ++j) {
      const AcGeVector3d s0 = (along[j] - arc.center()).normal(), s1 = (along[j + 1] - arc.center()).normal();
      quad(along[j], along[j + 1], s0, s1, a.w0 + (a.w1 - a.w0) * j / k, a.w0 + (a.w1 - a.w0) * (j + 1) / k);
    }
  }
  if (!faces.empty())
    wd->geometry().shell(Adesk::UInt32(pts.size()), pts.data(), Adesk::UInt32(faces.size()), faces.data());
}

// The segments of a polyline in the plane of the normal: runs of straight segments as one
// polyline, each arc segment as an arc, all with the normal (so that a thickness gives walls).
// Coincident vertices make no segment; a polyline of one vertex draws that point.
void draw_segments(AcGiWorldGeometry& geo, const std::vector<PolyVertex>& v, bool closed, const AcGeVector3d& n) {
  if (v.empty()) return;
  if (v.size() == 1) {
    const AcGePoint3d two[2] = {v[0].p, v[0].p};
    geo.polyline(2, two, &n, -1);
    return;
  }
  std::vector<AcGePoint3d> run;
  auto flush = [&] {
    if (run.size() >= 2) geo.polyline(Adesk::UInt32(run.size()), run.data(), &n, -1);
    run.clear();
  };
  const size_t segments = closed ? v.size() : v.size() - 1;
  for (size_t i = 0; i < segments; ++i) {
    const PolyVertex& a = v[i];
    const PolyVertex& b = v[(i + 1) % v.size()];
    if (a.p.isEqualTo(b.p)) continue;
    if (run.empty()) run.push_back(a.p);
    if (a.bulge == 0) {
      run.push_back(b.p);
      continue;
    }
    flush();
    const AcGeCircArc3d arc = bulge_arc(a.p, b.p, a.bulge, n);
    geo.circularArc(arc.center(), arc.radius(), n, a.p - arc.center(), a.bulge > 0 ? arc.endAng() : -arc.endAng(),
                    kAcGiArcSimple);
  }
  flush();
}

// 2D solids and traces: corners in object coordinates, the quadrilateral going round as 1, 2, 4, 3
// (a triangle when the last two coincide); with a thickness, the other cap and the walls.
void draw_quad(const AcDbEntity* e, AcGiWorldDraw* wd) {
  const Groups& g = e->impl()->data;
  const AcGeVector3d n = e->normal();
  const AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(n);
  const AcGePoint3d c3 = group_point(g, 12), c4 = group_point(g, 13, c3);
  const Adesk::UInt32 k = c4 == c3 ? 3 : 4;
  AcGePoint3d p[5] = {ocs * group_point(g, 10), ocs * group_point(g, 11), ocs * (k == 4 ? c4 : c3), ocs * c3};
  AcGiWorldGeometry& geo = wd->geometry();
  geo.polygon(k, p);
  const double t = e->thickness();
  if (t == 0) return;
  const AcGeVector3d up = n.normal() * t;
  AcGePoint3d top[4];
  for (Adesk::UInt32 i = 0; i < k; ++i) top[i] = p[i] + up;
  geo.polygon(k, top);
  p[k] = p[0];
  geo.polyline(k + 1, p, &n, -1);
}

// The blocks whose contents are being drawn, innermost last: a file may hold a block that inserts
// itself (directly or through others), which would otherwise draw without end.
thread_local std::vector<const AcDbBlockTableRecord*> t_drawing;

// The block's entities under the transform. Attribute definitions stand for the attributes each
// insert carries and are not drawn with the block. A graphics system that asks to abort ends it
// between entities.
void draw_block_contents(const AcDbBlockReference* ref, const AcGeMatrix3d& xform, AcGiWorldDraw* wd) {
  AcDbObjectId bid = ref->blockTableRecord();
  auto* btr = bid.isValid() ? AcDbBlockTableRecord::cast(bid.stub()->obj) : nullptr;
  if (!btr || t_drawing.size() >= kMaxDrawnBlockNesting ||
      std::find(t_drawing.begin(), t_drawing.end(), btr) != t_drawing.end())
    return;
  t_drawing.push_back(btr);
  struct Leave {
    ~Leave() { t_drawing.pop_back(); }
  } leave;
  AcGiWorldGeometry& geo = wd->geometry();
  geo.pushModelTransform(xform);
  for (const AcDbObjectId& id : btr->entityIds()) {
    if (wd->regenAbort()) break;
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    const std::string type = dxf_name_of(ent);
    if (type != "BLOCK" && type != "ENDBLK" && type != "ATTDEF") geo.draw(ent);
    ent->close();
  }
  geo.popModelTransform();
}

// Text at its insertion point in the entity's object coordinates, turned by its rotation.
void draw_text(const AcDbEntity* e, const ACHAR* text, AcGiWorldDraw* wd) {
  const Groups& g = e->impl()->data;
  const AcGeVector3d n = e->normal();
  const AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(n);
  const double rotation = group_real(g, 50) * M_PI / 180;
  const AcGeVector3d dir = ocs * AcGeVector3d(std::cos(rotation), std::sin(rotation), 0);
  wd->geometry().text(ocs * group_point(g, 10), n, dir, group_real(g, 40, 1), group_real(g, 41, 1),
                      group_real(g, 51) * M_PI / 180, text);
}
}  // namespace

// Kinds kept as their groups and modeler data draw nothing: the graphics system tells of them.
bool AcDbEntity::subWorldDraw(AcGiWorldDraw*) { return true; }

bool AcDbLine::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  const AcGeVector3d n = normal();
  const AcGePoint3d p[2] = {startPoint(), endPoint()};
  wd->geometry().polyline(2, p, &n, -1);
  return true;
}

bool AcDbCircle::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  const AcGeVector3d n = normal();
  wd->geometry().circle(AcGeMatrix3d::planeToWorld(n) * center(), radius(), n);
  return true;
}

bool AcDbArc::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  const AcGeVector3d n = normal();
  const AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(n);
  const double a0 = startAngle();
  double a1 = endAngle();
  while (a1 <= a0) a1 += 2 * M_PI;
  const AcGeVector3d start = ocs * AcGeVector3d(std::cos(a0), std::sin(a0), 0);
  wd->geometry().circularArc(ocs * center(), radius(), n, start, a1 - a0, kAcGiArcSimple);
  return true;
}

bool AcDbPoint::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  const AcGePoint3d p = position();
  wd->geometry().polypoint(1, &p);
  return true;
}

bool AcDbText::subWorldDraw(AcGiWorldDraw* wd) {
  if (wd) draw_text(this, textString(), wd);
  return true;
}

bool AcDbAttribute::subWorldDraw(AcGiWorldDraw* wd) {
  if (wd) draw_text(this, u16(group_string(impl()->data, 1)).c_str(), wd);
  return true;
}

// An attribute definition outside a block shows its tag.
bool AcDbAttributeDefinition::subWorldDraw(AcGiWorldDraw* wd) {
  if (wd) draw_text(this, u16(group_string(impl()->data, 2)).c_str(), wd);
  return true;
}

bool AcDbFace::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  const Groups& g = impl()->data;
  AcGePoint3d p[4];
  for (int i = 0; i < 3; ++i) p[i] = group_point(g, 10 + i);
  p[3] = group_point(g, 13, p[2]);
  AcGiWorldGeometry& geo = wd->geometry();
  if (wd->regenType() >= kAcGiHideOrShadeCommand) {
    geo.polygon(p[3] == p[2] ? 3 : 4, p);
    return true;
  }
  // Edge i runs from corner i to the next; bit i of 70 hides it.
  const int64_t hidden = group_int(g, 70, 0);
  for (int i = 0; i < 4; ++i) {
    const AcGePoint3d edge[2] = {p[i], p[(i + 1) % 4]};
    if (!(hidden & (1 << i)) && !(edge[0] == edge[1])) geo.polyline(2, edge);
  }
  return true;
}

bool AcDbSolid::subWorldDraw(AcGiWorldDraw* wd) {
  if (wd) draw_quad(this, wd);
  return true;
}

bool AcDbTrace::subWorldDraw(AcGiWorldDraw* wd) {
  if (wd) draw_quad(this, wd);
  return true;
}

bool AcDbPolyline::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  if (thickness() == 0) {
    std::vector<PolyVertex> v(numVerts());
    for (unsigned i = 0; i < v.size(); ++i) {
      getPointAt(i, v[i].p);
      getBulgeAt(i, v[i].bulge);
      getWidthsAt(i, v[i].w0, v[i].w1);
    }
    fill_wide_segments(wd, v, isClosed(), normal());
  }
  wd->geometry().pline(*this, 0, 0);
  return true;
}

bool AcDb2dPolyline::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  const Groups& g = impl()->data;
  const AcGeVector3d n = normal();
  const AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(n);
  // The polyline's own point holds its elevation; its vertices' own heights do not count.
  const double elevation = group_point(g, 10).z;
  std::vector<PolyVertex> v;
  for (const Groups* x : vertex_groups(this)) {
    if (group_int(*x, 70, 0) & 16) continue;  // a spline's frame point, not on the curve
    const AcGePoint3d q = group_point(*x, 10);
    v.push_back({ocs * AcGePoint3d(q.x, q.y, elevation), group_real(*x, 42, 0),
                 group_real(*x, 40, group_real(g, 40, 0)), group_real(*x, 41, group_real(g, 41, 0))});
  }
  const bool closed = group_int(g, 70, 0) & 1;
  if (thickness() == 0) fill_wide_segments(wd, v, closed, n);
  draw_segments(wd->geometry(), v, closed, n);
  return true;
}

bool AcDb3dPolyline::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  std::vector<AcGePoint3d> pts;
  for (const Groups* x : vertex_groups(this))
    if (!(group_int(*x, 70, 0) & 16)) pts.push_back(group_point(*x, 10));
  if (pts.empty()) return true;
  if (pts.size() > 1 && (group_int(impl()->data, 70, 0) & 1)) pts.push_back(pts.front());
  if (pts.size() == 1) wd->geometry().polypoint(1, pts.data());
  else wd->geometry().polyline(Adesk::UInt32(pts.size()), pts.data());
  return true;
}

bool AcDbPolygonMesh::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  const Groups& g = impl()->data;
  const int64_t m = group_int(g, 71, 0), n = group_int(g, 72, 0), flags = group_int(g, 70, 0);
  std::vector<AcGePoint3d> pts;
  for (const Groups* v : vertex_groups(this)) pts.push_back(group_point(*v, 10));
  if (m < 2 || n < 2 || int64_t(pts.size()) < m * n) return true;
  // Closed in M (bit 1): the first row again after the last; closed in N (bit 32): each row's
  // first vertex again after its last.
  const int64_t rows = m + ((flags & 1) ? 1 : 0), cols = n + ((flags & 32) ? 1 : 0);
  std::vector<AcGePoint3d> grid;
  grid.reserve(size_t(rows * cols));
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 0; c < cols; ++c) grid.push_back(pts[size_t((r % m) * n + c % n)]);
  wd->geometry().mesh(Adesk::UInt32(rows), Adesk::UInt32(cols), grid.data());
  return true;
}

bool AcDbPolyFaceMesh::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  std::vector<AcGePoint3d> pts;
  std::vector<std::vector<int64_t>> records;
  for (const Groups* v : vertex_groups(this)) {
    const int64_t flags = group_int(*v, 70, 0);
    if ((flags & 128) && (flags & 64)) {
      pts.push_back(group_point(*v, 10));
    } else if (flags & 128) {
      // A face record: up to four 1-based vertex numbers (negative: invisible edge), 0 unused.
      std::vector<int64_t> idx;
      for (int code = 71; code <= 74; ++code) {
        const int64_t k = group_int(*v, code, 0);
        if (k == 0) break;
        idx.push_back((k < 0 ? -k : k) - 1);
      }
      records.push_back(std::move(idx));
    }
  }
  // A face record naming a vertex the mesh lacks is left out; the others still draw.
  std::vector<Adesk::Int32> faces;
  for (const std::vector<int64_t>& f : records) {
    if (f.size() < 3 || std::any_of(f.begin(), f.end(), [&](int64_t k) { return k >= int64_t(pts.size()); })) continue;
    faces.push_back(Adesk::Int32(f.size()));
    for (int64_t k : f) faces.push_back(Adesk::Int32(k));
  }
  if (pts.empty() || faces.empty()) return true;
  wd->geometry().shell(Adesk::UInt32(pts.size()), pts.data(), Adesk::UInt32(faces.size()), faces.data());
  return true;
}

// 92 the vertex count and that many 10 points, then 93 the size of the face list and that many
// 90 entries (per face its count and its indices).
bool AcDbSubDMesh::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  const Groups& g = impl()->data;
  std::vector<AcGePoint3d> pts;
  std::vector<Adesk::Int32> faces;
  for (size_t i = 0; i < g.size(); ++i) {
    if (g[i].code == 92) {
      const int64_t n = g[i].i();
      for (size_t k = i + 1; k < g.size() && g[k].code == 10 && int64_t(pts.size()) < n; ++k) pts.push_back(point_of(g[k]));
    } else if (g[i].code == 93) {
      const int64_t n = g[i].i();
      for (size_t k = i + 1; k < g.size() && g[k].code == 90 && int64_t(faces.size()) < n; ++k)
        faces.push_back(Adesk::Int32(g[k].i()));
      break;
    }
  }
  if (pts.empty() || faces.empty()) return true;
  wd->geometry().shell(Adesk::UInt32(pts.size()), pts.data(), Adesk::UInt32(faces.size()), faces.data());
  return true;
}

namespace ovacad {
void draw_insert_attributes(const AcDbBlockReference* ref, AcGiWorldDraw* wd) {
  // The attributes lie in the drawing's coordinates already; hidden ones (70 bit 1) are not shown.
  for (Stub* s : ref->impl()->children) {
    AcDbEntity* attribute = nullptr;
    if (!s || acdbOpenAcDbEntity(attribute, AcDbObjectId(s), AcDb::kForRead) != Acad::eOk) continue;
    if (dxf_name_of(attribute) == "ATTRIB" && !(group_int(attribute->impl()->data, 70, 0) & 1))
      wd->geometry().draw(attribute);
    attribute->close();
  }
}
}  // namespace ovacad

bool AcDbBlockReference::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  draw_block_contents(this, blockTransform(), wd);
  draw_insert_attributes(this, wd);
  return true;
}

bool AcDbMInsertBlock::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  const Adesk::UInt16 nr = rows(), nc = columns();
  for (Adesk::UInt16 r = 0; r < nr; ++r)
    for (Adesk::UInt16 c = 0; c < nc; ++c) {
      if (wd->regenAbort()) return true;  // an array may have a thousand million cells
      draw_block_contents(this, cellTransform(r, c), wd);
    }
  return true;
}

// ---- Hatches ----------------------------------------------------------------------------------
namespace {
using Loop = std::vector<AcGePoint3d>;  // object coordinates, z 0

// Points of an arc about c (angles in radians, counter-clockwise from a0 by the sweep), start and
// end included.
void add_arc(Loop& out, AcGiWorldDraw* wd, const AcGePoint3d& c, double r, double a0, double sweep) {
  const int n = curve_segments(wd, r, sweep);
  for (int k = 0; k <= n; ++k) {
    const double a = a0 + sweep * k / n;
    out.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a), 0);
  }
}

// The counter-clockwise sweep from a0 to a1 (degrees), a full turn when they meet.
double ccw_sweep(double a0, double a1) {
  double s = std::fmod(a1 - a0, 360.0);
  if (s <= 0) s += 360.0;
  return s * M_PI / 180;
}

// A point of a B-spline (degree p, knots, control points, weights or none) by de Boor's rule.
AcGePoint3d spline_point(int p, const std::vector<double>& knots, const std::vector<AcGePoint3d>& ctrl,
                         const std::vector<double>& weights, double t) {
  const int n = int(ctrl.size());
  int span = p;
  while (span < n - 1 && t >= knots[size_t(span + 1)]) ++span;
  std::vector<double> x(size_t(p + 1)), y(size_t(p + 1)), w(size_t(p + 1));
  for (int j = 0; j <= p; ++j) {
    const size_t i = size_t(span - p + j);
    w[size_t(j)] = weights.size() == ctrl.size() ? weights[i] : 1.0;
    x[size_t(j)] = ctrl[i].x * w[size_t(j)];
    y[size_t(j)] = ctrl[i].y * w[size_t(j)];
  }
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const size_t i = size_t(span - p + j);
      const double d = knots[i + size_t(p) + 1 - size_t(r)] - knots[i];
      const double a = d != 0 ? (t - knots[i]) / d : 0;
      x[size_t(j)] = (1 - a) * x[size_t(j - 1)] + a * x[size_t(j)];
      y[size_t(j)] = (1 - a) * y[size_t(j - 1)] + a * y[size_t(j)];
      w[size_t(j)] = (1 - a) * w[size_t(j - 1)] + a * w[size_t(j)];
    }
  const double ww = w[size_t(p)] != 0 ? w[size_t(p)] : 1;
  return {x[size_t(p)] / ww, y[size_t(p)] / ww, 0};
}

// Reads the boundary paths: from after the path count (91) up to the hatch style (75). Each path
// starts with its flags (92): a polyline path (bit 2) has its closed flag, vertex count and
// vertices with their bulges; an edge path its edge count and edges (72 the type: 1 line, 2 arc,
// 3 elliptic arc, 4 spline). The references to the objects a path came from (97, 330) end it.
std::vector<Loop> hatch_loops(const Groups& g, AcGiWorldDraw* wd) {
  std::vector<Loop> loops;
  size_t i = 0;
  while (i < g.size() && g[i].code != 91) ++i;
  const size_t end = [&] {
    size_t e = i;
    while (e < g.size() && g[e].code != 75) ++e;
    return e;
  }();
  // The groups of one path, one edge or one vertex run: from at up to the next of the codes.
  auto until = [&](size_t at, std::initializer_list<int> stops) {
    while (at < end && std::find(stops.begin(), stops.end(), g[at].code) == stops.end()) ++at;
    return at;
  };
  for (i = until(i, {92}); i < end;) {
    const int64_t flags = g[i].i();
    const size_t pathEnd = until(i + 1, {92});
    Loop loop;
    if (flags & 2) {
      std::vector<std::pair<AcGePoint3d, double>> v;
      bool closed = true;
      for (size_t k = i + 1; k < pathEnd; ++k) {
        if (g[k].code == 73) closed = g[k].i() != 0;
        else if (g[k].code == 10) v.push_back({point_of(g[k]), 0.0});
        else if (g[k].code == 42 && !v.empty()) v.back().second = g[k].r();
        else if (g[k].code == 97) break;
      }
      const size_t segs = v.empty() ? 0 : (closed ? v.size() : v.size() - 1);
      for (size_t k = 0; k < v.size(); ++k) {
        const AcGePoint3d a(v[k].first.x, v[k].first.y, 0);
        loop.push_back(a);
        if (k >= segs || v[k].second == 0) continue;
        const AcGePoint3d b(v[(k + 1) % v.size()].first.x, v[(k + 1) % v.size()].first.y, 0);
        if (a.isEqualTo(b)) continue;
        const AcGeCircArc3d arc = bulge_arc(a, b, v[k].second, AcGeVector3d(0, 0, 1));
        std::vector<AcGePoint3d> pts;
        arc.getSamplePoints(curve_segments(wd, arc.radius(), arc.endAng()) + 1, pts);
        // The arc's inner points; its ends are the vertices.
        if (pts.size() > 2) loop.insert(loop.end(), pts.begin() + 1, pts.end() - 1);
      }
    } else {
      for (size_t k = until(i + 1, {72}); k < pathEnd;) {
        const size_t edgeEnd = until(k + 1, {72});
        const Groups edge(g.begin() + long(k), g.begin() + long(edgeEnd));
        const int64_t type = g[k].i();
        const AcGePoint3d c = group_point(edge, 10);
        Loop pts;
        if (type == 1) {
          pts = {c, group_point(edge, 11)};
        } else if (type == 2 || type == 3) {
          // Clockwise edges keep their angles as 360 less the counter-clockwise ones, swapped.
          const bool ccw = group_int(edge, 73, 1) != 0;
          const double s = group_real(edge, 50), e = group_real(edge, 51, 360);
          const double a0 = ccw ? s : 360 - e, sweep = ccw_sweep(a0, ccw ? e : 360 - s);
          if (type == 2) {
            add_arc(pts, wd, c, group_real(edge, 40), a0 * M_PI / 180, sweep);
          } else {
            // The ellipse's angles are measured on it; its parameters follow from them.
            const AcGePoint3d m3 = group_point(edge, 11);
            const AcGeVector3d major(m3.x, m3.y, 0), minor = AcGeVector3d(-m3.y, m3.x, 0) * group_real(edge, 40, 1);
            const double ratio = group_real(edge, 40, 1);
            auto param = [&](double deg) {
              const double a = deg * M_PI / 180;
              return std::atan2(std::sin(a) / (ratio != 0 ? ratio : 1), std::cos(a));
            };
            const double t0 = param(a0);
            double t1 = param(a0 + sweep * 180 / M_PI);
            while (t1 <= t0) t1 += 2 * M_PI;
            if (sweep >= 2 * M_PI - 1e-12) t1 = t0 + 2 * M_PI;
            const int n = curve_segments(wd, major.length(), t1 - t0);
            for (int j = 0; j <= n; ++j) {
              const double t = t0 + (t1 - t0) * j / n;
              pts.push_back(c + major * std::cos(t) + minor * std::sin(t));
            }
          }
          if (!ccw) std::reverse(pts.begin(), pts.end());
        } else if (type == 4) {
          const int p = int(group_int(edge, 94, 3));
          std::vector<double> knots, weights;
          std::vector<AcGePoint3d> ctrl;
          for (const Group& x : edge) {
            if (x.code == 40) knots.push_back(x.r());
            else if (x.code == 10) ctrl.push_back(point_of(x));
            else if (x.code == 42) weights.push_back(x.r());
            else if (x.code == 97) break;  // the fit data after it is not needed
          }
          const bool sound = p >= 1 && int(ctrl.size()) > p && knots.size() == ctrl.size() + size_t(p) + 1 &&
                             std::is_sorted(knots.begin(), knots.end());
          if (sound) {
            const double t0 = knots[size_t(p)], t1 = knots[ctrl.size()];
            const int n = int(std::min<size_t>(8 * (ctrl.size() - size_t(p)), size_t(kMaxCurveSegments)));
            for (int j = 0; j <= n; ++j) pts.push_back(spline_point(p, knots, ctrl, weights, t0 + (t1 - t0) * j / n));
          } else {
            pts = ctrl;
          }
        }
        for (AcGePoint3d& q : pts) q.z = 0;
        // Each edge starts where the one before ended.
        if (!loop.empty() && !pts.empty() && loop.back().isEqualTo(pts.front())) pts.erase(pts.begin());
        loop.insert(loop.end(), pts.begin(), pts.end());
        k = edgeEnd;
      }
    }
    if (loop.size() > 1 && loop.back().isEqualTo(loop.front())) loop.pop_back();
    if (!loop.empty()) loops.push_back(std::move(loop));
    i = pathEnd;
  }
  return loops;
}
}  // namespace

// A filled hatch (70 bit 1: solid or gradient) is one shell of its boundary paths, the islands as
// holes by the odd rule. A pattern's lines give no surface: a pattern hatch draws the outline of
// its area.
bool AcDbHatch::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd) return true;
  const Groups& g = impl()->data;
  const AcGeVector3d n = normal();
  const AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(n);
  const double elevation = group_point(g, 10).z;
  std::vector<AcGePoint3d> pts;
  std::vector<Adesk::Int32> faces;
  AcGiWorldGeometry& geo = wd->geometry();
  for (Loop& loop : hatch_loops(g, wd)) {
    for (AcGePoint3d& p : loop) p = ocs * AcGePoint3d(p.x, p.y, elevation);
    if (!(group_int(g, 70, 0) & 1)) {
      loop.push_back(loop.front());
      geo.polyline(Adesk::UInt32(loop.size()), loop.data());
      continue;
    }
    if (loop.size() < 3) continue;
    faces.push_back(faces.empty() ? Adesk::Int32(loop.size()) : -Adesk::Int32(loop.size()));
    for (const AcGePoint3d& p : loop) {
      faces.push_back(Adesk::Int32(pts.size()));
      pts.push_back(p);
    }
  }
  if (!faces.empty()) geo.shell(Adesk::UInt32(pts.size()), pts.data(), Adesk::UInt32(faces.size()), faces.data());
  return true;
}

bool AcDbBlockReference::getCompoundObjectTransform(AcGeMatrix3d& xform) const {
  xform = blockTransform();
  return true;
}

// ---- Lightweight polyline segments ------------------------------------------------------------
double AcDbPolyline::thickness() const { return group_real(impl()->data, 39, 0.0); }

AcDbPolyline::SegType AcDbPolyline::segType(unsigned int index) const {
  const unsigned n = numVerts();
  if (n == 0) return kEmpty;
  if (n == 1) return kPoint;
  if (index >= n || (index == n - 1 && !isClosed())) return kEmpty;
  AcGePoint3d a, b;
  getPointAt(index, a);
  getPointAt((index + 1) % n, b);
  if (a.isEqualTo(b)) return kCoincident;
  double bulge = 0;
  getBulgeAt(index, bulge);
  return bulge == 0 ? kLine : kArc;
}

Acad::ErrorStatus AcDbPolyline::getArcSegAt(unsigned int index, AcGeCircArc3d& arc) const {
  if (segType(index) != kArc) return Acad::eInvalidInput;
  const unsigned n = numVerts();
  AcGePoint3d a, b;
  getPointAt(index, a);
  getPointAt((index + 1) % n, b);
  double bulge = 0;
  getBulgeAt(index, bulge);
  arc = bulge_arc(a, b, bulge, normal());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getStartPoint(AcGePoint3d& p) const { return getPointAt(0, p); }
Acad::ErrorStatus AcDbPolyline::getEndPoint(AcGePoint3d& p) const {
  const unsigned n = numVerts();
  return n ? getPointAt(n - 1, p) : Acad::eInvalidIndex;
}

// ---- Layer records ----------------------------------------------------------------------------
AcCmEntityColor AcDbLayerTableRecord::color() const { return color_of(impl()->data, 7); }
AcDbObjectId AcDbLayerTableRecord::linetypeObjectId() const {
  if (!database()) return AcDbObjectId();
  return AcDbObjectId(database()->impl()->tableRecord(kLtype, group_string(impl()->data, 6, "Continuous")));
}
int AcDbLayerTableRecord::lineWeight() const { return int(group_int(impl()->data, 370, -3)); }
AcDbObjectId AcDbLayerTableRecord::materialId() const { return handle_id(this, 347); }

Adesk::UInt32 AcDbLayerTableRecord::subSetAttributes(AcGiDrawableTraits* traits) {
  if (!traits) return kDrawableNone;
  traits->setTrueColor(color());
  traits->setLineType(linetypeObjectId());
  traits->setLineWeight(lineWeight());
  traits->setMaterial(materialId());
  Adesk::UInt8 flags = 0;
  if (isOff()) flags |= kLayerOff;
  if (isFrozen()) flags |= kLayerFrozen;
  if (iequal8(group_string(impl()->data, 2), "0")) flags |= kLayerZero;
  traits->setLayerFlags(flags);
  return kDrawableNone;
}

// ---- The database's current entity settings ---------------------------------------------------
namespace {
const Group* header_group(const AcDbDatabase* db, const char* name) {
  const HeaderVar* v = db->impl()->headerVar(name);
  return v && !v->groups.empty() ? &v->groups[0] : nullptr;
}
}  // namespace

AcCmEntityColor AcDbDatabase::cecolor() const {
  const HeaderVar* v = m_p->headerVar("$CECOLOR");
  return v ? color_of(v->groups, 256) : color_of({}, 256);
}
Acad::ErrorStatus AcDbDatabase::setCecolor(const AcCmEntityColor& c) {
  Groups g;
  if (c.colorMethod() == AcCmEntityColor::kByColor) {
    g.push_back(Group::integer(62, 256));
    g.push_back(Group::integer(420, int64_t(c.trueColor())));
  } else {
    const int16_t i = c.colorIndex();
    if (i < 0 || i > 256) return Acad::eInvalidInput;
    g.push_back(Group::integer(62, i));
  }
  m_p->setHeaderVar("$CECOLOR", g);
  return Acad::eOk;
}
AcDbObjectId AcDbDatabase::celtype() const {
  const Group* g = header_group(this, "$CELTYPE");
  Stub* s = m_p->tableRecord(kLtype, g ? g->s() : std::string_view("ByLayer"));
  return AcDbObjectId(s);
}
int AcDbDatabase::celweight() const {
  const Group* g = header_group(this, "$CELWEIGHT");
  return g ? int(g->i()) : -1;
}
double AcDbDatabase::celtscale() const {
  const Group* g = header_group(this, "$CELTSCALE");
  return g ? g->r() : 1.0;
}
AcDbObjectId AcDbDatabase::cmaterial() const {
  const Group* g = header_group(this, "$CMATERIAL");
  Stub* s = g ? m_p->lookup(g->h()) : nullptr;
  return s ? AcDbObjectId(s) : byLayerMaterial();
}
AcDbObjectId AcDbDatabase::byLayerLinetype() const { return AcDbObjectId(m_p->tableRecord(kLtype, u"ByLayer")); }
AcDbObjectId AcDbDatabase::byBlockLinetype() const { return AcDbObjectId(m_p->tableRecord(kLtype, u"ByBlock")); }
AcDbObjectId AcDbDatabase::byLayerMaterial() const { return material_named(this, u"ByLayer"); }
AcDbObjectId AcDbDatabase::byBlockMaterial() const { return material_named(this, u"ByBlock"); }
double AcDbDatabase::facetres() const {
  const Group* g = header_group(this, "$FACETRES");
  return g ? g->r() : 0.5;
}
int AcDbDatabase::isolines() const {
  const Group* g = header_group(this, "$ISOLINES");
  return g ? int(g->i()) : 4;
}
AcGePoint3d AcDbDatabase::extmin() const {
  ensure_extents(m_p.get());
  const Group* g = header_group(this, "$EXTMIN");
  return g ? point_of(*g) : AcGePoint3d();
}
AcGePoint3d AcDbDatabase::extmax() const {
  ensure_extents(m_p.get());
  const Group* g = header_group(this, "$EXTMAX");
  return g ? point_of(*g) : AcGePoint3d();
}
