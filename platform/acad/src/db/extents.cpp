// The drawing's extents ($EXTMIN, $EXTMAX) as the CAD program keeps them: the box around what
// model space shows, made from what each entity draws (block inserts through their blocks, curves
// with a thickness as the walls they show), entities that are invisible or on frozen layers left
// out (those on layers that are off count). A drawing's file may carry them; when it does not, or
// carries the values that mean "no extents", they are made when first asked for, and again after
// anything in the drawing changed.
#include "acgi.h"
#include "db_internal.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace ovacad;

namespace {

// What a file writes for a drawing that shows nothing.
constexpr double kNoExtents = 1e20;

// Collects the world box of every primitive drawn, nested drawables under their transforms.
class BoxDraw : public AcGiWorldDraw, public AcGiWorldGeometry, public AcGiDrawableTraits, public AcGiContext {
 public:
  explicit BoxDraw(AcDbDatabase* db) : m_db(db) { m_stack.push_back(AcGeMatrix3d()); }
  AcDbExtents box;
  bool any = false;  // a point was added

  // Draws a drawable that shows: not invisible, not on a frozen layer.
  void drawShown(AcGiDrawable* d) {
    if (!d) return;
    const double thickness = m_thickness;
    const bool frozen = m_frozen;
    m_thickness = 0;
    m_frozen = false;
    const Adesk::UInt32 flags = d->setAttributes(this);
    if (!(flags & kDrawableIsInvisible) && !m_frozen) {
      AcRxObject* object = static_cast<AcRxObject*>(d);
      if (auto* array = AcDbMInsertBlock::cast(object)) drawCorners(array);
      else if (auto* ref = AcDbBlockReference::cast(object); BlockBox* once = ref ? measuredOnce(ref) : nullptr)
        drawByBox(ref, *once);
      else d->worldDraw(this);
    }
    m_thickness = thickness;
    m_frozen = frozen;
  }

  // Draw context.
  AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
  Adesk::Boolean regenAbort() const override { return 0; }
  AcGiSubEntityTraits& subEntityTraits() const override { return self(); }
  AcGiGeometry* rawGeometry() const override { return &self(); }
  Adesk::Boolean isDragging() const override { return 0; }
  double deviation(const AcGiDeviationType, const AcGePoint3d&) const override { return 0; }
  Adesk::UInt32 numberOfIsolines() const override { return 4; }
  AcGiContext* context() override { return this; }
  AcGiWorldGeometry& geometry() const override { return self(); }

  // Context.
  Adesk::Boolean isPsOut() const override { return 0; }
  Adesk::Boolean isPlotGeneration() const override { return 0; }
  AcDbDatabase* database() const override { return m_db; }
  bool isBoundaryClipping() const override { return false; }

  // Traits: the thickness curves are extruded by, and whether the layer is frozen.
  void setThickness(double t) override { m_thickness = std::isfinite(t) ? t : 0; }
  double thickness() const override { return m_thickness; }
  void setLayer(AcDbObjectId id) override {
    auto* layer = id.isValid() ? AcDbLayerTableRecord::cast(id.stub()->obj) : nullptr;
    if (layer && layer->isFrozen()) m_frozen = true;
  }

