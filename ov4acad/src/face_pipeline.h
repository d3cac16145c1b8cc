#pragma once
// The faceting pipeline: it poses as the CAD program's graphics system, lets every entity of a
// selection set set its traits and draw its primitives through the drawing protocol, turns each
// primitive into a shell and writes the shells, the layers and the bracketing of block inserts
// into the face file.
#include "acgi.h"
#include "ov4acad/face_file.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class AcRePipeline;

// A plain traits record: its setters store, its getters answer.
class AcReDrawableTraits : public AcGiDrawableTraits {
 public:
  void setTrueColor(const AcCmEntityColor& c) override { m_color = c; }
  void setColor(Adesk::UInt16 index) override;
  void setLayer(AcDbObjectId id) override { m_layer = id; }
  void setLineType(AcDbObjectId id) override { m_linetype = id; }
  void setSelectionMarker(intptr_t m) override { m_marker = m; }
  void setFillType(AcGiFillType f) override { m_fill = f; }
  void setLineWeight(int w) override { m_lineWeight = w; }
  void setLineTypeScale(double s = 1.0) override { m_linetypeScale = s; }
  void setThickness(double t) override { m_thickness = t; }
  void setMaterial(AcDbObjectId id) override { m_material = id; }
  void setSelectionGeom(bool b) override { m_selectionGeom = b ? 1 : 0; }
  void setLayerFlags(Adesk::UInt8 f) override { m_layerFlags = f; }
  Adesk::UInt16 color() const override { return Adesk::UInt16(m_color.colorIndex()); }
  AcCmEntityColor trueColor() const override { return m_color; }
  AcDbObjectId layerId() const override { return m_layer; }
  AcDbObjectId lineTypeId() const override { return m_linetype; }
  AcGiFillType fillType() const override { return m_fill; }
  int lineWeight() const override { return m_lineWeight; }
  double lineTypeScale() const override { return m_linetypeScale; }
  double thickness() const override { return m_thickness; }
  AcDbObjectId materialId() const override { return m_material; }
  bool selectionGeom() const override { return m_selectionGeom != 0; }
  Adesk::UInt8 layerFlags() const override { return m_layerFlags; }
  // Takes the stored fields of another traits object through this object's setters: 0, or the
  // host status 46 without one.
  int copyFrom(const AcGiDrawableTraits* other);

 private:
  AcCmEntityColor m_color{AcCmEntityColor::kByColor};
  AcDbObjectId m_layer, m_linetype;
  intptr_t m_marker = 0;
  AcGiFillType m_fill = kAcGiFillNever;
  int m_lineWeight = -3;
  double m_linetypeScale = 1.0;
  double m_thickness = 0.0;
  AcDbObjectId m_material;
  Adesk::UInt8 m_selectionGeom = 0;
  Adesk::UInt8 m_layerFlags = 0;
};

// Forwards every common-draw operation, unchanged and in order, to the pipeline.
template <class T>
class AcGiCommonDrawT : public T {
 public:
  explicit AcGiCommonDrawT(AcRePipeline& p) : m_p(p) {}
  AcGiRegenType regenType() const override;
  Adesk::Boolean regenAbort() const override;
  AcGiSubEntityTraits& subEntityTraits() const override;
  AcGiGeometry* rawGeometry() const override;
  Adesk::Boolean isDragging() const override;
  double deviation(const AcGiDeviationType type, const AcGePoint3d& point) const override;
  Adesk::UInt32 numberOfIsolines() const override;
  AcGiContext* context() override;
  bool secondaryCall() const override;

 protected:
  AcRePipeline& m_p;
};

