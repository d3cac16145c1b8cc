#pragma once
// The custom-object pass and its capture drawing objects: objects of the AEC add-on (classes whose
// names begin with "Aec") are kept out of the face pipeline; after the face file of a pass is read,
// the pass walks its selection, makes each such object draw itself into drawing objects of the
// render host's own, which turn its shells and meshes into temporary meshes for the pass's mesh
// callback, and descends into block references for the ones inside blocks.
#include "ov4acad/face_mesh.h"

#include "acgi.h"

#include <cstdint>
#include <vector>

// ---- The pass -----------------------------------------------------------------------------------
// 1 when the pass set was walked to its end, 0 when it cannot be read, the user cancels or the
// translate callback answers 0, -1 when it is empty.
int ac_capture_custom_objects(struct ac_translate_ctx* ctx);
// The entity named in the context: 1 when it was an "Aec" object or a block reference and was
// drawn, 0 when it was passed over or could not be read.
int ac_capture_entity(struct ac_translate_ctx* ctx);
int ac_capture_block_reference(struct ac_translate_ctx* ctx, AcDbEntity* reference);
int ac_capture_draw_entity(AcDbEntity* entity, struct ac_translate_ctx* ctx);

// ---- Conversions --------------------------------------------------------------------------------
// One entry of a shell's face list (a count n and n point indices; negative counts after it are
// the polygon's holes), read from entries with r values left and points indices 0..p-1.
enum ac_face_entry_kind { AC_FACE_INVALID = 0, AC_FACE_TRIANGLE = 1, AC_FACE_POLYGON = 2 };
int ac_face_list_entry(const int32_t* entries, int64_t r, int64_t p, int64_t* length, int32_t* loops);
// A shell's surface as a mesh through xform (model to render, row-major) for the context's mesh
// callback: 1 when handed over, 0 when it had fewer than 3 points or an invalid entry (nothing of
// it reaches the callback).
int ac_shell_to_face_mesh(struct ac_translate_ctx* ctx, const double xform[16], uint32_t p, const AcGePoint3d* points,
                          uint32_t s, const int32_t* list);
// A mesh of rows x columns points in row order (rows whose points all coincide collapse to their
// first point): 0.
int ac_grid_to_face_mesh(struct ac_translate_ctx* ctx, const double xform[16], uint32_t rows, uint32_t columns,
                         const AcGePoint3d* points);
// The tessellator and the curve-faceting records the module keeps until it unloads.
void ac_free_capture_records(void);

// ---- The capture drawing objects ------------------------------------------------------------------
class CMyCustomSubEntityTraits : public AcGiSubEntityTraits {
 public:
  AcRxClass* isA() const override;
  void setColor(Adesk::UInt16 colorIndex) override;
  void setTrueColor(const AcCmEntityColor& color) override;
  void setLayer(AcDbObjectId layerId) override;
  void setLineType(AcDbObjectId id) override { m_linetype = id; }
  void setSelectionMarker(intptr_t marker) override { m_marker = int32_t(marker); }
  void setFillType(AcGiFillType fill) override { m_fill = fill; }
  void setLineWeight(int weight) override { m_lineWeight = weight; }
  void setLineTypeScale(double scale = 1.0) override { m_linetypeScale = scale; }
  void setThickness(double thickness) override { m_thickness = thickness; }
  Adesk::UInt16 color() const override { return m_color; }
  AcCmEntityColor trueColor() const override { return m_trueColor; }
  AcDbObjectId layerId() const override { return m_layer; }
  AcDbObjectId lineTypeId() const override { return m_linetype; }
  AcGiFillType fillType() const override { return m_fill; }
  int lineWeight() const override { return m_lineWeight; }
  double lineTypeScale() const override { return m_linetypeScale; }
  double thickness() const override { return m_thickness; }
  struct ac_translate_ctx* captureContext() const { return m_ctx; }
  void setCaptureContext(struct ac_translate_ctx* ctx) { m_ctx = ctx; }

