#pragma once
// The dialogs and services the object and transport commands reach that stand elsewhere: the
// object-properties sheet, the floor-elevations and model-scale dialogs, the material assignment by
// object, and what of a drawing's content a zip carries. Each is one entry point here, so that its
// class takes its place when it is built and a test can answer for it. Until then each says on the
// command line that it is not built yet and answers as a user who cancels would.
#include <afxwin.h>
#include <dbmain.h>

#include <vector>

class COV4ContentUsage;

struct OV4ObjectCommandServices {
  // The object-properties sheet over the objects, opened on its first page: IDOK when accepted.
  int (*objectPropertiesSheet)(const std::vector<AcDbObjectId>& objects, int firstPage, CWnd* parent);
  // The floor-elevations dialog: its result.
  int (*floorElevationsDialog)(CWnd* parent);
  // The model-scale dialog preset with the units type (-1: as the dialog finds it); with
  // mustChoose only a choice closes it. Its result.
  int (*modelScaleDialog)(CWnd* parent, int unitsType, BOOL mustChoose);
  // Assigns a material to objects picked, asking on the command line when commandLine is set.
  void (*assignMaterialByObject)(BOOL commandLine);
  // The drawing uses something a zip would carry (bitmaps, content objects).
  BOOL (*isZipableContent)(COV4ContentUsage* usage);
  // Writes that content into the zip file: TRUE written.
  BOOL (*writeZipFile)(COV4ContentUsage* usage, const WCHAR* path);
};
// The services in place.
const OV4ObjectCommandServices& OV4ObjectServices();
// Puts the services in place (a null member keeps the standing answer); null restores them all.
void OV4SetObjectCommandServices(const OV4ObjectCommandServices* services);

// Scope guard for commands that pick in the drawing: while nothing is preselected, the floating
// docking panels are dismissed for the guard's life and restored at its end. Only the outermost of
// nested guards acts.
class CTempDismissDockingPanels {
 public:
  CTempDismissDockingPanels();
  ~CTempDismissDockingPanels();
  CTempDismissDockingPanels(const CTempDismissDockingPanels&) = delete;
  CTempDismissDockingPanels& operator=(const CTempDismissDockingPanels&) = delete;
  static int NestingCount();

 private:
  BOOL m_bDismissed = FALSE;
};

// The object-properties sheet on the page for the objects selected (the pickfirst set first, then
// picked now; pages 3 and 4 take one object), in model space: TRUE when accepted.
BOOL ShowObjectPropertiesForSelection(int page);

// Repairs the model space's cameras whose eye and target coincide, on the model layout only, and
// redraws them at once.
void RepairModelSpaceCameras();
