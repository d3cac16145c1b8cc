// REGEN and the recording regeneration: the drawing protocol's contexts, traits, viewport and
// geometry over a record of what each entity drew.
#include "acgirecord.h"
#include "ed_internal.h"

#include <windows.h>

#include <cmath>

namespace ovacad {
namespace {

// What the contexts share while one entity draws.
struct Recorder {
  // The caller's list, not owned; it must be set before the first add.
  std::vector<OvDrawnPrimitive>* out = nullptr;
  AcDbDatabase* db = nullptr;
  AcDbObjectId entity;
  // Stays 0 during worldDraw and holds the viewport's number during viewportDraw, so a reader can
  // tell the two passes apart.
  int viewport = 0;
  Adesk::UInt16 color = 0;
  // The back is the full transform from the current model space to the world. It starts with an
  // identity and popModelTransform keeps the last entry, so back() has something to answer.
  std::vector<AcGeMatrix3d> stack{AcGeMatrix3d()};

  // Stamps the new primitive with the state at this moment, so a later colour change touches only
  // what is drawn after it. The reference holds until the next add, because growing the list may
  // move its elements.
  OvDrawnPrimitive& add(const char* kind) {
    OvDrawnPrimitive p;
    p.kind = kind;
    p.color = color;
    p.entity = entity;
    p.viewport = viewport;
    out->push_back(std::move(p));
    return out->back();
  }
  AcGePoint3d world(const AcGePoint3d& p) const { return stack.back().apply(p); }
  AcGeVector3d world(const AcGeVector3d& v) const { return stack.back().apply(v); }
  // A null pts still leaves an entry of the kind, just without points; several primitives below
  // use that to note that something was drawn. The answer 0 tells the drawing entity to go on, as
  // non-zero from a primitive means abort.
  Adesk::Boolean points(const char* kind, Adesk::UInt32 n, const AcGePoint3d* pts) {
    OvDrawnPrimitive& p = add(kind);
    for (Adesk::UInt32 i = 0; pts && i < n; ++i) p.points.push_back(world(pts[i]));
    return 0;
  }
};

class Traits : public AcGiDrawableTraits {
 public:
  explicit Traits(Recorder& r) : m_r(r) {}
  // The colour lives in the shared Recorder, not here, which is how the geometry sees it when it
  // adds the next primitive.
  void setColor(Adesk::UInt16 c) override { m_r.color = c; }
  // The record keeps colour indices: by layer 256, by block 0, a true colour as the index it has.
  void setTrueColor(const AcCmEntityColor& c) override {
    m_r.color = c.isByLayer() ? 256 : c.isByBlock() ? 0 : Adesk::UInt16(c.colorIndex());
  }
  Adesk::UInt16 color() const override { return m_r.color; }

 private:
  Recorder& m_r;
};

class Context : public AcGiContext {
 public:
  // Holds a reference, so the Recorder must outlive it. The same goes for the traits and the
  // geometry.
  explicit Context(Recorder& r) : m_r(r) {}
  Adesk::Boolean isPsOut() const override { return 0; }
  Adesk::Boolean isPlotGeneration() const override { return 0; }
  AcDbDatabase* database() const override { return m_r.db; }
  bool isBoundaryClipping() const override { return false; }

 private:
  Recorder& m_r;
};

// The primitives, for the world and the viewport geometry alike.
template <class Base>
class Geometry : public Base {
 public:
  explicit Geometry(Recorder& r) : m_r(r) {}

