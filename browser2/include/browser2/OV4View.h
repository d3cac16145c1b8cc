#pragma once
// The plug-in's render view of a drawing: the camera with its target point, the ray-trace settings
// and the rendered image of the scene-object view, plus what the plug-in does around a rendering:
// the image flags of the last start, the completion command and program, automatic saving under
// unique names, the render time stamps, the drawing's and a camera's own render settings, the
// resolution of the CAD viewport, copying another view, the cone of vision, the display copy into
// a bitmap and reading image files with a status-bar meter. Every drawing has one view "Main"
// (the document manager's); "Camera", "Temp" and "HDRBackground" are private views on the same
// constructor. Saving the image in its formats is declared here and defined with the image
// writers.
#include <afxwin.h>
#include <browser2/OV4Doc.h>
#include <browser2/Utility.h>

#include "dbmain.h"
#include "ov4acobjects/view.h"

#include <cstdint>

class AcApDocument;
class COv3DibSection;
class IOV4EventSink;
struct _OV3_RAD_CB_INFO;

class COV4View : public COv4AcView {
 public:
  COV4View(AcApDocument* drawing, COV4Doc* doc, const WCHAR* name);
  ~COV4View() override;

  AcApDocument* Drawing() const { return m_drawing; }

  // ---- The toolkit view's operations the plug-in takes over ----
  // Records the image flags (high dynamic range for render method 0 or 1, both channels, the
  // render-window argument), forgets the last automatic save and starts the trace: the toolkit's
  // result, 0 when anything escapes the start.
  int StartRaytracing(OV3_RAYTRACE_PROGRESS progress, void* user, int useRegion, double region[2][2]) override;
  // The third axis stays locked whatever the projection.
  int SetProjection(int projection) override;
  // The toolkit's reading of an image file, with the status-bar meter while it reads; the caller's
  // size pointer is not passed on, so no user data is read.
  int ReadLumFile(const WCHAR* path, int kind, int flags, void** privateData, int* privateSize) override;
  // Moves the meter to fraction x 100; always 1.
  int ReadLumFileCallback(int stage, double fraction) override;
  // The drawing's render settings into the view, and back (see the source for what each takes).
  int GetCurrentRaytraceSettings() override;
  int SaveCurrentRaytraceSettings() override;
  // The image into a 24-bit bitmap of the view's resolution: while tracing through the toolkit
  // (timed into the user setting "LastDisplayTime"), else a dithered copy of the display colours,
  // which answers 1. 0 for a null or mismatched bitmap and when there is no image.
  virtual int DisplayInDibSection(COv3DibSection* bitmap, int displayFlags, int unused);

  // ---- Around a rendering ----
  // The completion command (to the CAD program's command line) and the completion program (its
  // line, with the last automatic save's path in quotes when asked), from the user's settings.
  void OnRaytraceComplete();
  // Saves the image under the drawing's automatic name in the document's auto-save format, made
  // unique with " (n)"; FALSE when nothing was saved. Without force only while the drawing's
  // storage asks for saving during the rendering.
  BOOL AutoSaveRendering(AcApDocument* drawing, BOOL force);
  CString GetLastAutosaveName() const { return m_lastAutosaveName; }
  // Kinds 1 ray-trace start, 2 ray-trace end, 3 radiosity start, 4 radiosity end (seconds since
  // 1970); other kinds read 0 and are not stored.
  int64_t GetRenderTime(int kind) const;
  void SetRenderTime(int kind, int64_t time);

  // ---- Ray-trace switches, kept in the toolkit's flag word ----
  BOOL SoftShadows();
  BOOL BlurryReflections();
  BOOL BlurryRefractions();
  BOOL RecalculateLights();
  BOOL Caustics();
  BOOL RenderToViewport();
  int SetSoftShadows(BOOL on);
  int SetBlurryReflections(BOOL on);
  int SetBlurryRefractions(BOOL on);
  int SetRecalculateLights(BOOL on);
  int SetCaustics(BOOL on);
  int SetRenderToViewport(BOOL on);