 private:
  Adesk::UInt16 m_color = 5;
  AcCmEntityColor m_trueColor;  // by colour, black
  AcDbObjectId m_layer, m_linetype;
  int32_t m_marker = 1;
  AcGiFillType m_fill = kAcGiFillAlways;
  int m_lineWeight = 0;
  double m_linetypeScale = 1.0;
  double m_thickness = 0.0;
  struct ac_translate_ctx* m_ctx = nullptr;
};

class CMyCustomContext : public AcGiContext {
 public:
  AcRxClass* isA() const override;
  Adesk::Boolean isPsOut() const override { return 0; }
  Adesk::Boolean isPlotGeneration() const override { return 0; }
  AcDbDatabase* database() const override;
  bool isBoundaryClipping() const override { return false; }
};

// What the two geometries share: the capture context they draw into and the model transforms
// pushed on top of its transform.
class CMyCaptureTransforms {
 public:
  void reset(struct ac_translate_ctx* ctx);
  void push(const AcGeMatrix3d& m);
  void pop();
  const double* current() const { return m_current; }

 private:
  double m_current[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<std::vector<double>> m_stack;
};

// What the world and the viewport geometry share: the model transforms pushed on top of the
// capture transform, and every primitive that gives no surface (accepted and dropped).
template <class Base>
class CMyCaptureGeometry : public Base {
 public:
  // The entity's capture context; the transforms start again from its transform.
  void setCaptureContext(struct ac_translate_ctx* ctx) {
    m_ctx = ctx;
    m_xf.reset(ctx);
  }
  void getModelToWorldTransform(AcGeMatrix3d&) const override {}
  void getWorldToModelTransform(AcGeMatrix3d&) const override {}
  // Pushed transforms compose onto the capture transform, so that later primitives arrive where
  // the object meant them; a normal pushes the plane of that normal.
  Adesk::Boolean pushModelTransform(const AcGeMatrix3d& xform) override {
    m_xf.push(xform);
    return 0;
  }
  Adesk::Boolean pushModelTransform(const AcGeVector3d& normal) override {
    m_xf.push(AcGeMatrix3d::planeToWorld(normal));
    return 0;
  }
  Adesk::Boolean popModelTransform() override {
    m_xf.pop();
    return 0;
  }
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint3d&) override { return {}; }
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint2d&) override { return {}; }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint3d&) override { return {}; }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint2d&) override { return {}; }
  AcGeMatrix3d pushOrientationTransform(int) override { return {}; }
  Adesk::Boolean circle(const AcGePoint3d&, const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean circle(const AcGePoint3d&, double, const AcGeVector3d&) const override { return 0; }
  Adesk::Boolean circularArc(const AcGePoint3d&, const AcGePoint3d&, const AcGePoint3d&, AcGiArcType) const override {
    return 0;
  }
  Adesk::Boolean circularArc(const AcGePoint3d&, double, const AcGeVector3d&, const AcGeVector3d&, double,
                             AcGiArcType) const override {
    return 0;
  }
  Adesk::Boolean polyline(const AcGiPolyline&) const override { return 0; }
  Adesk::Boolean polyPolyline(Adesk::UInt32, const AcGiPolyline*) const override { return 0; }
  Adesk::Boolean polyline(Adesk::UInt32, const AcGePoint3d*, const AcGeVector3d*, intptr_t) const override { return 0; }
  Adesk::Boolean polygon(Adesk::UInt32, const AcGePoint3d*) const override { return 0; }
  Adesk::Boolean polyPolygon(Adesk::UInt32, const Adesk::UInt32*, const AcGePoint3d*, const Adesk::UInt32*,
                             const AcGePoint3d*) const override {
    return 0;
  }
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
  Adesk::Boolean pline(const AcDbPolyline&, Adesk::UInt32, Adesk::UInt32) const override { return 0; }
  Adesk::Boolean image(const AcGiImageBGRA32&, const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&) override {
    return 0;
  }
  Adesk::Boolean rowOfDots(int, const AcGePoint3d&, const AcGeVector3d&) const override { return 0; }
  Adesk::Boolean ellipticalArc(const AcGePoint3d&, const AcGeVector3d&, double, double, double, double, double,
                               AcGiArcType) const override {
    return 0;
  }
  Adesk::Boolean pushClipBoundary(const AcGePoint3d*, Adesk::UInt32) override { return 0; }
  void popClipBoundary() override {}
  // World lines and point lists are drawn as two-point polylines, which give nothing.
  Adesk::Boolean worldLine(const AcGePoint3d pts[2]) override { return this->polyline(2, pts, nullptr, -1); }
  Adesk::Boolean polypoint(Adesk::UInt32, const AcGePoint3d*, const AcGeVector3d*, const intptr_t*) const override {
    return 0;
  }
  Adesk::Boolean edge(Adesk::UInt32, const AcGePoint3d*) const override { return 1; }

 protected:
  struct ac_translate_ctx* m_ctx = nullptr;
  CMyCaptureTransforms m_xf;
};

