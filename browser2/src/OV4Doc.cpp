// The per-drawing document: the guarded model load, the entities and lights it takes, the scale,
// the environment's HDR background and reflected defaults, layer materials and the displays.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4HDRBackgroundDialog.h>
#include <browser2/OV4HDRBackgroundDlg.h>
#include <browser2/OV4DaylightDialogs.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LightingManager.h>
#include <browser2/OV4MessageBox.h>
#include <browser2/OV4ZoneHelper.h>
#include <browser2/Utility.h>

#include "OV4DocStorage.h"

#include <acdocman.h>
#include <nkt/registry.h>
#include <ov3objects/scene.h>
#include <ov3objects/view.h>
#include <ov4acobjects/light.h>
#include <rxmfcapi.h>
#include <win32/user.h>
#include <win32/messagebox.h>
#include <win32/text.h>

#include <cmath>
#include <cstring>

namespace {

AcApDocument* current_drawing() { return acDocManagerPtr()->curDocument(); }
AcApDocument* or_current(AcApDocument* drawing) { return drawing ? drawing : current_drawing(); }
COV4EventSinkManager* sinks() { return g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr; }
COV4DocumentManager* documents() { return g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr; }
HWND frame_window() {
  CWnd* frame = acedGetAcadFrame();
  return frame ? frame->GetSafeHwnd() : nullptr;
}
CNKTString text_of(int id) { return g_pOV4 ? CNKTString(g_pOV4->GetOV4String(id, false)) : CNKTString(); }

// The user's OpenGL switch is 1 while a display through OpenGL runs, so that a crash in the
// graphics driver is seen at the next start.
struct OpenGLRunning {
  OpenGLRunning() { SetUserDWORDValue(u"UseOpenGL", 1); }
  ~OpenGLRunning() { SetUserDWORDValue(u"UseOpenGL", 0); }
};

}  // namespace

COV4Doc::COV4Doc() { SetReflectiveBackgroundDefaults(); }
COV4Doc::~COV4Doc() = default;

// ---- The guarded model load ---------------------------------------------------------------------

int COV4Doc::SafeLoadModel(OV4AC_LOAD_PROGRESS progress, AcApDocument* drawing, int forceReload) {
  OV4_TRACE();
  // The drawing given is the one locked, read and loaded.
  drawing = or_current(drawing);
  CAcadDocLock lock(drawing);
  if (lock.Failed()) return 0;

  if (RadiosityModelExists()) {
    // Loading discards the solution: asked only while the user has not switched the question off.
    DWORD silent = 1;
    CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LoadModelLoseRadiosityMessage", silent, 1);
    if (silent == 0) {
      COV4ResourceOverride resources(true);
      COV4MessageBox question;
      question.SetMessage(text_of(6501).Wide());
      question.SetCheckBoxText(text_of(16).Wide());
      question.SetCheck(1);
      question.SetOKText(text_of(1).Wide());
      question.SetCancelText(text_of(2).Wide());
      if (question.DoModal() != IDOK) return 0;
      CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LoadModelLoseRadiosityMessage",
                                question.GetCheck() ? 0 : 1);
    }
  }

  // An interior daylight radiosity with the sun on needs a daylight source to let the light in.
  if (COV4DocumentManager* manager = documents())
    if (COV4View* view = manager->GetViewForDocument(drawing); view && view->DaylightMode() == 2)
      if (COV4LightingManager* lights = OV4LightingManagerFor(drawing))
        if (!lights->IsDaylightInDocument() && RenderMethod() == 1 && Sun() && Sun()->On()) {
          if (g_pOV4) g_pOV4->MessageBoxW(frame_window(), 6500, 14, MB_OK);
          return 0;
        }

  if (COV4ContentUsage* usage = OV4ContentUsageFor(drawing))
    if (usage->ReportMissingBitmaps() == 0) return 0;

  BOOL renderSelectedOnly = FALSE;
  OV4TakeLoadFlags(drawing, renderSelectedOnly, forceReload);

  if (!(g_pOV4 && g_pOV4->LoadedWithoutUI())) {
    if (renderSelectedOnly)
      if (COV4DocumentManager* manager = documents()) {
        manager->ClearRenderSelection();
        if (manager->SelectObjectsToRender(false) == 0) return 0;
      }
    m_bRenderSelectedOnly = renderSelectedOnly;
  }

  m_bLoadingModel = true;
  const int result = LoadModel(progress, drawing, forceReload);
  m_bLoadingModel = false;

  if (result >= 1) {
    OV4SetLoadedForRadiosity(drawing, RenderMethod() == 1);
    if (COV4EventSinkManager* s = sinks()) s->OnModelLoaded(drawing);
  }
  return result;
}

int COV4Doc::ValidateEntity(resbuf* data) {
  COV4DocumentManager* manager = documents();
  COV4ZoneHelper zones;
  if (m_bRenderSelectedOnly && manager) {
    AcDbObjectId id;
    zones.GetEntityId(data, id);
    return manager->IsInRenderSelection(&id) ? 1 : 0;
  }
  return zones.IsEntityZoneOn(data) ? 1 : 0;
}

