#pragma once
// Camera entities of the plug-in: placed by picking their eye and dragging their target and field
// of view, made from the render view or an AutoCAD named view, turned into named views and the
// current view, and the drawing's walkabout camera flag. A class without
// data, made on the stack for one call.
#include <afxwin.h>

#include "dbjig.h"
#include "dbmain.h"

class COV4View;
class ov4_OvCamera;

class COvCamera {
 public:
  virtual ~COvCamera() = default;
  // A new camera from the location (UCS; asked for with string 10584 when null) lifted to the
  // current floor plus the view-setup height unless the insertion-height dialog is off or
  // cancelled, then dragged to its target and field of view. 1 when a camera was added.
  int InsertCamera(const double* location);
  // A camera entity in model space with the view's eye, target, up vector and field of view (in
  // degrees), named as given (string 10604 for null), flagged as the current walkabout camera
  // when walkabout is set; under a lock of the current drawing. 1 with the new id, 0 when the
  // camera class is not registered, the drawing cannot be locked or the entity not added (nothing
  // is left behind).
  int AddCameraFromOvView(COV4View* view, const WCHAR* name, AcDbObjectId& out, BOOL walkabout);
  // A camera named after the AutoCAD named view, looking as it does; 1 when added.
  int AddCameraFromAcadNamedView(const WCHAR* name);
  // A new camera joins the current camera zone (the default zone, string 345, while the drawing
  // has none), the camera manager's list, the screen is redrawn and the sinks hear that the
  // drawing's settings changed; 1.
  int SendNewCameraNotifications(AcDbObjectId camera);
  // The camera takes the named view's eye, target, field of view and roll; 1 when changed.
  int SetToNamedView(AcDbObjectId camera, const WCHAR* view);
  // The named view made or replaced from the camera; 0 when the camera cannot be read.
  int SaveToNamedView(AcDbObjectId camera, const WCHAR* view);
  // The drawing's view looks through the camera of that name (the exact name, letter case
  // included) by the DVIEW command; true when such a camera was found.
  bool SetAcadViewFromCamera(const WCHAR* name);
  // The camera's properties dialog over the parent window; the cameras are drawn again after it.
  // TRUE when it ended with OK and the camera was written.
  BOOL Edit(HWND parent, AcDbObjectId camera);
  // The camera's current-walkabout flag; 0 for a null, invalid or non-camera id.
  int IsWalkaboutCamera(AcDbObjectId id);
  // 1 when set; 0 for a null id, a failed lock or an object that is no camera.
  int SetIsWalkaboutCamera(AcDbObjectId id, int flag);
};

// True when the id opens as a camera entity.
bool ov4_IsOvCamera(AcDbObjectId id);

// The drag of a new camera: first its target, then its field of view, from the fixed eye.
class COvCameraJig : public AcEdJig {
 public:
  COvCameraJig(const AcGePoint3d& location, const AcGeVector3d& up, const WCHAR* name);
  ~COvCameraJig() override;
  COvCameraJig(const COvCameraJig&) = delete;
  COvCameraJig& operator=(const COvCameraJig&) = delete;

  // TRUE with the id when the camera was added to the drawing; the entity is deleted otherwise.
  BOOL DoJig(AcDbObjectId& out);

  // The target (first drag) or the lens angle, twice the angle between the target direction and
  // the pointer's (second drag); a point equal to the phase's last one is no change.
  DragStatus sampler() override;
  Adesk::Boolean update() override;
  AcDbEntity* entity() const override;

 private:
  ov4_OvCamera* m_pCamera = nullptr;
  AcGePoint3d m_location;
  AcGePoint3d m_target;
  AcGeVector3d m_up;
  double m_dAngle;  // radians
  std::u16string m_name;
  int m_iPromptCounter = 0;
};
