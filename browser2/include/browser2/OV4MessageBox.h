#pragma once
// A question with OK and Cancel and a check box whose state survives either answer. The user
// answers it as he answers every message box (the check box keeps the state it was given).
#include <afxwin.h>
#include <nkt/wide_string.h>

class COV4MessageBox {
 public:
  explicit COV4MessageBox(CWnd* parent = nullptr) : m_pParent(parent) {}
  virtual ~COV4MessageBox() = default;
  void SetTitle(const WCHAR* text) { m_strTitle = text; }
  void SetMessage(const WCHAR* text) { m_strMessage = text; }
  void SetCheckBoxText(const WCHAR* text) { m_strCheck = text; }
  void SetOKText(const WCHAR* text) { m_strOK = text; }
  void SetCancelText(const WCHAR* text) { m_strCancel = text; }
  void SetCheck(int check) { m_nCheck = check; }
  int GetCheck() const { return m_nCheck; }
  // IDOK (1) for OK.
  virtual INT_PTR DoModal();

 private:
  CWnd* m_pParent;
  CNKTString m_strTitle, m_strMessage, m_strCheck, m_strOK, m_strCancel;
  int m_nCheck = 0;
};