  void getModelToWorldTransform(AcGeMatrix3d& m) const override { m = m_r.stack.back(); }
  void getWorldToModelTransform(AcGeMatrix3d& m) const override { m = m_r.stack.back().inverse(); }
  Adesk::Boolean pushModelTransform(const AcGeMatrix3d& m) override {
    // Multiplying on the right applies the new transform before those already pushed. With a move
    // by (10,0,0) on the stack and a scale by 2 pushed, the point (1,0,0) becomes (2,0,0) and then
    // (12,0,0).
    m_r.stack.push_back(m_r.stack.back() * m);
    return 1;
  }
  Adesk::Boolean pushModelTransform(const AcGeVector3d& normal) override {
    return pushModelTransform(AcGeMatrix3d::planeToWorld(normal));
  }
  Adesk::Boolean popModelTransform() override {
    // The bottom entry is kept even when an entity pops more often than it pushed, since world()
    // reads back() without checking.
    if (m_r.stack.size() > 1) m_r.stack.pop_back();
    return 1;
  }
  // The position, scale and orientation pushes do not change the coordinates, but they must add an
  // entry: the entity ends each with popModelTransform, which would otherwise take off an outer
  // transform.
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint3d&) override { return same(); }
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint2d&) override { return same(); }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint3d&) override { return same(); }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint2d&) override { return same(); }
  AcGeMatrix3d pushOrientationTransform(int) override { return same(); }

  // Reduced to centre, radius and normal, so both forms of circle give the same kind of entry.
  Adesk::Boolean circle(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) const override {
    const AcGeCircArc3d c(p1, p2, p3);
    return circle(c.center(), c.radius(), c.normal());
  }
  Adesk::Boolean circle(const AcGePoint3d& center, double radius, const AcGeVector3d& normal) const override {
    OvDrawnPrimitive& p = m_r.add("circle");
    p.points.push_back(m_r.world(center));
    p.radius = radius;
    p.normal = m_r.world(normal);
    return 0;
  }
  Adesk::Boolean circularArc(const AcGePoint3d& start, const AcGePoint3d& point, const AcGePoint3d& end,
                             AcGiArcType) const override {
    // The three-point form is kept as its points in the order start, middle, end. The form with a
    // centre has a kind of its own because its entry carries centre, normal, start vector and
    // sweep instead.
    const AcGePoint3d pts[3] = {start, point, end};
    return m_r.points("arc", 3, pts);
  }
  Adesk::Boolean circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                             const AcGeVector3d& startVector, double sweep, AcGiArcType) const override {
    OvDrawnPrimitive& p = m_r.add("centre-arc");
    p.points.push_back(m_r.world(center));
    p.radius = radius;
    p.normal = m_r.world(normal);
    p.start = m_r.world(startVector);
    p.sweep = sweep;
    return 0;
  }
  // Goes through the overload with a plain array, so a polyline object and a point list leave the
  // same entry.
  Adesk::Boolean polyline(const AcGiPolyline& p) const override { return polyline(p.points(), p.vertexList()); }
  Adesk::Boolean polyPolyline(Adesk::UInt32 count, const AcGiPolyline* lines) const override {
    // Gives one entry for each line, not one for the group; a null array gives none.
    for (Adesk::UInt32 i = 0; lines && i < count; ++i) polyline(lines[i]);
    return 0;
  }
  Adesk::Boolean polyline(Adesk::UInt32 n, const AcGePoint3d* points, const AcGeVector3d* = nullptr,
                          intptr_t = -1) const override {
    return m_r.points("polyline", n, points);
  }
  Adesk::Boolean polygon(Adesk::UInt32 n, const AcGePoint3d* points) const override {
    return m_r.points("polygon", n, points);
  }
  Adesk::Boolean polyPolygon(Adesk::UInt32, const Adesk::UInt32*, const AcGePoint3d*, const Adesk::UInt32*,
                             const AcGePoint3d*) const override {
    return m_r.points("polygon", 0, nullptr);
  }
  Adesk::Boolean mesh(Adesk::UInt32 rows, Adesk::UInt32 columns, const AcGePoint3d* points, const AcGiEdgeData*,
                      const AcGiFaceData*, const AcGiVertexData*, bool) const override {
    // A mesh of 3 rows and 4 columns records 12 points in the order given. The edge, face and
    // vertex data are not kept.
    return m_r.points("mesh", rows * columns, points);
  }
  Adesk::Boolean shell(Adesk::UInt32 nbVertex, const AcGePoint3d* points, Adesk::UInt32, const Adesk::Int32*,
                       const AcGiEdgeData*, const AcGiFaceData*, const AcGiVertexData*, const resbuf*,
                       bool) const override {
    return m_r.points("shell", nbVertex, points);
  }
  Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d&, const AcGeVector3d&, double, double, double,
                      const ACHAR*) const override {
    // Keeps the position alone; the string, its directions and its sizes do not reach the record.
    return m_r.points("text", 1, &position);
  }
  Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d&, const AcGeVector3d&, const ACHAR*,
                      Adesk::Int32, Adesk::Boolean, const AcGiTextStyle&) const override {
    return m_r.points("text", 1, &position);
  }
  Adesk::Boolean xline(const AcGePoint3d& p1, const AcGePoint3d& p2) const override {
    // The two points are recorded as passed, though the line runs on beyond them. Only the kind
    // tells a reader that it is endless both ways, or one way for a ray.
    const AcGePoint3d pts[2] = {p1, p2};
    return m_r.points("xline", 2, pts);
  }
  Adesk::Boolean ray(const AcGePoint3d& basePoint, const AcGePoint3d& throughPoint) const override {
    const AcGePoint3d pts[2] = {basePoint, throughPoint};
    return m_r.points("ray", 2, pts);
  }
  Adesk::Boolean pline(const AcDbPolyline&, Adesk::UInt32, Adesk::UInt32) const override {
    return m_r.points("pline", 0, nullptr);
  }
  // The nested drawable is not asked to draw; the entry only marks that there was one.
  Adesk::Boolean draw(AcGiDrawable*) const override { return m_r.points("nested", 0, nullptr); }
  Adesk::Boolean image(const AcGiImageBGRA32&, const AcGePoint3d& position, const AcGeVector3d&,
                       const AcGeVector3d&) override {
    return m_r.points("image", 1, &position);
  }
  Adesk::Boolean rowOfDots(int, const AcGePoint3d& start, const AcGeVector3d&) const override {
    return m_r.points("dots", 1, &start);
  }
  Adesk::Boolean ellipticalArc(const AcGePoint3d& center, const AcGeVector3d&, double, double, double, double, double,
                               AcGiArcType) const override {
    return m_r.points("ellipse", 1, &center);
  }
  // Clipping is ignored: what follows is recorded whole, and the pop has nothing to undo.
  Adesk::Boolean pushClipBoundary(const AcGePoint3d*, Adesk::UInt32) override { return 0; }
  void popClipBoundary() override {}
  Adesk::Boolean worldLine(const AcGePoint3d points[2]) override {
    OvDrawnPrimitive& p = m_r.add("polyline");
    // These points are in world coordinates already, so they must not go through the stack. The
    // kind is the same as for a polyline, so readers need no extra case.
    p.points.assign(points, points + 2);
    return 0;
  }
  Adesk::Boolean polypoint(Adesk::UInt32 n, const AcGePoint3d* points, const AcGeVector3d*,
                           const intptr_t*) const override {
    return m_r.points("polypoint", n, points);
  }
  Adesk::Boolean edge(Adesk::UInt32 n, const AcGePoint3d* points) const override { return m_r.points("edge", n, points); }

 protected:
  Recorder& m_r;

 private:
  // Pushes a copy of the current transform, so the stack grows by one and the matching pop
  // restores it without moving anything.
  AcGeMatrix3d same() {
    m_r.stack.push_back(m_r.stack.back());
    return m_r.stack.back();
  }
};

