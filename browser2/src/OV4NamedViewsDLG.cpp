// The named views dialog.
#include <browser2/OV4NamedViewsDLG.h>

#include <nkt/string_table.h>
#include <win32/commctrl.h>
#include <win32/list_view_checks.h>

#include "dbmain.h"

namespace {

// Lists the drawing's saved views so that the user can pick one, tick several or type a new name.
// OnInitDialog builds the list and shows either the name field or the check-all box, depending on
// m_nMultiSelect. In single mode, clicks and typing keep m_strName current, and it decides whether
// OK is enabled; in multiple mode only the check boxes count. OnOK puts the names into m_results,
// which the caller reads after the dialog with GetFirstCheckedView and then GetNextCheckedView.
CString text(int id) { return g_pOV4 ? CString(g_pOV4->GetOV4String(id, false).Wide()) : CString(); }

void add_row(HWND list, const WCHAR* name, bool perspective) {
  const int row = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = const_cast<LPWSTR>(name);
  // The second column uses the index returned here, because a sorting list may place the row
  // somewhere other than the end.
  const int at = int(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (at < 0) return;
  // The text is kept in a named variable so that the pointer taken from it below stays valid until
  // the message has been handled.
  const CString kind = text(perspective ? 10603 : 10602);
  item.iSubItem = 1;
  item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(kind));
  SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(at), reinterpret_cast<LPARAM>(&item));
}

CString row_name(HWND list, int row) {
  // The buffer holds a name of the greatest allowed length with its terminator; a longer row text
  // is cut to fit.
  WCHAR buffer[OV4_VIEW_NAME_CHARS + 2] = {};
  LVITEMW item{};
  item.iSubItem = 0;
  item.pszText = buffer;
  item.cchTextMax = int(std::size(buffer));
  SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
  return CString(buffer);
}

}  // namespace

COV4NamedViewsDLG::COV4NamedViewsDLG(int allowNewName, CWnd* parent)
    : COV4Dialog(OV4_NAMED_VIEWS_TEMPLATE, parent), m_nAllowNewName(allowNewName) {}

BOOL COV4NamedViewsDLG::GetFirstCheckedView(CNKTString& name) {
  // Resetting the position lets the caller start the walk again. With no results, name is left
  // untouched.
  m_nReadAt = 0;
  if (m_results.empty()) return FALSE;
  name = m_results.front();
  return TRUE;
}

BOOL COV4NamedViewsDLG::GetNextCheckedView(CNKTString& name) {
  // m_nReadAt is the index of the name returned last. With two results, the first call here
  // returns index 1; the next finds 2 >= 2, returns FALSE and stays at the end.
  if (m_nReadAt + 1 >= m_results.size()) {
    m_nReadAt = m_results.size();
    return FALSE;
  }
  name = m_results[++m_nReadAt];
  return TRUE;
}

void COV4NamedViewsDLG::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Text(dx, kName, m_strName);
  // The length check runs on each UpdateData(TRUE), and a failure makes that call return FALSE,
  // which stops OnOK.
  DDV_MaxChars(dx, m_strName, OV4_VIEW_NAME_CHARS);
}

BOOL COV4NamedViewsDLG::OnInitDialog() {
  OV4_TRACE();
  COV4Dialog::OnInitDialog();
  if (g_pOV4) {
    SetIcon(g_pOV4->GetAppIcon(), FALSE);
    if (g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  }
  HWND list = ::GetDlgItem(m_hWnd, kList);
  const struct {
    int title, width;
  } columns[] = {{10600, 100}, {10601, 250}};
  for (int c = 0; c < 2; ++c) {
    const CString title = text(columns[c].title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = columns[c].width;
    column.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(title));
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(c), reinterpret_cast<LPARAM>(&column));
  }
  FillList();
  ::EnableWindow(::GetDlgItem(m_hWnd, kName), m_nAllowNewName != 0);
  DWORD styles = LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP;
  if (m_nMultiSelect) styles |= LVS_EX_CHECKBOXES;
  // A zero mask means that the whole extended style is replaced, so each style that is wanted must
  // be in the value, check boxes included.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(styles));
  ::ShowWindow(::GetDlgItem(m_hWnd, kName), m_nMultiSelect ? SW_HIDE : SW_SHOW);
  ::ShowWindow(::GetDlgItem(m_hWnd, kNameLabel), m_nMultiSelect ? SW_HIDE : SW_SHOW);
  ::ShowWindow(::GetDlgItem(m_hWnd, kCheckAll), m_nMultiSelect ? SW_SHOW : SW_HIDE);
  UpdateOKButton();
  return TRUE;
}

