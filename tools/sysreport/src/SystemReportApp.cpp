// The system report's dialog and application.
#include "SystemReportApp.h"

#include "SystemReportWriter.h"

#include <afxdlgs.h>
#include <win32/resources.h>
#include <win32/text.h>

// Runs the program as a single modal dialog. InitInstance shows it, and Save leads through OnOK to
// a file prompt, then to a CSystemReportWriter for the chosen path, and last to the closing of the
// dialog.
COV4SystemReportDlg::COV4SystemReportDlg(CWnd* parent) : CDialog(IDD_OV4SYSTEMREPORT_DIALOG, parent) {
  m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

BOOL COV4SystemReportDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  return TRUE;
}

void COV4SystemReportDlg::OnOK() {
  CFileDialog save(FALSE, u".ov4report", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   u"Orvista Report Files (*.ov4report)|*.ov4report||", this);
  if (save.DoModal() != IDOK) return;  // the dialog stays open
  CSystemReportWriter writer(utf16_to_ansi(std::u16string_view(save.GetPathName())).c_str());
  writer.WriteReport();
  CDialog::OnOK();
}

BOOL COV4SystemReportApp::InitInstance() {
  COV4SystemReportDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  // The dialog is a local object, so the pointer to it is cleared before it goes out of scope.
  m_pMainWnd = nullptr;
  return FALSE;
}
