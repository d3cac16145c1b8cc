// The daylight-mode question of a sun-lit rendering.
#include <browser2/OV4DaylightModeDlg.h>

#include <browser2/OV4.h>
#include <browser2/Utility.h>

// Lets the user choose between interior and exterior daylight and keeps the answer in the dialog's
// members. The radio index m_iRadio (0, 1, or -1 for none) seeds the controls, and OK stays
// disabled until an index is given or a radio is clicked. OnOK reads the controls back and turns
// the index into the mode, which the caller can use once the dialog has ended with IDOK.
COV4DaylightModeDlg::COV4DaylightModeDlg(CWnd* parent) : CDialog(OV4_DAYLIGHT_MODE_TEMPLATE, parent) {}

BOOL COV4DaylightModeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_pOV4 ? g_pOV4->GetAppIcon() : nullptr));
  ::CheckDlgButton(m_hWnd, kAlwaysAsk, m_iAlwaysAsk ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, kInterior, m_iRadio == 0 ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, kExterior, m_iRadio == 1 ? BST_CHECKED : BST_UNCHECKED);
  if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::EnableWindow(ok, m_iRadio >= 0);
  return TRUE;
}

void COV4DaylightModeDlg::ReadRadio() {
  m_iRadio = ::IsDlgButtonChecked(m_hWnd, kInterior) == BST_CHECKED   ? 0
             : ::IsDlgButtonChecked(m_hWnd, kExterior) == BST_CHECKED ? 1
                                                                       : -1;
}

BOOL COV4DaylightModeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && (id == kInterior || id == kExterior)) {
    if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::EnableWindow(ok, TRUE);
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && id == IDHELP) {
    ShowHelpTopic(CString(u"Lights/idh_light_daylight"));
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void COV4DaylightModeDlg::OnOK() {
  m_iAlwaysAsk = ::IsDlgButtonChecked(m_hWnd, kAlwaysAsk) == BST_CHECKED ? 1 : 0;
  ReadRadio();
  // The mode numbers run opposite to the radio indices: interior, index 0, gives 2 and exterior,
  // index 1, gives 1; 0 means nothing was chosen and keeps the dialog open.
  m_iDaylightMode = m_iRadio == 0 ? 2 : m_iRadio == 1 ? 1 : 0;
  if (m_iDaylightMode == 0) {
    if (g_pOV4) g_pOV4->MessageBoxW(m_hWnd, 6005, 14, MB_ICONINFORMATION);
    return;
  }
  EndDialog(IDOK);
}

BOOL COV4DaylightModeDlg::OnHelpInfo(HELPINFO*) {
  ShowHelpTopic(CString(u"Lights/idh_light_daylight"));
  return TRUE;
}

BEGIN_MESSAGE_MAP(COV4DaylightModeDlg, CDialog)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
