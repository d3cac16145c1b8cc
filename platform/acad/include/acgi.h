/*
 * Declares the interface between objects that can be drawn and the system that draws them; apart
 * from small data holders and default answers it is pure virtual. A drawable first reports its
 * properties through setAttributes(), then gets a world draw and, if that was not enough, a
 * viewport draw. Inside either it sets subEntityTraits() and then calls primitives on geometry().
 * Traits, pushed transforms and clip boundaries are state that outlasts the call, so properties
 * must be set before a primitive and each push needs its pop. Point and data arrays are passed as
 * bare pointers whose owner stays the caller.
 */
#pragma once
// The drawing protocol: how a drawable (an entity, a layer record, anything the graphics system
// shows) tells a graphics system its properties and draws its primitives. The graphics system
// implements the contexts, the geometry and the traits; drawables call them while they draw.
// Every operation list below is in the protocol's fixed order, which forwarding adapters keep.
#include "acgidrawable.h"
#include "dbcolor.h"
#include "dbmain.h"
#include "gegeom.h"

#include <cstdint>
#include <vector>

// Declared ahead because the draw contexts return geometry and viewport types that are defined
// further down.
class AcGiWorldDraw;
class AcGiViewportDraw;
class AcGiDrawable;
class AcGiContext;
class AcGiGeometry;
class AcGiWorldGeometry;
class AcGiViewportGeometry;
class AcGiViewport;

// The value 1 is unused, and 0 is the invalid kind, so a zeroed variable does not pass for a real
// regeneration.
enum AcGiRegenType {
  eAcGiRegenTypeInvalid = 0,
  kAcGiStandardDisplay = 2,
  kAcGiHideOrShadeCommand = 3,
  kAcGiRenderCommand = 4,  // surfaces: drawables give faces
  kAcGiForExplode = 5,
  kAcGiSaveWorldDrawForProxy = 6,
};
// Tells deviation() what is being tessellated. With radius 10 and an answer of 0.1, one chord may
// span 2*acos(1 - 0.1/10), about 16.2 degrees, so a full circle needs 23 segments.
enum AcGiDeviationType {
  kAcGiMaxDevForCircle = 0,
  kAcGiMaxDevForCurve = 1,
  kAcGiMaxDevForBoundary = 2,
  kAcGiMaxDevForIsoline = 3,
  kAcGiMaxDevForFacet = 4,
};
// Simple is the bare curve, a sector is closed through the centre, and a chord is closed by the
// straight line between the ends.
enum AcGiArcType { kAcGiArcSimple = 0, kAcGiArcSector = 1, kAcGiArcChord = 2 };
enum AcGiFillType { kAcGiFillAlways = 1, kAcGiFillNever = 2 };
// The signs mirror each other, so negating a value reverses the orientation and leaves
// kAcGiNoOrientation at 0.
enum AcGiOrientationType { kAcGiCounterClockwise = -1, kAcGiNoOrientation = 0, kAcGiClockwise = 1 };

// What a drawable's attribute setting answers.
enum AcGiDrawableFlags : Adesk::UInt32 {
  // Each value after this one is a single bit, so answers are combined with bitwise or and tested
  // with &. An entity that is also a compound object answers 1 | 4 = 5, which equals neither flag.
  kDrawableNone = 0,
  kDrawableIsAnEntity = 1,
  kDrawableUsesNesting = 2,
  kDrawableIsCompoundObject = 4,  // a block insert: draws nested drawables under its transform
  kDrawableViewIndependentViewportDraw = 8,
  kDrawableIsInvisible = 16,
};
// What a layer reports of itself in the drawable traits.
enum AcGiLayerFlags : Adesk::UInt8 { kLayerOff = 1, kLayerFrozen = 2, kLayerZero = 4 };

