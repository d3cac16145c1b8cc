// The plug-in's dialog base.
#include <browser2/OV4Dialog.h>

IMPLEMENT_DYNAMIC(COV4Dialog, CAcUiDialog)

COV4Dialog::COV4Dialog(UINT templateId, CWnd* parent, HINSTANCE resource) : CAcUiDialog(templateId, parent, resource) {
  OV4_TRACE();
  m_bPositionSaved = FALSE;
  SetDialogBackgroundColor(GetSysColor(COLOR_BTNFACE));
}

COV4Dialog::~COV4Dialog() {
  OV4_TRACE();
  m_backgroundBrush.DeleteObject();
}

void COV4Dialog::SetDialogBackgroundColor(COLORREF color) {
  OV4_TRACE();
  m_backgroundColor = color;
  m_backgroundBrush.DeleteObject();
  m_backgroundBrush.CreateSolidBrush(color);
}

void COV4Dialog::DoHelp() {
  OV4_TRACE();
  ShowHelp();
}

void COV4Dialog::ShowHelp() {
  OV4_TRACE();
  ShowHelpTopic(CString(u"idh_welcome"));
}

void COV4Dialog::EndModalLoop(int result) {
  OV4_TRACE();
  m_bPositionSaved = TRUE;
  GetWindowRect(&m_savedWindowRect);
  CAcUiDialog::EndModalLoop(result);
}

BOOL COV4Dialog::OnInitDialog() {
  OV4_TRACE();
  CAcUiDialog::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_pOV4 ? g_pOV4->GetAppIcon() : nullptr));
  if (m_bPositionSaved) {
    const RECT& r = m_savedWindowRect;
    MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  return TRUE;
}

HBRUSH COV4Dialog::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
  OV4_TRACE();
  HBRUSH base = CAdUiBaseDialog::OnCtlColor(dc, control, kind);
  if (kind != CTLCOLOR_STATIC) return base;
  WCHAR cls[64] = {};
  if (control) ::GetClassNameW(control->m_hWnd, cls, 64);
  if (lstrcmpW(cls, u"Edit") == 0 || lstrcmpW(cls, TRACKBAR_CLASSW) == 0) return base;
  dc->SetBkMode(TRANSPARENT);
  return m_backgroundBrush;
}

void COV4Dialog::OnHelp() {
  OV4_TRACE();
  ShowHelp();
}

BOOL COV4Dialog::OnHelpInfo(HELPINFO* info) {
  OV4_TRACE();
  ShowHelp();
  return CAdUiBaseDialog::OnHelpInfo(info);
}

BEGIN_MESSAGE_MAP(COV4Dialog, CAcUiDialog)
  ON_WM_CTLCOLOR()
  ON_WM_ERASEBKGND()
  ON_WM_SHOWWINDOW()
  ON_COMMAND(IDHELP, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
