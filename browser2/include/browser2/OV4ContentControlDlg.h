#pragma once
// The content a drawing carries compared with this machine's libraries: one row per stored
// material or plant whose library copy differs, is missing or whose library is missing, with an
// action for each; OK writes the stored items into libraries, and items copied into a new library
// named after the drawing take the drawing's references with them.
#include <browser2/ComboListCtrl.h>
#include <browser2/OV4Dialog.h>

#include "dbmain.h"

#include <memory>
#include <vector>

class AcApDocument;
class AcDbEntity;

// What a row of the content list is about: its action, its issue and the stored object.
class CContentListItem {
 public:
  enum { kAskDefault = 32 };
  // Action kAskDefault takes the default action of the issue.
  CContentListItem(int issue, int action, AcDbObjectId content);
  virtual ~CContentListItem() = default;
  static int GetDefaultAction(int issue);
  // The texts of the issue and the action (a null pointer skips one), each at most 260 units.
  void GetStringsFromParams(WCHAR* issueText, WCHAR* actionText) const;
  // Sets the action whose text equals the action text exactly (a null pointer skips it).
  void GetParamsFromStrings(const WCHAR* issueText, const WCHAR* actionText);
  // The actions the issue allows, as texts; the index of the current action among them.
  int GetActionStringList(std::vector<CString>* out) const;
  int GetActionImageIndex() const;
  int GetIssueImageIndex() const;
  static int ActionStringId(int action);
  static int IssueStringId(int issue);

  int m_iAction;
  int m_iIssue;
  AcDbObjectId m_idContent;
};

class COV4ContentControlDlg : public COV4Dialog {
 public:
  enum {
    IDD = 2380,
    kList = 2220,
    kUpdate = 2240,
    kDoNothing = 2250,
    kCreate = 2261,
    kFrame = 2270,
  };
  COV4ContentControlDlg(AcApDocument* document, CWnd* parent = nullptr);
  ~COV4ContentControlDlg() override;

  // TRUE when some stored item differs from this machine's libraries.
  BOOL AreIssuesWithDWGContent();
  // Without asking: every stored item copied into a library named after the drawing in the
  // drawing's folder, and the drawing's references moved to it.
  BOOL DoCreateLocalLibraries();
  // Carries out every row's action; 0 when the user cancelled the name of the new library.
  BOOL CreateNewContent();
  BOOL DoContentControl(CContentListItem* item);
  int CheckIssueWithContent(AcDbObjectId content);
  void SetRadioButtons(int issues, int actions);
  // The names an item copied to the new library takes: "library\path" in the new library.
  void GetRemappedLibNameAndPath(CString& library, CString& path) const;
  BOOL HasContentBeenRemapped(int kind, const WCHAR* library, const WCHAR* path);
  BOOL RemapLayerAssignments();
  BOOL RemapACIAssignments();
  BOOL RemapBlockTable();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL DestroyWindow() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void ShowHelp() override;

  CComboListCtrl& List() { return m_list; }
  int RowCount() const { return int(m_items.size()); }
  CContentListItem* Row(int index) const;
  BOOL IsRemapped() const { return m_bRemapped; }
  BOOL LocalLibraries() const { return m_bLocalLibraries; }
  const CString& NewLibraryName() const { return m_strNewLibraryName; }

 protected:
  BOOL UpdateContentList();
  BOOL AddObjectToList(AcDbObjectId content);
  void AddListHeaders();
  void CreateImageList();
  void ClearContentList();
  void InsertListItem(CContentListItem* item, int image, const WCHAR* type, const WCHAR* name, const WCHAR* library,
                      const WCHAR* folder);
  BOOL WriteContentToLibrary(CContentListItem* item, BOOL copyToNewLibrary);
  void CheckEntityForOV3Data(AcDbEntity* entity);
  void OnItemchangedCcdContentlist();
  void OnRadioUpdate();
  void OnRadioDonothing();
  void OnRadioCreate();
  // Applies the button's action to every selected row and shows it.
  void ApplyToSelection(int forUpdateIssues, int forMissingIssues);
  void RefreshAction(int row);

 private:
  CComboListCtrl m_list;
  HIMAGELIST m_images = nullptr;
  AcApDocument* m_pDocument;
  BOOL m_bRemapped = FALSE;
  BOOL m_bLocalLibraries = FALSE;
  CString m_strNewLibraryName;
  // The rows' records, owned here; each row's item data points at one.
  std::vector<std::unique_ptr<CContentListItem>> m_items;
};