// ---- Traits -----------------------------------------------------------------------------------
// The properties the primitives that follow are drawn with. The protocol's defaults keep nothing
// and answer zero or null; a graphics system stores what it needs.
class AcGiSubEntityTraits : public AcRxObject {
 public:
  // Sixteen bits are needed because the index for BYLAYER is 256, one more than a byte holds; 0 is
  // BYBLOCK.
  virtual void setColor(Adesk::UInt16 /*colorIndex*/) {}
  virtual void setTrueColor(const AcCmEntityColor& /*color*/) {}
  virtual void setLayer(AcDbObjectId /*layerId*/) {}
  virtual void setLineType(AcDbObjectId /*linetypeId*/) {}
  virtual void setSelectionMarker(intptr_t /*marker*/) {}
  virtual void setFillType(AcGiFillType /*fill*/) {}
  virtual void setLineWeight(int /*lineWeight*/) {}
  // Without an argument the scale goes back to 1. Default arguments are taken from the static
  // type, so an override must repeat the same default or the result depends on the pointer used
  // for the call.
  virtual void setLineTypeScale(double /*scale*/ = 1.0) {}
  virtual void setThickness(double /*thickness*/) {}
  virtual void setPlotStyleName(int /*nameType*/, AcDbObjectId /*plotStyleId*/ = AcDbObjectId()) {}
  virtual void setMaterial(AcDbObjectId /*materialId*/) {}
  virtual void setSelectionGeom(bool /*selectionGeom*/) {}
  // The getters do not reflect the setters at this level: after setColor(3) this still answers 0.
  // A system whose drawables save a property and restore it later must override setter and getter
  // as a pair.
  virtual Adesk::UInt16 color() const { return 0; }
  virtual AcCmEntityColor trueColor() const { return AcCmEntityColor(); }
  virtual AcDbObjectId layerId() const { return AcDbObjectId(); }
  virtual AcDbObjectId lineTypeId() const { return AcDbObjectId(); }
  // Zero is neither kAcGiFillAlways (1) nor kAcGiFillNever (2), so compare with the value meant
  // and do not infer one from the absence of the other.
  virtual AcGiFillType fillType() const { return AcGiFillType(0); }
  virtual int lineWeight() const { return 0; }
  // Zero here means that nothing is kept; it differs from the 1.0 that setLineTypeScale() defaults
  // to.
  virtual double lineTypeScale() const { return 0.0; }
  virtual double thickness() const { return 0.0; }
  virtual AcDbObjectId materialId() const { return AcDbObjectId(); }
  virtual bool selectionGeom() const { return false; }
};
// What setAttributes() writes into: the same setters as while drawing, plus the report only a
// layer record gives.
class AcGiDrawableTraits : public AcGiSubEntityTraits {
 public:
  // The layer's own report (kLayerOff, kLayerFrozen, kLayerZero).
  virtual void setLayerFlags(Adesk::UInt8 /*flags*/) {}
  // A combination of AcGiLayerFlags bits: a layer both off and frozen reports 1 | 2 = 3.
  virtual Adesk::UInt8 layerFlags() const { return 0; }
};

// ---- Primitive data ---------------------------------------------------------------------------
// Per-edge and per-face data of meshes and shells; null arrays mean none.
class AcGiEdgeData {
 public:
  // Only the pointer is kept. The array must live until the primitive that uses it returns, and
  // since no length is stored it needs an entry for each edge.
  void setColors(const short* c) { m_colors = c; }
  void setVisibility(const Adesk::UInt8* v) { m_visibility = v; }
  const short* colors() const { return m_colors; }
  const Adesk::UInt8* visibility() const { return m_visibility; }

 private:
  // The arrays are independent: setting colours leaves the visibility null, so a reader tests each
  // pointer on its own.
  const short* m_colors = nullptr;
  const Adesk::UInt8* m_visibility = nullptr;
};
class AcGiFaceData {
 public:
  // Indexed by face, not by edge or vertex; the pointer is borrowed as in AcGiEdgeData.
  void setColors(const short* c) { m_colors = c; }
  void setNormals(const AcGeVector3d* n) { m_normals = n; }
  const short* colors() const { return m_colors; }
  const AcGeVector3d* normals() const { return m_normals; }

 private:
  const short* m_colors = nullptr;
  const AcGeVector3d* m_normals = nullptr;
};
class AcGiVertexData {
 public:
  // Indexed by vertex, so the array needs as many normals as the mesh or shell has points.
  void setNormals(const AcGeVector3d* n) { m_normals = n; }
  void setOrientationFlag(AcGiOrientationType o) { m_orientation = o; }
  const AcGeVector3d* normals() const { return m_normals; }
  AcGiOrientationType orientationFlag() const { return m_orientation; }

