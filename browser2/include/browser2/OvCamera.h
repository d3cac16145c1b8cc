#pragma once
// Camera entities of the plug-in made from the render view: the walkabout code adds the drawing's
// walkabout camera this way. A class without data, made on the stack for one call.
#include <afxwin.h>

#include "dbmain.h"

class COV4View;

class COvCamera {
 public:
  virtual ~COvCamera() = default;
  // A camera entity in model space with the view's eye, target, up vector and field of view (in
  // degrees), named as given (string 10604 for null), flagged as the current walkabout camera
  // when walkabout is set; under a lock of the current drawing. 1 with the new id, 0 when the
  // camera class is not registered, the drawing cannot be locked or the entity not added (nothing
  // is left behind).
  int AddCameraFromOvView(COV4View* view, const WCHAR* name, AcDbObjectId& out, BOOL walkabout);
  // A new camera joins the current camera zone (the default zone, string 345, while the drawing
  // has no camera manager), the screen is redrawn and the sinks hear that the drawing's settings
  // changed; 1.
  int SendNewCameraNotifications(AcDbObjectId camera);
};