// Adds no primitives of its own; extents and attribute segments set by the entity are accepted and
// dropped.
class WorldGeometry : public Geometry<AcGiWorldGeometry> {
 public:
  using Geometry::Geometry;
  void setExtents(AcGePoint3d*) const override {}
  void startAttributesSegment() override {}
};

// Eye and display coordinates are kept as given.
class ViewportGeometry : public Geometry<AcGiViewportGeometry> {
 public:
  using Geometry::Geometry;
  // The suffixes -eye and -dc keep these apart from world primitives, whose points did pass
  // through the transform stack.
  Adesk::Boolean polylineEye(Adesk::UInt32 n, const AcGePoint3d* p) const override { return given("polyline-eye", n, p); }
  Adesk::Boolean polygonEye(Adesk::UInt32 n, const AcGePoint3d* p) const override { return given("polygon-eye", n, p); }
  Adesk::Boolean polylineDc(Adesk::UInt32 n, const AcGePoint3d* p) const override { return given("polyline-dc", n, p); }
  Adesk::Boolean polygonDc(Adesk::UInt32 n, const AcGePoint3d* p) const override { return given("polygon-dc", n, p); }
  Adesk::Boolean rasterImageDc(const AcGePoint3d& origin, const AcGeVector3d&, const AcGeVector3d&,
                               const AcGiImageBGRA32*, Adesk::Boolean) const override {
    return given("image-dc", 1, &origin);
  }
  Adesk::Boolean ownerDrawDc(Adesk::Int32, Adesk::Int32, Adesk::Int32, Adesk::Int32, Adesk::Int32,
                             const void*) const override {
    return given("owner-draw-dc", 0, nullptr);
  }
  Adesk::Boolean polypointDc(Adesk::UInt32 n, const AcGePoint3d* p) const override { return given("polypoint-dc", n, p); }

