#pragma once
// The plug-in's decal: the toolkit's decal with its placement in the drawing (picked points,
// edge-by-edge adjustment, the frame drawn as temporary vectors) and its storage on an entity as
// the render host's decal record list, which the host's AutoLISP functions ov3_getdecals and
// ov3_setdecals exchange. A decal is a value: a copy carries every property of the decal and its
// image map (never a loaded picture or a chain link).
#include <acdbads.h>
#include <afxwin.h>
#include <dbmain.h>
#include <gegeom.h>

#include <ov3objects/decal.h>

#include <vector>

// The items of one record of the decal record list, between its list brackets.
#define OV4_DECAL_RECORD_ITEMS 27
// The colour index of the frame and its sample points per curve.
#define OV4_DECAL_FRAME_COLOUR 2
#define OV4_DECAL_CURVE_SAMPLES 32

class COV4Decal : public COv3Decal {
 public:
  COV4Decal() = default;
  COV4Decal(const COV4Decal& other);
  COV4Decal& operator=(const COV4Decal& other);
  ~COV4Decal() override = default;

  // ---- Placement (points picked in the user coordinate system, kept in world coordinates) ----
  // The pick of the decal's projection; 0 for another projection or a pick that did not end
  // normally (the decal then keeps its placement).
  int PickLocation();
  int PickPlanarLocation();
  int PickCylindricalLocation();
  int PickSphericalLocation();
  // Image, projection, placement and the toolkit's editor in turn; FALSE when one of them was
  // cancelled (the decal may be half made and is the caller's to discard).
  BOOL DefineNewDecal(HWND parent, int projection);
  // Mirrors the angular ranges of a cylindrical or spherical decal.
  void Invert();
  // Moves one edge (planar, cylindrical) or one angular limit (spherical; azimuth also for a
  // cylinder) to the world point.
  void SetTop(const AcGePoint3d& point);
  void SetBottom(const AcGePoint3d& point);
  void SetLeft(const AcGePoint3d& point);
  void SetRight(const AcGePoint3d& point);
  // Signed angles of a world point about the decal's axis and above its equator (radians).
  float AzimuthOf(const AcGePoint3d& point);
  float AltitudeOf(const AcGePoint3d& point);

  // The frame as temporary vectors in colour 2.
  void DrawLocation(int highlight);
  void DrawPlanarLocation(int highlight);
  void DrawCylindricalLocation(int highlight);
  void DrawSphericalLocation(int highlight);

  CString GetImageFullPath();
  CString GetImageName();
  CString GetImagePathOnly();

  // ---- Storage on an entity ----
  // The entity's records back to back (the caller releases them with acutRelRb); null when the
  // drawing cannot be locked, the call fails or the entity has no decals.
  static resbuf* GetDecalList(AcDbObjectId entity);
  // Stores a copy of the records as the entity's whole decal list; TRUE when the host took it.
  static BOOL SetDecalList(AcDbObjectId entity, const resbuf* records);
  static BOOL ClearDecals(AcDbObjectId entity);
  // Moves node on to the next list-begin node (node itself included); FALSE at the chain's end.
  static BOOL FindListBeginMarker(resbuf*& node);
  // The list-begin node of record index (from 0); null past the last record.
  static resbuf* GetDecalInfoAtIndex(resbuf* records, int index);
  // An empty record (its items zeroed) linked after the chain's last node when a chain is given;
  // its list-begin node.
  static resbuf* CreateNewDecalResbuf(resbuf* records);
  // Record index into this decal: 1, or 0 (decal unchanged) when there is no such record or it
  // does not have the record's shape. (The image map's loading of its picture stays reachable.)
  using COv3ImageMap::Load;
  int Load(AcDbObjectId entity, int index);
  // This decal as record index (appended when append is set or past the last record), then the
  // whole list stored again; TRUE when stored.
  int Save(AcDbObjectId entity, int index, BOOL append);
  // 27 items of the record's codes between list brackets, from the node on.
  static BOOL HasRecordShape(const resbuf* begin);
  // Writes the decal into the record that begins at the node (nothing for a record of another
  // shape); reads it back from one: FALSE for a record of another shape.
  void WriteRecord(resbuf* begin);
  BOOL ReadRecord(const resbuf* begin);
  // The decals as the entity's whole list in one store: TRUE when the host took it (the entity
  // otherwise keeps what it had).
  static BOOL StoreDecals(AcDbObjectId entity, const std::vector<COV4Decal>& decals);

 private:
  // The direction an edge moves along (across, or the height direction of the projection) and the
  // signed offset d of the point's foot on it, |O - I| (n . normalise(O - I)); false when the
  // direction has no length.
  bool EdgeOffset(const AcGePoint3d& point, bool across, AcGeVector3d& n, double& d);
  void MoveOrigin(const AcGeVector3d& by);
  void DrawArc(const AcGePoint3d& centre, const AcGeVector3d& normal, const AcGeVector3d& reference, double radius,
               double start, double end, int highlight);
};

// A drop of an image onto an entity: a decal of the image with the projection, placed with picks
// and edited, appended to the entity's decals. Positive when it was stored.
int OV4AttachDecal(AcDbObjectId entity, const WCHAR* image, int projection, HWND view);
