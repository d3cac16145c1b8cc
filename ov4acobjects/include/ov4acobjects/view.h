#pragma once
// A camera view of a drawing's scene: ray traces start from the model and materials the render host
// loaded from the drawing, the view's ray-trace settings move to and from the render document (where
// the document's Store keeps them in the drawing), and the view can be set from the CAD program's
// current view, from a named view or from the stored walkabout view.
#include "ov3objects/view.h"
#include "ov4acobjects/api.h"

class COv4AcDoc;

class OV4AC_API COv4AcView : public COv3View {
 public:
  COv4AcView(COv4AcDoc* doc, const WCHAR* name);
  ~COv4AcView() override;

  // The core's ray trace of the drawing's model: its result, 0 when refused (a trace or a solution
  // runs) or when the preparation failed.
  int StartRaytracing(OV3_RAYTRACE_PROGRESS progress, void* user, int useRegion, double region[2][2]) override;

  // The view's settings from the render document, and back. 1; 0 without a document.
  virtual int GetCurrentRaytraceSettings();
  virtual int SaveCurrentRaytraceSettings();
  // The CAD program's current view: the render host's result.
  virtual int SetToCurrentAcadView();
  // The walkabout view the drawing stored: 1; 0 when it stored none.
  virtual int GetStoredWalkAboutView();
  // A named view of the drawing: 1; 0 without a render document. SaveToNamedView reads the view as
  // GetNamedView does but keeps the across vector, and writes nothing into the drawing.
  virtual int GetNamedView(const WCHAR* name);
  virtual int SaveToNamedView(const WCHAR* name);
  // The stored view's target (model units): 1; 0 when there is none.
  virtual int InitialTarget(double target[3]);
  virtual int AcadTarget(double target[3]);
  virtual int SetAcadTarget(const double target[3]);

 private:
  void ToneToRecord();
  void TakeRecordCamera(bool across);
};
