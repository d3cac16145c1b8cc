#pragma once
// Asks for one name that becomes a file name, with an optional check box below it: the library
// that receives content copied out of a drawing (the box: new libraries in the drawing's folder),
// or, with the box hidden, the name of a new camera.
#include <browser2/OV4Dialog.h>

class COV4SaveDrawingLibAsDlg : public COV4Dialog {
  DECLARE_DYNAMIC(COV4SaveDrawingLibAsDlg)
 public:
  enum { IDD = 12095, kName = 8085, kOption = 4334, kOptionLabel = 7088 };
  explicit COV4SaveDrawingLibAsDlg(CWnd* parent = nullptr);
  ~COV4SaveDrawingLibAsDlg() override;

  void SetName(const WCHAR* name) { m_strName = name ? name : u""; }
  CString GetName() const { return m_strName; }
  void SetOption(int option) { m_iOption = option; }
  int GetOption() const { return m_iOption; }
  void HideOption() { m_bHideOption = TRUE; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // An empty name (string 784) or one that cannot be a file name (string 788) keeps the dialog
  // open.
  void OnOK() override;
  void ShowHelp() override;

 private:
  CString m_strName;
  int m_iOption = BST_UNCHECKED;
  BOOL m_bHideOption = FALSE;
};
