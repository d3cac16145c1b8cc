// The missing-content list: one row per file or content object this machine cannot find, its kind,
// library and item in the content namespace's language, and the list printed on request.
#include <browser2/NKTListCtrlPrinter.h>
#include <browser2/OV4MissingContentDlg.h>

#include <adscodes.h>

// Collects records of missing content and shows them as a four-column list that can be printed.
// Records are added before the dialog opens; AddRecord only stores them, and OnInitDialog builds
// the columns and then has AddRecordsToList turn the records into rows. A record added later does
// not show until AddRecordsToList runs again. Printing works from the list control, not from the
// records.
COV4MissingContentDlg::COV4MissingContentDlg(CWnd* parent) : COV4Dialog(IDD, parent) {}

COV4MissingContentDlg::~COV4MissingContentDlg() = default;

BOOL COV4MissingContentDlg::AddRecord(const WCHAR* fileName, const WCHAR* library, const WCHAR* item,
                                      tagMYLIBRARYTYPE kind) {
  COV4MissingContentRecord record;
  // A null argument is stored as an empty string, so the row building never meets a null pointer
  // from here.
  record.m_strFileName = fileName ? fileName : u"";
  record.m_strLibrary = library ? library : u"";
  record.m_strItem = item ? item : u"";
  record.m_kind = kind;
  m_records.push_back(record);
  m_bEmpty = FALSE;
  return TRUE;
}

void COV4MissingContentDlg::ClearAllRecords() {
  m_records.clear();
  m_bEmpty = TRUE;
}

// The string ids do not follow the order of the kinds: 4 gives 915, while 5, 16 and 17 give 912,
// 913 and 914. A kind with no case of its own, such as 2, gets 916.
int COV4MissingContentDlg::KindStringId(tagMYLIBRARYTYPE kind) {
  switch (int(kind)) {
    case 0: return 910;
    case 1: return 911;
    case 4: return 915;
    case 5: return 912;
    case 16: return 913;
    case 17: return 914;
    default: return 916;
  }
}

void COV4MissingContentDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kPrint, m_buttonPrint);
  DDX_Control(dx, kList, m_list);
}

BOOL COV4MissingContentDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  m_buttonPrint.AutoLoad(FALSE);
  const struct {
    int title, width;
  } columns[] = {{700, 150}, {705, 80}, {703, 100}, {704, 200}};
  // The index given here is the column number that AddRecordsToList writes to, so the order of the
  // table above and the numbers 1 to 3 there must change together.
  int index = 0;
  for (const auto& c : columns)
    m_list.InsertColumn(index++, g_pOV4 ? g_pOV4->GetOV4String(c.title, false).Wide() : u"", LVCFMT_LEFT, c.width);
  m_list.SetExtendedStyle(LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES);
  AddRecordsToList();
  return TRUE;
}

int COV4MissingContentDlg::AddRecordsToList() {
  // Emptying the list first lets this run again without doubling the rows.
  m_list.DeleteAllItems();
  int result = 0;
  for (const COV4MissingContentRecord& record : m_records) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), record.m_strFileName);
    const CNKTString kind = g_pOV4 ? g_pOV4->GetOV4String(KindStringId(record.m_kind), false) : CNKTString();
    m_list.SetItemText(row, 1, kind.Wide());
    m_list.SetItemText(row, 2, GetLocalizedContentText(CNKTString(LPCWSTR(record.m_strLibrary))).Wide());
    // The return value is that of the last row's last cell, and stays 0 when there are no records.
    result = m_list.SetItemText(row, 3, GetLocalizedContentText(CNKTString(LPCWSTR(record.m_strItem))).Wide());
  }
  return result;
}

void COV4MissingContentDlg::OnButtonPrint() {
  CNKTListCtrlPrinter printer(&m_list, 0);
  // Without the application object the list is still printed, but with no title or footer set.
  if (g_pOV4) {
    printer.SetTitle(g_pOV4->GetOV4String(902, false).Wide());
    printer.SetFooter(g_pOV4->GetOV4String(14, false).Wide());
  }
  printer.Print();
}

BOOL COV4MissingContentDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kPrint && HIWORD(wParam) == BN_CLICKED) {
    OnButtonPrint();
    return TRUE;
  }
  return COV4Dialog::OnCommand(wParam, lParam);
}

LRESULT COV4MissingContentDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // AutoCAD sends this message to ask whether a dialog keeps the focus, so it is answered here and
  // does not reach the base.
  if (message == WM_ACAD_KEEPFOCUS) return onAcadKeepFocus(wParam, lParam);
  return COV4Dialog::WindowProc(message, wParam, lParam);
}

void COV4MissingContentDlg::OnCancel() { EndDialog(IDCANCEL); }

void COV4MissingContentDlg::ShowHelp() { ShowHelpTopic(CString(u"Content_Browser/idh_contentbrowser")); }
