#pragma once
// The list of what a drawing uses that this machine cannot find (image files and image-based
// content objects), shown before a model load so that the user can stop it. The dialog only
// collects and shows records; its owner fills it, shows it when something was added, and clears it
// before the next collection.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4Dialog.h>
#include <ov4_nse3/ItemData.h>

#include <vector>

struct COV4MissingContentRecord {
  CString m_strFileName;
  CString m_strLibrary;
  CString m_strItem;
  tagMYLIBRARYTYPE m_kind = LT_MATERIALS;
};

class COV4MissingContentDlg : public COV4Dialog {
 public:
  enum { IDD = 12040, kPrint = 2120, kList = 8097 };
  explicit COV4MissingContentDlg(CWnd* parent = nullptr);
  ~COV4MissingContentDlg() override;

  // Appends one record (duplicates are kept); always TRUE.
  BOOL AddRecord(const WCHAR* fileName, const WCHAR* library, const WCHAR* item, tagMYLIBRARYTYPE kind);
  void ClearAllRecords();
  // TRUE while nothing was added since the last clearing.
  BOOL IsEmpty() const { return m_bEmpty; }
  const std::vector<COV4MissingContentRecord>& Records() const { return m_records; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnCancel() override;
  void ShowHelp() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The kind's text in the list: strings 910 to 915, 916 for a kind it does not know.
  static int KindStringId(tagMYLIBRARYTYPE kind);

 protected:
  // One row per record, in order; the last insertion's answer.
  int AddRecordsToList();
  void OnButtonPrint();
  LONG onAcadKeepFocus(WPARAM, LPARAM) { return TRUE; }

 private:
  COV4BitmapButton m_buttonPrint;
  CListCtrl m_list;
  std::vector<COV4MissingContentRecord> m_records;
  BOOL m_bEmpty = TRUE;
};
