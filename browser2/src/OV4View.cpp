// The plug-in's render view of a drawing: the image flags of a start, the completion actions,
// automatic saving, render times and switches, the drawing's and a camera's render settings, the
// viewport's resolution, copying a view, the cone of vision, the display copy and reading images.
#include <browser2/AcadDocLock.h>
#include <browser2/GeometryHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <win32/crt.h>
#include <win32/processthreads.h>
#include <win32/text.h>

#include "OV4DocStorage.h"
#include "acdocman.h"
#include "acgs.h"
#include "ov3objects/utility.h"
#include "ov4acad/xdata.h"
#include "ov4_OvCamera.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// Held as a raw pointer that this code does not delete. It stays null until
// OV4SetRenderPreviewManager is called, so it is tested before use.
IOV4EventSink* g_renderPreviewPanel = nullptr;

// The drawing whose storage holds the view's settings: the view's own, the current one when the
// view belongs to none.
AcApDocument* settings_drawing(AcApDocument* drawing) { return drawing ? drawing : curDoc(); }

// Gives null both for a view without a document and for a document of another type, so callers
// test the result before they read or write defaults.
COv4AcDoc* render_document(COv3View* view) { return dynamic_cast<COv4AcDoc*>(view->Document()); }

// The completion command and program are the user's own settings (codes 1620 to 1627 of the
// settings variables). A drawing may carry values under those codes in its settings block (another
// program or a script can put any keyed value there): they choose nothing, and the command line
// says that they were passed over.
void note_completion_values_in_drawing() {
  // Failing to find the block or its extended data means that nothing is carried, and the function
  // ends without a message.
  ads_name block;
  if (acdbTblObjName(u"BLOCK", u"OV3_INFO", block) != RTNORM) return;
  resbuf* chain = acdbEntGetX(block, RegappRb());
  if (!chain) return;
  // The finding is kept in a flag so that the chain can be released before the message is printed.
  // The codes share one message, however many of them are present.
  bool carried = false;
  for (int code : {1620, 1621, 1625, 1626, 1627}) carried = carried || ac_xd_find_item(code, chain) != nullptr;
  acutRelRb(chain);
  if (carried)
    acutPrintf(u"\nOrvista: the completion command and program this drawing carries are ignored; your own "
               u"settings choose them.\n");
}

// The ray-trace flag bits of the switches: for the inverted ones a set bit means off.
constexpr int kSoftShadows = 0x10;
// With all flags at 0, blurry reflections, blurry refractions and caustics are on, while soft
// shadows, recalculated lights and rendering to the viewport are off.
constexpr int kBlurryReflectionsOff = 0x20;
constexpr int kBlurryRefractionsOff = 0x40;
constexpr int kRecalculateLights = 0x400;
constexpr int kRenderToViewport = 0x2000;
constexpr int kCausticsOff = 0x4000;

}  // namespace

void OV4SetRenderPreviewManager(IOV4EventSink* panel) { g_renderPreviewPanel = panel; }

COV4View::COV4View(AcApDocument* drawing, COV4Doc* doc, const WCHAR* name) : COv4AcView(doc, name), m_drawing(drawing) {
  LockThirdAxis();
}

// The meter is normally gone by now, because ReadLumFile removes it when a reading ends. Deleting
// a null pointer does nothing.
COV4View::~COV4View() { delete m_pProgress; }

// ---- Starting ---------------------------------------------------------------------------------------

int COV4View::StartRaytracing(OV3_RAYTRACE_PROGRESS progress, void* user, int useRegion, double region[2][2]) {
  try {
    // Emptied first, so that the path of an earlier rendering cannot reach the completion program
    // as the file of this one.
    m_lastAutosaveName.Empty();
    // Without a document the method becomes -1, which matches neither 0 nor 1 below and leaves the
    // high dynamic range flag off.
    const int method = Document() ? Document()->RenderMethod() : -1;
    m_bHighDynamicRange = (method == 0 || method == 1) ? TRUE : FALSE;
    m_bMaterialIdChannel = MaterialIdBuffer() ? TRUE : FALSE;
    m_bDistanceChannel = DistanceBuffer() ? TRUE : FALSE;
    // The flags are taken from the switches as they stand now and are set before the base class
    // starts the render, so they describe the start and not later changes.
    m_bRenderWindowOnly = useRegion ? TRUE : FALSE;
    return COv4AcView::StartRaytracing(progress, user, useRegion, region);
  } catch (...) {
    // Nothing may escape into the rendering server; it reports a result of 0 itself.
    return 0;
  }
}

int COV4View::SetProjection(int projection) {
  LockThirdAxis();
  return COv4AcView::SetProjection(projection);
}

// ---- Completion -------------------------------------------------------------------------------------

void COV4View::OnRaytraceComplete() {
  // The note comes before the settings are read. It changes nothing about what runs, because both
  // actions below take their values from the registry of the current user.
  note_completion_values_in_drawing();
  CNKTRegistry registry;
  DWORD isAcad = 0, isDos = 0, includeName = 0;
  CNKTString acadCommand, dosCommand;
  registry.ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"IsCompletionAcadCommand", isAcad, 0);
  registry.ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"IsCompletionDOSCommand", isDos, 0);
  registry.ReadOrCreateString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"CompletionAcadCommand", acadCommand, u"");
  registry.ReadOrCreateString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"CompletionDOSCommand", dosCommand, u"");
  registry.ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"IncludeFilenameForDOSCommand", includeName, 0);

  // Each action needs both its switch and a text that is not empty. The two are independent, so
  // with both set the CAD command is sent first and the program is started after it.
  if (isAcad && !acadCommand.IsEmpty()) SendCommandToAcad(acadCommand.Wide());
  if (isDos && !dosCommand.IsEmpty()) {
    std::u16string line = dosCommand.Wide();
    // The quotes keep a path with spaces together as one argument: tool.exe with the image C:\my
    // work\a.png becomes tool.exe "C:\my work\a.png". If no image was saved since the start, the
    // argument is an empty pair of quotes.
    if (includeName) line += u" \"" + std::u16string(m_lastAutosaveName.GetString()) + u"\"";
    // The call starts the program and does not wait for it to finish, so the view carries on while
    // it runs.
    WinExec(utf16_to_ansi(line).c_str(), SW_SHOW);
  }
}