  // ---- Settings from elsewhere ----
  void SetCurrentWalkaboutDisplayMode(int mode);
  int GetCurrentWalkaboutDisplayMode() const { return m_walkaboutDisplayMode; }
  // The drawing's settings, then the camera's own when it overrides them and is not the walkabout
  // camera: 1 when the drawing's stay, 0 after applying the camera's or for a null or unreadable
  // camera.
  int SetRaytraceSettingsFromCamera(AcDbObjectId camera);
  // Eye, target, lens angle and roll of a camera entity; FALSE while a special view is loaded or
  // when the camera does not open. The walkabout camera and the current camera (else the walkabout
  // one) are named by the drawing's storage object.
  BOOL SetFromCamera(AcDbObjectId camera);
  BOOL SetFromWalkaboutCamera();
  BOOL SetFromCurrentCamera();
  // The walkabout view stored in the drawing (eye, direction, projection, width, lens), its target
  // kept; 0 when the drawing stores none.
  int GetStoredWalkAboutView() override;
  // The CAD program's current view under a lock of the drawing, with the active viewport's twist
  // and, for a perspective view, its lens; an eye coordinate left unset takes a neighbour's and the
  // view looks at the plane through the others, else at the view's target. 0 when the lock fails.
  int SetToCurrentAcadView() override;
  // The resolution of the CAD program's current viewport (scaled, or at the stored height), then
  // the current CAD view.
  int SetToCurrentModelSpaceView();
  // Camera, settings and document of another view.
  void CopyFromView(COv3View* source);
  // Azimuth - 90 degrees and altitude of the view direction, the field of view and the vertical
  // field (fov x height / width), radians; null when the direction has no angles.
  double* ConeOfVision();

  // ---- The image flags of the last start ----
  BOOL IsHighDynamicRangeImage() const { return m_bHighDynamicRange; }
  BOOL HasDistanceChannel() const { return m_bDistanceChannel; }
  BOOL HasMaterialIdChannel() const { return m_bMaterialIdChannel; }
  BOOL IsRenderWindowOnly() const { return m_bRenderWindowOnly; }

  // ---- Camera bookkeeping shared with the navigation ----
  // Stores the target, points the view at it from the eye, keeps the width and the third axis.
  int SetTarget(const double target[3]);
  void SetTarget(double x, double y, double z);
  int Target(double out[3]);
  // Width = 2 tan(fov / 2) |eye - target|, except while rendering into the viewport.
  void UpdateWidthFromFOV();
  // The lens of 35 mm film: 18 / tan(fov / 2), 0 for a field of view of 0; setting it sets the
  // field of view 2 atan(18 / lens) (0 for a lens of 0) and, for a real lens, the width from it.
  double LensLength();
  void SetLensLength(double lens);
  // Eye and target, and the up vector, as the drawing's geometry takes them; 1.
  int GetCameraTargetAsAcGePoints(AcGePoint3d& eye, AcGePoint3d& target);
  int GetRotationVectorAsAcGeVector(AcGeVector3d& up);
  // The across vector zero: the toolkit derives the horizontal axis from the direction and roll.
  void LockThirdAxis();
  // The eye looks at the kept target (width and third axis kept); the direction locks the third
  // axis first; a new field of view sets the width from it.
  using COv4AcView::SetEyePoint;
  int SetEyePoint(const double eye[3]) override;
  void SetEyePoint(double x, double y, double z);
  int SetViewDirection(const double direction[3]) override;
  int SetFOV(double fov) override;