// Forwards every geometry operation, unchanged and in order, to the pipeline.
template <class T>
class AcGiGeomertyT : public T {
 public:
  explicit AcGiGeomertyT(AcRePipeline& p) : m_p(p) {}
  void getModelToWorldTransform(AcGeMatrix3d& m) const override;
  void getWorldToModelTransform(AcGeMatrix3d& m) const override;
  Adesk::Boolean pushModelTransform(const AcGeMatrix3d& xform) override;
  Adesk::Boolean pushModelTransform(const AcGeVector3d& normal) override;
  Adesk::Boolean popModelTransform() override;
  AcGeMatrix3d pushPositionTransform(int b, const AcGePoint3d& o) override;
  AcGeMatrix3d pushPositionTransform(int b, const AcGePoint2d& o) override;
  AcGeMatrix3d pushScaleTransform(int b, const AcGePoint3d& e) override;
  AcGeMatrix3d pushScaleTransform(int b, const AcGePoint2d& e) override;
  AcGeMatrix3d pushOrientationTransform(int b) override;
  Adesk::Boolean circle(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) const override;
  Adesk::Boolean circle(const AcGePoint3d& c, double r, const AcGeVector3d& n) const override;
  Adesk::Boolean circularArc(const AcGePoint3d& s, const AcGePoint3d& p, const AcGePoint3d& e,
                             AcGiArcType t) const override;
  Adesk::Boolean circularArc(const AcGePoint3d& c, double r, const AcGeVector3d& n, const AcGeVector3d& sv,
                             double sweep, AcGiArcType t) const override;
  Adesk::Boolean polyline(const AcGiPolyline& pl) const override;
  Adesk::Boolean polyPolyline(Adesk::UInt32 count, const AcGiPolyline* pls) const override;
  Adesk::Boolean polyline(Adesk::UInt32 n, const AcGePoint3d* pts, const AcGeVector3d* normal,
                          intptr_t marker) const override;
  Adesk::Boolean polygon(Adesk::UInt32 n, const AcGePoint3d* pts) const override;
  Adesk::Boolean polyPolygon(Adesk::UInt32 a, const Adesk::UInt32* b, const AcGePoint3d* c, const Adesk::UInt32* d,
                             const AcGePoint3d* e) const override;
  Adesk::Boolean mesh(Adesk::UInt32 rows, Adesk::UInt32 cols, const AcGePoint3d* pts, const AcGiEdgeData* ed,
                      const AcGiFaceData* fd, const AcGiVertexData* vd, bool autoNormals) const override;
  Adesk::Boolean shell(Adesk::UInt32 nv, const AcGePoint3d* pts, Adesk::UInt32 fls, const Adesk::Int32* fl,
                       const AcGiEdgeData* ed, const AcGiFaceData* fd, const AcGiVertexData* vd, const resbuf* xd,
                       bool autoNormals) const override;
  Adesk::Boolean text(const AcGePoint3d& p, const AcGeVector3d& n, const AcGeVector3d& d, double h, double w,
                      double o, const ACHAR* msg) const override;
  Adesk::Boolean text(const AcGePoint3d& p, const AcGeVector3d& n, const AcGeVector3d& d, const ACHAR* msg,
                      Adesk::Int32 len, Adesk::Boolean raw, const AcGiTextStyle& st) const override;
  Adesk::Boolean xline(const AcGePoint3d& a, const AcGePoint3d& b) const override;
  Adesk::Boolean ray(const AcGePoint3d& a, const AcGePoint3d& b) const override;
  Adesk::Boolean pline(const AcDbPolyline& pl, Adesk::UInt32 from, Adesk::UInt32 num) const override;
  Adesk::Boolean draw(AcGiDrawable* d) const override;
  Adesk::Boolean image(const AcGiImageBGRA32& img, const AcGePoint3d& p, const AcGeVector3d& u,
                       const AcGeVector3d& v) override;
  Adesk::Boolean rowOfDots(int count, const AcGePoint3d& s, const AcGeVector3d& step) const override;
  Adesk::Boolean ellipticalArc(const AcGePoint3d& c, const AcGeVector3d& n, double a, double b, double s, double e,
                               double tilt, AcGiArcType t) const override;
  Adesk::Boolean pushClipBoundary(const AcGePoint3d* pts, Adesk::UInt32 count) override;
  void popClipBoundary() override;
  Adesk::Boolean worldLine(const AcGePoint3d pts[2]) override;
  Adesk::Boolean polypoint(Adesk::UInt32 n, const AcGePoint3d* pts, const AcGeVector3d* normals,
                           const intptr_t* markers) const override;
  Adesk::Boolean edge(Adesk::UInt32 n, const AcGePoint3d* pts) const override;

 protected:
  // The pipeline, told that the drawable being drawn has drawn (every operation but the two
  // transform questions counts).
  AcRePipeline& noted() const;
  AcRePipeline& m_p;
};