BOOL COV4View::AutoSaveRendering(AcApDocument* drawing, BOOL force) {
  CString path;
  // The checks and the naming are left to AutoSavePath. When it refuses, the last autosave name
  // keeps its value and nothing is written.
  if (!AutoSavePath(drawing, force, path)) return FALSE;
  m_lastAutosaveName = path;
  return SaveRaytraceAs(path.GetString(), TRUE);
}

BOOL COV4View::AutoSavePath(AcApDocument* drawing, BOOL force, CString& path) {
  COv4AcDoc* doc = render_document(this);
  // No path is given while a render is still running, nor without a drawing, whose folder is
  // needed below, or a render document, which holds the mode and the name.
  if (IsRaytracing() || !drawing || !doc) return FALSE;
  const int mode = doc->AutosaveMode();
  // Mode 0 turns automatic saving off, and force does not override it. Force skips just the
  // drawing's own switch, tested next.
  if (mode == 0) return FALSE;
  if (!force) {
    OV4OpenStorage storage(drawing);
    if (!storage.s || !storage.s->GetRS_SaveImageDuringRender()) return FALSE;
  }
  WCHAR name[MAX_PATH] = {};
  doc->AutosaveName(name);
  // The name goes into a path and, through the completion program, into a command line: a name
  // that could leave its folder or split the line saves nothing.
  if (!NKTIsValidFileName(name)) return FALSE;

  // A drawing that has no folder, or whose folder no longer exists, falls back to the user's
  // personal folder. If that cannot be found either, no path is given.
  CNKTString folder = NKTWithoutTrailingBackslash(NKTGetFolder(drawing->fileName()).Wide());
  if (folder.IsEmpty() || !NKTDirectoryExists(folder.Wide())) {
    WCHAR personal[MAX_PATH] = {};
    if (!NKTGetSpecialFolderPath(nullptr, personal, NKT_FOLDER_PERSONAL, false)) return FALSE;
    folder = NKTWithoutTrailingBackslash(personal);
  }
  static const WCHAR* const kExtensions[] = {u"ovi", u"bmp", u"tif", u"tga", u"jpg", u"png"};
  std::u16string candidate = std::u16string(folder.Wide()) + u"\\" + name + u".";
  // Modes count from 1 and the table from 0, so mode 3 takes entry 2, "tif". The range test keeps
  // the index inside the six entries.
  if (mode >= 1 && mode <= 6) candidate += kExtensions[mode - 1];
  path = NKTMakeUniqueFileName(candidate.c_str()).Wide();
  return TRUE;
}

// ---- Render times and switches ----------------------------------------------------------------------

int64_t COV4View::GetRenderTime(int kind) const { return kind >= 1 && kind <= 4 ? m_renderTimes[kind - 1] : 0; }

// Kinds 1 to 4 use slots 0 to 3. Another kind is ignored here and read back as 0, so an unknown
// kind cannot touch memory outside the array.
void COV4View::SetRenderTime(int kind, int64_t time) {
  if (kind >= 1 && kind <= 4) m_renderTimes[kind - 1] = time;
}

BOOL COV4View::SoftShadows() { return (RaytraceFlags() & kSoftShadows) ? TRUE : FALSE; }
// The bit means off, so the answer is turned round: flags of 0x20 give FALSE here, and flags of 0
// give TRUE.
BOOL COV4View::BlurryReflections() { return (RaytraceFlags() & kBlurryReflectionsOff) ? FALSE : TRUE; }
BOOL COV4View::BlurryRefractions() { return (RaytraceFlags() & kBlurryRefractionsOff) ? FALSE : TRUE; }
BOOL COV4View::RecalculateLights() { return (RaytraceFlags() & kRecalculateLights) ? TRUE : FALSE; }
BOOL COV4View::Caustics() { return (RaytraceFlags() & kCausticsOff) ? FALSE : TRUE; }
BOOL COV4View::RenderToViewport() { return (RaytraceFlags() & kRenderToViewport) ? TRUE : FALSE; }
// SetRaytraceFlagBits clears the bits for a non-zero second argument and sets them for zero.
int COV4View::SetSoftShadows(BOOL on) { return SetRaytraceFlagBits(kSoftShadows, !on); }
// For an inverted bit the switch is passed on as it is: on clears 0x20, off sets it. The switches
// with a plain meaning pass the opposite value, so that on sets their bit.
int COV4View::SetBlurryReflections(BOOL on) { return SetRaytraceFlagBits(kBlurryReflectionsOff, on); }
int COV4View::SetBlurryRefractions(BOOL on) { return SetRaytraceFlagBits(kBlurryRefractionsOff, on); }
int COV4View::SetRecalculateLights(BOOL on) { return SetRaytraceFlagBits(kRecalculateLights, !on); }
int COV4View::SetCaustics(BOOL on) { return SetRaytraceFlagBits(kCausticsOff, on); }
int COV4View::SetRenderToViewport(BOOL on) { return SetRaytraceFlagBits(kRenderToViewport, !on); }

void COV4View::SetCurrentWalkaboutDisplayMode(int mode) {
  // The mode is stored before the panel is told, so a panel that asks for it during the
  // notification gets the new value.
  m_walkaboutDisplayMode = mode;
  if (g_renderPreviewPanel) g_renderPreviewPanel->OnDocumentChange(curDoc());
}

// ---- Settings ---------------------------------------------------------------------------------------

int COV4View::GetCurrentRaytraceSettings() {
  // While a special view is loaded the settings stay as they are, and 0 is returned before
  // anything is read.
  if (g_pOV4 && g_pOV4->SpecialViewLoaded()) return 0;
  // The base class loads first and the values below are laid over its result: the document's
  // defaults, then those of the drawing's storage. Moving this call down would let it replace
  // them.
  const int result = COv4AcView::GetCurrentRaytraceSettings();
  COv4AcDoc* doc = render_document(this);
  if (!doc) return 0;
  int width = 0, height = 0;
  doc->DefaultResolution(width, height);
  SetBrightness(doc->DefaultBrightness());
  SetContrast(doc->DefaultContrast());
  SetIndirect(doc->DefaultIndirect());
  SetToneOperator(doc->DefaultToneOperator());
  SetJitter(doc->DefaultJitter());
  // A width or height of -1 stands for no stored resolution, and the view then keeps the one it
  // has.
  if (width != -1 && height != -1) SetResolution(width, height);
  SetProjection(doc->DefaultProjection());

  OV4OpenStorage storage(settings_drawing(m_drawing));
  if (storage.s) {
    SetDaylightMode(storage.s->DaylightMode());
    SetBackground(storage.s->GetBackground());
    // The value stays -1 when the storage asks for automatic sensitivity, and also at quality
    // levels other than 3, 4 and 5. With the automatic choice off, level 4 gives 0.99.
    float sensitivity = -1.0f;
    if (!storage.s->GetAutoAntiAliasSensitivity()) {
      switch (QualityLevel()) {
        case 3: sensitivity = 0.98f; break;
        case 4: sensitivity = 0.99f; break;
        case 5: sensitivity = 1.0f; break;
        default: break;
      }
    }
    SetAntiAliasingSensitivity(sensitivity);
  }
  return result;
}