class CMyCustomWorldGeometry : public CMyCaptureGeometry<AcGiWorldGeometry> {
 public:
  AcRxClass* isA() const override;
  Adesk::Boolean mesh(Adesk::UInt32, Adesk::UInt32, const AcGePoint3d*, const AcGiEdgeData*, const AcGiFaceData*,
                      const AcGiVertexData*, bool) const override {
    return 0;
  }
  // Colour from the face data, then the shell's surface.
  Adesk::Boolean shell(Adesk::UInt32 nbVertex, const AcGePoint3d* points, Adesk::UInt32 faceListSize,
                       const Adesk::Int32* faceList, const AcGiEdgeData* edgeData, const AcGiFaceData* faceData,
                       const AcGiVertexData* vertexData, const resbuf* xdata, bool autoNormals) const override;
  Adesk::Boolean draw(AcGiDrawable*) const override { return 1; }
  void setExtents(AcGePoint3d*) const override {}
  void startAttributesSegment() override {}
};

class CMyCustomViewportGeometry : public CMyCaptureGeometry<AcGiViewportGeometry> {
 public:
  AcRxClass* isA() const override;
  // Colour from the edge data, then the grid's or the shell's surface.
  Adesk::Boolean mesh(Adesk::UInt32 rows, Adesk::UInt32 columns, const AcGePoint3d* points, const AcGiEdgeData* edgeData,
                      const AcGiFaceData* faceData, const AcGiVertexData* vertexData, bool autoNormals) const override;
  Adesk::Boolean shell(Adesk::UInt32 nbVertex, const AcGePoint3d* points, Adesk::UInt32 faceListSize,
                       const Adesk::Int32* faceList, const AcGiEdgeData* edgeData, const AcGiFaceData* faceData,
                       const AcGiVertexData* vertexData, const resbuf* xdata, bool autoNormals) const override;
  Adesk::Boolean draw(AcGiDrawable*) const override { return 0; }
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

class CMyAcGiViewport : public AcGiViewport {
 public:
  AcRxClass* isA() const override;
  void getModelToEyeTransform(AcGeMatrix3d&) const override {}
  void getEyeToModelTransform(AcGeMatrix3d&) const override {}
  void getWorldToEyeTransform(AcGeMatrix3d&) const override {}
  void getEyeToWorldTransform(AcGeMatrix3d&) const override {}
  Adesk::Boolean isPerspective() const override { return 0; }
  Adesk::Boolean doPerspective(AcGePoint3d&) const override { return 0; }
  Adesk::Boolean doInversePerspective(AcGePoint3d&) const override { return 0; }
  void getNumPixelsInUnitSquare(const AcGePoint3d&, AcGePoint2d&, bool) const override {}
  void getCameraLocation(AcGePoint3d&) const override {}
  void getCameraTarget(AcGePoint3d&) const override {}
  void getCameraUpVector(AcGeVector3d&) const override {}
  Adesk::ULongPtr viewportId() const override { return 0; }
  Adesk::Int16 acadWindowId() const override { return 0; }
  void getViewportDcCorners(AcGePoint2d&, AcGePoint2d&) const override {}
  Adesk::Boolean getFrontAndBackClipValues(Adesk::Boolean&, Adesk::Boolean&, double&, double&) const override {
    return 0;
  }
  double linetypeScaleMultiplier() const override { return 1.0; }
  double linetypeGenerationCriteria() const override { return 0.0; }
  Adesk::Boolean layerVisible(const AcDbObjectId&) const override { return 1; }
  AcGeVector3d viewDir() const override { return AcGeVector3d(0, 0, 1); }
  bool isCameraFrozen() const override { return false; }
};

// What the world and the viewport draw objects share: they own their traits, geometry and
// context, pose as the render command's regeneration and lend the capture context to their traits
// and geometry.
template <class Base, class Geometry>
class CMyCaptureDraw : public Base {
 public:
  CMyCaptureDraw() : m_traits(new CMyCustomSubEntityTraits), m_geometry(new Geometry), m_context(new CMyCustomContext) {}
  ~CMyCaptureDraw() override {
    delete m_traits;
    delete m_geometry;
    delete m_context;
  }
  CMyCaptureDraw(const CMyCaptureDraw&) = delete;
  CMyCaptureDraw& operator=(const CMyCaptureDraw&) = delete;
  AcGiRegenType regenType() const override { return kAcGiRenderCommand; }
  Adesk::Boolean regenAbort() const override { return 0; }
  AcGiSubEntityTraits& subEntityTraits() const override { return *m_traits; }
  AcGiGeometry* rawGeometry() const override { return m_geometry; }
  Adesk::Boolean isDragging() const override { return 0; }
  double deviation(const AcGiDeviationType, const AcGePoint3d&) const override { return m_deviation; }
  AcGiContext* context() override { return m_context; }
  bool secondaryCall() const override { return false; }
  Geometry& geometry() const override { return *m_geometry; }
  void setDeviation(double d) { m_deviation = d; }
  void setCaptureContext(struct ac_translate_ctx* ctx) {
    m_ctx = ctx;
    m_traits->setCaptureContext(ctx);
    m_geometry->setCaptureContext(ctx);
  }
  struct ac_translate_ctx* captureContext() const { return m_ctx; }

 protected:
  CMyCustomSubEntityTraits* m_traits;
  Geometry* m_geometry;
  CMyCustomContext* m_context;
  double m_deviation = 0;
  struct ac_translate_ctx* m_ctx = nullptr;
};

class CMyCustomWorldDraw : public CMyCaptureDraw<AcGiWorldDraw, CMyCustomWorldGeometry> {
 public:
  AcRxClass* isA() const override;
  Adesk::UInt32 numberOfIsolines() const override { return 1; }
};

class CMyCustomViewportDraw : public CMyCaptureDraw<AcGiViewportDraw, CMyCustomViewportGeometry> {
 public:
  CMyCustomViewportDraw() : m_viewport(new CMyAcGiViewport) {}
  ~CMyCustomViewportDraw() override { delete m_viewport; }
  AcRxClass* isA() const override;
  Adesk::UInt32 numberOfIsolines() const override { return 4; }
  AcGiViewport& viewport() const override { return *m_viewport; }
  Adesk::UInt32 sequenceNumber() const override { return 0; }
  Adesk::Boolean isValidId(const intptr_t) const override { return 0; }
  AcDbObjectId viewportObjectId() const override { return AcDbObjectId(); }

 private:
  CMyAcGiViewport* m_viewport;
};