// The world geometry's own operations do nothing.
class AcReWorldGeometry : public AcGiGeomertyT<AcGiWorldGeometry> {
 public:
  using AcGiGeomertyT::AcGiGeomertyT;
  void setExtents(AcGePoint3d*) const override {}
  void startAttributesSegment() override {}
};
// The viewport geometry's own operations draw nothing and answer 0.
class AcReViewportGeometry : public AcGiGeomertyT<AcGiViewportGeometry> {
 public:
  using AcGiGeomertyT::AcGiGeomertyT;
  Adesk::Boolean polylineEye(Adesk::UInt32, const AcGePoint3d*) const override { return 0; }
  Adesk::Boolean polygonEye(Adesk::UInt32, const AcGePoint3d*) const override { return 0; }
  Adesk::Boolean polylineDc(Adesk::UInt32, const AcGePoint3d*) const override { return 0; }
  Adesk::Boolean polygonDc(Adesk::UInt32, const AcGePoint3d*) const override { return 0; }
  Adesk::Boolean rasterImageDc(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, const AcGiImageBGRA32*,
                               Adesk::Boolean) const override {
    return 0;
  }
  Adesk::Boolean ownerDrawDc(Adesk::Int32, Adesk::Int32, Adesk::Int32, Adesk::Int32, Adesk::Int32,
                             const void*) const override {
    return 0;
  }
  Adesk::Boolean polypointDc(Adesk::UInt32, const AcGePoint3d*) const override { return 0; }
};

class AcReWorldDraw : public AcGiCommonDrawT<AcGiWorldDraw> {
 public:
  explicit AcReWorldDraw(AcRePipeline& p) : AcGiCommonDrawT(p), m_geometry(p) {}
  AcGiWorldGeometry& geometry() const override { return const_cast<AcReWorldGeometry&>(m_geometry); }

 private:
  AcReWorldGeometry m_geometry;
};

// The viewport-draw context and the viewport values read once when it is built.
class AcReViewportDraw : public AcGiCommonDrawT<AcGiViewportDraw>, public AcGiViewport {
 public:
  explicit AcReViewportDraw(AcRePipeline& p);
  AcGiViewport& viewport() const override { return const_cast<AcReViewportDraw&>(*this); }
  AcGiViewportGeometry& geometry() const override { return const_cast<AcReViewportGeometry&>(m_geometry); }
  Adesk::UInt32 sequenceNumber() const override { return 0; }
  Adesk::Boolean isValidId(const intptr_t) const override { return 0; }
  AcDbObjectId viewportObjectId() const override { return m_viewportId; }

  void getModelToEyeTransform(AcGeMatrix3d&) const override {}
  void getEyeToModelTransform(AcGeMatrix3d&) const override {}
  void getWorldToEyeTransform(AcGeMatrix3d& m) const override;
  void getEyeToWorldTransform(AcGeMatrix3d& m) const override;
  Adesk::Boolean isPerspective() const override { return m_perspective ? 1 : 0; }
  Adesk::Boolean doPerspective(AcGePoint3d&) const override { return 0; }
  Adesk::Boolean doInversePerspective(AcGePoint3d&) const override { return 0; }
  void getNumPixelsInUnitSquare(const AcGePoint3d&, AcGePoint2d& area, bool) const override { area = {1, 1}; }
  void getCameraLocation(AcGePoint3d& p) const override { p = m_camera; }
  void getCameraTarget(AcGePoint3d& p) const override { p = m_target; }
  void getCameraUpVector(AcGeVector3d& v) const override { v = m_up; }
  Adesk::ULongPtr viewportId() const override { return 0; }
  Adesk::Int16 acadWindowId() const override { return m_number; }
  void getViewportDcCorners(AcGePoint2d& lo, AcGePoint2d& hi) const override { lo = {-1, -1}, hi = {1, 1}; }
  Adesk::Boolean getFrontAndBackClipValues(Adesk::Boolean& cf, Adesk::Boolean& cb, double&,
                                           double&) const override {
    cf = cb = 0;
    return 0;
  }
  double linetypeScaleMultiplier() const override;
  double linetypeGenerationCriteria() const override { return 0.1; }
  Adesk::Boolean layerVisible(const AcDbObjectId&) const override { return 1; }
  AcGeVector3d viewDir() const override { return AcGeVector3d(0, 0, 1); }
  bool isCameraFrozen() const override { return false; }

