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
// The index palette: 1-9 named colours, 10-249 twenty-four hues in steps of 15 degrees, each in
// five brightness levels at full and at half saturation, 250-255 six greys.
struct Palette {
  uint32_t rgb[256];
  Palette() {
    static const uint32_t named[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                       0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    std::memcpy(rgb, named, sizeof named);
    static const int levels[5] = {255, 204, 153, 127, 76};
    for (int i = 10; i < 250; ++i) {
      const double hue = (i / 10 - 1) * 15.0;
      const double v = levels[(i % 10) / 2];
      const double s = (i % 2) ? 0.5 : 1.0;
      // Hue, saturation and value to red, green and blue.
      const double h = hue / 60.0;
      const int sector = int(h) % 6;
      const double f = h - std::floor(h);
      const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
      double r = 0, g = 0, b = 0;
      switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
      }
      rgb[i] = (uint32_t(std::floor(r)) << 16) | (uint32_t(std::floor(g)) << 8) | uint32_t(std::floor(b));
    }
    static const int greys[6] = {51, 91, 132, 173, 214, 255};
    for (int i = 0; i < 6; ++i) rgb[250 + i] = uint32_t(greys[i]) * 0x010101u;
  }
};
}  // namespace

uint32_t AcCmEntityColor::lookUpRGB(int index) {
  static const Palette palette;
  if (index <= 0 || index >= 256) return 0xFFFFFF;
  return palette.rgb[index];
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
      if (m.stub && iequal(u16(m.key), name)) return AcDbObjectId(m.stub);
  }
  return AcDbObjectId();
}
}  // namespace

AcCmEntityColor AcDbEntity::entityColor() const { return color_of(impl()->data, 256); }
AcDbObjectId AcDbEntity::linetypeId() const {
  if (!database()) return AcDbObjectId();
  return AcDbObjectId(database()->impl()->tableRecord(kLtype, u16(group_string(impl()->data, 6, "ByLayer"))));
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
namespace {
AcGePoint3d point_of(const Group& g) { return {g.p()[0], g.p()[1], g.p()[2]}; }

// The vertices of a polygon mesh or polyface mesh: its VERTEX children in order.
std::vector<const Groups*> vertex_groups(const AcDbEntity* e) {
  std::vector<const Groups*> v;
  for (Stub* s : e->impl()->children)
    if (s && s->obj && !s->obj->impl()->erased && dxf_name_of(s->obj) == "VERTEX") v.push_back(&s->obj->impl()->data);
  return v;
}

void draw_polygon_mesh(const AcDbEntity* e, AcGiWorldDraw* wd) {
  const Groups& g = e->impl()->data;
  const int64_t m = group_int(g, 71, 0), n = group_int(g, 72, 0);
  std::vector<AcGePoint3d> pts;
  for (const Groups* v : vertex_groups(e)) pts.push_back(group_point(*v, 10));
  if (m < 2 || n < 2 || int64_t(pts.size()) < m * n) return;
  wd->geometry().mesh(Adesk::UInt32(m), Adesk::UInt32(n), pts.data());
}

void draw_polyface(const AcDbEntity* e, AcGiWorldDraw* wd) {
  std::vector<AcGePoint3d> pts;
  std::vector<Adesk::Int32> faces;
  for (const Groups* v : vertex_groups(e)) {
    const int64_t flags = group_int(*v, 70, 0);
    if ((flags & 128) && (flags & 64)) {
      pts.push_back(group_point(*v, 10));
    } else if (flags & 128) {
      // A face record: up to four 1-based vertex numbers (negative: invisible edge), 0 unused.
      Adesk::Int32 idx[4];
      int c = 0;
      for (int code = 71; code <= 74; ++code) {
        const int64_t k = group_int(*v, code, 0);
        if (k == 0) break;
        idx[c++] = Adesk::Int32((k < 0 ? -k : k) - 1);
      }
      if (c < 3) continue;
      faces.push_back(c);
      faces.insert(faces.end(), idx, idx + c);
    }
  }
  if (pts.empty() || faces.empty()) return;
  wd->geometry().shell(Adesk::UInt32(pts.size()), pts.data(), Adesk::UInt32(faces.size()), faces.data());
}

// A subdivision mesh made by a program ("MESH"): 92 the vertex count and that many 10 points, then
// 93 the size of the face list and that many 90 entries (per face its count and its indices).
void draw_body_mesh(const AcDbEntity* e, AcGiWorldDraw* wd) {
  const Groups& g = e->impl()->data;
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
  if (pts.empty() || faces.empty()) return;
  wd->geometry().shell(Adesk::UInt32(pts.size()), pts.data(), Adesk::UInt32(faces.size()), faces.data());
}

// The blocks whose contents are being drawn, innermost last: a file may hold a block that inserts
// itself (directly or through others), which would otherwise draw without end.
thread_local std::vector<const AcDbBlockTableRecord*> t_drawing;

void draw_block_contents(const AcDbBlockReference* ref, AcGiWorldDraw* wd) {
  AcDbObjectId bid = ref->blockTableRecord();
  auto* btr = bid.isValid() ? AcDbBlockTableRecord::cast(bid.stub()->obj) : nullptr;
  if (!btr || std::find(t_drawing.begin(), t_drawing.end(), btr) != t_drawing.end()) return;
  t_drawing.push_back(btr);
  struct Leave {
    ~Leave() { t_drawing.pop_back(); }
  } leave;
  AcGiWorldGeometry& geo = wd->geometry();
  geo.pushModelTransform(ref->blockTransform());
  for (const AcDbObjectId& id : btr->entityIds()) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    const std::string type = dxf_name_of(ent);
    if (type != "BLOCK" && type != "ENDBLK") geo.draw(ent);
    ent->close();
  }
  geo.popModelTransform();
}
}  // namespace