  // Transforms.
  void getModelToWorldTransform(AcGeMatrix3d& m) const override { m = m_stack.back(); }
  void getWorldToModelTransform(AcGeMatrix3d& m) const override { m = m_stack.back().inverse(); }
  Adesk::Boolean pushModelTransform(const AcGeMatrix3d& m) override {
    m_stack.push_back(m_stack.back() * m);
    return 1;
  }
  Adesk::Boolean pushModelTransform(const AcGeVector3d& normal) override {
    return pushModelTransform(AcGeMatrix3d::planeToWorld(normal));
  }
  Adesk::Boolean popModelTransform() override {
    if (m_stack.size() > 1) m_stack.pop_back();
    return 1;
  }
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint3d&) override { return push_same(); }
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint2d&) override { return push_same(); }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint3d&) override { return push_same(); }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint2d&) override { return push_same(); }
  AcGeMatrix3d pushOrientationTransform(int) override { return push_same(); }

  // Primitives.
  Adesk::Boolean circle(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) const override {
    const AcGeCircArc3d c(p1, p2, p3);
    if (c.radius() > 0 && std::isfinite(c.radius())) return circle(c.center(), c.radius(), c.normal());
    const AcGePoint3d p[3] = {p1, p2, p3};
    return points(3, p);
  }
  Adesk::Boolean circle(const AcGePoint3d& center, double radius, const AcGeVector3d& normal) const override {
    const AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(normal);
    return arc(center, radius, normal, m.apply(AcGeVector3d(1, 0, 0)), 2 * M_PI);
  }
  Adesk::Boolean circularArc(const AcGePoint3d& start, const AcGePoint3d& point, const AcGePoint3d& end,
                             AcGiArcType) const override {
    const AcGePoint3d p[3] = {start, point, end};
    return points(3, p);
  }
  Adesk::Boolean circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                             const AcGeVector3d& startVector, double sweep, AcGiArcType) const override {
    return arc(center, radius, normal, startVector, sweep);
  }
  Adesk::Boolean polyline(const AcGiPolyline& p) const override {
    return polyline(p.points(), p.vertexList(), p.normal());
  }
  Adesk::Boolean polyPolyline(Adesk::UInt32 count, const AcGiPolyline* lines) const override {
    for (Adesk::UInt32 i = 0; lines && i < count; ++i) polyline(lines[i]);
    return 0;
  }
  Adesk::Boolean polyline(Adesk::UInt32 n, const AcGePoint3d* p, const AcGeVector3d* normal = nullptr,
                          intptr_t = -1) const override {
    points(n, p);
    // A curve with a thickness shows as walls along its normal.
    if (m_thickness != 0 && normal && p) {
      const AcGeVector3d up = normal->normal() * m_thickness;
      for (Adesk::UInt32 i = 0; i < n; ++i) point(p[i] + up);
    }
    return 0;
  }
  Adesk::Boolean polygon(Adesk::UInt32 n, const AcGePoint3d* p) const override { return points(n, p); }
  Adesk::Boolean polyPolygon(Adesk::UInt32 count, const Adesk::UInt32* positions, const AcGePoint3d*,
                             const Adesk::UInt32* counts, const AcGePoint3d* p) const override {
    Adesk::UInt32 at = 0;
    for (Adesk::UInt32 i = 0; i < count && positions && counts && p; ++i)
      for (Adesk::UInt32 k = 0; k < positions[i]; ++k) {
        points(counts[at], p);
        p += counts[at++];
      }
    return 0;
  }
  Adesk::Boolean mesh(Adesk::UInt32 rows, Adesk::UInt32 columns, const AcGePoint3d* p, const AcGiEdgeData*,
                      const AcGiFaceData*, const AcGiVertexData*, bool) const override {
    return points(rows * columns, p);
  }
  Adesk::Boolean shell(Adesk::UInt32 n, const AcGePoint3d* p, Adesk::UInt32, const Adesk::Int32*, const AcGiEdgeData*,
                       const AcGiFaceData*, const AcGiVertexData*, const resbuf*, bool) const override {
    return points(n, p);
  }
  // Text spans its line: as many characters as it has, each as wide as the height times the width
  // factor, and the height above it.
  Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                      double height, double width, double, const ACHAR* msg) const override {
    size_t n = 0;
    while (msg && msg[n]) ++n;
    return textBox(position, normal, direction, height, height * width * double(n));
  }
  Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                      const ACHAR* msg, Adesk::Int32 length, Adesk::Boolean, const AcGiTextStyle& style) const override {
    size_t n = 0;
    while (msg && msg[n] && (length < 0 || n < size_t(length))) ++n;
    return textBox(position, normal, direction, style.size, style.size * style.xScale * double(n));
  }
  // Lines without end do not count.
  Adesk::Boolean xline(const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean ray(const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean pline(const AcDbPolyline& pl, Adesk::UInt32 from, Adesk::UInt32 segments) const override {
    const unsigned n = pl.numVerts();
    const unsigned last = segments ? std::min<unsigned>(n, from + segments + 1) : n;
    for (unsigned i = from; i < last; ++i) {
      AcGePoint3d p;
      if (pl.getPointAt(i, p) == Acad::eOk) point(p);
      AcGeCircArc3d a;
      if (pl.getArcSegAt(i, a) == Acad::eOk) arc(a.center(), a.radius(), a.normal(), a.refVec(), a.endAng() - a.startAng());
    }
    return 0;
  }
  Adesk::Boolean draw(AcGiDrawable* d) const override {
    self().drawShown(d);
    return 0;
  }
  Adesk::Boolean image(const AcGiImageBGRA32&, const AcGePoint3d& position, const AcGeVector3d& u,
                       const AcGeVector3d& v) override {
    const AcGePoint3d p[4] = {position, position + u, position + v, position + u + v};
    return points(4, p);
  }
  Adesk::Boolean rowOfDots(int count, const AcGePoint3d& start, const AcGeVector3d& step) const override {
    if (count < 1) return 0;
    const AcGePoint3d p[2] = {start, start + step * double(count - 1)};
    return points(2, p);
  }
  // The whole ellipse: its box is near enough for a part of it.
  Adesk::Boolean ellipticalArc(const AcGePoint3d& center, const AcGeVector3d& normal, double major, double minor,
                               double, double, double tilt, AcGiArcType) const override {
    const AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(normal);
    const AcGeVector3d x0 = m.apply(AcGeVector3d(1, 0, 0)), y0 = m.apply(AcGeVector3d(0, 1, 0));
    const AcGeVector3d x = x0 * std::cos(tilt) + y0 * std::sin(tilt), y = normal.normal().crossProduct(x);
    sweep(center, x * major, y * minor, 0, 2 * M_PI);
    return 0;
  }
  Adesk::Boolean pushClipBoundary(const AcGePoint3d*, Adesk::UInt32) override { return 0; }
  void popClipBoundary() override {}
  Adesk::Boolean worldLine(const AcGePoint3d p[2]) override { return points(2, p); }
  Adesk::Boolean polypoint(Adesk::UInt32 n, const AcGePoint3d* p, const AcGeVector3d*, const intptr_t*) const override {
    return points(n, p);
  }
  Adesk::Boolean edge(Adesk::UInt32 n, const AcGePoint3d* p) const override { return points(n, p); }

  // World geometry.
  void setExtents(AcGePoint3d*) const override {}
  void startAttributesSegment() override {}

 private:
  BoxDraw& self() const { return const_cast<BoxDraw&>(*this); }
  AcGeMatrix3d push_same() {
    m_stack.push_back(m_stack.back());
    return m_stack.back();
  }
  // A model point; a file's absurd values (not finite) are no place.
  void point(const AcGePoint3d& p) const {
    add(m_stack.back().apply(p));
  }
  void add(const AcGePoint3d& w) const {
    if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z)) return;
    self().box.addPoint(w);
    self().any = true;
  }
  Adesk::Boolean points(Adesk::UInt32 n, const AcGePoint3d* p) const {
    for (Adesk::UInt32 i = 0; p && i < n; ++i) point(p[i]);
    return 0;
  }
  Adesk::Boolean textBox(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                         double height, double length) const {
    const AcGeVector3d along = direction.normal(), up = normal.normal().crossProduct(along);
    const AcGePoint3d p[4] = {position, position + along * length, position + up * height,
                              position + along * length + up * height};
    return points(4, p);
  }
  // An arc about its normal from the start vector by the sweep (radians, either way round), and
  // with a thickness its copy along the normal.
  Adesk::Boolean arc(const AcGePoint3d& c, double r, const AcGeVector3d& normal, const AcGeVector3d& start,
                     double angle) const {
    if (!(r > 0) || !std::isfinite(r) || !std::isfinite(angle)) return 0;
    const AcGeVector3d x = start.normal(), y = normal.normal().crossProduct(x);
    const double a0 = std::min(0.0, angle), a1 = std::max(0.0, std::min(angle, a0 + 2 * M_PI));
    sweep(c, x * r, y * r, a0, a1);
    if (m_thickness != 0) sweep(c + normal.normal() * m_thickness, x * r, y * r, a0, a1);
    return 0;
  }
  // The points c + u cos t + v sin t for t from a0 to a1 (a1 - a0 at most a full turn) carried
  // into the world: the ends and, on each world axis, the two turns where the curve goes across
  // it (a block's scale may make the circle an ellipse).
  void sweep(const AcGePoint3d& c, const AcGeVector3d& u, const AcGeVector3d& v, double a0, double a1) const {
    const AcGeMatrix3d& m = m_stack.back();
    const AcGePoint3d wc = m.apply(c);
    const AcGeVector3d wu = m.apply(u), wv = m.apply(v);
    auto at = [&](double t) { add(wc + wu * std::cos(t) + wv * std::sin(t)); };
    at(a0);
    at(a1);
    for (int k = 0; k < 3; ++k) {
      if (wu[k] == 0 && wv[k] == 0) continue;
      const double base = std::atan2(wv[k], wu[k]);
      for (double t : {base, base + M_PI}) {
        while (t < a0) t += 2 * M_PI;
        while (t >= a0 + 2 * M_PI) t -= 2 * M_PI;
        if (t <= a1) at(t);
      }
    }
  }

  // An array's cells are its first cell moved along its rows and columns: the four corner cells
  // span them all, however many there are. Attribute definitions are not drawn with a block.
  void drawCorners(AcDbMInsertBlock* array) {
    const AcDbObjectId bid = array->blockTableRecord();
    auto* block = bid.isValid() ? AcDbBlockTableRecord::cast(bid.stub()->obj) : nullptr;
    if (!block || std::find(m_blocks.begin(), m_blocks.end(), block) != m_blocks.end()) return;
    m_blocks.push_back(block);
    const Adesk::UInt16 rows = array->rows(), columns = array->columns();
    for (Adesk::UInt16 r : {Adesk::UInt16(0), Adesk::UInt16(rows - 1)})
      for (Adesk::UInt16 c : {Adesk::UInt16(0), Adesk::UInt16(columns - 1)}) {
        if ((r && rows == 1) || (c && columns == 1)) continue;
        pushModelTransform(array->cellTransform(r, c));
        drawBlockEntities(block);
        popModelTransform();
      }
    m_blocks.pop_back();
  }

  // What a block draws: its entities, without its own markers and attribute definitions.
  void drawBlockEntities(const AcDbBlockTableRecord* block) {
    if (m_nesting >= kMaxDrawnBlockNesting) return;  // deeper blocks add nothing, as they draw nothing
    struct Deeper {
      size_t& n;
      explicit Deeper(size_t& v) : n(++v) {}
      ~Deeper() { --n; }
    } deeper(m_nesting);
    for (const AcDbObjectId& id : block->entityIds()) {
      AcDbEntity* ent = nullptr;
      if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
      const std::string type = dxf_name_of(ent);
      if (type != "BLOCK" && type != "ENDBLK" && type != "ATTDEF") drawShown(ent);
      ent->close();
    }
  }

  // A block that holds inserts of blocks, or many entities, is measured once in its own
  // coordinates; each insert of it then adds the corners of that box carried by its transform.
  // Drawing every insert through its nested blocks would cost the product of their counts: a
  // block of two inserts of a block of two inserts, thirty-two deep, is four thousand million.
  struct BlockBox {
    bool decided = false, once = false, measured = false, measuring = false, any = false;
    AcDbExtents box;
  };
  static constexpr size_t kDrawnInFull = 64;  // entities of a plain block drawn at each insert

  BlockBox& blockBox(const AcDbBlockTableRecord* block) {
    BlockBox& b = m_boxes[block];
    if (b.decided) return b;
    b.decided = true;
    size_t n = 0;
    for (const AcDbObjectId& id : block->entityIds()) {
      if (++n > kDrawnInFull) {
        b.once = true;
        break;
      }
      const Stub* s = id.stub();
      if (s && s->obj && AcDbBlockReference::cast(s->obj)) {
        b.once = true;
        break;
      }
    }
    return b;
  }
  // The block's record when its inserts add its box, else null.
  BlockBox* measuredOnce(AcDbBlockReference* ref) {
    const AcDbObjectId bid = ref->blockTableRecord();
    auto* block = bid.isValid() ? AcDbBlockTableRecord::cast(bid.stub()->obj) : nullptr;
    if (!block) return nullptr;
    BlockBox& b = blockBox(block);
    if (!b.once) return nullptr;
    if (!b.measured && !b.measuring) {
      // The block alone, in its own coordinates, apart from what this drawing collected so far.
      b.measuring = true;
      std::vector<AcGeMatrix3d> stack(1, AcGeMatrix3d());
      std::swap(stack, m_stack);
      const AcDbExtents outer = box;
      const bool outerAny = any;
      box = AcDbExtents();
      any = false;
      drawBlockEntities(block);
      b.box = box, b.any = any;  // the map's records stay where they are while it grows
      b.measured = true, b.measuring = false;
      box = outer, any = outerAny;
      std::swap(stack, m_stack);
    }
    return &b;
  }
  void drawByBox(AcDbBlockReference* ref, const BlockBox& m) {
    if (m.any) {
      const AcGeMatrix3d to = m_stack.back() * ref->blockTransform();
      const AcGePoint3d lo = m.box.minPoint(), hi = m.box.maxPoint();
      for (int k = 0; k < 8; ++k)
        add(to.apply(AcGePoint3d(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z)));
    }
    draw_insert_attributes(ref, this);
  }

  AcDbDatabase* m_db;
  size_t m_nesting = 0;  // blocks being drawn or measured
  std::map<const AcDbBlockTableRecord*, BlockBox> m_boxes;
  std::vector<AcGeMatrix3d> m_stack;
  std::vector<const AcDbBlockTableRecord*> m_blocks;  // arrays being drawn: a block may insert itself
  double m_thickness = 0;
  bool m_frozen = false;
};