  // The fields as read, for the pipeline's own use.
  Adesk::Int16 m_number = 0;
  AcDbObjectId m_viewportId;
  AcGePoint3d m_extents[2];
  AcGePoint3d m_camera, m_target;
  AcGeVector3d m_viewDir, m_up;
  double m_near = 0, m_far = 0, m_twist = 0, m_width = 0, m_height = 0;
  int m_perspective = 0;

 private:
  AcReViewportGeometry m_geometry;
};

// The shell data a primitive builds: points, optional normals, and faces as index runs.
struct AcReShellData {
  std::vector<AcGePoint3d> points;
  std::vector<AcGeVector3d> normals;  // empty or one per point
  std::vector<int32_t> indices;
  std::vector<int32_t> faceSizes;
  void addFace(std::initializer_list<int32_t> idx) {
    indices.insert(indices.end(), idx);
    faceSizes.push_back(int32_t(idx.size()));
  }
};

class AcRePrimitive {
 public:
  virtual ~AcRePrimitive() = default;
};

// Inserts nested deeper than this are passed over: no drawing needs more, and a file that nests
// its blocks without end must not take the faceting (or the stack) with it.
constexpr int kMaxInsertNesting = 128;
// The faceting's own answers besides those of the run: stopped because the drawing would make
// more faces than the face budget allows, or by the user's Escape. Neither hands out a file.
constexpr int kFacetingOverBudget = 8;
constexpr int kFacetingCancelled = 9;
// The face budget (the most faces one run may write): the machine setting FACE_BUDGET (a DWORD
// under the product's Miscellaneous key) when it is above 0, else what the free space of the
// folder the face file goes to (none: no file) and the free memory allow.
uint64_t ac_face_budget(const WCHAR* folder);

class AcRePipeline : public AcGiContext, public AcGiCommonDraw, public AcReDrawableTraits, public AcGiGeometry {
 public:
  explicit AcRePipeline(AcDbDatabase* db);
  ~AcRePipeline() override;
  AcRePipeline(const AcRePipeline&) = delete;
  AcRePipeline& operator=(const AcRePipeline&) = delete;

  int DrawSelectionSet(const ads_name ss, WCHAR** outName, int normals);
  int BeginDrawable(AcGiDrawable* d);
  int EndDrawable();
  bool insertsMissingBlock(AcGiDrawable* d) const;
  void OpenFaceFile(const WCHAR* name);
  void WriteLayers();
  void WriteShell(AcReShellData& shell);
  void WriteInsert(AcGiDrawable* d);
  void WriteObjectMark();
  void CloseFaceFile();
  bool fileOpen() const { return m_file != nullptr; }
  // The faces this run may write (set by DrawSelectionSet from ac_face_budget).
  void setFaceBudget(uint64_t faces) { m_faceBudget = faces; }
  // True once the run was stopped (the face budget, the user's Escape): nothing more is drawn or
  // written.
  bool stopped() const { return m_stop != 0; }
  // A drawable made a call on the geometry it was handed.
  void noteDrawn() { ++m_drawnCalls; }

  // AcGiContext.
  Adesk::Boolean isPsOut() const override { return 0; }
  Adesk::Boolean isPlotGeneration() const override { return 0; }
  AcDbDatabase* database() const override { return m_db; }
  bool isBoundaryClipping() const override { return false; }
  void disableFastMoveDrag() const override {}
  bool isNesting() const override { return m_depth > 1; }
  AcCmEntityColor effectiveColor() const override { return m_resolved.trueColor(); }
  int byBlockLineWeight() const override { return m_resolved.lineWeight(); }
  AcDbObjectId byBlockPlotStyleNameId() const override { return AcDbObjectId(); }
  AcDbObjectId byBlockMaterialId() const override { return m_resolved.materialId(); }

  // AcGiCommonDraw.
  AcGiRegenType regenType() const override { return kAcGiRenderCommand; }
  // Asked by drawables between the parts of long drawings (array cells, block contents): 1 once
  // the run has stopped or the user pressed Escape.
  Adesk::Boolean regenAbort() const override;
  AcGiSubEntityTraits& subEntityTraits() const override;
  AcGiGeometry* rawGeometry() const override;
  Adesk::Boolean isDragging() const override { return 0; }
  double deviation(const AcGiDeviationType type, const AcGePoint3d& point) const override;
  Adesk::UInt32 numberOfIsolines() const override;
  AcGiContext* context() override { return this; }
  bool secondaryCall() const override { return false; }

