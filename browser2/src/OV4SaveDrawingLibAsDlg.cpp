// The name of a library made from a drawing's content (or of a new camera), refused while it is
// empty or holds characters no file name may hold.
#include <browser2/OV4SaveDrawingLibAsDlg.h>

#include <nkt/file_utils.h>

IMPLEMENT_DYNAMIC(COV4SaveDrawingLibAsDlg, COV4Dialog)

COV4SaveDrawingLibAsDlg::COV4SaveDrawingLibAsDlg(CWnd* parent) : COV4Dialog(IDD, parent) {}

COV4SaveDrawingLibAsDlg::~COV4SaveDrawingLibAsDlg() = default;

void COV4SaveDrawingLibAsDlg::DoDataExchange(CDataExchange* dx) { COV4Dialog::DoDataExchange(dx); }

BOOL COV4SaveDrawingLibAsDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  ::SetDlgItemTextW(m_hWnd, kName, m_strName);
  ::CheckDlgButton(m_hWnd, kOption, UINT(m_iOption));
  if (m_bHideOption) {
    ::ShowWindow(::GetDlgItem(m_hWnd, kOption), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, kOptionLabel), SW_HIDE);
  }
  return TRUE;
}

void COV4SaveDrawingLibAsDlg::OnOK() {
  WCHAR name[MAX_PATH] = {};
  ::GetDlgItemTextW(m_hWnd, kName, name, MAX_PATH);
  int refusal = 0;
  if (!name[0]) refusal = 784;
  else if (!NKTIsValidFileName(name)) refusal = 788;
  if (refusal) {
    const CNKTString text = g_pOV4 ? g_pOV4->GetOV4String(refusal, false) : CNKTString();
    ::MessageBoxW(m_hWnd, text.Wide(), u"Orvista", MB_OK | MB_ICONINFORMATION);
    return;
  }
  m_strName = name;
  m_iOption = int(::IsDlgButtonChecked(m_hWnd, kOption));
  COV4Dialog::OnOK();
}

void COV4SaveDrawingLibAsDlg::ShowHelp() { ShowHelpTopic(CString(u"Content_Browser/idh_contentbrowser")); }