 private:
  const AcGeVector3d* m_normals = nullptr;
  AcGiOrientationType m_orientation = kAcGiNoOrientation;
};
// A polyline handed over as one object: points, the normal (null: none) and the marker.
class AcGiPolyline {
 public:
  // Copies neither points nor normal, so both must outlive the object; the address of a temporary
  // normal would dangle. There is no default constructor, so every element of an array for
  // polyPolyline() has to be initialised.
  AcGiPolyline(Adesk::UInt32 n, const AcGePoint3d* points, const AcGeVector3d* normal = nullptr, intptr_t marker = -1)
      : m_n(n), m_points(points), m_normal(normal), m_marker(marker) {}
  // Answers the number of points, not the points themselves; those come from vertexList().
  Adesk::UInt32 points() const { return m_n; }
  const AcGePoint3d* vertexList() const { return m_points; }
  const AcGeVector3d* normal() const { return m_normal; }
  intptr_t baseSubEntMarker() const { return m_marker; }

 private:
  Adesk::UInt32 m_n;
  const AcGePoint3d* m_points;
  const AcGeVector3d* m_normal;
  intptr_t m_marker;
};
struct AcGiTextStyle {
  double size = 1, xScale = 1, oblique = 0;
};
// A declaration is enough here, because the image calls take it by reference or pointer.
struct AcGiImageBGRA32;
class AcGiSentScanLines;

// ---- Contexts ---------------------------------------------------------------------------------
class AcGiContext : public AcRxObject {
 public:
  // This and the next three have no default, so every context must answer them; the rest can be
  // left as they are.
  virtual Adesk::Boolean isPsOut() const = 0;
  virtual Adesk::Boolean isPlotGeneration() const = 0;
  virtual AcDbDatabase* database() const = 0;
  virtual bool isBoundaryClipping() const = 0;
  virtual void disableFastMoveDrag() const {}
  virtual bool isNesting() const { return false; }
  virtual AcCmEntityColor effectiveColor() const { return AcCmEntityColor(); }
  virtual int byBlockLineWeight() const { return 0; }
  virtual AcDbObjectId byBlockPlotStyleNameId() const { return AcDbObjectId(); }
  virtual AcDbObjectId byBlockMaterialId() const { return AcDbObjectId(); }
  // Not const, unlike supportsOwnerDraw(). An override that adds const declares a different
  // function, and calls through the base still answer false.
  virtual bool supportsTrueTypeText() { return false; }
  virtual bool supportsOwnerDraw() const { return false; }
  virtual bool supportsFillTrueTypeText() { return false; }
  virtual int defaultLightingType() const { return -1; }  // -1: the graphics system's own
  // The style is an output: the default ignores the index and overwrites the caller's values with
  // size 1, xScale 1 and oblique 0.
  virtual void setTextStyle(int /*styleIndex*/, AcGiTextStyle& style) { style = AcGiTextStyle(); }
};

// The part that world and viewport drawing share, so a helper that needs no viewport can take this
// type and draw through rawGeometry().
class AcGiCommonDraw : public AcRxObject {
 public:
  virtual AcGiRegenType regenType() const = 0;
  // A drawable with much to draw asks this between primitives and returns early when it is true.
  virtual Adesk::Boolean regenAbort() const = 0;
  // Const covers the draw object only; the traits returned can be changed, and the change holds
  // for the primitives that follow.
  virtual AcGiSubEntityTraits& subEntityTraits() const = 0;
  virtual AcGiGeometry* rawGeometry() const = 0;
  virtual Adesk::Boolean isDragging() const = 0;
  // The largest distance in drawing units a tessellation may stray from the true surface.
  virtual double deviation(const AcGiDeviationType type, const AcGePoint3d& point) const = 0;
  virtual Adesk::UInt32 numberOfIsolines() const = 0;
  virtual AcGiContext* context() = 0;
  virtual bool secondaryCall() const { return false; }
};
// What is drawn through this serves all viewports, so it must not depend on a view; a drawable
// that needs one returns false from worldDraw().
class AcGiWorldDraw : public AcGiCommonDraw {
 public:
  virtual AcGiWorldGeometry& geometry() const = 0;
};
// Adds the view itself, so sizes in pixels or view-dependent outlines can be worked out here.
class AcGiViewportDraw : public AcGiCommonDraw {
 public:
  virtual AcGiViewport& viewport() const = 0;
  virtual AcGiViewportGeometry& geometry() const = 0;
  virtual Adesk::UInt32 sequenceNumber() const = 0;
  virtual Adesk::Boolean isValidId(const intptr_t acgiId) const = 0;
  virtual AcDbObjectId viewportObjectId() const = 0;
};