double COV4Doc::ApplyLightingZone(resbuf* data) {
  double factor = 1.0;
  COV4ZoneHelper().GetLightingZoneValue(data, factor);
  return factor;
}

// ---- Scale ----------------------------------------------------------------------------------------

double COV4Doc::OV4Scale() {
  double factor = 1.0;
  switch (ScaleType()) {
    case 1: factor = 0.001; break;
    case 2: factor = 0.01; break;
    case 3: factor = 0.0254; break;
    case 4: factor = 0.3048; break;
    default: factor = 1.0; break;  // -1 (not set), 0 metres, and any code the drawing should not hold
  }
  return factor * ScaleMultiplier();
}

void COV4Doc::UpdateScale() {
  OV4_TRACE();
  const double before = Scale();
  const double after = OV4Scale();
  SetScale(after);
  if (std::fabs(after - before) >= 1e-5)
    if (COV4EventSinkManager* s = sinks()) s->OnRaytraceSettingsChanged(current_drawing());
}

// ---- Sky dome, radiosity, environment ------------------------------------------------------------

BOOL COV4Doc::IsDomeSourcePresent(AcApDocument* drawing) {
  OV4_TRACE();
  COV4LightingManager* lights = OV4LightingManagerFor(drawing);
  if (!lights) return FALSE;
  lights->ResetObjectCounter();
  for (int n = 0; n < lights->GetObjectCount(); ++n) {
    COv4AcLight light(this, 0);
    AcDbObjectId id = lights->GetObjectId(n);
    if (light.Load(&id) >= 1 && light.Type() == 20 && light.On()) return TRUE;
  }
  COV4EnvironmentExtensions extensions;
  extensions.ReadFromDocument(drawing);
  AcDbObjectId dome = GetObjectIdFromHandle(extensions.m_strDomeLightHandle.Wide());
  if (dome.isValid()) {
    COv4AcLight light(this, 0);
    if (light.Load(&dome) >= 1 && light.On()) return TRUE;
  }
  return FALSE;
}

int COV4Doc::RadiosityModelAvailable() {
  if (const int exists = RadiosityModelExists()) return exists;
  return OV4GetLoadedForRadiosity(current_drawing());
}

int COV4Doc::ApplyEnvironmentExtensions(AcApDocument* drawing) {
  OV4_TRACE();
  COV4EnvironmentExtensions extensions;
  if (!extensions.ReadFromDocument(drawing)) return 0;
  COv3View* view = nullptr;
  OV4GetHDRBackgroundView(drawing, extensions.m_bOn != 0, view);
  COv3Environment* environment = Environment();
  if (!environment) return 1;
  environment->SetBackgroundLuminanceOn(extensions.m_bOn, view, 1.0f);
  environment->SetBackgroundLuminanceRotation(float(extensions.m_dRotation));
  environment->SetBackgroundLuminanceTransparency(float(extensions.m_dTransparency));
  environment->SetBackgroundLuminanceBlur(float(extensions.m_dBlurAmount));
  environment->SetBackgroundLuminanceBlurSamples(extensions.m_iBlurSamples);
  return 1;
}

int COV4Doc::SetReflectiveBackgroundDefaults() {
  COv3Environment* environment = Environment();
  if (!environment) return 0;
  environment->SetAlphaChannelOn(1);
  COv3BackgroundImageMap* from = environment->BackgroundImageMap();
  COv3GlobalReflectedEnv* reflected = ReflectedEnvironment();
  COv3BackgroundImageMap* to = reflected ? reflected->BackgroundImageMap() : nullptr;
  if (!from || !to) return 0;

  // The reflections see the background image as the scene does; only its file stays its own.
  float v[4];
  from->CylindricalProjectionAngles(v);
  to->SetCylindricalProjectionAngles(v);
  to->SetFlags(from->Flags());
  to->SetMaskBlur(from->MaskBlur());
  from->MaskColor(v);
  to->SetMaskColor(v);
  to->SetMaskFlags(from->MaskFlags());
  to->SetMaskRange(from->MaskRange());
  to->SetMaskType(from->MaskType());
  to->SetOpacity(from->Opacity());
  from->PlanarOffset(v);
  to->SetPlanarOffset(v);
  from->PlanarScale(v);
  to->SetPlanarScale(v);
  to->SetProjection(from->Projection() == 0 ? 1 : from->Projection());
  from->SphericalProjectionAngles(v);
  to->SetSphericalProjectionAngles(v);

  const float white[3] = {1.0f, 1.0f, 1.0f};
  const float middle[3] = {0.5f, 0.8f, 1.0f};
  const float top[3] = {0.25f, 0.4f, 0.5f};
  const float angles[3] = {1.1519178f, 0.5585056f, 0.0f};
  reflected->SetBackgroundLowerColor(white);
  reflected->SetBackgroundMiddleColor(middle);
  reflected->SetBackgroundColor(top);
  reflected->SetBackgroundColorMode(0);
  reflected->SetBackgroundGradientColorAngles(angles);
  reflected->SetCloudsOn(0);
  reflected->SetCloudSeed(10);
  reflected->SetCloudRotation(0.0f);
  reflected->SetCloudFlags(3);
  reflected->SetCloudSheetScale(white);
  reflected->SetCloudSheetColor(white);
  reflected->SetCloudSheetDensity(0.1f);
  reflected->SetCloudSheetTransparency(0.5f);
  reflected->SetCloudSheetHorizon(0.1f);
  reflected->SetCloud3DScale(white);
  reflected->SetCloud3DColor(white);
  reflected->SetCloud3DScaleV(0.5f);
  reflected->SetCloud3DNumber(300);
  reflected->SetBackgroundImageOn(0);
  reflected->SetOn(0);
  return 1;
}

