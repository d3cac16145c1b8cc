#pragma once
// The system report program: one dialog that asks where to save the report and writes it.
#include <afxwin.h>

#define IDD_OV4SYSTEMREPORT_DIALOG 102
#define IDR_MAINFRAME 128

class COV4SystemReportDlg : public CDialog {
 public:
  explicit COV4SystemReportDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  HICON m_hIcon = nullptr;
};

class COV4SystemReportApp : public CWinApp {
 public:
  // Shows the dialog; FALSE always, so the program ends when the dialog closes.
  BOOL InitInstance() override;
};