 private:
  // Does what Recorder::points does but leaves the stack out. Eye or display coordinates
  // multiplied by a model transform would be wrong.
  Adesk::Boolean given(const char* kind, Adesk::UInt32 n, const AcGePoint3d* pts) const {
    OvDrawnPrimitive& p = m_r.add(kind);
    for (Adesk::UInt32 i = 0; pts && i < n; ++i) p.points.push_back(pts[i]);
    return 0;
  }
};

// A plan view of the world from above, of the viewport's display size.
class Viewport : public AcGiViewport {
 public:
  // Takes a copy, so the viewport does not depend on the caller's list.
  explicit Viewport(const OvRegenViewport& v) : m_v(v) {}
  // Model, eye and world are one and the same space here, hence four identities. An entity that
  // converts to eye coordinates itself gets the numbers it started with.
  void getModelToEyeTransform(AcGeMatrix3d& m) const override { m = AcGeMatrix3d(); }
  void getEyeToModelTransform(AcGeMatrix3d& m) const override { m = AcGeMatrix3d(); }
  void getWorldToEyeTransform(AcGeMatrix3d& m) const override { m = AcGeMatrix3d(); }
  void getEyeToWorldTransform(AcGeMatrix3d& m) const override { m = AcGeMatrix3d(); }
  Adesk::Boolean isPerspective() const override { return 0; }
  Adesk::Boolean doPerspective(AcGePoint3d&) const override { return 0; }
  Adesk::Boolean doInversePerspective(AcGePoint3d&) const override { return 0; }
  // One pixel for one unit in both directions, so an entity that chooses its detail by pixel size
  // draws the same in each viewport.
  void getNumPixelsInUnitSquare(const AcGePoint3d&, AcGePoint2d& area, bool) const override { area = {1, 1}; }
  // Camera one unit above the origin, looking down with y upwards. It has to agree with viewDir,
  // which points from the target to the camera and is (0, 0, 1) as well.
  void getCameraLocation(AcGePoint3d& location) const override { location = AcGePoint3d(0, 0, 1); }
  void getCameraTarget(AcGePoint3d& target) const override { target = AcGePoint3d(); }
  void getCameraUpVector(AcGeVector3d& up) const override { up = AcGeVector3d(0, 1, 0); }
  Adesk::ULongPtr viewportId() const override { return Adesk::ULongPtr(m_v.number); }
  Adesk::Int16 acadWindowId() const override { return Adesk::Int16(m_v.number); }
  void getViewportDcCorners(AcGePoint2d& lowerLeft, AcGePoint2d& upperRight) const override {
    lowerLeft = m_v.lowerLeft;
    upperRight = m_v.upperRight;
  }
  Adesk::Boolean getFrontAndBackClipValues(Adesk::Boolean& clipFront, Adesk::Boolean& clipBack, double& front,
                                           double& back) const override {
    // Both flags and both distances are written even though there is no clipping, so a caller that
    // ignores the answer does not read unset values.
    clipFront = clipBack = 0;
    front = back = 0;
    return 0;
  }
  double linetypeScaleMultiplier() const override { return 1; }
  double linetypeGenerationCriteria() const override { return 1; }
  Adesk::Boolean layerVisible(const AcDbObjectId&) const override { return 1; }
  AcGeVector3d viewDir() const override { return AcGeVector3d(0, 0, 1); }
  bool isCameraFrozen() const override { return false; }

