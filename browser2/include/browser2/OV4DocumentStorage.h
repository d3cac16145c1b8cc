#pragma once
// The drawing's own render settings, kept in the drawing as the entry "Main" of the dictionary
// "OV4DOCUMENTSTORAGEDICT" (COV4::GetDocumentStorageObject finds or makes it and hands it out open
// for read). Readers take values and close it; writers take the document lock, upgrade it to write,
// set values and close it. Getters check read access and setters write access (so each change is
// recorded for undo), except the few that say otherwise.
#include <dbmain.h>
#include <win32/rpc.h>

#include <string>
#include <vector>

class COV4View;
class AcApDocument;

// The saved state of one post-effect plug-in: opaque bytes, an on flag and the plug-in's id.
class CPlugInState {
 public:
  CPlugInState() = default;
  explicit CPlugInState(const UUID& id) : m_uuid(id) {}
  CPlugInState(const CPlugInState& other);
  CPlugInState& operator=(const CPlugInState& other);
  virtual ~CPlugInState();
  bool operator==(const CPlugInState& other) const;

  const UUID& Uuid() const { return m_uuid; }
  BOOL On() const { return m_bOn; }
  const BYTE* Data() const { return m_pData; }
  DWORD BufferSize() const { return m_dwSize; }
  void SetOn(BOOL on) { m_bOn = on; }
  // Keeps a copy of size bytes of data (null data: no data and size 0); the old data goes.
  void SetData(const void* data, DWORD size);

 private:
  BYTE* m_pData = nullptr;
  DWORD m_dwSize = 0;
  BOOL m_bOn = FALSE;
  UUID m_uuid{};
};

// The camera managers of drawings as the storage asks them: an enumeration of cameras, each with
// its name and object id. The docker manager's camera managers answer it once they exist; until
// then the source set here does (none: no drawing has a camera manager).
class IOV4CameraEnumeration {
 public:
  virtual ~IOV4CameraEnumeration();
  virtual void ResetObjectCounter() = 0;
  // The next camera's name and id; false after the last.
  virtual bool GetNextObject(std::u16string& name, AcDbObjectId& id) = 0;
};
using OV4CameraManagerSource = IOV4CameraEnumeration* (*)(AcApDocument* doc);
void OV4SetCameraManagerSource(OV4CameraManagerSource source);
// The drawing's camera manager from the source (made there when missing); null without source.
IOV4CameraEnumeration* OV4CameraManagerFor(AcApDocument* doc);

