// The camera properties dialog: reads a camera entity into its fields and a private render view
// and document, lets the render settings sheet edit those, and writes everything back on OK.
#include <browser2/OV4CameraPropertiesDlg.h>

#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/GeometryHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4RenderCommandServices.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <ov4_OvCamera.h>

#include "ov3objects/scene.h"

#include <cmath>
#include <cstdlib>

namespace {

// The camera opened in the mode; null when the id is no camera or does not open.
ov4_OvCamera* open_camera(AcDbObjectId id, AcDb::OpenMode mode) {
  // Without a class descriptor no object can be recognised as a camera, so nothing is opened at
  // all.
  if (id.isNull() || !ov4_OvCamera::desc()) return nullptr;
  AcDbObject* obj = nullptr;
  if (acdbOpenAcDbObject(obj, id, mode) != Acad::eOk) return nullptr;
  if (auto* camera = ov4_OvCamera::cast(obj)) return camera;
  // The open succeeded on an object of another class, so it is closed here. When a camera is
  // returned, closing it is the caller's job.
  obj->close();
  return nullptr;
}

// Texts the camera hands out in a block of its own.
CString taken(WCHAR* text) {
  // The CString takes its copy before the block is freed. A null text gives an empty string, and
  // free does nothing with null.
  CString s(text ? text : u"");
  free(text);
  return s;
}

}  // namespace

// The document is made in the initialiser list because the view is built on it, and ReadCamera
// comes last because it fills both. Its result stays in m_bRead, which OnOK checks before it
// writes anything.
COV4CameraPropertiesDlg::COV4CameraPropertiesDlg(AcDbObjectId camera, CWnd* parent)
    : COV4Dialog(OV4_CAMERA_PROPERTIES_TEMPLATE, parent), m_pDoc(std::make_unique<COV4Doc>()) {
  m_pView = std::make_unique<COV4View>(curDoc(), m_pDoc.get(), u"Camera");
  m_camera = camera;
  m_bRead = ReadCamera();
}

// The view holds a plain pointer to the document, so it has to go first.
COV4CameraPropertiesDlg::~COV4CameraPropertiesDlg() {
  m_pView.reset();
  m_pDoc.reset();
}

