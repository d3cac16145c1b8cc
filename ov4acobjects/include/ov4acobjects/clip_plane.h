#pragma once
// A clipping plane of the scene kept in the drawing: a block insert tagged as a clipping plane,
// whose insertion point lies on the plane and whose extrusion is its normal. The toolkit's plane
// with the render host's record of it: loaded from the insert, stored back, named, on or off.
#include "dbmain.h"
#include "ov3objects/view.h"
#include "ov4acobjects/api.h"

class COv4AcDoc;
struct ac_clip_plane;

class OV4AC_API COv4AcClipPlane : public COv3ClippingPlane {
 public:
  // Off, with the plane equation (1, 0, 0, 0) until loaded.
  explicit COv4AcClipPlane(COv4AcDoc* doc);
  ~COv4AcClipPlane() override;
  COv4AcClipPlane(const COv4AcClipPlane&) = delete;
  // The other plane's equation, record and document; this plane stays out of any list.
  COv4AcClipPlane& operator=(const COv4AcClipPlane& other);

  // The render host's answer (0 for an insert that is no clipping plane); 0 without a record.
  virtual int Load(AcDbObjectId* id);
  // Tags the insert with the name and on flag under the drawing's write lock: 1, or 0 when the lock
  // is refused (nothing written), the insert cannot be written, or without a record.
  virtual int Store(AcDbObjectId* id);
  // The plane equation alone from the insert.
  virtual int LoadPlaneEquation(AcDbObjectId* id);
  // Copies the name, cut to maximum - 1 characters and always terminated; a maximum below 1 copies
  // nothing and answers 0.
  virtual int Name(WCHAR* out, int maximum);
  // Keeps at most 255 characters.
  virtual int SetName(const WCHAR* name);
  virtual int On();
  virtual int SetOn(int on);
  virtual ac_clip_plane* Data();
  virtual COv4AcDoc* Doc();

 private:
  int FromRecord(int result);

  ac_clip_plane* record_ = nullptr;
  COv4AcDoc* doc_ = nullptr;
};