bool valid_extents(const HeaderVar* lo, const HeaderVar* hi) {
  if (!lo || !hi || lo->groups.empty() || hi->groups.empty()) return false;
  const double* a = lo->groups[0].p();
  const double* b = hi->groups[0].p();
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(a[i]) || !std::isfinite(b[i]) || a[i] > b[i]) return false;
  return true;
}

}  // namespace

namespace ovacad {

namespace {
bool model_space_extents(DbImpl* db, AcGePoint3d& lo, AcGePoint3d& hi) {
  Stub* space = db->modelSpace();
  if (!space) return false;
  BoxDraw draw(db->self);
  for (Stub* s : std::vector<Stub*>(space->obj->impl()->children)) {
    AcDbObject* obj = s ? s->obj : nullptr;
    if (!obj || obj->impl()->erased) continue;
    auto* ent = AcDbEntity::cast(obj);
    if (!ent) continue;
    // One open for write elsewhere reads as it stands.
    AcDbEntity* open = nullptr;
    const bool opened = acdbOpenAcDbEntity(open, AcDbObjectId(s), AcDb::kForRead) == Acad::eOk;
    if (opened || obj->impl()->writer) draw.drawShown(ent);
    if (opened) open->close();
  }
  if (!draw.any) return false;
  lo = draw.box.minPoint();
  hi = draw.box.maxPoint();
  return true;
}

}  // namespace

void ensure_extents(DbImpl* db, bool remake) {
  if (remake) db->extents = DbImpl::Extents::Stale;
  if (db->extents == DbImpl::Extents::Current) return;
  if (db->extents == DbImpl::Extents::FromFile && valid_extents(db->headerVar("$EXTMIN"), db->headerVar("$EXTMAX"))) {
    db->extents = DbImpl::Extents::Current;
    return;
  }
  AcGePoint3d lo(kNoExtents, kNoExtents, kNoExtents), hi(-kNoExtents, -kNoExtents, -kNoExtents);
  model_space_extents(db, lo, hi);
  db->setHeaderVar("$EXTMIN", {Group::point(10, lo.x, lo.y, lo.z)});
  db->setHeaderVar("$EXTMAX", {Group::point(10, hi.x, hi.y, hi.z)});
  db->extents = DbImpl::Extents::Current;
}

bool shows_in_drawing(const AcDbObject* obj) {
  return !obj || AcDbEntity::cast(obj) || AcDbLayerTableRecord::cast(obj) || AcDbBlockTableRecord::cast(obj);
}

void set_file_extents(DbImpl* db, const AcGePoint3d& lo, const AcGePoint3d& hi) {
  db->setHeaderVar("$EXTMIN", {Group::point(10, lo.x, lo.y, lo.z)});
  db->setHeaderVar("$EXTMAX", {Group::point(10, hi.x, hi.y, hi.z)});
  db->extents = DbImpl::Extents::FromFile;
}

}  // namespace ovacad