// Copies the camera into the dialog's members, the private view and the private document while it
// is open for reading. FALSE means that the camera did not open and that none of the members were
// filled from it.
BOOL COV4CameraPropertiesDlg::ReadCamera() {
  ov4_OvCamera* camera = open_camera(m_camera, AcDb::kForRead);
  if (!camera) return FALSE;
  // This one variable receives each flag in turn, so its value has to be used before the next
  // getter overwrites it.
  int flag = 0;
  camera->Visible(flag);
  m_bVisible = flag ? TRUE : FALSE;
  WCHAR* text = nullptr;
  camera->Name(text);
  m_strName = taken(text);
  camera->angle(m_dAngle);
  camera->IsCurrentWalkaboutCamera(flag);
  m_bWalkabout = flag ? TRUE : FALSE;
  // The length is worked out from the camera's angle. The synced pair remembers the last length
  // and angle known to belong together, and OnOK compares the fields with it to see whether either
  // was edited.
  m_dLens = camera->AngleToLens();
  m_dSyncedLens = m_dLens;
  m_dSyncedAngle = m_dAngle;
  AcGePoint3d p;
  camera->camera(p);
  m_eye[0] = p.x, m_eye[1] = p.y, m_eye[2] = p.z;
  camera->target(p);
  m_target[0] = p.x, m_target[1] = p.y, m_target[2] = p.z;
  camera->EnvironmentOverride(flag);
  m_bOverride = flag ? TRUE : FALSE;
  int interior = 0;
  camera->IsInterior(interior);
  // The camera stores interior and the dialog holds the opposite; OnOK turns it round again.
  m_bExterior = interior ? FALSE : TRUE;
  short value = 0, other = 0;
  // The camera counts projection, quality and save type from 0, the view and this dialog from 1.
  camera->SaveType(value);
  // OnOK takes the 1 off again: a stored 2 is held here as 3 and written back as 2.
  m_iSaveType = value + 1;
  text = nullptr;
  camera->SaveName(text);
  m_strSaveName = taken(text);
  camera->EnvironmentCode(m_iEnvironmentCode);
  camera->rotation(m_dRotation);

  COV4View& view = *m_pView;
  camera->projection(value);
  view.SetProjection(value + 1);
  camera->cx(value);
  camera->cy(other);
  view.SetResolution(value, other);
  camera->Quality(value);
  view.SetQualityLevel(value + 1);
  // The full double is kept beside the float given to the view, so that OnOK can tell an edited
  // noise from one that was only rounded.
  camera->Noise(m_dReadNoise);
  view.SetJitter(float(m_dReadNoise));
  camera->BouncesReflection(value);
  view.SetMaxReflectionBounces(value);
  camera->BouncesRefraction(value);
  view.SetMaxRefractionBounces(value);
  camera->SoftShadows(flag);
  view.SetSoftShadows(flag);
  camera->DOF(flag);
  view.SetDepthOfField(flag);
  camera->FStop(m_dReadFStop);
  view.SetFStop(float(m_dReadFStop));
  camera->BlurryReflections(flag);
  view.SetBlurryReflections(flag);
  camera->BlurryRefractions(flag);
  view.SetBlurryRefractions(flag);
  camera->Caustics(flag);
  view.SetCaustics(flag);
  camera->RecalculateLights(flag);
  view.SetRecalculateLights(flag);
  view.SetDaylightMode(interior ? 2 : 1);
  // The camera and the rotation field work in degrees, the view in radians, so 180 goes in as
  // about 3.14159. OnOK writes m_dRotation itself, which is still in degrees.
  view.SetRotation(degreeToRadian(m_dRotation));
  camera->SaveDistanceChannel(flag);
  view.SetDistanceBuffer(flag);
  camera->SaveMaterialChannel(flag);
  view.SetMaterialIdBuffer(flag);

  camera->RenderMethod(value);
  m_pDoc->SetRenderMethod(value);
  camera->SaveAlphaChannel(flag);
  if (COv3Environment* environment = m_pDoc->Environment()) environment->SetAlphaChannelOn(flag);
  // The camera must not stay open for reading while the dialog is up, or OnOK could not open it
  // for writing.
  camera->close();
  return TRUE;
}

// The point fields are switched to drawing units and the rotation field gets its range before
// UpdateData(FALSE) puts the numbers in. The list is filled from m_iEnvironmentCode, so ReadCamera
// must have run by then, as it has in the constructor.
BOOL COV4CameraPropertiesDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  for (COV4RealNumberEdit& edit : m_editPoints) edit.SetUseAcadUnits(TRUE);
  m_editRotation.Setup(0.0, 360.0, 1.0, 1, u"d", false);
  m_editRotation.SetValue(m_dRotation, true);
  FillEnvironmentList();
  EnableControls();
  UpdateData(FALSE);
  return TRUE;
}

// Runs in both directions. The edit controls are attached to their members before any number is
// exchanged through the same fields.
void COV4CameraPropertiesDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  static constexpr int kPoints[6] = {kEyeX, kEyeY, kEyeZ, kTargetX, kTargetY, kTargetZ};
  DDX_Control(dx, kLens, m_editLens);
  DDX_Control(dx, kAngle, m_editAngle);
  DDX_Control(dx, kRotation, m_editRotation);
  for (int i = 0; i < 6; ++i) DDX_Control(dx, kPoints[i], m_editPoints[i]);
  DDX_Text(dx, kName, m_strName);
  DDX_NKTRealNumber(dx, kLens, m_dLens);
  DDX_NKTRealNumber(dx, kAngle, m_dAngle);
  for (int i = 0; i < 3; ++i) {
    // The first three entries of kPoints are the eye and the last three the target: i = 1 pairs
    // kEyeY with m_eye[1] and kTargetY with m_target[1].
    DDX_NKTRealNumber(dx, kPoints[i], m_eye[i]);
    DDX_NKTRealNumber(dx, kPoints[i + 3], m_target[i]);
  }
  DDX_NKTRealNumber(dx, kRotation, m_dRotation);
  DDX_Check(dx, kVisible, m_bVisible);
  DDX_Check(dx, kOverride, m_bOverride);
  // The list is only read here. The opposite direction, selecting the entry of the camera's code,
  // is the work of FillEnvironmentList.
  if (dx->m_bSaveAndValidate) {
    const LRESULT selected = ::SendDlgItemMessageW(m_hWnd, kEnvironment, CB_GETCURSEL, 0, 0);
    m_iEnvironmentCode =
        selected == CB_ERR ? -1 : int(::SendDlgItemMessageW(m_hWnd, kEnvironment, CB_GETITEMDATA, WPARAM(selected), 0));
  }
}