// ---- Geometry ---------------------------------------------------------------------------------
class AcGiGeometry : public AcRxObject {
 public:
  virtual void getModelToWorldTransform(AcGeMatrix3d& m) const = 0;
  virtual void getWorldToModelTransform(AcGeMatrix3d& m) const = 0;
  // The new transform acts inside those already pushed. After a move by (10,0,0) and then a scale
  // by 2, the point (1,0,0) becomes (2,0,0) and ends at (12,0,0).
  virtual Adesk::Boolean pushModelTransform(const AcGeMatrix3d& xform) = 0;
  virtual Adesk::Boolean pushModelTransform(const AcGeVector3d& normal) = 0;
  // Removes the latest push. A drawable that returns with one left over shifts whatever is drawn
  // after it, so early returns need the pop too.
  virtual Adesk::Boolean popModelTransform() = 0;
  // Answers a matrix, not a success flag, but is still a push: popModelTransform() takes it off
  // again.
  virtual AcGeMatrix3d pushPositionTransform(int behavior, const AcGePoint3d& offset) = 0;
  virtual AcGeMatrix3d pushPositionTransform(int behavior, const AcGePoint2d& offset) = 0;
  virtual AcGeMatrix3d pushScaleTransform(int behavior, const AcGePoint3d& extents) = 0;
  virtual AcGeMatrix3d pushScaleTransform(int behavior, const AcGePoint2d& extents) = 0;
  virtual AcGeMatrix3d pushOrientationTransform(int behavior) = 0;

