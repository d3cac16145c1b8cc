// The daylight opening's placement and size dialogs and the ground plane's dialog.
#include <browser2/OV4DaylightDialogs.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4LocalizedFileDialog.h>
#include <browser2/OV4SSPidlMgr.h>
#include <browser2/PidlMgr.h>
#include <browser2/ShellUtilities.h>
#include <browser2/Utility.h>

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "ov3objects/scene.h"

namespace {

// Three dialogs that edit values in their own members and hand them over only when the user
// accepts. DoDataExchange moves the values both ways, so handlers call UpdateData(TRUE) to collect
// what was typed before they change a member, and UpdateData(FALSE) to show the result. The
// opening size is read from and written to the current drawing's document storage, with a
// conversion between metres and drawing units; the ground plane works on the environment given to
// its constructor.
COV4Doc* current_doc() {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return host ? host->SpecificAcadDoc(curDoc()) : nullptr;
}

}  // namespace

COV4DaylightSourceInsertTypeDLG::COV4DaylightSourceInsertTypeDLG(CWnd* parent)
    : COV4Dialog(OV4_DAYLIGHT_INSERT_TYPE_TEMPLATE, parent) {}

// The type is an offset from the first radio button, so the two buttons need consecutive ids.
// Reading back gives 1 only if the second is checked, otherwise 0.
void COV4DaylightSourceInsertTypeDLG::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate) {
    ::CheckRadioButton(m_hWnd, kFirstType, kFirstType + 1, kFirstType + m_iInsertType);
    return;
  }
  m_iInsertType = ::IsDlgButtonChecked(m_hWnd, kFirstType + 1) == BST_CHECKED ? 1 : 0;
}

void COV4DaylightSourceInsertTypeDLG::ShowHelp() { ShowHelpTopic(CString(u"Lights/idh_light_daylight")); }

COV4DaylightOpeningSizeDlg::COV4DaylightOpeningSizeDlg(CWnd* parent)
    : COV4Dialog(OV4_DAYLIGHT_OPENING_SIZE_TEMPLATE, parent) {}

BOOL COV4DaylightOpeningSizeDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  m_editHeight.SetUseAcadUnits(TRUE);
  m_editWidth.SetUseAcadUnits(TRUE);
  if (COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(curDoc(), TRUE) : nullptr) {
    m_dHeight = storage->GetDaylightHeight();
    m_dWidth = storage->GetDaylightWidth();
    storage->close();
    // The storage keeps metres; without the drawing's document they are shown as they are.
    if (COV4Doc* doc = current_doc(); doc && doc->OV4Scale() != 0) {
      // The scale is metres per drawing unit: at 0.0254 a stored 1.27 is shown as 50, and OnOK
      // multiplies 50 by 0.0254 to store 1.27 again. A zero scale is skipped to avoid dividing by
      // it.
      m_dHeight /= doc->OV4Scale();
      m_dWidth /= doc->OV4Scale();
    }
  }
  UpdateData(FALSE);
  return TRUE;
}

void COV4DaylightOpeningSizeDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kHeight, m_editHeight);
  DDX_Control(dx, kWidth, m_editWidth);
  DDX_NKTRealNumber(dx, kHeight, m_dHeight);
  DDX_NKTRealNumber(dx, kWidth, m_dWidth);
}

// The dialog hides itself so that the user can reach the drawing. A cancelled or failed pick
// leaves the value as it was.
void COV4DaylightOpeningSizeDlg::PickDistance(const WCHAR* prompt, double& value) {
  ::ShowWindow(m_hWnd, SW_HIDE);
  double picked = 0;
  if (acedGetDist(nullptr, prompt, &picked) == RTNORM) value = picked;
  ::ShowWindow(m_hWnd, SW_SHOW);
}

BOOL COV4DaylightOpeningSizeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && (id == kPickHeight || id == kPickWidth)) {
    // Collects both edits first; otherwise the refresh after the pick would overwrite a size typed
    // in the other field.
    UpdateData(TRUE);
    if (id == kPickHeight) PickDistance(u"Pick Daylight Opening Height: ", m_dHeight);
    else PickDistance(u"Pick Daylight Opening Width: ", m_dWidth);
    UpdateData(FALSE);
    return TRUE;
  }
  return COV4Dialog::OnCommand(wParam, lParam);
}