  // The entity traits: colour, true colour, layer (and what goes by layer or block) resolve.
  void setColor(Adesk::UInt16 index) override;
  void setTrueColor(const AcCmEntityColor& c) override;
  void setLayer(AcDbObjectId id) override;
  void setLineType(AcDbObjectId id) override;
  void setLineWeight(int w) override;
  void setMaterial(AcDbObjectId id) override;

  // AcGiGeometry.
  void getModelToWorldTransform(AcGeMatrix3d& m) const override { m = m_model; }
  void getWorldToModelTransform(AcGeMatrix3d& m) const override { m = m_model.inverse(); }
  Adesk::Boolean pushModelTransform(const AcGeMatrix3d& xform) override;
  Adesk::Boolean pushModelTransform(const AcGeVector3d& normal) override;
  Adesk::Boolean popModelTransform() override;
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint3d&) override { return AcGeMatrix3d(); }
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint2d&) override { return AcGeMatrix3d(); }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint3d&) override { return AcGeMatrix3d(); }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint2d&) override { return AcGeMatrix3d(); }
  AcGeMatrix3d pushOrientationTransform(int) override { return AcGeMatrix3d(); }
  Adesk::Boolean circle(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) const override;
  Adesk::Boolean circle(const AcGePoint3d& c, double r, const AcGeVector3d& n) const override;
  Adesk::Boolean circularArc(const AcGePoint3d& s, const AcGePoint3d& p, const AcGePoint3d& e,
                             AcGiArcType t) const override;
  Adesk::Boolean circularArc(const AcGePoint3d& c, double r, const AcGeVector3d& n, const AcGeVector3d& sv,
                             double sweep, AcGiArcType t) const override;
  Adesk::Boolean polyline(const AcGiPolyline& pl) const override;
  Adesk::Boolean polyPolyline(Adesk::UInt32 count, const AcGiPolyline* pls) const override;
  Adesk::Boolean polyline(Adesk::UInt32 n, const AcGePoint3d* pts, const AcGeVector3d* normal,
                          intptr_t marker) const override;
  Adesk::Boolean polygon(Adesk::UInt32 n, const AcGePoint3d* pts) const override;
  Adesk::Boolean polyPolygon(Adesk::UInt32, const Adesk::UInt32*, const AcGePoint3d*, const Adesk::UInt32*,
                             const AcGePoint3d*) const override {
    return 0;
  }
  Adesk::Boolean mesh(Adesk::UInt32 rows, Adesk::UInt32 cols, const AcGePoint3d* pts, const AcGiEdgeData* ed,
                      const AcGiFaceData* fd, const AcGiVertexData* vd, bool autoNormals) const override;
  Adesk::Boolean shell(Adesk::UInt32 nv, const AcGePoint3d* pts, Adesk::UInt32 fls, const Adesk::Int32* fl,
                       const AcGiEdgeData* ed, const AcGiFaceData* fd, const AcGiVertexData* vd, const resbuf* xd,
                       bool autoNormals) const override;
  Adesk::Boolean text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, double, double, double,
                      const ACHAR*) const override {
    return 0;
  }
  Adesk::Boolean text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, const ACHAR*, Adesk::Int32,
                      Adesk::Boolean, const AcGiTextStyle&) const override {
    return 0;
  }
  Adesk::Boolean xline(const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean ray(const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean pline(const AcDbPolyline& pl, Adesk::UInt32 from, Adesk::UInt32 num) const override;
  Adesk::Boolean draw(AcGiDrawable* d) const override;
  Adesk::Boolean image(const AcGiImageBGRA32&, const AcGePoint3d&, const AcGeVector3d&,
                       const AcGeVector3d&) override {
    return 0;
  }
  Adesk::Boolean rowOfDots(int, const AcGePoint3d&, const AcGeVector3d&) const override { return 0; }
  Adesk::Boolean ellipticalArc(const AcGePoint3d&, const AcGeVector3d&, double, double, double, double, double,
                               AcGiArcType) const override {
    return 0;
  }
  Adesk::Boolean pushClipBoundary(const AcGePoint3d*, Adesk::UInt32) override { return 1; }
  void popClipBoundary() override {}
  Adesk::Boolean worldLine(const AcGePoint3d pts[2]) override;
  Adesk::Boolean polypoint(Adesk::UInt32 n, const AcGePoint3d* pts, const AcGeVector3d* normals,
                           const intptr_t* markers) const override;
  Adesk::Boolean edge(Adesk::UInt32, const AcGePoint3d*) const override { return 1; }

  // The values the contexts answer from (read once when the pipeline is built).
  double pixelScale() const { return m_pixelScale[0]; }
  Adesk::Int16 circleSides() const { return m_circleSides; }
  double facetResolution() const { return m_facetres; }
  AcReWorldDraw& worldDraw() { return *m_world; }
  AcReViewportDraw& viewportDraw() { return *m_viewport; }
  const AcReDrawableTraits& resolvedTraits() const { return m_resolved; }
  // The number of segments an arc of this radius and sweep (radians) is divided into.
  int arcSegments(double radius, double sweep) const;

 private:
  struct DrawableState {
    ac_face_object_record record{};
    int kind = 0;
    AcDbObjectId id;
    Adesk::UInt32 attributes = 0;
    bool wroteInsert = false;
  };
  bool hidden() const;
  int layerIndex() const;
  void fillColour(int16_t& index, uint32_t& value) const;
  void markColour(int index);
  Adesk::Boolean drawNested(AcGiDrawable* d);
  int shellPrimitive(Adesk::UInt32 nv, const AcGePoint3d* pts, Adesk::UInt32 fls, const Adesk::Int32* fl,
                     const AcGiVertexData* vd);
  int plinePrimitive(const AcDbPolyline& pl);
  void write(const void* data, size_t size);
  void NotePassedOver(AcGiDrawable* d);
  // True when the drawable is an insert too deeply nested to draw; it is noted for the line after
  // the run.
  bool passedOverByNesting(AcGiDrawable* d);
  // The entity drawings an outermost insert would make; false (the run stopped and told) when they
  // would take the faces written past the budget.
  bool insertWithinBudget(AcGiDrawable* d);
  uint64_t blockWork(AcDbObjectId block);
  // Stops the run: nothing more is drawn or written. The reason is told once.
  void stop(int code, const std::u16string& why);
  void stopOverBudget();
  bool roomForRecord();
  bool userBreak();

  FILE* m_file = nullptr;
  int m_normals = 0;
  ac_face_header m_header{};
  uint8_t m_map[32]{};
  struct LayerEntry {
    AcDbObjectId id;
    std::u16string name;
  };
  std::vector<LayerEntry> m_layers;
  // What was passed over, by kind: told on the command line, one line per kind, after the run.
  std::map<std::u16string, int> m_passedOver;
  // Blocks whose inserts lay too deep, with the shallowest depth one was met at.
  std::map<std::u16string, int> m_tooDeep;
  uint64_t m_faceBudget = UINT64_MAX;
  int m_stop = 0;  // 0 running, else the run's answer
  // Entity drawings each block's contents make, found once a run (see blockWork).
  std::map<AcDbObjectId, uint64_t> m_blockWork;
  AcDbDatabase* m_db;
  AcReWorldDraw* m_world;
  AcReViewportDraw* m_viewport;
  double m_pixelScale[2] = {1, 1};
  double m_facetres = 0.5;
  Adesk::UInt32 m_isolines = 0;
  // The drawing's current entity settings, which every top-level entity starts from, and its
  // by-layer and by-block records, which every trait is resolved against: read once when the
  // pipeline is built, not for each entity.
  struct DrawingDefaults {
    AcCmEntityColor color;
    AcDbObjectId layer, linetype, material;
    int lineWeight = -1;
    double linetypeScale = 1.0;
    AcDbObjectId byLayerLinetype, byBlockLinetype, byLayerMaterial, byBlockMaterial;
  } m_defaults;
  Adesk::Int16 m_circleSides = 1000;
  AcReDrawableTraits m_resolved;
  std::vector<AcReDrawableTraits> m_traitsStack;
  AcReDrawableTraits m_layerTraits;
  int m_depth = 0;
  uint64_t m_drawnCalls = 0;  // calls drawables made on their geometry, to tell those that drew nothing
  DrawableState m_state;
  std::vector<DrawableState> m_states;
  AcGeMatrix3d m_model;
  std::vector<AcGeMatrix3d> m_modelStack;
};

// The receiver installed with ac_set_face_sink (null when none).
AcReCallout* ac_face_sink();