  // ---- Moving (the walkabout window's steps) ----
  // Each is refused (FALSE, nothing changes) while the view ray traces; angles in degrees. Look
  // turns the target about the eye, orbit the eye about the target; up and down turn about the
  // horizontal axis (up x direction). An orbit that carries the up vector across the horizon turns
  // the roll by pi.
  BOOL WalkLookLeftRight(double degrees);
  BOOL WalkLookUpDown(double degrees);
  BOOL OrbitLeftRight(double degrees);
  BOOL OrbitUnderOver(double degrees);
  // The eye at factor x its distance from the target; refused in parallel projection.
  BOOL DollyInOut(double factor);
  // Eye and target move together by steps of PanStepLength, along up or across the view.
  BOOL PanUpDown(double steps);
  BOOL PanLeftRight(double steps);
  // The chord of one degree at the eye's distance from the target.
  double PanStepLength();
  // The lens changes by mm; refused below 5 mm. The width follows even in the viewport.
  BOOL Zoom(double mm);
  // Eye and target move by distance along the level view direction; refused in parallel
  // projection and when looking straight up or down.
  BOOL WalkForwardsBackwards(double distance);

  // ---- Cameras and the CAD program's views ----
  // Eye, target, lens angle and roll into the camera entity, under a lock of the current drawing;
  // the camera display is regenerated on the model layout. FALSE while a special view is loaded,
  // when the lock fails or the camera does not open.
  BOOL SetCameraToCurrentView(AcDbObjectId camera);
  BOOL SetWalkaboutCameraToCurrentView();
  // A named view (null: the current view); FALSE when it cannot be taken.
  BOOL SetFromAcadView(const WCHAR* name);
  // The named view's target, direction, lens, width and twist (parallel projection when its
  // perspective is off); 0 for a null or empty name or a view that does not open.
  int GetNamedView(const WCHAR* name) override;
  // The camera into the named view (made when missing), under a lock of the current drawing;
  // FALSE when the lock fails or the record cannot be made or opened for write.
  BOOL SaveToAcadNamedView(const WCHAR* name);

  // ---- Saving the rendered image (defined with the image writers) ----
  // Asks for a file in the save dialog, then saves it.
  BOOL SaveRaytraceAs(CWnd* parent);
  // Saves in the format of the path's extension (a path whose folder does not exist goes to the
  // user's documents folder); the flag is passed on to WriteBitmap, which ignores it.
  BOOL SaveRaytraceAs(const WCHAR* path, BOOL flag);
  BOOL WriteBitmap(const WCHAR* path, BOOL flag);
  BOOL WriteOVIFile(const WCHAR* path);
  BOOL WriteHDRFile(const WCHAR* path);
  BOOL WriteEPIXFile(const WCHAR* path);
  BOOL WriteRADFile(const WCHAR* path);
  BOOL ReadRADFile(const WCHAR* path);
  RECT GetRenderWindowCropRectangle(RECT& out);
  // A 32-bit copy of the crop rectangle, owned by the caller; null on failure.
  HBITMAP CropImageToWindow(HBITMAP bitmap);
  void GetUVNDistanceVector(int size[2], int x, int y, float distance, double out[3]);
  int GetMinMaxFromEyePlane(double& nearest, double& farthest);
  static int RadiosityFileProgressCallback(_OV3_RAD_CB_INFO* info);

  // ---- The document manager's bookkeeping ----
  int m_renderMethodAtLoad = 0;  // the document's render method after the last successful load
  int m_daylightModeAtLoad = 0;  // and its radiosity daylight mode
  int m_modelLoaded = 0;         // 1 after the document manager loaded the model for rendering

 private:
  // The unique path of an automatic save; FALSE when there is to be none.
  BOOL AutoSavePath(AcApDocument* drawing, BOOL force, CString& path);

  double m_target[3] = {0.0, 0.0, 0.0};
  int m_walkaboutDisplayMode = 1;
  AcApDocument* m_drawing;
  BOOL m_bHighDynamicRange = FALSE;
  BOOL m_bDistanceChannel = FALSE;
  BOOL m_bMaterialIdChannel = FALSE;
  BOOL m_bRenderWindowOnly = FALSE;
  double m_coneOfVision[4] = {0.0, 0.0, 0.0, 0.0};
  CString m_lastAutosaveName;
  int64_t m_renderTimes[4] = {0, 0, 0, 0};
  COV4Progress* m_pProgress = nullptr;
};

// The render preview panel, told when a view's walkabout display mode changes (none until the
// panel registers itself).
void OV4SetRenderPreviewManager(IOV4EventSink* panel);