void COV4NamedViewsDLG::FillList() {
  HWND list = ::GetDlgItem(m_hWnd, kList);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbViewTable* table = nullptr;
  // Without a database or a readable view table the list stays empty, without even the current
  // view's row.
  if (!db || db->getViewTable(table, AcDb::kForRead) != Acad::eOk) return;
  AcDbSymbolTableIterator* it = nullptr;
  if (table->newIterator(it) == Acad::eOk && it) {
    for (; !it->done(); it->step()) {
      AcDbSymbolTableRecord* record = nullptr;
      if (it->getRecord(record, AcDb::kForRead) != Acad::eOk || !record) continue;
      if (auto* view = AcDbViewTableRecord::cast(record)) add_row(list, view->getName(), view->perspectiveEnabled());
      // The record is closed whether or not the cast succeeded, since an object left open would
      // block later opens for writing.
      record->close();
    }
    // newIterator hands the iterator to the caller, who must delete it.
    delete it;
  }
  table->close();
  // The row for the current view appears only when an existing view is being picked, not when a
  // new name may be given.
  if (m_nAllowNewName) return;
  if (AcDbViewportTableRecord* current = GetCurrentAcadView(AcDb::kForRead)) {
    // The flag is read before the record is closed, as the pointer must not be used afterwards.
    const bool perspective = current->perspectiveEnabled();
    current->close();
    add_row(list, text(10604), perspective);
  }
}

// In multiple mode OK is always enabled, even with nothing ticked. In single mode it needs a name
// that is not empty.
void COV4NamedViewsDLG::UpdateOKButton() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), m_nMultiSelect || !m_strName.IsEmpty());
}

BOOL COV4NamedViewsDLG::SelectedName(CString& name) const {
  HWND list = ::GetDlgItem(m_hWnd, kList);
  const int row = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  if (row < 0) return FALSE;
  name = row_name(list, row);
  return TRUE;
}

// Asks before a name that already exists is used again. It returns TRUE at once when new names are
// not allowed, the name is empty or no such view exists; FALSE means the dialog should stay open.
BOOL COV4NamedViewsDLG::ConfirmName() {
  if (!m_nAllowNewName || m_strName.IsEmpty()) return TRUE;
  AcDbViewTableRecord* existing = GetAcadView(m_strName);
  if (!existing) return TRUE;
  // The record was opened just to see whether it exists, and is closed before the message box so
  // that it is not held open while the user decides.
  existing->close();
  return !g_pOV4 || g_pOV4->MessageBoxW(m_hWnd, 10605, 10606, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void COV4NamedViewsDLG::OnChangeName() {
  // The field is read directly instead of through UpdateData, so the length check does not
  // interrupt the user while typing.
  WCHAR buffer[OV4_VIEW_NAME_CHARS + 2] = {};
  ::GetDlgItemTextW(m_hWnd, kName, buffer, int(std::size(buffer)));
  m_strName = buffer;
  UpdateOKButton();
}

void COV4NamedViewsDLG::OnClickList(NMHDR*, LRESULT* result) {
  *result = 0;
  if (m_nMultiSelect) return;
  CString name;
  // A click on an empty part of the list selects no row and leaves the current name in place.
  if (SelectedName(name)) {
    m_strName = name;
    ::SetDlgItemTextW(m_hWnd, kName, m_strName);
  }
  UpdateOKButton();
}

void COV4NamedViewsDLG::OnDblclkList(NMHDR*, LRESULT* result) {
  *result = 0;
  if (m_nMultiSelect) return;
  CString name;
  if (!SelectedName(name)) return;
  m_strName = name;
  ::SetDlgItemTextW(m_hWnd, kName, m_strName);
  // Answering No keeps the dialog open with the name filled in, so another can be chosen.
  if (!ConfirmName()) return;
  EndDialog(IDOK);
}

void COV4NamedViewsDLG::OnCheckAll() {
  HWND list = ::GetDlgItem(m_hWnd, kList);
  // The box's new state is copied to each row, so clearing it also clears rows that were ticked by
  // hand.
  const BOOL check = ::IsDlgButtonChecked(m_hWnd, kCheckAll) == BST_CHECKED;
  const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) ListView_SetCheckState(list, row, check);
}

void COV4NamedViewsDLG::OnOK() {
  OV4_TRACE();
  HWND list = ::GetDlgItem(m_hWnd, kList);
  if (m_nMultiSelect) {
    const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // Names are collected in list order. If nothing is ticked the dialog still ends with IDOK, and
    // GetFirstCheckedView then returns FALSE.
    for (int row = 0; row < count; ++row)
      if (ListView_GetCheckState(list, row)) m_results.emplace_back(static_cast<LPCWSTR>(row_name(list, row)));
    EndDialog(IDOK);
    return;
  }
  if (!UpdateData(TRUE)) return;
  CString name;
  if (SelectedName(name)) m_strName = name;
  else if (!m_nAllowNewName) return;
  if (!ConfirmName()) return;
  m_results.emplace_back(static_cast<LPCWSTR>(m_strName));
  EndDialog(IDOK);
}

void COV4NamedViewsDLG::ShowHelp() {
  OV4_TRACE();
  ShowHelpTopic(CString(u"Managers/idh_manager_cameras"));
}

// OnOK has no entry here because the MFC dialog base already calls it as a virtual function.
BEGIN_MESSAGE_MAP(COV4NamedViewsDLG, COV4Dialog)
  ON_EN_CHANGE(COV4NamedViewsDLG::kName, OnChangeName)
  ON_NOTIFY(NM_CLICK, COV4NamedViewsDLG::kList, OnClickList)
  ON_NOTIFY(NM_DBLCLK, COV4NamedViewsDLG::kList, OnDblclkList)
  ON_BN_CLICKED(COV4NamedViewsDLG::kCheckAll, OnCheckAll)
END_MESSAGE_MAP()