int COV4View::SaveCurrentRaytraceSettings() {
  // Declared first so that it lives until the function returns and covers the writes to the
  // document as well as those to the storage.
  CTempIgnoreDocumentChanges ignore;
  const int result = COv4AcView::SaveCurrentRaytraceSettings();
  COv4AcDoc* doc = render_document(this);
  if (!doc) return 0;
  int width = 0, height = 0;
  Resolution(width, height);
  // The same -1 rule as in loading: an unset size is not written over the stored default.
  if (width != -1 && height != -1) doc->SetDefaultResolution(width, height);
  doc->SetDefaultBrightness(Brightness());
  doc->SetDefaultContrast(Contrast());
  doc->SetDefaultIndirect(Indirect());
  doc->SetDefaultToneOperator(ToneOperator());
  doc->SetDefaultJitter(Jitter());
  doc->SetDefaultReflectionSamples(ReflectionSamples());
  doc->SetDefaultRefractionSamples(RefractionSamples());
  doc->SetDefaultReflectionJitter(ReflectionJitter());
  doc->SetDefaultRefractionJitter(RefractionJitter());
  doc->SetDefaultProjection(Projection());

  AcApDocument* drawing = settings_drawing(m_drawing);
  OV4OpenStorage storage(drawing);
  if (storage.s) {
    // The storage is closed before the lock is given back.
    CAcadDocLock lock(drawing);
    // Writing needs both the document lock and the storage raised to write access. If either
    // fails, the daylight mode and the background are not stored, while the document defaults set
    // above remain.
    if (lock.IsLocked() && storage.s->upgradeOpen() == Acad::eOk) {
      storage.s->SetDaylightMode(DaylightMode());
      storage.s->SetBackground(Background());
    }
    storage.Close();
  }
  return result;
}

BOOL COV4View::SetFromCamera(AcDbObjectId cameraId) {
  // A special view is not to be moved by a camera, so the call is refused before the camera is
  // opened.
  if (g_pOV4 && g_pOV4->SpecialViewLoaded()) return FALSE;
  AcDbObject* object = nullptr;
  // The class description is null while the camera class is not registered, and the cast below
  // relies on it. The tests run in this order, so nothing has been opened when one of the first
  // two fails.
  if (cameraId.isNull() || !ov4_OvCamera::desc() || acdbOpenAcDbObject(object, cameraId, AcDb::kForRead) != Acad::eOk)
    return FALSE;
  ov4_OvCamera* camera = ov4_OvCamera::cast(object);
  // An object of another class is open all the same and has to be closed before leaving, or it
  // would stay open in the database.
  if (!camera) {
    object->close();
    return FALSE;
  }
  AcGePoint3d eyePoint, targetPoint;
  double angle = 0, rotation = 0;
  camera->camera(eyePoint);
  camera->target(targetPoint);
  camera->angle(angle);
  camera->rotation(rotation);
  // All values have been copied out by now, so the camera is closed before the setters run and
  // does not stay open while the view changes.
  camera->close();
  const double eye[3] = {eyePoint.x, eyePoint.y, eyePoint.z};
  // The target is stored before the eye is set, because SetEyePoint works out the direction and
  // the width from m_target. With the old target still in place it would aim the view at the wrong
  // point.
  m_target[0] = targetPoint.x;
  m_target[1] = targetPoint.y;
  m_target[2] = targetPoint.z;
  // The eye looks at the kept target.
  SetEyePoint(eye);
  const double direction[3] = {m_target[0] - eye[0], m_target[1] - eye[1], m_target[2] - eye[2]};
  SetViewDirection(direction);
  UpdateWidthFromFOV();
  LockThirdAxis();
  // The camera keeps its angles in degrees and the view in radians. SetFOV also works out the
  // width again, so the width ends up matching the camera's angle and not the previous one.
  SetFOV(degreeToRadian(angle));
  SetRotation(degreeToRadian(rotation));
  LockThirdAxis();
  return TRUE;
}

namespace {
// A camera id of the drawing's storage object (null when the storage does not open).
AcDbObjectId stored_camera(AcApDocument* drawing, bool current) {
  AcDbObjectId id;
  COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(drawing, FALSE) : nullptr;
  if (!storage) return id;
  // When the current camera is asked for but none is set, the walkabout camera takes its place.
  // The storage object is closed before the id is returned.
  id = current ? storage->GetCurrentCameraId() : AcDbObjectId();
  if (id.isNull()) id = storage->GetWalkaboutCameraId();
  storage->close();
  return id;
}
}  // namespace

int COV4View::GetStoredWalkAboutView() {
  int r = COv4AcView::GetStoredWalkAboutView();
  // A result of 0 or less means that no stored view was found. The flag may still be set below,
  // when the stored eye turns out to sit on its target.
  bool fromCad = r <= 0;
  if (!fromCad) {
    // An unset coordinate of the stored eye takes a neighbour's, first match only.
    double eye[3];
    EyePoint(eye);
    if (eye[0] > 1e15)
      eye[0] = eye[1];
    else if (eye[1] > 1e15)
      eye[1] = eye[0];
    else if (eye[2] > 1e15)
      eye[2] = eye[1];
    SetEyePoint(eye);
    double target[3];
    if (InitialTarget(target)) SetTarget(target);
    // The eye is read again, since SetEyePoint was given a corrected copy. The comparison uses the
    // geometry library's tolerance, so a tiny gap also counts as the same point.
    EyePoint(eye);
    fromCad = AcGePoint3d(eye[0], eye[1], eye[2]).isEqualTo(AcGePoint3d(m_target[0], m_target[1], m_target[2]));
  }
  // A drawing without a stored view, or one whose eye sits on its target, is seen as the CAD
  // program's current view shows it, in perspective.
  if (fromCad) {
    r = SetToCurrentAcadView();
    SetProjection(2);
  }
  LockThirdAxis();
  return r;
}