void COV4DaylightOpeningSizeDlg::OnOK() {
  UpdateData(TRUE);
  // The lock is held until the method returns, so it covers the writes and the closing of the
  // storage.
  CAcadDocLock lock;
  // Without the lock nothing can be written: the dialog stays open.
  if (lock.Failed()) return;
  COV4Doc* doc = current_doc();
  COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(curDoc(), TRUE) : nullptr;
  if (doc && storage && storage->upgradeOpen() == Acad::eOk) {
    storage->SetDaylightHeight(doc->OV4Scale() * m_dHeight);
    storage->SetDaylightWidth(doc->OV4Scale() * m_dWidth);
  }
  // Closes the storage whether or not the upgrade succeeded, since it was opened by the request
  // above.
  if (storage) storage->close();
  EndDialog(IDOK);
}

void COV4DaylightOpeningSizeDlg::ShowHelp() { ShowHelpTopic(CString(u"Lights/idh_light_daylight")); }

// ---- Ground plane -------------------------------------------------------------------------------

namespace {

// The text shown in both name fields when there is no material; OnOK recognises it by comparing
// with this same string. The static empty string gives the returned reference something lasting to
// refer to when g_pOV4 is null.
const CNKTString& no_material() {
  static const CNKTString none;
  return g_pOV4 ? g_pOV4->GetOV4String(35, false) : none;
}

}  // namespace

// The environment is kept as a plain pointer and must outlive the dialog. It may be null: the
// dialog then starts with no material, and OnOK writes nothing.
COV4GroundPlaneDlg::COV4GroundPlaneDlg(COv3Environment* environment, CWnd* parent)
    : COV4Dialog(OV4_GROUND_PLANE_TEMPLATE, parent), m_pEnvironment(environment) {
  if (m_pEnvironment) {
    WCHAR name[512] = {}, library[512] = {};
    if (m_pEnvironment->GroundPlaneMaterial(name, library) > 0) {
      m_strMaterial = name;
      m_strLibrary = library;
    }
    m_dHeight = m_pEnvironment->GroundPlaneHeight();
  }
  // A material needs both names, so if either is missing both fields show the marker.
  if (m_strLibrary.IsEmpty() || m_strMaterial.IsEmpty()) m_strLibrary = m_strMaterial = no_material();
}

BOOL COV4GroundPlaneDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  m_editHeight.SetUseAcadUnits(TRUE);
  UpdateData(FALSE);
  UpdatePreview();
  return TRUE;
}

void COV4GroundPlaneDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kHeight, m_editHeight);
  // The height is taken only while the edit shows a number.
  DDX_NKTRealNumber(dx, kHeight, m_dHeight);
  WCHAR text[512] = {};
  if (!dx->m_bSaveAndValidate) {
    ::SetDlgItemTextW(m_hWnd, kLibrary, m_strLibrary.Wide());
    ::SetDlgItemTextW(m_hWnd, kMaterial, m_strMaterial.Wide());
    return;
  }
  ::GetDlgItemTextW(m_hWnd, kLibrary, text, 512);
  m_strLibrary = text;
  ::GetDlgItemTextW(m_hWnd, kMaterial, text, 512);
  m_strMaterial = text;
}

// Looks the material up by the names in the members, not the controls, so callers update the
// members first. If the item or its thumbnail cannot be had, a null bitmap clears the old picture.
void COV4GroundPlaneDlg::UpdatePreview() {
  ITEMIDLIST* item = COV4SSPidlMgr::GetFullyQualifiedPidl(0, m_strLibrary.Wide(), m_strMaterial.Wide());
  HBITMAP thumbnail = nullptr;
  if (!item || !COV4ShellUtilities::ExtractThumbnailImage(item, thumbnail, 120, 120)) thumbnail = nullptr;
  COV4SSPidlMgr::Delete(item);
  HGDIOBJ old = reinterpret_cast<HGDIOBJ>(
      ::SendDlgItemMessageW(m_hWnd, kPreview, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(thumbnail)));
  // STM_SETIMAGE returns the bitmap shown before, and the dialog has to delete it or each refresh
  // would leak one.
  if (old && old != thumbnail) ::DeleteObject(old);
}

