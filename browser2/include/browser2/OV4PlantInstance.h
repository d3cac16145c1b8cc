#pragma once
// The plug-in's plant: a plant of a plant library placed in the drawing as a block reference with
// the plant's data in its extended data. Inserted from a library item (dropped, chosen in the
// library dialog or named on the command line), tagged onto existing block references and back,
// put into a planting zone; its type string (library, '\', name), approximate height and on switch.
// Short-lived: made for the current drawing's COV4Doc, filled, stored, destroyed.
#include <afxwin.h>
#include <win32/shlobj.h>

#include "dbmain.h"

class AcDbPolyline;
#include "ov4acobjects/plant_instance.h"

#define OV4_PLANT_EXPORT __attribute__((visibility("default")))

class COV4Doc;

class OV4_PLANT_EXPORT COV4PlantInstance : public COv4AcPlantInstance {
 public:
  explicit COV4PlantInstance(COV4Doc* doc);
  ~COV4PlantInstance() override;

  // Stores; a ground-cover plant then updates its group.
  int Store(AcDbObjectId* id, int reEdit) override;
  // Tags (or untags) and tells the user, the planting manager and the content usage.
  int Tag(AcDbObjectId* id, int untag) override;
  virtual int GetTypeAsString(CString& out);
  virtual int SetTypeFromString(const WCHAR* type);
  // Drawing units.
  virtual double ApproximateHeight();
  virtual int SetApproximateHeight(double height);
  BOOL IsOn();
  BOOL SetOn(BOOL on);

  // The item's plant: one at the point (WCS), else one a picked point until the user cancels. A UI
  // window means interactive use (height dialog, plant dialog); none the command line.
  void Insert(const ITEMIDLIST* item, const WCHAR* zone, const double* point, HWND ui);
  // One plant of the set library and name at the point (UCS). 1 on success.
  int InsertPlant(const WCHAR* zone, const double* point, BOOL edit);
  int PickAndInsertPlant(const WCHAR* zone, CWnd* parent, BOOL commandLine);
  void PickAndTag(const WCHAR* reserved, CWnd* frame, BOOL untag, BOOL commandLine);

  // ---- Ground cover: an area outlined by one block reference per rectangle or triangle ----
  // Asks for the area from the first point (UCS; asked for when null): the opposite corner of a
  // rectangle, or the keywords for a drawn outline or three corners. With create, the outline
  // entity is made, tagged with this plant and its id handed back. Non-zero on success.
  int PickGroundcoverLocation(BOOL create, AcDbObjectId* out, const double* firstUcs);
  // The plant's ground-cover geometry from world points: the rectangle p0 to its opposite corner
  // p1, or the triangle p0, p1, p2. An outline seen from below is turned up (its tile size Y
  // negative for a rectangle). 1.
  int SetGroundcoverCoords(BOOL threePoints, const double p0[3], const double p1[3], const double p2[3]);
  // One outline entity in model space: a reference at p0 of a new anonymous block holding the
  // outline's lines. 1 with the id, 0 (nothing left behind) on failure.
  int CreateGroundCoverBlock(AcDbObjectId* out, BOOL threePoints, const double p0[3], const double p1[3],
                             const double p2[3]);
  // The triangles of a closed outline, each an outline entity 5 per cent larger than drawn, all in
  // one anonymous group, all but the first hidden from the planting manager; out gets the last
  // triangle's id. 0 with a message for a crossing outline, arcs, more than 255 vertices or a
  // failed triangulation.
  int CreateGroundcoverFromPolyline(AcDbPolyline* polyline, AcDbObjectId* out);
  // Marks the entity as a triangle the planting manager does not list. 0 when the drawing cannot
  // be locked or the entity opened.
  int TagAsInvisibleToPlantManager(AcDbObjectId* id);
  // The members of every group of the working drawing that holds the entity; TRUE when there are.
  static BOOL GetGroupMembers(AcDbObjectId id, AcDbObjectIdArray& members);
  // After this plant was stored into the entity: the other triangles of its outline take its
  // on and own-season flags, seed, density, detail level, season, library, name and instance
  // name; their places and shapes stay. 1, or 0 when any member cannot be read.
  int UpdateGroundcoverGroup(AcDbObjectId id);
  // Erases an outline made for a plant that was then not placed: every triangle of its group (the
  // entity alone when it has none), their anonymous blocks and the group.
  static BOOL DeleteGroundcoverOutline(AcDbObjectId id);

  // One ground-cover area from the point (WCS) or picked, shown in the plant dialog and stored;
  // FALSE when the user cancelled either.
  BOOL InsertGroundcover(const double* worldPoint);

  // The seed the last InsertPlant gave its plant.
  int LastSeed() const { return m_iLastSeed; }

 private:
  COV4Doc* m_pDoc = nullptr;
  int m_iLastSeed = 0;
};

// Seeds for new plants: one generator for the process, seeded once.
int OV4NextPlantSeed();
