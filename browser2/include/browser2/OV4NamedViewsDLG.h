#pragma once
// The drawing's named views in a list: to pick one, to type the name of a new view, or (multiple
// selection) to tick several. The names chosen are read after DoModal returned IDOK.
#include <browser2/OV4Dialog.h>
#include <nkt/wide_string.h>

#include <vector>

#define OV4_NAMED_VIEWS_TEMPLATE 12031
// The longest view name the edit takes.
#define OV4_VIEW_NAME_CHARS 255

class COV4NamedViewsDLG : public COV4Dialog {
  DECLARE_MESSAGE_MAP()
 public:
  // Control ids of the template.
  enum { kNameLabel = 1011, kCheckAll = 1012, kList = 8079, kName = 8080 };

  // allowNewName: a new name may be typed; the current view is then not offered.
  explicit COV4NamedViewsDLG(int allowNewName, CWnd* parent = nullptr);

  // Before DoModal: check boxes in the list instead of the name edit.
  void SetMode(int multiSelect) { m_nMultiSelect = multiSelect; }
  // The typed or selected name, valid while the dialog object lives.
  const WCHAR* GetSelectedView() const { return m_strName; }
  // The names chosen with OK in list order; FALSE when there are none (or past the last).
  BOOL GetFirstCheckedView(CNKTString& name);
  BOOL GetNextCheckedView(CNKTString& name);

  BOOL OnInitDialog() override;
  // The OK button, Enter and a double click all end here.
  void OnOK() override;
  void ShowHelp() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void FillList();
  void UpdateOKButton();
  // The first selected row's name, or FALSE when no row is selected.
  BOOL SelectedName(CString& name) const;
  // With a new name allowed, a name that is a view's already is confirmed first; FALSE keeps the
  // dialog open.
  BOOL ConfirmName();
  void OnChangeName();
  void OnClickList(NMHDR* header, LRESULT* result);
  void OnDblclkList(NMHDR* header, LRESULT* result);
  void OnCheckAll();

 private:
  int m_nAllowNewName;
  int m_nMultiSelect = 0;
  CString m_strName;
  std::vector<CNKTString> m_results;
  size_t m_nReadAt = 0;
};
