#pragma once
// The plug-in's plant: a plant of a plant library placed in the drawing as a block reference with
// the plant's data in its extended data. Inserted from a library item (dropped, chosen in the
// library dialog or named on the command line), tagged onto existing block references and back,
// put into a planting zone; its type string (library, '\', name), approximate height and on switch.
// Short-lived: made for the current drawing's COV4Doc, filled, stored, destroyed.
#include <afxwin.h>
#include <win32/shlobj.h>

#include "dbmain.h"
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

  // The seed the last InsertPlant gave its plant.
  int LastSeed() const { return m_iLastSeed; }

 private:
  COV4Doc* m_pDoc = nullptr;
  int m_iLastSeed = 0;
};

// Seeds for new plants: one generator for the process, seeded once.
int OV4NextPlantSeed();