class COV4DocumentStorage : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(COV4DocumentStorage);
  // The format version the object writes; a record of a newer one is refused.
  static constexpr int16_t kVersion = 16;
  // The largest plug-in state a record may hold.
  static constexpr int32_t kMaxPlugInStateSize = 16 * 1024 * 1024;

  COV4DocumentStorage();
  ~COV4DocumentStorage() override;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

  BOOL GetAutoAntiAliasSensitivity() const;
  void SetAutoAntiAliasSensitivity(BOOL on);
  BOOL ForceReload() const { return m_s.forceReload; }
  void SetForceReload(BOOL on) { m_s.forceReload = on; }
  BOOL GetRenderSelectedOnly() const { return m_s.renderSelectedOnly; }
  void SetRenderSelectedOnly(BOOL on) { m_s.renderSelectedOnly = on; }
  BOOL GetRS_MaintainAspectRatio() const;
  void SetRS_MaintainAspectRatio(BOOL on);
  BOOL GetRS_SaveImageDuringRender() const;
  void SetRS_SaveImageDuringRender(BOOL on);
  int GetDPI() const;
  void SetDPI(int dpi);

  // Cameras are kept as handles and found in the drawing that is current in the host.
  AcDbObjectId GetWalkaboutCameraId() const;
  void GetWalkaboutCameraId(AcDbObjectId& id) const { id = GetWalkaboutCameraId(); }
  BOOL SetWalkaboutCameraId(AcDbObjectId id);
  AcDbObjectId GetCurrentCameraId() const;
  void GetCurrentCameraId(AcDbObjectId& id) const { id = GetCurrentCameraId(); }
  BOOL SetCurrentCameraId(AcDbObjectId id);
  // The current drawing's camera of that name (any case) becomes the current camera; FALSE when
  // the drawing has no camera manager or no such camera.
  BOOL SetCurrentCamera(const WCHAR* name);

  int GetWalkaboutBackgroundRed() const;
  int GetWalkaboutBackgroundBlue() const;
  int GetWalkaboutBackgroundGreen() const;
  void SetWalkaboutBackgroundRed(int v);
  void SetWalkaboutBackgroundBlue(int v);
  void SetWalkaboutBackgroundGreen(int v);
  BOOL GetWalkaboutShowPlanarBackground() const;
  void SetWalkaboutShowPlanarBackground(BOOL on);
  int GetWalkaboutBrightness() const;
  void SetWalkaboutBrightness(int v);
  int GetNewEnvironmentCode() const;
  void SetNewEnvironmentCode(int v);

  double GetHDRBackgroundRotation() const;
  void SetHDRBackgroundRotation(double v);
  double GetHDRBackgroundTransparency() const;
  void SetHDRBackgroundTransparency(double v);
  BOOL GetHDRBackgroundOn() const;
  void SetHDRBackgroundOn(BOOL on);
  const WCHAR* GetHDRBackgroundFilename() const;
  void SetHDRBackgroundFilename(const WCHAR* name);
  double GetHDRBackgroundBrightness() const;
  void SetHDRBackgroundBrightness(double v);
  double GetHDRBackgroundContrast() const;
  void SetHDRBackgroundContrast(double v);
  int GetHDRBackgroundToneOperator() const;
  void SetHDRBackgroundToneOperator(int v);
  int GetHDRBackgroundProjection() const;
  void SetHDRBackgroundProjection(int v);
  const WCHAR* GetHDRIDomeHandle() const;
  void SetHDRIDomeHandle(const WCHAR* handle);
  int GetHDRBackgroundLuminosityIndex() const;
  void SetHDRBackgroundLuminosityIndex(int v);
  int GetHDRBackgroundBlurSamples() const;
  void SetHDRBackgroundBlurSamples(int v);
  double GetHDRBackgroundBlurAmount() const;
  void SetHDRBackgroundBlurAmount(double v);

  double RadiosityTargetResidual() const;
  void SetRadiosityTargetResidual(double v);
  double GetTargetResidual() const { return RadiosityTargetResidual(); }
  void SetTargetResidual(double v) { SetRadiosityTargetResidual(v); }

  double GetDolly() const;
  void SetDolly(double v);
  double GetOrbitUpDown() const;
  void SetOrbitUpDown(double v);
  double GetOrbitLeftRight() const;
  void SetOrbitLeftRight(double v);
  double GetWalk() const;
  void SetWalk(double v);
  double GetTurn() const;
  void SetTurn(double v);
  double GetLookUp() const;
  void SetLookUp(double v);
  double GetPanMultiplier() const;
  void SetPanMultiplier(double v);

  // Left, top, right, bottom as fractions of the view's width and height.
  void GetRenderWindow(double* left, double* top, double* right, double* bottom) const;
  void SetRenderWindow(double left, double top, double right, double bottom);

  // Floors are numbered 1, 2, 3 ... upwards and -1, -2 ... downwards (no floor 0): floor n >= 1 is
  // upper level n - 1, floor n <= -1 lower level -n - 1. An index outside its array raises the
  // invalid-argument exception.
  int16_t GetCurrentFloor() const;
  void SetCurrentFloor(int16_t floor);
  double GetHeightForNewFloors() const;
  void SetHeightForNewFloors(double h);
  int GetUpperFloors() const;
  int GetLowerFloors() const;
  double GetUpperFloorLevel(int index) const;
  double GetLowerFloorLevel(int index) const;
  double GetFloorLevel(int floor) const;
  // The current floor's elevation; 0 when the current floor names no level.
  double GetCurrentFloorLevel() const;
  void AddUpperFloorLevel(double level);
  void AddLowerFloorLevel(double level);
  void RemoveAllUpperLevels();
  void RemoveAllLowerLevels();

  const WCHAR* GetLayerFilter() const;
  void SetLayerFilter(const WCHAR* filter);
  BOOL GetLayerFilterShowFrozen() const;
  void SetLayerFilderShowFrozen(BOOL on);
  int GetProjection() const;
  void SetProjection(int v);
  int GetAutoCADViewportScale() const;
  void SetAutoCADViewportScale(int v);
  int GetViewportResolutionHeight() const;
  void SetViewportResolutionHeight(int v);
  double GetDaylightHeight() const;
  void SetDaylightHeight(double v);
  double GetDaylightWidth() const;
  void SetDaylightWidth(double v);
  float GetBackground() const;
  void SetBackground(float v);
  BOOL IgnoreChanges() const { return m_s.ignoreChanges; }
  void SetIgnoreChanges(BOOL on) { m_s.ignoreChanges = on; }
  BOOL GetLoadedForRadiosity() const { return m_s.loadedForRadiosity; }
  void SetLoadedForRadiosity(BOOL on) { m_s.loadedForRadiosity = on; }
  int DaylightMode() const;
  void SetDaylightMode(int v);

  // The HDR image loaded into a view of its own, owned here (no access check; the setter deletes
  // the view it replaces).
  COV4View* GetHDRBackgroundView() const { return m_pHDRBackgroundView; }
  void SetHDRBackgroundView(COV4View* view);
  // Loads the HDR background file into a view of its own and keeps it; TRUE when a view is ready.
  BOOL LoadHDRBackground();

  int GetPlugStateCount() const;
  // The state at the index; -1 gives an empty state (all zero) shared by the process.
  const CPlugInState* GetPlugInState(int index) const;
  int GetIndexForPlugIn(const UUID& id) const;
  BOOL AddOrChangePlugInRecord(const CPlugInState* state);
  void RemoveDuplicatePlugInStates();

  // Everything the object keeps but the HDR view; public for the filing code's item table.
  struct Settings {
    BOOL autoAntiAliasSensitivity = TRUE;
    BOOL forceReload = FALSE;
    BOOL renderSelectedOnly = FALSE;
    BOOL maintainAspectRatio = TRUE;
    BOOL saveImageDuringRender = FALSE;
    int16_t dpi = 72;
    AcDbHandle walkaboutCamera;
    AcDbHandle currentCamera;
    BOOL orbitMode = TRUE;
    BOOL panMode = FALSE;
    int16_t walkaboutRed = 0;
    int16_t walkaboutBlue = 0;
    int16_t walkaboutGreen = 0;
    BOOL walkaboutShowPlanarBackground = TRUE;
    int16_t walkaboutBrightness = 0;
    int16_t newEnvironmentCode = 0;
    double hdrRotation = 0.0;
    double hdrTransparency = 0.0;
    BOOL hdrOn = FALSE;
    std::u16string hdrFilename;
    double hdrBrightness = 1.0;
    double hdrContrast = 0.5;
    int16_t hdrToneOperator = 1;
    int16_t hdrProjection = 6;
    std::u16string hdrDomeHandle;
    int16_t hdrLuminosityIndex = 2;
    int16_t hdrBlurSamples = 8;
    double hdrBlurAmount = 0.0;
    double targetResidual = 0.0;
    double dolly = 0.1;
    double orbitUpDown = 5.0;
    double orbitLeftRight = 5.0;
    double walk = 0.5;
    double turn = 5.0;
    double lookUp = 5.0;
    double panMultiplier = 1.0;
    double renderWindow[4] = {0, 0, 0, 0};
    int16_t currentFloor = 1;
    double heightForNewFloors = 3.0;
    std::vector<double> upperFloors{0.0, 3.0, 6.0};
    std::vector<double> lowerFloors{-3.0};
    std::u16string layerFilter = u"*";
    BOOL layerFilterShowFrozen = FALSE;
    int16_t projection = 2;
    int16_t viewportScale = 1;
    int32_t viewportResolutionHeight = 480;
    double daylightHeight = 0.6;
    double daylightWidth = 0.6;
    double background = 1.0;
    BOOL ignoreChanges = FALSE;
    BOOL loadedForRadiosity = FALSE;
    int16_t daylightMode = 0;
    std::vector<CPlugInState> plugInStates;
  };

 private:
  Settings m_s;
  COV4View* m_pHDRBackgroundView = nullptr;
};