 private:
  OvRegenViewport m_v;
};

// Bundles traits, context and geometry over one Recorder, so a colour set through the traits shows
// up on the next primitive of the geometry. The members are built with the Recorder given, which
// must outlive the whole object.
template <class Base, class Geo>
class Draw : public Base {
 public:
  explicit Draw(Recorder& r) : m_r(r), m_traits(r), m_context(r), m_geometry(r) {}
  AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
  Adesk::Boolean regenAbort() const override { return 0; }
  // The interface's accessors are const but hand out objects the entity changes, hence the casts
  // here and below. That holds only as long as the draw object itself is not declared const, as in
  // ovacad_regen.
  AcGiSubEntityTraits& subEntityTraits() const override { return const_cast<Traits&>(m_traits); }
  AcGiGeometry* rawGeometry() const override { return const_cast<Geo*>(&m_geometry); }
  Adesk::Boolean isDragging() const override { return 0; }
  double deviation(const AcGiDeviationType, const AcGePoint3d&) const override { return 0; }
  Adesk::UInt32 numberOfIsolines() const override { return 4; }
  AcGiContext* context() override { return &m_context; }
  Geo& geometry() const override { return const_cast<Geo&>(m_geometry); }
  // Gives the traits by their own type, because setAttributes takes drawable traits and
  // subEntityTraits answers only the base.
  Traits& traits() { return m_traits; }

 protected:
  Recorder& m_r;
  Traits m_traits;
  Context m_context;
  Geo m_geometry;
};

class WorldDraw : public Draw<AcGiWorldDraw, WorldGeometry> {
 public:
  using Draw::Draw;
};

class ViewportDraw : public Draw<AcGiViewportDraw, ViewportGeometry> {
 public:
  // Shares the Recorder with the world pass but has traits and geometry of its own. What carries
  // over between the passes is therefore only what the Recorder holds, and ovacad_regen resets
  // that.
  ViewportDraw(Recorder& r, const OvRegenViewport& v) : Draw(r), m_viewport(v) {}
  AcGiViewport& viewport() const override { return const_cast<Viewport&>(m_viewport); }
  Adesk::UInt32 sequenceNumber() const override { return 0; }
  Adesk::Boolean isValidId(const intptr_t) const override { return 1; }
  AcDbObjectId viewportObjectId() const override { return AcDbObjectId(); }

 private:
  Viewport m_viewport;
};

// An empty list means that nobody has set viewports, and ovacad_regen_viewports then makes one up.
std::vector<OvRegenViewport>& set_viewports() {
  static std::vector<OvRegenViewport> v;
  return v;
}
std::vector<OvDrawnPrimitive>& record() {
  static std::vector<OvDrawnPrimitive> r;
  return r;
}

