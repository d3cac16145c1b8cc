#pragma once
// The print dialog and the print job's information, over the window layer's print dialog (answered
// by the scriptable user on the virtual printer); the file dialog over the window layer's
// explorer-style open and save dialogs.
#include <afxwin.h>
#include <win32/commdlg.h>

#include <algorithm>
#include <string>

// The open or save dialog. Its window is the child dialog inside the common dialog's frame (its
// GetParent): the program's template when OFN_ENABLETEMPLATE names one (m_ofn.hInstance,
// m_ofn.lpTemplateName), else an empty one; the dialog's notifications reach the virtual handlers.
// The filter is the class library's text, "|" between the texts and "||" at its end. The Vista
// style is honoured on Windows 6 and later only; on the versions this layer reports, the dialog
// is the explorer-style one with the hook.
class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)

 public:
  explicit CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                       CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
  ~CFileDialog() override;

  // IDOK when a file was chosen, IDCANCEL otherwise.
  INT_PTR DoModal() override;
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;

  OPENFILENAMEW m_ofn{};
  BOOL m_bOpenFileDialog;
  BOOL m_bVistaStyle;

 protected:
  // FALSE accepts the chosen file; TRUE keeps the dialog open.
  virtual BOOL OnFileNameOK() { return FALSE; }
  virtual void OnInitDone() {}
  virtual void OnFileNameChange() {}
  virtual void OnFolderChange() {}
  virtual void OnTypeChange() {}
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  static UINT_PTR HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::u16string m_strFilter;  // the texts ended by zeros, as the window layer reads them
  std::u16string m_strDefExt;  // without its dot
  WCHAR m_szFileName[4096] = {};
  WCHAR m_szFileTitle[64] = {};
};

class CPrintDialog : public CDialog {
 public:
  // A print-setup dialog (printSetupOnly) or the print dialog itself, with the PD_ flags given.
  explicit CPrintDialog(BOOL printSetupOnly, DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                                          PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                        CWnd* parent = nullptr)
      : m_pParent(parent) {
    m_pd.lStructSize = sizeof(PRINTDLGW);
    m_pd.Flags = flags | (printSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
    m_pd.nFromPage = m_pd.nToPage = m_pd.nMinPage = m_pd.nMaxPage = 0xFFFF;
    m_pd.nCopies = 1;
  }
  // The printer settings the dialog handed out are freed with it, unless the application keeps them
  // (CWinApp::DoPrintDialog).
  ~CPrintDialog() {
    CWinApp* app = AfxGetApp();
    if (m_pd.hDevMode && !(app && app->m_hDevMode == m_pd.hDevMode)) GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames && !(app && app->m_hDevNames == m_pd.hDevNames)) GlobalFree(m_pd.hDevNames);
  }
  CPrintDialog(const CPrintDialog&) = delete;
  CPrintDialog& operator=(const CPrintDialog&) = delete;
  // IDOK with a printer DC to be had, IDCANCEL otherwise.
  INT_PTR DoModal() override {
    m_pd.hwndOwner = m_pParent ? m_pParent->m_hWnd : nullptr;
    return PrintDlgW(&m_pd) ? IDOK : IDCANCEL;
  }
  // The DC of the chosen printer; the caller deletes it.
  HDC GetPrinterDC() const { return m_pd.hDC; }
  int GetCopies() const { return m_pd.nCopies; }

  PRINTDLGW m_pd{};

 private:
  CWnd* m_pParent;
};

// A print job's pages and the part of the page being drawn.
class CPrintInfo {
 public:
  CPrintInfo() {
    m_pPD = new CPrintDialog(FALSE);
    SetMinPage(1);
    SetMaxPage(0xFFFF);
  }
  ~CPrintInfo() { delete m_pPD; }
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  void SetMinPage(UINT page) { m_pPD->m_pd.nMinPage = WORD(page); }
  void SetMaxPage(UINT page) { m_pPD->m_pd.nMaxPage = WORD(page); }
  UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
  UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
  // Without page numbers chosen the job runs from the first to the last page.
  UINT GetFromPage() const { return (m_pPD->m_pd.Flags & PD_PAGENUMS) ? m_pPD->m_pd.nFromPage : GetMinPage(); }
  UINT GetToPage() const { return (m_pPD->m_pd.Flags & PD_PAGENUMS) ? m_pPD->m_pd.nToPage : GetMaxPage(); }

  CPrintDialog* m_pPD;
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  CRect m_rectDraw;
};