int COV4View::SetToCurrentAcadView() {
  // The lock lasts to the end of the function. If it is refused, the view is left unchanged and 0
  // is returned.
  CAcadDocLock lock;
  if (lock.Failed()) return 0;
  const int r = COv4AcView::SetToCurrentAcadView();
  if (r <= 0) return r;
  // The record is opened for reading and must be closed here. If there is none, the rotation and
  // the lens stay as the base class left them.
  if (AcDbViewportTableRecord* active = GetCurrentAcadView(AcDb::kForRead)) {
    SetRotation(active->viewTwist());
    // A parallel view (projection 1) keeps its field of view, and for the others the lens length
    // decides it.
    if (Projection() != 1) SetLensLength(active->lensLength());
    active->close();
  }
  // An eye coordinate the CAD program left unset (above 1e15) takes another's, first match only,
  // and the view looks at the plane through the others; the eye is set in the toolkit directly.
  double eye[3], target[3];
  EyePoint(eye);
  int unset = -1;
  // Traced with an eye of (5, 7, 1e20): z is unset and takes x, giving (5, 7, 5). The target below
  // becomes (5, 7, 0), so the view looks straight down at the plane z = 0.
  if (eye[2] > 1e15) unset = 2, eye[2] = eye[0];
  else if (eye[0] > 1e15) unset = 0, eye[0] = eye[1];
  else if (eye[1] > 1e15) unset = 1, eye[1] = eye[0];
  if (unset >= 0) {
    std::copy(eye, eye + 3, target);
    target[unset] = 0;
    // This goes past the class's own SetEyePoint, which would aim the view at the old m_target.
    // The SetTarget that follows stores the new target and works out the direction from both new
    // points.
    COv3View::SetEyePoint(eye);
    SetTarget(target);
    LockThirdAxis();
    return r;
  }
  AcadTarget(target);
  LockThirdAxis();
  return SetTarget(target);
}

BOOL COV4View::SetFromWalkaboutCamera() { return SetFromCamera(stored_camera(m_drawing, false)); }
BOOL COV4View::SetFromCurrentCamera() { return SetFromCamera(stored_camera(m_drawing, true)); }

// Returns 1 when the view keeps the drawing's settings because the camera does not override them
// or is the current walkabout camera. Returns 0 after applying the camera's settings, and also
// when the camera cannot be opened.
int COV4View::SetRaytraceSettingsFromCamera(AcDbObjectId cameraId) {
  // The drawing's settings are loaded first as the base, so they also stand when the camera is
  // missing or does not override them.
  GetCurrentRaytraceSettings();
  if (cameraId.isNull() || !ov4_OvCamera::desc()) return 0;
  AcDbObject* object = nullptr;
  if (acdbOpenAcDbObject(object, cameraId, AcDb::kForRead) != Acad::eOk) return 0;
  ov4_OvCamera* camera = ov4_OvCamera::cast(object);
  if (!camera) {
    object->close();
    return 0;
  }
  int override = 0, walkabout = 0;
  camera->override(override);
  camera->IsCurrentWalkaboutCamera(walkabout);
  if (!override || walkabout) {
    camera->close();
    return 1;
  }
  int on = 0;
  camera->SoftShadows(on);
  SetSoftShadows(on);
  camera->DOF(on);
  SetDepthOfField(on);
  camera->RecalculateLights(on);
  SetRecalculateLights(on);
  camera->Caustics(on);
  SetCaustics(on);
  camera->BlurryReflections(on);
  SetBlurryReflections(on);
  camera->BlurryRefractions(on);
  SetBlurryRefractions(on);
  camera->SaveMaterialChannel(on);
  SetMaterialIdBuffer(on);
  camera->SaveDistanceChannel(on);
  SetDistanceBuffer(on);
  camera->IsInterior(on);
  // An interior camera selects daylight mode 2, any other mode 1.
  SetDaylightMode(on ? 2 : 1);
  short value = 0, other = 0;
  camera->Quality(value);
  // The camera's quality is one lower than the view's level: a stored 2 becomes level 3.
  SetQualityLevel(value + 1);
  camera->BouncesReflection(value);
  SetMaxReflectionBounces(value);
  camera->BouncesRefraction(value);
  SetMaxRefractionBounces(value);
  camera->projection(value);
  SetProjection(value + 1);  // the camera counts from 0, the view from 1
  camera->cx(value);
  camera->cy(other);
  SetResolution(value, other);
  double real = 0.0;
  camera->FStop(real);
  SetFStop(float(real));
  COV4Doc* doc = dynamic_cast<COV4Doc*>(Document());
  // The camera's distance is multiplied by the document's scale. A document of another type, or
  // none, leaves it unscaled.
  SetFocalDistance(camera->FocalDistance() * (doc ? doc->OV4Scale() : 1.0));
  camera->BlurryReflectionSamples(value);
  SetReflectionSamples(value);
  camera->BlurryReflectionJitter(real);
  SetReflectionJitter(float(real));
  camera->BlurryRefractionSamples(value);
  SetRefractionSamples(value);
  camera->BlurryRefractionJitter(real);
  SetRefractionJitter(float(real));
  camera->close();
  return 0;
}