  // The points must not lie on one line, since such points fix no circle.
  virtual Adesk::Boolean circle(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) const = 0;
  virtual Adesk::Boolean circle(const AcGePoint3d& center, double radius, const AcGeVector3d& normal) const = 0;
  virtual Adesk::Boolean circularArc(const AcGePoint3d& start, const AcGePoint3d& point, const AcGePoint3d& end,
                                     AcGiArcType arcType = kAcGiArcSimple) const = 0;
  // The angle is in radians, turning from startVector about the normal by the right-hand rule.
  // Centre (0,0,0), radius 2, normal +Z, start (1,0,0) and sweep pi/2 end at (0,2,0).
  virtual Adesk::Boolean circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                                     const AcGeVector3d& startVector, double sweepAngle,
                                     AcGiArcType arcType = kAcGiArcSimple) const = 0;
  virtual Adesk::Boolean polyline(const AcGiPolyline& polylineObj) const = 0;
  virtual Adesk::Boolean polyPolyline(Adesk::UInt32 count, const AcGiPolyline* polylines) const = 0;
  // Draws n - 1 segments and does not close itself: a square takes five points here, the first
  // repeated, but four in polygon().
  virtual Adesk::Boolean polyline(Adesk::UInt32 n, const AcGePoint3d* points, const AcGeVector3d* normal = nullptr,
                                  intptr_t marker = -1) const = 0;
  virtual Adesk::Boolean polygon(Adesk::UInt32 n, const AcGePoint3d* points) const = 0;
  // The arrays are flat and the counts divide them. With numPolygonPoints {3, 4}, polygonPoints
  // holds 7 points and the second polygon starts at index 3.
  virtual Adesk::Boolean polyPolygon(Adesk::UInt32 numPolygons, const Adesk::UInt32* numPolygonPositions,
                                     const AcGePoint3d* polygonPositions, const Adesk::UInt32* numPolygonPoints,
                                     const AcGePoint3d* polygonPoints) const = 0;
  // Takes rows x columns points. For 3 rows and 4 columns that is 12 points, (3-1)*(4-1) = 6 faces
  // and 3*3 + 4*2 = 17 edges, the lengths the vertex, face and edge arrays must have.
  virtual Adesk::Boolean mesh(Adesk::UInt32 rows, Adesk::UInt32 columns, const AcGePoint3d* points,
                              const AcGiEdgeData* edgeData = nullptr, const AcGiFaceData* faceData = nullptr,
                              const AcGiVertexData* vertexData = nullptr, bool autoGenerateNormals = true) const = 0;
  // The face list: per face a count c and c indices into the points; a negative count makes that
  // face a hole of the face before it.
  virtual Adesk::Boolean shell(Adesk::UInt32 nbVertex, const AcGePoint3d* points, Adesk::UInt32 faceListSize,
                               const Adesk::Int32* faceList, const AcGiEdgeData* edgeData = nullptr,
                               const AcGiFaceData* faceData = nullptr, const AcGiVertexData* vertexData = nullptr,
                               const resbuf* xdata = nullptr, bool autoGenerateNormals = true) const = 0;
  virtual Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                              double height, double width, double oblique, const ACHAR* msg) const = 0;
  // Height, width factor and slant come from the style here, and the length is given apart from
  // the string.
  virtual Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                              const ACHAR* msg, Adesk::Int32 length, Adesk::Boolean raw,
                              const AcGiTextStyle& style) const = 0;
  // Infinite both ways, while ray() starts at its base point; in both the two points must differ
  // to give a direction.
  virtual Adesk::Boolean xline(const AcGePoint3d& p1, const AcGePoint3d& p2) const = 0;
  virtual Adesk::Boolean ray(const AcGePoint3d& basePoint, const AcGePoint3d& throughPoint) const = 0;
  // A lightweight polyline entity (segment count 0: all of it).
  virtual Adesk::Boolean pline(const AcDbPolyline& pline, Adesk::UInt32 fromIndex = 0,
                               Adesk::UInt32 numSegs = 0) const = 0;
  // Draws a nested drawable under the transforms pushed so far.
  virtual Adesk::Boolean draw(AcGiDrawable* drawable) const = 0;
  // Not const, unlike most primitives, so it cannot be called through a const geometry.
  virtual Adesk::Boolean image(const AcGiImageBGRA32& imageSource, const AcGePoint3d& position,
                               const AcGeVector3d& u, const AcGeVector3d& v) = 0;
  // The step is added for each dot: 3 dots from (0,0,0) with step (2,0,0) lie at x = 0, 2 and 4.
  virtual Adesk::Boolean rowOfDots(int count, const AcGePoint3d& start, const AcGeVector3d& step) const = 0;
  virtual Adesk::Boolean ellipticalArc(const AcGePoint3d& center, const AcGeVector3d& normal, double majorRadius,
                                       double minorRadius, double startAngle, double endAngle,
                                       double tiltAngle, AcGiArcType arcType = kAcGiArcSimple) const = 0;
  // Clips what follows until popClipBoundary(), so it needs the same care on early returns as a
  // transform.
  virtual Adesk::Boolean pushClipBoundary(const AcGePoint3d* boundaryPoints, Adesk::UInt32 count) = 0;
  virtual void popClipBoundary() = 0;
  // The parameter is really a pointer: the compiler does not check the 2, and two points must be
  // there.
  virtual Adesk::Boolean worldLine(const AcGePoint3d points[2]) = 0;
  // Normals and markers, when given, run parallel to the points and need n entries each.
  virtual Adesk::Boolean polypoint(Adesk::UInt32 n, const AcGePoint3d* points, const AcGeVector3d* normals = nullptr,
                                   const intptr_t* markers = nullptr) const = 0;
  virtual Adesk::Boolean edge(Adesk::UInt32 n, const AcGePoint3d* points) const = 0;
};
class AcGiWorldGeometry : public AcGiGeometry {
 public:
  virtual void setExtents(AcGePoint3d* extents) const = 0;
  virtual void startAttributesSegment() = 0;
};
// The Eye calls take eye coordinates and the Dc calls display coordinates, so a Dc frame keeps its
// size on screen when the view is zoomed.
class AcGiViewportGeometry : public AcGiGeometry {
 public:
  virtual Adesk::Boolean polylineEye(Adesk::UInt32 n, const AcGePoint3d* points) const = 0;
  virtual Adesk::Boolean polygonEye(Adesk::UInt32 n, const AcGePoint3d* points) const = 0;
  virtual Adesk::Boolean polylineDc(Adesk::UInt32 n, const AcGePoint3d* points) const = 0;
  virtual Adesk::Boolean polygonDc(Adesk::UInt32 n, const AcGePoint3d* points) const = 0;
  virtual Adesk::Boolean rasterImageDc(const AcGePoint3d& origin, const AcGeVector3d& u, const AcGeVector3d& v,
                                       const AcGiImageBGRA32* image, Adesk::Boolean transparent) const = 0;
  // Worth calling only where the context's supportsOwnerDraw() is true; its default is false.
  virtual Adesk::Boolean ownerDrawDc(Adesk::Int32 vpnumber, Adesk::Int32 left, Adesk::Int32 top, Adesk::Int32 right,
                                     Adesk::Int32 bottom, const void* ownerDraw) const = 0;
  virtual Adesk::Boolean polypointDc(Adesk::UInt32 n, const AcGePoint3d* points) const = 0;
};