void COV4GroundPlaneDlg::ChooseMaterial() {
  UpdateData(TRUE);
  COV4Material material;
  CNKTString start;
  // The chooser opens at the present material only if that material loads; otherwise it gets no
  // starting path.
  if (material.Load(m_strMaterial.Wide(), m_strLibrary.Wide()) >= 1) start = m_strLibrary + u"\\" + m_strMaterial;
  LPITEMIDLIST chosen = nullptr;
  {
    COV4ResourceOverride resources(TRUE);
    COV4LocalizedFileDialog dialog(TRUE, 0, start.IsEmpty() ? nullptr : start.Wide(), this, nullptr);
    if (dialog.DoModal() != IDOK) return;
    // Copied while the dialog still exists, because the item is needed after this block ends. The
    // copy is freed at the end of the method.
    chosen = CPidlMgr().Copy(dialog.GetPidl());
  }
  WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
  if (chosen && CPidlMgr().GetLibraryNameAndPath(chosen, library, path)) {
    UpdateData(TRUE);
    m_strLibrary = library;
    m_strMaterial = path;
    UpdateData(FALSE);
    UpdatePreview();
  }
  CPidlMgr().Delete(chosen);
}

// Resets only the dialog's fields; the environment keeps its values until OnOK.
void COV4GroundPlaneDlg::Clear() {
  UpdateData(TRUE);
  m_strLibrary = m_strMaterial = no_material();
  m_dHeight = 0;
  UpdateData(FALSE);
  UpdatePreview();
}

BOOL COV4GroundPlaneDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED && id == kChooseMaterial) return ChooseMaterial(), TRUE;
  if (code == BN_CLICKED && id == kClear) return Clear(), TRUE;
  // Typed names are taken when the field loses focus, so the preview is not rebuilt at every
  // keystroke.
  if (code == EN_KILLFOCUS && (id == kLibrary || id == kMaterial)) {
    UpdateData(TRUE);
    UpdatePreview();
    return TRUE;
  }
  return COV4Dialog::OnCommand(wParam, lParam);
}

void COV4GroundPlaneDlg::OnOK() {
  UpdateData(TRUE);
  const CNKTString& none = no_material();
  // The marker in either field, whatever its case, means no material, and both names are then
  // stored empty.
  if (u16icmp(m_strLibrary.Wide(), none.Wide()) == 0 || u16icmp(m_strMaterial.Wide(), none.Wide()) == 0) {
    m_strLibrary = m_strMaterial = CNKTString();
  } else {
    COV4Material material;
    // A name that does not load is reported and the dialog stays open, with the environment still
    // untouched.
    if (material.Load(m_strMaterial.Wide(), m_strLibrary.Wide()) < 1) {
      const CNKTString path = m_strLibrary + u"\\" + m_strMaterial;
      CString message;
      // String 275 is used as a format with the path as its one argument, so its text must keep a
      // matching placeholder.
      message.Format(g_pOV4 ? g_pOV4->GetOV4String(275, false).Wide() : u"%s", path.Wide());
      ::MessageBoxW(m_hWnd, message, g_pOV4 ? g_pOV4->GetOV4String(14, false).Wide() : u"", MB_OK | MB_ICONERROR);
      return;
    }
  }
  if (m_pEnvironment) {
    m_pEnvironment->SetGroundPlaneHeight(m_dHeight);
    m_pEnvironment->SetGroundPlaneMaterial(m_strMaterial.Wide(), m_strLibrary.Wide());
  }
  EndDialog(IDOK);
}

void COV4GroundPlaneDlg::ShowHelp() { ShowHelpTopic(CString(u"Environment/idh_environment_groundplane")); }