// ---- Layer materials and the default projection --------------------------------------------------

bool COV4Doc::GetLayerMaterialAssignment(const CNKTString& layer, CNKTString& library, CNKTString& material) {
  OV4_TRACE();
  WCHAR name[1024] = {}, lib[260] = {};
  // The layer's material text may be up to 1023 characters; the library fits 260.
  if (LayerMaterial(layer.Ansi(), name, lib) <= 0) return false;
  material = name;
  library = lib;
  return true;
}

bool COV4Doc::SetLayerMaterialAssignment(const CNKTString& layer, const CNKTString& library, const CNKTString& material) {
  OV4_TRACE();
  CAcadDocLock lock;
  if (lock.Failed()) return false;
  return SetLayerMaterial(layer.Ansi(), material.Wide(), library.Wide()) > 0;
}

void COV4Doc::UpdateDefaultProjection(AcApDocument*) {
  OV4_TRACE();
  int projection = 0;
  if (OV4GetStoredProjection(current_drawing(), projection)) SetDefaultProjection(projection);
}

// ---- Dialogs and displays --------------------------------------------------------------------------

BOOL COV4Doc::OV4UIEnvironmentGroundplane(HWND parent) {
  OV4_TRACE();
  COV4ResourceOverride resources(true);
  COV4GroundPlaneDlg dialog(Environment(), parent ? CWnd::FromHandle(parent) : nullptr);
  return dialog.DoModal() == IDOK ? TRUE : FALSE;
}

namespace {
BOOL run_hdr_background_dialog(HWND parent, COV4EnvironmentExtensions* record) {
  COV4_HDRBackgroundDlg dialog(record, parent ? CWnd::FromHandle(parent) : nullptr);
  return dialog.DoModal() == IDOK ? TRUE : FALSE;
}
OV4HDRBackgroundDialog g_hdrBackgroundDialog = run_hdr_background_dialog;
}  // namespace

void OV4SetHDRBackgroundDialog(OV4HDRBackgroundDialog dialog) {
  g_hdrBackgroundDialog = dialog ? dialog : run_hdr_background_dialog;
}

BOOL COV4Doc::OV4UIEnvironmentHDRBackground(HWND parent, COV4EnvironmentExtensions* extensions) {
  OV4_TRACE();
  if (!extensions) return FALSE;
  COV4ResourceOverride resources(true);
  return g_hdrBackgroundDialog(parent, extensions) ? TRUE : FALSE;
}

int COV4Doc::PauseRadiosity(int wait) {
  const int result = COv4AcDoc::PauseRadiosity(wait);
  // Other windows' messages are handled while the solution stands still.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    if (!AfxPumpMessage()) break;
  }
  return result;
}

int COV4Doc::DisplayRadiosity(COv3RadiosityDisplay* display) {
  OpenGLRunning running;
  return COv4AcDoc::DisplayRadiosity(display);
}

int COV4Doc::DisplayModel(COv4AcModelViewer* viewer) {
  OpenGLRunning running;
  return COv4AcDoc::DisplayModel(viewer);
}

int COV4Doc::Store() {
  CTempIgnoreDocumentChanges ignoring;
  return COv4AcDoc::Store();
}

// ---- The HDR background record ---------------------------------------------------------------------

int COV4EnvironmentExtensions::ReadFromDocument(AcApDocument* drawing) {
  return OV4ReadEnvironmentExtensions(drawing, *this) ? 1 : 0;
}

BOOL COV4EnvironmentExtensions::WriteToDocument(AcApDocument* drawing) {
  return OV4WriteEnvironmentExtensions(drawing, *this);
}

bool COV4EnvironmentExtensions::operator==(const COV4EnvironmentExtensions& o) const {
  return m_bOn == o.m_bOn && lstrcmpiW(m_strFilename.Wide(), o.m_strFilename.Wide()) == 0 &&
         m_dRotation == o.m_dRotation && m_dTransparency == o.m_dTransparency && m_dBrightness == o.m_dBrightness &&
         m_dContrast == o.m_dContrast && m_iToneOperator == o.m_iToneOperator && m_iBlurSamples == o.m_iBlurSamples &&
         m_dBlurAmount == o.m_dBlurAmount && lstrcmpiW(m_strDomeLightHandle.Wide(), o.m_strDomeLightHandle.Wide()) == 0 &&
         m_iLuminosityIndex == o.m_iLuminosityIndex && m_iProjection == o.m_iProjection;
}