int COV4View::SetToCurrentModelSpaceView() {
  resbuf rb{};
  int viewport = 0;
  if (acedGetVar(u"CVPORT", &rb) == RTNORM) viewport = rb.resval.rint;
  int left = 0, bottom = 0, right = 0, top = 0;
  acgsGetViewportInfo(viewport, left, bottom, right, top);
  // The absolute values give a positive size whichever way round the edges are reported. If no
  // corners are filled in, the size is 0 by 0.
  const int viewportWidth = std::abs(right - left), viewportHeight = std::abs(top - bottom);

  int scale = 0, storedHeight = 0;
  {
    OV4OpenStorage storage(settings_drawing(m_drawing));
    if (storage.s) {
      scale = storage.s->GetAutoCADViewportScale();
      storedHeight = storage.s->GetViewportResolutionHeight();
    }
  }
  // A scale other than 0 multiplies the viewport: 800 by 600 at scale 2 gives 1600 by 1200. Scale
  // 0 keeps the stored height and fits the width to the viewport's shape.
  if (scale != 0) {
    SetResolution(viewportWidth * scale, viewportHeight * scale);
  } else if (viewportHeight != 0) {
    // With a stored height of 600 and a viewport of 1600 by 900 the width is 1066, the fraction
    // being cut off. The conversion to double matters: whole numbers would make the ratio 1 and
    // the image square.
    SetResolution(int(storedHeight * (double(viewportWidth) / double(viewportHeight))), storedHeight);
  }
  // A viewport of no height has no shape to keep: the resolution stays.
  LockThirdAxis();
  return SetToCurrentAcadView();
}

// ---- Copying and the cone of vision -----------------------------------------------------------------

void COV4View::CopyFromView(COv3View* source) {
  // A missing source, or the view itself, leaves everything as it is.
  if (!source || source == this) return;
  double eye[3], direction[3];
  source->EyePoint(eye);
  // SetEyePoint aims the view at the old target for a moment. The direction is therefore copied
  // after the eye and not before it.
  SetEyePoint(eye);
  source->ViewDirection(direction);
  SetViewDirection(direction);
  // A view hands over an eye and a direction but no target here, so the target is placed one
  // direction vector from the eye. SetTarget then derives the same direction again.
  const double target[3] = {eye[0] + direction[0], eye[1] + direction[1], eye[2] + direction[2]};
  SetTarget(target);
  SetFOV(source->FOV());
  SetRotation(source->Rotation());
  // Set after the target and the field of view, because both of those setters work out the width
  // again and would replace the copied one.
  SetWidth(source->Width());
  SetNearClippingPlane(source->NearClippingPlane());
  float kind = 0.0f, values[4] = {};
  source->ComplexProjection(kind, values);
  SetComplexProjection(kind, values);
  int width = 0, height = 0;
  source->Resolution(width, height);
  SetResolution(width, height);
  SetProjection(source->Projection());
  SetQualityLevel(source->QualityLevel());
  SetMaxReflectionBounces(source->MaxReflectionBounces());
  SetMaxRefractionBounces(source->MaxRefractionBounces());
  SetJitter(source->Jitter());
  SetFocalDistance(source->FocalDistance());
  SetFStop(source->FStop());
  SetAntiAliasingSensitivity(source->AntiAliasingSensitivity());
  SetDaylightMode(source->DaylightMode());
  // The six switches travel together in these flags, so they need no separate copying.
  SetRaytraceFlags(source->RaytraceFlags());
  SetReflectionSamples(source->ReflectionSamples());
  SetReflectionJitter(source->ReflectionJitter());
  SetRefractionSamples(source->RefractionSamples());
  SetRefractionJitter(source->RefractionJitter());
  SetToneOperator(source->ToneOperator());
  SetBrightness(source->Brightness());
  SetBackground(source->Background());
  SetContrast(source->Contrast());
  SetIndirect(source->Indirect());
  SetToneOperatorLocked(source->ToneOperatorLocked());
  SetMagnification(source->Magnification());
  float x = 0.0f, y = 0.0f;
  source->Offset(x, y);
  SetOffset(x, y);
  // The view ends up attached to the source's document, so later reads and saves of defaults go
  // there.
  AttachDocument(source->Document());
}

// The result points into the view itself: the caller must not free it, and the next successful
// call overwrites it. Null means that no angles could be found.
double* COV4View::ConeOfVision() {
  double d[3];
  ViewDirection(d);
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Written as a negated comparison so that a length that is not a number is refused along with 0.
  // Dividing by either would spoil the angles.
  if (!(length > 0.0) || !std::isfinite(length)) return nullptr;  // no direction, no angles
  double azimuth = 0.0, altitude = 0.0;
  if (!GetDirectionAngles(AcGeVector3d(d[0] / length, d[1] / length, d[2] / length), azimuth, altitude))
    return nullptr;
  int width = 0, height = 0;
  Resolution(width, height);
  const double fov = FOV();
  // The angles arrive in degrees and are stored in radians, with the azimuth turned back by a
  // quarter: 90 degrees becomes 0.
  m_coneOfVision[0] = degreeToRadian(azimuth - 90.0);
  m_coneOfVision[1] = degreeToRadian(altitude);
  m_coneOfVision[2] = fov;
  // The vertical angle is the horizontal one scaled by the image's shape: 1.0 radian at 1600 by
  // 1200 gives 0.75. A width of 0 gives 0 and avoids the division.
  m_coneOfVision[3] = width ? fov * double(height) / double(width) : 0.0;
  return m_coneOfVision;
}

// ---- Camera bookkeeping -----------------------------------------------------------------------------

int COV4View::SetTarget(const double target[3]) {
  // The target is kept here and the base class is given a direction instead. Storing it first
  // matters, because UpdateWidthFromFOV measures the distance from the eye to m_target.
  std::copy(target, target + 3, m_target);
  double eye[3];
  EyePoint(eye);
  const double direction[3] = {m_target[0] - eye[0], m_target[1] - eye[1], m_target[2] - eye[2]};
  SetViewDirection(direction);
  UpdateWidthFromFOV();
  LockThirdAxis();
  return 1;
}

void COV4View::SetTarget(double x, double y, double z) {
  const double target[3] = {x, y, z};
  SetTarget(target);
  LockThirdAxis();
}

int COV4View::Target(double out[3]) {
  std::copy(m_target, m_target + 3, out);
  return 1;
}

double COV4View::LensLength() {
  // The inverse of SetLensLength. A field of view of 90 degrees gives a lens of 18, since the
  // tangent of 45 degrees is 1, and a field of 0 gives 0 instead of a division by zero.
  const double t = std::tan(FOV() / 2.0);
  return t == 0.0 ? 0.0 : 18.0 / t;
}

void COV4View::SetLensLength(double lens) {
  // A 50 mm lens gives twice the arctangent of 0.36, about 39.6 degrees. A lens of 0 gives an
  // angle of 0, which LensLength reads back as 0.
  SetFOV(lens == 0.0 ? 0.0 : 2.0 * std::atan(18.0 / lens));
  if (lens > 0.0) UpdateWidthFromFOV();
  LockThirdAxis();
}

