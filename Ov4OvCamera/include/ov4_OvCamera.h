#pragma once
// The camera entity: one named camera of a drawing (eye point, target, lens angle and up vector)
// with the render settings a rendering started from it uses. The UI plug-in and the camera's
// automation wrapper link against this class; the camera module registers it with the host.
#include <dbmain.h>
#include <win32/types.h>

#include <cmath>

#define OV4CAMERA_API __attribute__((visibility("default")))

class OV4CAMERA_API ov4_OvCamera : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(ov4_OvCamera);
  static void rxInit(void (*appNameChangeFunc)(const AcRxClass*, ACHAR*&, int));

  ov4_OvCamera();
  ov4_OvCamera(const AcGePoint3d& camera, const AcGePoint3d& target, double angle, const AcGeVector3d& normal,
               const WCHAR* name, bool bIsWalkabout);
  ~ov4_OvCamera() override;

  // Overrides of the host's entity, in its slot order.
  AcRxObject* clone() const override;
  bool subWorldDraw(AcGiWorldDraw* wd) override;
  void subViewportDraw(AcGiViewportDraw* vd) override;
  Acad::ErrorStatus subErase(bool erasing) override;
  Acad::ErrorStatus audit(AcDbAuditInfo* info) override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus subGetClassID(CLSID* clsid) const override;
  Acad::ErrorStatus subDeepClone(AcDbObject* owner, AcDbObject*& clone, AcDbIdMapping& mapping,
                                 bool isPrimary = true) const override;
  void saveAs(AcGiWorldDraw* mode, AcDb::SaveType st) override;
  void subList() const override;
  Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode osnapMode, intptr_t gsSelectionMark, const AcGePoint3d& pickPoint,
                                      const AcGePoint3d& lastPoint, const AcGeMatrix3d& viewXform,
                                      AcGePoint3dArray& snapPoints, AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
  Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                     AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray& stretchPoints) const override;
  Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;

  // Geometry. Name and SaveName hand out a malloc'd copy (none when absent) freed with free().
  Acad::ErrorStatus camera(AcGePoint3d& v);
  Acad::ErrorStatus setCamera(AcGePoint3d v);
  Acad::ErrorStatus target(AcGePoint3d& v);
  Acad::ErrorStatus setTarget(AcGePoint3d v);
  Acad::ErrorStatus angle(double& v);
  // The distance from the camera point to the target point.
  double FocalDistance();
  Acad::ErrorStatus setAngle(double v);
  Acad::ErrorStatus Name(WCHAR*& v);
  Acad::ErrorStatus setName(const WCHAR* v);
  Acad::ErrorStatus normal(AcGeVector3d& v);
  Acad::ErrorStatus setNormal(AcGeVector3d v);
  // The roll of the up vector about the view direction, in degrees [0, 360).
  Acad::ErrorStatus rotation(double& v);
  Acad::ErrorStatus setRotation(double v);

  // Render settings.
  Acad::ErrorStatus override(int& v);
  Acad::ErrorStatus setOverride(int v);
  Acad::ErrorStatus cx(short& v);
  Acad::ErrorStatus setCx(short v);
  Acad::ErrorStatus cy(short& v);
  Acad::ErrorStatus setCy(short v);
  Acad::ErrorStatus projection(short& v);
  Acad::ErrorStatus setProjection(short v);
  Acad::ErrorStatus SaveType(short& v);
  Acad::ErrorStatus setSaveType(short v);
  Acad::ErrorStatus SaveName(WCHAR*& v);
  Acad::ErrorStatus setSaveName(const WCHAR* v);
  Acad::ErrorStatus SaveImageDuringRender(int& v);
  Acad::ErrorStatus setSaveImageDuringRender(int v);
  Acad::ErrorStatus Quality(short& v);
  Acad::ErrorStatus setQuality(short v);
  Acad::ErrorStatus Noise(double& v);
  Acad::ErrorStatus setNoise(double v);
  Acad::ErrorStatus BouncesReflection(short& v);
  Acad::ErrorStatus setBouncesReflection(short v);
  Acad::ErrorStatus BouncesRefraction(short& v);
  Acad::ErrorStatus setBouncesRefraction(short v);
  Acad::ErrorStatus SoftShadows(int& v);
  Acad::ErrorStatus setSoftShadows(int v);
  Acad::ErrorStatus Samples(short& v);
  Acad::ErrorStatus setSamples(short v);
  Acad::ErrorStatus DOF(int& v);
  Acad::ErrorStatus setDOF(int v);
  Acad::ErrorStatus FStop(double& v);
  Acad::ErrorStatus setFStop(double v);
  Acad::ErrorStatus BlurryReflections(int& v);
  Acad::ErrorStatus setBlurryReflections(int v);
  Acad::ErrorStatus BlurryRefractions(int& v);
  Acad::ErrorStatus setBlurryRefractions(int v);
  Acad::ErrorStatus Caustics(int& v);
  Acad::ErrorStatus setCaustics(int v);
  Acad::ErrorStatus RecalculateLights(int& v);
  Acad::ErrorStatus setRecalculateLights(int v);
  Acad::ErrorStatus RenderMethod(short& v);
  Acad::ErrorStatus setRenderMethod(short v);
  Acad::ErrorStatus IsCurrentWalkaboutCamera(int& v);
  Acad::ErrorStatus setIsCurrentWalkaboutCamera(int v);
  Acad::ErrorStatus IsInterior(int& v);
  Acad::ErrorStatus setIsInterior(int v);
  Acad::ErrorStatus SaveAlphaChannel(int& v);
  Acad::ErrorStatus setSaveAlphaChannel(int v);
  Acad::ErrorStatus SaveDistanceChannel(int& v);
  Acad::ErrorStatus setSaveDistanceChannel(int v);
  Acad::ErrorStatus SaveMaterialChannel(int& v);
  Acad::ErrorStatus setSaveMaterialChannel(int v);
  Acad::ErrorStatus EnvironmentOverride(int& v);
  Acad::ErrorStatus setEnvironmentOverride(int v);
  Acad::ErrorStatus Visible(int& v);
  Acad::ErrorStatus setVisible(int v);
  Acad::ErrorStatus InternallyDisabled(int& v);
  Acad::ErrorStatus setInternallyDisabled(int v);
  // Kept in 16 bits: the setter keeps the low half, the getter sign-extends it.
  Acad::ErrorStatus EnvironmentCode(int& v);
  Acad::ErrorStatus setEnvironmentCode(int v);
  Acad::ErrorStatus BlurryReflectionSamples(short& v);
  Acad::ErrorStatus setBlurryReflectionSamples(int v);
  Acad::ErrorStatus BlurryReflectionJitter(double& v);
  Acad::ErrorStatus setBlurryReflectionJitter(double v);
  Acad::ErrorStatus BlurryRefractionSamples(short& v);
  Acad::ErrorStatus setBlurryRefractionSamples(int v);
  Acad::ErrorStatus BlurryRefractionJitter(double& v);
  Acad::ErrorStatus setBlurryRefractionJitter(double v);
  Acad::ErrorStatus RadiositySteps(short& v);
  Acad::ErrorStatus setRadiositySteps(int v);
  Acad::ErrorStatus TargetResidual(double& v);
  Acad::ErrorStatus setTargetResidual(double v);
  Acad::ErrorStatus ColorBleeding(double& v);
  Acad::ErrorStatus setColorBleeding(double v);
  Acad::ErrorStatus Dormant(int& v);
  Acad::ErrorStatus SetDormant(int v);
  Acad::ErrorStatus WakeUp();
  // A camera whose eye point and target coincide (within the host's global point tolerance) gets
  // its target 500 units higher, so that it looks somewhere again; any other camera is left alone.
  void FixSickCamera();

  // Lens length in millimetres of 35 mm film from a lens angle in degrees, 18 / tan(angle / 2),
  // and back, 2 atan(18 / length) in degrees; the member form takes the camera's own angle.
  static double AngleToLens(double angle) { return 18.0 / std::tan(angle * 3.14159265358979323846 / 360.0); }
  static double LensToAngle(double lens) { return 2.0 * std::atan(18.0 / lens) * 180.0 / 3.14159265358979323846; }
  double AngleToLens() {
    double a = 0;
    angle(a);
    return AngleToLens(a);
  }

  // The lens arc: about the eye point, through the target, spanning the lens angle; its normal is
  // the part of the up vector square to the view direction.
  AcGeCircArc3d lensArc() const;
  // Sets the lens angle from a lens arc end grip (start or end point) moved by the offset.
  Acad::ErrorStatus AdjustAngGrips(int useStart, const AcGeVector3d& offset);

  // The UI plug-in's selection mark: memory only, no access mode, no undo.
  void SetSelected(int v);
  int Selected() const;
  double GetNodeRadius() const;
  // Set when the entity was last read by the host's undo filer.
  bool RestoredByUndo() const { return m_restoredByUndo != 0; }

 private:
  void SetRaytraceSettingDefaults();
  void viewportDrawLens(const AcGeCircArc3d& arc, double nodeRadius, AcGiViewportDraw* vd);
  void viewportDrawCamera(const AcGeCircArc3d& arc, double nodeRadius, AcGiViewportDraw* vd);
  // True while the UI plug-in's module is loaded in the host.
  int OV4Loaded() const;
  // Shown for editing: visible and awake.
  bool ShownForEditing() const { return m_Visible && !m_Dormant; }
  Acad::ErrorStatus osnapEnd(const AcGePoint3d& pickPoint, AcGePoint3dArray& snapPoints) const;
  Acad::ErrorStatus osnapMid(const AcGePoint3d& pickPoint, AcGePoint3dArray& snapPoints) const;
  Acad::ErrorStatus osnapCen(const AcGePoint3d& pickPoint, AcGePoint3dArray& snapPoints) const;
  Acad::ErrorStatus osnapQuad(const AcGePoint3d& pickPoint, AcGePoint3dArray& snapPoints) const;
  Acad::ErrorStatus osnapNear(const AcGePoint3d& pickPoint, AcGePoint3dArray& snapPoints) const;
  // Names a copy "Copy of " and this name, unless the name carries the prefix already.
  void AddCopyPrefixToName(AcRxObject* copy) const;

  AcGeVector3d m_normal;
  WCHAR* m_name = nullptr;
  double m_angle = 0;
  AcGePoint3d m_target;
  AcGePoint3d m_camera;
  int16_t m_EnvironmentCode = 0;
  int m_EnvironmentOverride = 0;
  int m_override = 0;
  int16_t m_cx = 640, m_cy = 480;
  int16_t m_projection = 1;
  int16_t m_SaveType = 1;
  WCHAR* m_SaveName = nullptr;
  int m_SaveImageDuringRender = 0;
  int16_t m_Quality = 2;
  double m_Noise = 0.1;
  int16_t m_BouncesReflection = 3, m_BouncesRefraction = 3;
  int m_SoftShadows = 1;
  int16_t m_Samples = 3;
  int m_DOF = 0;
  double m_FStop = 3.5;
  int m_BlurryReflections = 1, m_BlurryRefractions = 1, m_Caustics = 1;
  int m_RecalculateLights = 0;
  int16_t m_RenderMethod = 0;
  int m_IsCurrentWalkaboutCamera = 0;
  int m_IsInterior = 0;
  int m_SaveAlphaChannel = 1, m_SaveDistanceChannel = 1, m_SaveMaterialChannel = 1;
  int m_Visible = 1;
  int m_InternallyDisabled = 0;
  int m_Dormant = 0;
  int16_t m_BlurryReflectionSamples = 1;
  double m_BlurryReflectionJitter = 0.1;
  int16_t m_BlurryRefractionSamples = 1;
  double m_BlurryRefractionJitter = 0.1;
  int16_t m_RadiositySteps = 100;
  double m_TargetResidual = 0.0;
  double m_ColorBleeding = 0.25;
  double m_nodeRadius = 2.0;
  int m_selected = 0;
  unsigned char m_restoredByUndo = 0;
};

// The alias class: a camera in every respect, under the class and DXF name older drawings use.
class OV4CAMERA_API CHvxOvCamera : public ov4_OvCamera {
 public:
  ACRX_DECLARE_MEMBERS(CHvxOvCamera);
  static void rxInit(void (*appNameChangeFunc)(const AcRxClass*, ACHAR*&, int));
  CHvxOvCamera();
  ~CHvxOvCamera() override;
};

// The camera settings store under HKEY_CURRENT_USER: read-or-create, a DWORD per value.
OV4CAMERA_API WORD ReadCameraSetting(const WCHAR* valueName, DWORD defaultValue);
OV4CAMERA_API LONG WriteCameraSetting(const WCHAR* valueName, DWORD value);
OV4CAMERA_API extern const WCHAR* const kCameraSettingsKey;

// The module's trace switch, read once at load. The trace call itself discards what it is given.
class OV4CAMERA_API COv4CameraLog {
 public:
  COv4CameraLog();
  void LoadStep();
  void Trace(const char* method, const char* buildDate, const char* sourceFile, int line);
  bool Enabled() const { return m_enabled; }

 private:
  bool m_enabled = false;
  void* m_file = nullptr;
};
OV4CAMERA_API COv4CameraLog& CameraLog();