// Lists the drawing's stored environments by name, with each one's code as item data, and selects
// the one the camera uses. Without the dictionary the list stays empty.
void COV4CameraPropertiesDlg::FillEnvironmentList() {
  ::SendDlgItemMessageW(m_hWnd, kEnvironment, CB_RESETCONTENT, 0, 0);
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, true);
  if (!dict) return;
  // The ids are collected first so that the dictionary is closed again before the entries
  // themselves are looked into.
  AcDbObjectIdArray entries;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; it && !it->done(); it->next()) entries.push_back(it->objectId());
  delete it;
  dict->close();
  for (const AcDbObjectId& id : entries) {
    CString name;
    int code = 0;
    // Entries of another class, and those whose name cannot be read, are left out.
    if (!IsObjectThisType(id, COV4EnvironmentStorage::desc()) || !GetEnvironmentStorageName(id, name, code)) continue;
    // The index the list answers is used instead of a counter: skipped entries, or a list that
    // sorts itself, would put a counter out of step.
    const LRESULT item = ::SendDlgItemMessageW(m_hWnd, kEnvironment, CB_ADDSTRING, 0, LPARAM(name.GetString()));
    // CB_ERR and CB_ERRSPACE are both negative; neither is an index that could carry the code.
    if (item < 0) continue;
    ::SendDlgItemMessageW(m_hWnd, kEnvironment, CB_SETITEMDATA, WPARAM(item), LPARAM(code));
    if (code == m_iEnvironmentCode) ::SendDlgItemMessageW(m_hWnd, kEnvironment, CB_SETCURSEL, WPARAM(item), 0);
  }
}

// Works from the members, not from the boxes on screen, so a caller reacting to a click has to run
// UpdateData(TRUE) first. For the walkabout camera the name and the override box are locked.
void COV4CameraPropertiesDlg::EnableControls() {
  ::EnableWindow(::GetDlgItem(m_hWnd, kEnvironment), m_bOverride);
  for (int id : {int(kName), int(kOverride), int(kNameLabel)}) ::EnableWindow(::GetDlgItem(m_hWnd, id), !m_bWalkabout);
}

BOOL COV4CameraPropertiesDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_KILLFOCUS && (id == kLens || id == kAngle)) {
    // The other field follows the one just left, at once.
    CNKTRealNumberEdit& left = id == kLens ? m_editLens : m_editAngle;
    CNKTRealNumberEdit& other = id == kLens ? m_editAngle : m_editLens;
    // An indeterminate field has no single number to convert, so the other one is left alone.
    if (!left.IsIndeterminate()) {
      const double value = left.GetValue();
      const double follows = id == kLens ? ov4_OvCamera::LensToAngle(value) : ov4_OvCamera::AngleToLens(value);
      // A length or angle whose counterpart is infinite or not a number changes neither the other
      // field nor the synced pair.
      if (std::isfinite(follows)) {
        other.SetValue(follows, true);
        // Recording both values marks them as matching, so OnOK finds nothing to reconcile and
        // keeps the angle as it is.
        m_dSyncedLens = id == kLens ? value : follows;
        m_dSyncedAngle = id == kLens ? follows : value;
      }
    }
    return COV4Dialog::OnCommand(wParam, lParam);
  }
  if (code == BN_CLICKED && id == kOverride) {
    // Brings m_bOverride up to date with the box, since EnableControls reads the member.
    UpdateData(TRUE);
    EnableControls();
    return TRUE;
  }
  if (code == BN_CLICKED && id == kRenderSettings) {
    ShowRenderSettings();
    return TRUE;
  }
  return COV4Dialog::OnCommand(wParam, lParam);
}

void COV4CameraPropertiesDlg::ShowRenderSettings() {
  UpdateData(TRUE);
  COV4ResourceOverride resources(true);
  // The caption is held in a local so that the pointer passed to the sheet stays valid for as long
  // as the sheet is open.
  const CNKTString caption = g_pOV4 ? g_pOV4->GetOV4String(1230, false) : CNKTString();
  // Whatever the sheet sets stays in the private view and document until OK.
  OV4CameraSettingsSheet(m_pView.get(), caption.Wide(), this, m_strSaveName.GetString(), m_iSaveType);
}