int COV4View::GetCameraTargetAsAcGePoints(AcGePoint3d& eye, AcGePoint3d& target) {
  double e[3] = {0.0, 0.0, 0.0};
  EyePoint(e);
  eye = AcGePoint3d(e[0], e[1], e[2]);
  target = AcGePoint3d(m_target[0], m_target[1], m_target[2]);
  return 1;
}

int COV4View::GetRotationVectorAsAcGeVector(AcGeVector3d& up) {
  double v[3] = {0.0, 0.0, 0.0};
  Rotation(v);
  up = AcGeVector3d(v[0], v[1], v[2]);
  return 1;
}

void COV4View::UpdateWidthFromFOV() {
  // With rendering to the viewport switched on, the width is not derived from the camera and stays
  // as it was set.
  if (RenderToViewport()) return;
  double eye[3];
  EyePoint(eye);
  const double distance =
      std::sqrt((eye[0] - m_target[0]) * (eye[0] - m_target[0]) + (eye[1] - m_target[1]) * (eye[1] - m_target[1]) +
                (eye[2] - m_target[2]) * (eye[2] - m_target[2]));
  // The width is what the field of view spans at the target's distance: 90 degrees at a distance
  // of 10 gives 20. That is why it must be renewed when the eye, the target or the angle changes.
  SetWidth(2.0 * std::tan(FOV() / 2.0) * distance);
}

void COV4View::LockThirdAxis() {
  // The across vector is set to zero. The setters in this class repeat this around changes to the
  // eye, the target, the direction, the lens and the projection, and a new setter should do the
  // same.
  const double zero[3] = {0.0, 0.0, 0.0};
  SetViewAcrossVector(zero);
}

// ---- Display and reading ----------------------------------------------------------------------------

int COV4View::DisplayInDibSection(COv3DibSection* bitmap, int displayFlags, int) {
  if (!bitmap) return 0;
  if (IsRaytracing()) {
    // The subtraction of the two tick counts is unsigned, so the duration stays right even if the
    // counter wraps round to 0 in between.
    const DWORD start = GetTickCount();
    const int result = DisplayRaytracingInDibSection(bitmap, displayFlags);
    // The raytrace window spaces its updates to ten times what one display costs.
    SetUserDWORDValue(u"LastDisplayTime", GetTickCount() - start);
    return result;
  }
  if (!RaytraceImageExists()) return 0;
  int width = 0, height = 0;
  Resolution(width, height);
  // The loops below run over the view's resolution and write straight into the bitmap, so a bitmap
  // of another size would be overrun or partly filled. It is refused instead.
  if (bitmap->Width() != width || bitmap->Height() != height) return 0;
  if (bitmap->Type() == 8 || bitmap->Type() == 15) return 0;
  auto* bits = static_cast<BYTE*>(bitmap->Bits());
  if (!bits) return 0;
  const int lineLength = bitmap->Linelen();
  for (int y = 0; y < height; ++y) {
    // Rows are found by the bitmap's own line length, which may include padding beyond three bytes
    // a pixel. The product is formed in size_t so that a large image does not overflow an int.
    BYTE* row = bits + size_t(y) * size_t(lineLength);
    for (int x = 0; x < width; ++x) {
      float rgb[3] = {};
      BYTE bgr[3] = {0, 0, 0};
      // A pixel that cannot be read is still written, as black, so no old bitmap content shows
      // through.
      if (GetImagePixel(x, y, rgb, nullptr, nullptr, nullptr, nullptr, nullptr) > 0) {
        // A little noise below one step breaks the bands of smooth gradients.
        for (int c = 0; c < 3; ++c) {
          const double r = double(crt_rand()) / double(CRT_RAND_MAX);
          const double v = std::lround(double(rgb[c]) * 255.0 + r * (1.0 / 256.0));
          // Red goes to byte 2 and blue to byte 0, the order of a Windows bitmap. Clamping comes
          // before the narrowing: a brightness of 1.2 gives 306, which becomes 255 and would
          // otherwise wrap round to 50.
          bgr[2 - c] = BYTE(std::clamp(v, 0.0, 255.0));
        }
      }
      std::copy(bgr, bgr + 3, row + 3 * x);
    }
  }
  return 1;
}

int COV4View::ReadLumFile(const WCHAR* path, int kind, int flags, void** privateData, int*) {
  CNKTString label;
  if (g_pOV4) label = g_pOV4->GetOV4String(952, false);
  // The meter lives exactly as long as the reading, whatever way the reading ends.
  struct Meter {
    // A reference to the view's own pointer, so the destructor can set m_pProgress back to null.
    // ReadLumFileCallback relies on this to tell whether a reading is going on.
    COV4Progress*& held;
    Meter(COV4Progress*& slot, const WCHAR* text) : held(slot) {
      delete held;
      held = new COV4Progress(text, 100);
    }
    ~Meter() {
      delete held;
      held = nullptr;
    }
  } meter(m_pProgress, label.Wide());
  // The result is worked out before the meter is destroyed, so the meter is there during the whole
  // reading. The caller's last argument is not used, and the base class receives null.
  return COv4AcView::ReadLumFile(path, kind, flags, privateData, nullptr);
}

int COV4View::ReadLumFileCallback(int, double fraction) {
  // The meter runs from 0 to 100, so a fraction of 0.25 shows as 25. Without a meter the call
  // still returns 1.
  if (m_pProgress) m_pProgress->SetPos(int(fraction * 100.0));
  return 1;
}

// ---- Keeping the camera consistent ------------------------------------------------------------------

int COV4View::SetEyePoint(const double eye[3]) {
  // The eye is handed to the base class first, because UpdateWidthFromFOV reads it back to measure
  // the distance. The target stays where it is, and the view turns to keep looking at it.
  const int r = COv4AcView::SetEyePoint(eye);
  const double direction[3] = {m_target[0] - eye[0], m_target[1] - eye[1], m_target[2] - eye[2]};
  SetViewDirection(direction);
  UpdateWidthFromFOV();
  LockThirdAxis();
  return r;
}

void COV4View::SetEyePoint(double x, double y, double z) {
  const double eye[3] = {x, y, z};
  SetEyePoint(eye);
  LockThirdAxis();
}