// ---- The viewport -----------------------------------------------------------------------------
class AcGiViewport : public AcRxObject {
 public:
  // Equals the model-to-world transform followed by world-to-eye, so it changes with every
  // transform pushed on the geometry.
  virtual void getModelToEyeTransform(AcGeMatrix3d& m) const = 0;
  virtual void getEyeToModelTransform(AcGeMatrix3d& m) const = 0;
  virtual void getWorldToEyeTransform(AcGeMatrix3d& m) const = 0;
  virtual void getEyeToWorldTransform(AcGeMatrix3d& m) const = 0;
  virtual Adesk::Boolean isPerspective() const = 0;
  // Changes the point in place, so keep a copy if the original is still needed, and check the
  // answer before using the result.
  virtual Adesk::Boolean doPerspective(AcGePoint3d& p) const = 0;
  virtual Adesk::Boolean doInversePerspective(AcGePoint3d& p) const = 0;
  // Gives pixels per drawing unit along x and y, not an area. If x is 5, a mark 10 pixels wide
  // must be drawn 10 / 5 = 2 units wide. Under perspective the answer depends on the point.
  virtual void getNumPixelsInUnitSquare(const AcGePoint3d& givenWorldpt, AcGePoint2d& pixelArea,
                                        bool includePerspective = true) const = 0;
  virtual void getCameraLocation(AcGePoint3d& location) const = 0;
  virtual void getCameraTarget(AcGePoint3d& target) const = 0;
  virtual void getCameraUpVector(AcGeVector3d& up) const = 0;
  // Pointer-sized, so it must not be narrowed to an int; acadWindowId() is the small viewport
  // number.
  virtual Adesk::ULongPtr viewportId() const = 0;
  virtual Adesk::Int16 acadWindowId() const = 0;
  // Size is the difference of the corners, as the lower left need not be the origin: (512,0) to
  // (1024,768) is 512 wide.
  virtual void getViewportDcCorners(AcGePoint2d& lowerLeft, AcGePoint2d& upperRight) const = 0;
  // The two planes are switched separately: use front only when clipFront is set and back only
  // when clipBack is.
  virtual Adesk::Boolean getFrontAndBackClipValues(Adesk::Boolean& clipFront, Adesk::Boolean& clipBack,
                                                   double& front, double& back) const = 0;
  virtual double linetypeScaleMultiplier() const = 0;
  virtual double linetypeGenerationCriteria() const = 0;
  virtual Adesk::Boolean layerVisible(const AcDbObjectId& layerId) const = 0;
  virtual AcGeVector3d viewDir() const = 0;
  virtual bool isCameraFrozen() const = 0;
};