// Brings the fields in, settles the angle, then locks, opens and writes. IDOK is returned only
// after the camera has been written and closed.
void COV4CameraPropertiesDlg::OnOK() {
  UpdateData(TRUE);
  // The length wins over an angle typed after it; a pair nobody changed is kept as read.
  if (m_dLens != m_dSyncedLens || m_dAngle != m_dSyncedAngle) {
    // The camera is given only the angle, so a changed length has to be turned into one. This
    // catches an edit confirmed with the Enter key, where the field has not lost the focus and
    // OnCommand has not converted it.
    const double angle = ov4_OvCamera::LensToAngle(m_dLens);
    if (std::isfinite(angle)) m_dAngle = angle;
  }
  CAcadDocLock lock;
  if (lock.Failed()) return;  // nothing written: the dialog stays open
  // When the camera could not be read, the members hold nothing of it, and writing them would
  // replace its settings.
  ov4_OvCamera* camera = m_bRead ? open_camera(m_camera, AcDb::kForWrite) : nullptr;
  if (!camera) {
    // Nothing was written: the caller must not count an edit.
    EndDialog(IDCANCEL);
    return;
  }
  COV4View& view = *m_pView;
  camera->setVisible(m_bVisible);
  camera->setName(m_strName.GetString());
  camera->setIsInterior(m_bExterior ? 0 : 1);
  camera->setAngle(m_dAngle);
  camera->setCamera(AcGePoint3d(m_eye[0], m_eye[1], m_eye[2]));
  camera->setTarget(AcGePoint3d(m_target[0], m_target[1], m_target[2]));
  camera->setEnvironmentOverride(m_bOverride);
  int cx = 0, cy = 0;
  view.Resolution(cx, cy);
  camera->setCx(short(cx));
  camera->setCy(short(cy));
  camera->setProjection(short(view.Projection() - 1));
  camera->setSaveType(short(m_iSaveType - 1));
  camera->setSaveName(m_strSaveName.GetString());
  camera->setQuality(short(view.QualityLevel() - 1));
  // The view keeps noise and f-stop as floats: an unchanged one keeps the camera's own digits.
  const float jitter = view.Jitter(), fStop = view.FStop();
  // Both sides are compared as floats: a noise of 0.1 comes back from the view as about
  // 0.1000000015, equals float(0.1), and so 0.1 itself is written.
  camera->setNoise(jitter == float(m_dReadNoise) ? m_dReadNoise : double(jitter));
  camera->setBouncesReflection(short(view.MaxReflectionBounces()));
  camera->setBouncesRefraction(short(view.MaxRefractionBounces()));
  camera->setSoftShadows(view.SoftShadows());
  camera->setDOF(view.DepthOfField());
  camera->setFStop(fStop == float(m_dReadFStop) ? m_dReadFStop : double(fStop));
  camera->setBlurryReflections(view.BlurryReflections());
  camera->setBlurryRefractions(view.BlurryRefractions());
  camera->setCaustics(view.Caustics());
  camera->setRecalculateLights(view.RecalculateLights());
  camera->setRenderMethod(short(m_pDoc->RenderMethod()));
  // The alpha flag lives in the private document's environment. If there is none, the camera's own
  // value is read and written back unchanged.
  COv3Environment* environment = m_pDoc->Environment();
  int alpha = 0;
  if (environment) alpha = environment->AlphaChannelOn();
  else camera->SaveAlphaChannel(alpha);
  camera->setSaveAlphaChannel(alpha);
  camera->setSaveDistanceChannel(view.DistanceBuffer());
  camera->setSaveMaterialChannel(view.MaterialIdBuffer());
  camera->setEnvironmentCode(m_iEnvironmentCode);
  camera->setRotation(m_dRotation);
  // Closed before the dialog ends, so that the caller can open the camera straight away.
  camera->close();
  EndDialog(IDOK);
}

void COV4CameraPropertiesDlg::ShowHelp() { ShowHelpTopic(CString(u"Properties/idh_properties_camera")); }