int COV4View::SetViewDirection(const double direction[3]) {
  LockThirdAxis();
  return COv4AcView::SetViewDirection(direction);
}

int COV4View::SetFOV(double fov) {
  // The new angle has to be in place before the width is worked out from it.
  const int r = COv4AcView::SetFOV(fov);
  UpdateWidthFromFOV();
  return r;
}

// ---- Moving -----------------------------------------------------------------------------------------

namespace {

AcGeVector3d up_of(COV4View& view) {
  AcGeVector3d up;
  view.GetRotationVectorAsAcGeVector(up);
  return up;
}

void put(const AcGePoint3d& p, double out[3]) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

}  // namespace

BOOL COV4View::WalkLookLeftRight(double degrees) {
  if (IsRaytracing()) return FALSE;
  AcGePoint3d eye, target;
  GetCameraTargetAsAcGePoints(eye, target);
  // The target circles the eye about the up vector, so the eye stays put and the distance is kept.
  // A positive angle turns the view to the left.
  target.rotateBy(degreeToRadian(degrees), up_of(*this), eye);
  double t[3];
  put(target, t);
  SetTarget(t);
  return TRUE;
}

BOOL COV4View::WalkLookUpDown(double degrees) {
  if (IsRaytracing()) return FALSE;
  AcGePoint3d eye, target;
  GetCameraTargetAsAcGePoints(eye, target);
  // The axis is the up vector crossed with the line of sight, which points to the viewer's left.
  // Turning by the negative angle about it makes positive degrees look up.
  target.rotateBy(-degreeToRadian(degrees), up_of(*this).crossProduct(target - eye), eye);
  double t[3];
  put(target, t);
  SetTarget(t);
  return TRUE;
}

BOOL COV4View::OrbitLeftRight(double degrees) {
  if (IsRaytracing()) return FALSE;
  AcGePoint3d eye, target;
  GetCameraTargetAsAcGePoints(eye, target);
  // The counterpart of WalkLookLeftRight: here the eye circles the target, which stays fixed, and
  // SetEyePoint aims the view at it again.
  eye.rotateBy(degreeToRadian(degrees), up_of(*this), target);
  double e[3];
  put(eye, e);
  SetEyePoint(e);
  return TRUE;
}

BOOL COV4View::OrbitUnderOver(double degrees) {
  if (IsRaytracing()) return FALSE;
  AcGePoint3d eye, target;
  GetCameraTargetAsAcGePoints(eye, target);
  // The up vector is read before the eye moves, since SetEyePoint changes the direction. The
  // horizon test below needs the value from before the move.
  const AcGeVector3d up = up_of(*this);
  const AcGeVector3d axis = up.crossProduct(target - eye);
  const double angle = -degreeToRadian(degrees);
  eye.rotateBy(angle, axis, target);
  double e[3];
  put(eye, e);
  SetEyePoint(e);
  // Carried across the horizon the view would stand on its head: the roll turns it back.
  AcGeVector3d turned = up;
  turned.rotateBy(angle, axis);
  // The sign of the up vector's z tells which way up the view stands, and 0 counts as upright.
  // From an up vector of (0, 0, 1), a turn of 100 degrees gives z of about -0.17, so a half turn
  // is added to the roll.
  const int before = up.z >= 0 ? 1 : -1, after = turned.z >= 0 ? 1 : -1;
  if (before != after) SetRotation(Rotation() + M_PI);
  return TRUE;
}

BOOL COV4View::DollyInOut(double factor) {
  // Refused in parallel projection, where the distance of the eye does not change the size of what
  // is seen.
  if (IsRaytracing() || Projection() == 1) return FALSE;
  AcGePoint3d eye, target;
  GetCameraTargetAsAcGePoints(eye, target);
  double e[3];
  // The factor scales the distance to the target: 0.5 brings an eye 10 units away to 5, and 1
  // leaves it in place. The target does not move.
  put(target + (eye - target) * factor, e);
  SetEyePoint(e);
  return TRUE;
}

// One pan step is as long as the straight line between the eye's places before and after an orbit
// of one degree. It grows with the distance: about 1.75 units at a distance of 100.
double COV4View::PanStepLength() {
  AcGePoint3d eye, target;
  GetCameraTargetAsAcGePoints(eye, target);
  AcGePoint3d turned = eye;
  turned.rotateBy(degreeToRadian(1.0), up_of(*this).crossProduct(target - eye), target);
  return eye.distanceTo(turned);
}

namespace {

// Eye and target moved together: the target first, then the eye.
void move_both(COV4View& view, const AcGeVector3d& offset) {
  // Both points are read before either is set, so both get the same offset from their old places.
  // The last setter then works out the direction from the two new points, and it comes out
  // unchanged.
  AcGePoint3d eye, target;
  view.GetCameraTargetAsAcGePoints(eye, target);
  double e[3], t[3];
  put(eye + offset, e);
  put(target + offset, t);
  view.SetTarget(t);
  view.SetEyePoint(e);
}

}  // namespace

BOOL COV4View::PanUpDown(double steps) {
  if (IsRaytracing()) return FALSE;
  // The up vector is brought to length 1, so the step length and the count of steps alone decide
  // how far the view moves.
  move_both(*this, up_of(*this).normal() * (PanStepLength() * steps));
  return TRUE;
}

BOOL COV4View::PanLeftRight(double steps) {
  if (IsRaytracing()) return FALSE;
  AcGePoint3d eye, target;
  GetCameraTargetAsAcGePoints(eye, target);
  // The cross product points to the viewer's left, so the minus sign makes positive steps go
  // right.
  move_both(*this, up_of(*this).crossProduct(target - eye).normal() * (-PanStepLength() * steps));
  return TRUE;
}

BOOL COV4View::Zoom(double mm) {
  if (IsRaytracing()) return FALSE;
  // The lens read back from the field of view carries rounding: 8 mm less 3 must reach 5 mm.
  const double lens = LensLength() + mm;
  // Below 5 mm the zoom is refused as a whole and the old lens stays. It is not shortened to the
  // limit.
  if (lens < 5.0 - 1e-9) return FALSE;
  SetLensLength(lens);
  AcGePoint3d eye, target;
  GetCameraTargetAsAcGePoints(eye, target);
  // Set directly as well, because UpdateWidthFromFOV leaves the width alone while rendering to the
  // viewport is on.
  SetWidth(2.0 * std::tan(FOV() / 2.0) * eye.distanceTo(target));
  return TRUE;
}