// Answers a null id when the block table cannot be opened or has no model space, and the caller's
// attempt to open that id then fails. The table is closed before returning.
AcDbObjectId model_space_of(AcDbDatabase* db) {
  AcDbBlockTable* bt = nullptr;
  AcDbObjectId id;
  if (db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return id;
  bt->getAt(AcDbBlockTableRecord::kModelSpace, id);
  bt->close();
  return id;
}

}  // namespace

int cmd_regen(Args&) {
  DocState* d = current_doc();
  if (!d) return RTERROR;
  // ovacad_regen appends, so without this the entries of the last REGEN would stay in front of the
  // new ones.
  record().clear();
  ovacad_regen(d->db.get(), ovacad_regen_viewports(), record());
  transcript(u"Regenerating model.\n");
  return RTNORM;
}

}  // namespace ovacad

using namespace ovacad;

// Passing an empty list goes back to the default viewport.
void ovacad_set_regen_viewports(const std::vector<OvRegenViewport>& viewports) { set_viewports() = viewports; }

// Viewports set by hand win, then the document window's client size, then 1024 by 768.
std::vector<OvRegenViewport> ovacad_regen_viewports() {
  if (!set_viewports().empty()) return set_viewports();
  OvRegenViewport v;
  v.upperRight = AcGePoint2d(1024, 768);
  RECT rc{};
  // A window without area, as a minimised one, keeps the default size. A client of 800 by 600
  // gives the upper right corner (800, 600).
  if (DocState* d = current_doc(); d && d->doc->m_window && GetClientRect(d->doc->m_window, &rc) &&
                                   rc.right > rc.left && rc.bottom > rc.top)
    v.upperRight = AcGePoint2d(rc.right - rc.left, rc.bottom - rc.top);
  return {v};
}

// Appends to out, entity by entity: first what worldDraw drew, then what viewportDraw drew for the
// viewports in their order. Does nothing for a null database or a model space that cannot be
// opened.
void ovacad_regen(AcDbDatabase* db, const std::vector<OvRegenViewport>& viewports, std::vector<OvDrawnPrimitive>& out) {
  if (!db) return;
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, model_space_of(db), AcDb::kForRead) != Acad::eOk) return;
  // The ids are copied and the space closed before anything draws, so an entity's own code is free
  // to open the space, even for write.
  const AcDbObjectIdArray ids = ms->entityIds();
  ms->close();
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    // An entity that cannot be opened is passed over and the rest are still drawn.
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
    // A new Recorder for each entity keeps the colour and transforms of one from reaching the
    // next.
    Recorder r;
    r.out = &out;
    r.db = db;
    r.entity = id;
    WorldDraw world(r);
    // Writes the entity's colour into r through the traits, so it has to run before the first
    // primitive is drawn.
    const Adesk::UInt32 flags = e->setAttributes(&world.traits());
    // Remembered because worldDraw may set other colours on the way; each viewport pass starts
    // from this one again.
    const Adesk::UInt16 color = r.color;
    // An invisible entity is not asked to draw at all. A non-zero answer from worldDraw means the
    // entity is finished; zero asks for a viewportDraw in each viewport.
    if (!(flags & kDrawableIsInvisible) && !world.regenAbort() && !e->worldDraw(&world)) {
      for (const OvRegenViewport& v : viewports) {
        r.viewport = v.number;
        r.color = color;
        // Back to a single identity, so a push that worldDraw or the previous viewport left open
        // does not shift this pass.
        r.stack.assign(1, AcGeMatrix3d());
        ViewportDraw vd(r, v);
        e->viewportDraw(&vd);
      }
    }
    e->close();
  }
}

// Answers the live list, not a copy: the next REGEN clears and refills it under whoever still
// holds the reference.
const std::vector<OvDrawnPrimitive>& ovacad_regen_record() { return record(); }
