#pragma once
// One choice out of a list the drawing offers: its seasons (kind 0), environments (1), cameras (2),
// batch jobs (3), layer states (4) or panoramas (5). A start text is looked up as a prefix, without
// regard to case, from the second entry on and the first last. OK takes the selected entry; with
// none selected it gives index -1 and an empty text, which callers take as no choice.
#include <browser2/OV4Dialog.h>

#include <vector>

#define OV4_GENERIC_LIST_TEMPLATE 12063

class COV4GenericListDlg : public COV4Dialog {
 public:
  enum { kLabel = 8096, kList = 8203 };

  explicit COV4GenericListDlg(unsigned listKind, CWnd* parent = nullptr);
  ~COV4GenericListDlg() override;

  void SetInitialIndexValue(int index) { m_nIndex = index; }
  void SetInitialStringValue(const WCHAR* text) { m_strInitial = text ? text : u""; }
  int GetIndexValue() const { return m_nIndex; }
  const WCHAR* GetStringValue() const { return m_strValue; }

  // The entries of a list kind in the current drawing, in the order shown.
  static std::vector<CString> Entries(unsigned listKind);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void ShowHelp() override;

 private:
  unsigned m_nKind;
  int m_nIndex = 0;
  CString m_strInitial;
  CString m_strValue;
};

// The list dialog as the commands reach it: IDOK with the entry chosen.
int OV4GenericListDialog(int listKind, CWnd* parent, CString& chosen);