bool AcDbEntity::subWorldDraw(AcGiWorldDraw* wd) {
  if (!wd || !impl()->builtin) return true;
  const Groups& g = impl()->data;
  const std::string type = dxf_name_of(this);
  AcGiWorldGeometry& geo = wd->geometry();
  const AcGeVector3d n = normal();
  if (type == "3DFACE") {
    AcGePoint3d p[4];
    for (int i = 0; i < 4; ++i) p[i] = group_point(g, 10 + i);
    geo.polygon(p[3] == p[2] ? 3 : 4, p);
  } else if (type == "LINE") {
    const AcGePoint3d p[2] = {group_point(g, 10), group_point(g, 11)};
    geo.polyline(2, p, &n, -1);
  } else if (type == "CIRCLE") {
    const AcGePoint3d c = AcGeMatrix3d::planeToWorld(n) * group_point(g, 10);
    geo.circle(c, group_real(g, 40), n);
  } else if (type == "ARC") {
    const AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(n);
    const AcGePoint3d c = ocs * group_point(g, 10);
    const double a0 = group_real(g, 50) * M_PI / 180;
    double a1 = group_real(g, 51) * M_PI / 180;
    while (a1 <= a0) a1 += 2 * M_PI;
    const AcGeVector3d start = ocs * AcGeVector3d(std::cos(a0), std::sin(a0), 0);
    geo.circularArc(c, group_real(g, 40), n, start, a1 - a0, kAcGiArcSimple);
  } else if (type == "LWPOLYLINE") {
    geo.pline(*static_cast<const AcDbPolyline*>(this), 0, 0);
  } else if (type == "POLYLINE") {
    const int64_t flags = group_int(g, 70, 0);
    if (flags & 64) draw_polyface(this, wd);
    else if (flags & 16) draw_polygon_mesh(this, wd);
  } else if (type == "MESH") {
    draw_body_mesh(this, wd);
  } else if (type == "INSERT") {
    if (auto* ref = AcDbBlockReference::cast(this)) draw_block_contents(ref, wd);
  }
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
  // The bulge is the tangent of a quarter of the included angle; positive runs counter-clockwise
  // about the normal. The centre lies on the chord's bisector.
  const AcGeVector3d nrm = normal().normal();
  const AcGeVector3d chord = b - a;
  const AcGeVector3d left = nrm.crossProduct(chord);
  const AcGePoint3d mid = a + chord * 0.5;
  const AcGePoint3d centre = mid + left * ((1 - bulge * bulge) / (4 * bulge));
  const double radius = chord.length() * (1 + bulge * bulge) / (4 * std::fabs(bulge));
  const double sweep = 4 * std::atan(std::fabs(bulge));
  arc = AcGeCircArc3d(centre, bulge > 0 ? nrm : -nrm, a - centre, radius, 0, sweep);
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
  return AcDbObjectId(database()->impl()->tableRecord(kLtype, u16(group_string(impl()->data, 6, "Continuous"))));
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
  if (iequal(getName(), u"0")) flags |= kLayerZero;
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
  Stub* s = m_p->tableRecord(kLtype, u16(g ? g->s() : "ByLayer"));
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
  const Group* g = header_group(this, "$EXTMIN");
  return g ? point_of(*g) : AcGePoint3d();
}
AcGePoint3d AcDbDatabase::extmax() const {
  const Group* g = header_group(this, "$EXTMAX");
  return g ? point_of(*g) : AcGePoint3d();
}
