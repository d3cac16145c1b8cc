#pragma once
// A plant and a content object of the toolkit that live in the drawing: each is loaded from, stored
// in and inserted into its drawing entity through the render host's plant and content records.
#include <windows.h>

#include "ov3objects/plant.h"
#include "ov3objects/rpc.h"
#include "ov4acobjects/api.h"

class AcDbObjectId;
class COv4AcDoc;
struct ac_plant_instance;

class OV4AC_API COv4AcPlantInstance : public COv3Plant {
 public:
  explicit COv4AcPlantInstance(COv4AcDoc* doc);
  ~COv4AcPlantInstance() override;
  // From the entity: the render host's answer (-1 for an entity that is no plant).
  virtual int Load(AcDbObjectId* id);
  // Into the entity; with reEdit the symbol is rebuilt for the plant as it now is.
  virtual int Store(AcDbObjectId* id, int reEdit);
  // A new insert (asking for its place when interaction is set); id gets it.
  virtual int Insert(AcDbObjectId* id, int withInteraction);
  virtual int Edit(HWND parent);
  // Makes the insert a plant of this instance, or (untag) no plant any more.
  virtual int Tag(AcDbObjectId* id, int untag);
  virtual const WCHAR* InstanceName();
  virtual int SetInstanceName(const WCHAR* name);
  virtual void* Data();
  // The toolkit's state into the record and back.
  virtual int SetInternalData();
  virtual int GetInternalData();

 private:
  ac_plant_instance* record_ = nullptr;
};

class OV4AC_API COv4AcRpc : public COv3Rpc {
 public:
  explicit COv4AcRpc(COv4AcDoc* doc);
  ~COv4AcRpc() override = default;
  virtual int Load(AcDbObjectId* id);
  virtual int Store(AcDbObjectId* id);
  virtual int Insert(AcDbObjectId* id);
};
