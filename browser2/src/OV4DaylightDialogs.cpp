// The daylight opening's placement and size dialogs.
#include <browser2/OV4DaylightDialogs.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/Utility.h>

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"

namespace {

COV4Doc* current_doc() {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return host ? host->SpecificAcadDoc(curDoc()) : nullptr;
}

// A length shown in the drawing's units, and read back from them (FALSE when it is no length).
void show_length(CWnd* dialog, int id, double value) {
  WCHAR text[256] = {};
  acdbRToS(value, -1, -1, text);
  ::SetDlgItemTextW(dialog->m_hWnd, id, text);
}
BOOL read_length(CWnd* dialog, int id, double& value) {
  WCHAR text[256] = {};
  ::GetDlgItemTextW(dialog->m_hWnd, id, text, 256);
  double v = 0;
  if (acdbDisToF(text, -1, &v) != RTNORM) return FALSE;
  value = v;
  return TRUE;
}

}  // namespace

COV4DaylightSourceInsertTypeDLG::COV4DaylightSourceInsertTypeDLG(CWnd* parent)
    : COV4Dialog(OV4_DAYLIGHT_INSERT_TYPE_TEMPLATE, parent) {}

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
  if (COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(curDoc(), TRUE) : nullptr) {
    m_dHeight = storage->GetDaylightHeight();
    m_dWidth = storage->GetDaylightWidth();
    storage->close();
    // The storage keeps metres; without the drawing's document they are shown as they are.
    if (COV4Doc* doc = current_doc(); doc && doc->OV4Scale() != 0) {
      m_dHeight /= doc->OV4Scale();
      m_dWidth /= doc->OV4Scale();
    }
  }
  show_length(this, kHeight, m_dHeight);
  show_length(this, kWidth, m_dWidth);
  return TRUE;
}

void COV4DaylightOpeningSizeDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate) {
    show_length(this, kHeight, m_dHeight);
    show_length(this, kWidth, m_dWidth);
    return;
  }
  read_length(this, kHeight, m_dHeight);
  read_length(this, kWidth, m_dWidth);
}

void COV4DaylightOpeningSizeDlg::PickDistance(const WCHAR* prompt, double& value) {
  ::ShowWindow(m_hWnd, SW_HIDE);
  double picked = 0;
  if (acedGetDist(nullptr, prompt, &picked) == RTNORM) value = picked;
  ::ShowWindow(m_hWnd, SW_SHOW);
}

BOOL COV4DaylightOpeningSizeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && (id == kPickHeight || id == kPickWidth)) {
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
  CAcadDocLock lock;
  // Without the lock nothing can be written: the dialog stays open.
  if (lock.Failed()) return;
  COV4Doc* doc = current_doc();
  COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(curDoc(), TRUE) : nullptr;
  if (doc && storage && storage->upgradeOpen() == Acad::eOk) {
    storage->SetDaylightHeight(doc->OV4Scale() * m_dHeight);
    storage->SetDaylightWidth(doc->OV4Scale() * m_dWidth);
  }
  if (storage) storage->close();
  EndDialog(IDOK);
}

void COV4DaylightOpeningSizeDlg::ShowHelp() { ShowHelpTopic(CString(u"Lights/idh_light_daylight")); }