BOOL COV4View::WalkForwardsBackwards(double distance) {
  if (IsRaytracing() || Projection() == 1) return FALSE;
  AcGePoint3d eye, target;
  GetCameraTargetAsAcGePoints(eye, target);
  AcGeVector3d level = target - eye;
  // Dropping the height keeps the walk level however steeply the view looks: a line of sight of
  // (3, 4, -12) and a distance of 10 move the view by (6, 8, 0).
  level.z = 0;
  // A view straight up or down has no level heading. Bringing a vector of length 0 to length 1
  // would give no direction, so the walk is refused.
  if (level.length() == 0.0) return FALSE;
  move_both(*this, level.normal() * distance);
  return TRUE;
}

// ---- Cameras and the CAD program's views --------------------------------------------------------

BOOL COV4View::SetCameraToCurrentView(AcDbObjectId cameraId) {
  if (g_pOV4 && g_pOV4->SpecialViewLoaded()) return FALSE;
  // Writing to the drawing's database needs the document lock, which is held until the function
  // returns.
  CAcadDocLock lock;
  if (lock.Failed()) return FALSE;
  AcDbObject* object = nullptr;
  if (cameraId.isNull() || !ov4_OvCamera::desc() || acdbOpenAcDbObject(object, cameraId, AcDb::kForWrite) != Acad::eOk)
    return FALSE;
  ov4_OvCamera* camera = ov4_OvCamera::cast(object);
  if (!camera) {
    object->close();
    return FALSE;
  }
  AcGePoint3d eye, target;
  GetCameraTargetAsAcGePoints(eye, target);
  camera->setCamera(eye);
  camera->setTarget(target);
  // The reverse of SetFromCamera: the view's radians are stored as degrees.
  camera->setAngle(radianToDegree(FOV()));
  camera->setRotation(radianToDegree(Rotation()));
  camera->close();
  // The camera is closed by now, so the redisplay can open it. The cameras are redrawn just when
  // model space is the active layout, compared without regard to case.
  if (AcApLayoutManager* layouts = COV4::LayoutManager())
    if (const WCHAR* active = layouts->findActiveLayout(true))
      if (lstrcmpiW(GetModelSpaceLayoutName(), active) == 0 && g_pOV4) g_pOV4->RegenerateCameraDisplay();
  return TRUE;
}

BOOL COV4View::SetWalkaboutCameraToCurrentView() {
  if (g_pOV4 && g_pOV4->SpecialViewLoaded()) return FALSE;
  // With no walkabout camera stored the id is null, which SetCameraToCurrentView refuses with
  // FALSE.
  return SetCameraToCurrentView(stored_camera(m_drawing, false));
}

BOOL COV4View::SetFromAcadView(const WCHAR* name) {
  // A null name means the CAD program's current view. An empty name does not: GetNamedView returns
  // 0 for it, and the result is FALSE.
  const int r = name ? GetNamedView(name) : SetToCurrentAcadView();
  if (r <= 0) return FALSE;
  LockThirdAxis();
  return TRUE;
}

int COV4View::GetNamedView(const WCHAR* name) {
  if (!name || !*name) return 0;
  // The base class sets the view up first, and the values of the record are then laid over it.
  const int r = COv4AcView::GetNamedView(name);
  if (r < 1) return r;
  AcDbViewTableRecord* record = GetAcadView(name);
  if (!record) return 0;
  // The values are copied out so that the record can be closed before the setters run.
  const AcGePoint3d target = record->target();
  const AcGeVector3d direction = record->viewDirection();
  const double twist = record->viewTwist(), lens = record->lensLength(), width = record->width();
  const bool perspective = record->perspectiveEnabled();
  record->close();
  const double t[3] = {target.x, target.y, target.z};
  // The record's direction runs from the target to the eye, so adding it to the target gives the
  // eye: a target of (1, 1, 0) and a direction of (0, -10, 5) give (1, -9, 5).
  const double e[3] = {target.x + direction.x, target.y + direction.y, target.z + direction.z};
  SetTarget(t);
  SetEyePoint(e);
  SetFOV(lens == 0.0 ? 0.0 : 2.0 * std::atan(18.0 / lens));  // the camera's lens-to-angle rule
  // Has to follow SetFOV, SetTarget and SetEyePoint, which each work out the width again and would
  // replace the record's own.
  SetWidth(width);
  SetRotation(twist);
  if (!perspective) SetProjection(1);
  LockThirdAxis();
  return r;
}

BOOL COV4View::SaveToAcadNamedView(const WCHAR* name) {
  CAcadDocLock lock;
  if (lock.Failed() || !name || !*name) return FALSE;
  // An existing view of that name is reused and overwritten. A new record is made just when none
  // is found.
  AcDbViewTableRecord* record = GetAcadView(name);
  if (!record) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbViewTable* table = nullptr;
    if (!db || db->getViewTable(table, AcDb::kForWrite) != Acad::eOk) return FALSE;
    auto* made = new AcDbViewTableRecord;
    made->setName(name);
    AcDbObjectId id;
    // Until the table accepts the record it belongs to this function and must be deleted on
    // failure. Once added it belongs to the database and is closed, not deleted.
    if (table->add(id, made) != Acad::eOk) {
      delete made;
      table->close();
      return FALSE;
    }
    table->close();
    made->close();
    // The new record is fetched again by name, so from here on new and existing views take the
    // same path, including the step up to write access.
    record = GetAcadView(name);
    if (!record) return FALSE;
  }
  // A record that cannot be written stays as it was and is not reported as saved.
  if (record->upgradeOpen() != Acad::eOk) {
    record->close();
    return FALSE;
  }
  AcGePoint3d eye, target;
  GetCameraTargetAsAcGePoints(eye, target);
  record->setLensLength(LensLength());
  // Stored from the target to the eye, the opposite of the line of sight, which is the form
  // GetNamedView adds to the target when it reads the view back.
  record->setViewDirection(eye - target);
  record->setViewTwist(Rotation());
  record->setPerspectiveEnabled(true);
  record->setIsPaperspaceView(false);
  record->setHeight(50);
  record->setCenterPoint(AcGePoint2d(0, 0));
  record->setTarget(target);
  record->close();
  return TRUE;
}
