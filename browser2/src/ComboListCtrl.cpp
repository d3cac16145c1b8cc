// The list with drop-down cells: hit testing by column, opening the drop-down over a cell and
// taking the choice back through the end-of-edit notification.
#include <browser2/ComboListCtrl.h>
#include <browser2/OV4.h>
#include <browser2/OV4ContentControlDlg.h>

#include <win32/list_view_draw.h>
#include <win32/list_view_order.h>

#include <string>

#ifndef LVS_TYPEMASK
#define LVS_TYPEMASK 0x0003
#endif

// ---- The drop-down ------------------------------------------------------------------------------

CInPlaceList::CInPlaceList(int item, int column, const std::vector<CString>* choices, int selection)
    : m_iItem(item), m_iSubItem(column), m_nSel(selection) {
  OV4_TRACE();
  // Copied, so the drop-down does not depend on the caller's vector; the one OnLButtonDown passes
  // is local to that call.
  if (choices) m_choices = *choices;
}

CInPlaceList::~CInPlaceList() { OV4_TRACE(); }

int CInPlaceList::OnCreate(LPCREATESTRUCTW) {
  OV4_TRACE();
  if (Default() == -1) return -1;
  if (CWnd* list = GetParent()) SendMessage(WM_SETFONT, list->SendMessage(WM_GETFONT), TRUE);
  for (const CString& choice : m_choices) AddString(choice);
  // Comes after the strings, since an index is valid only once its entry exists; -1 leaves the box
  // without a choice.
  SetCurSel(m_nSel);
  SetFocus();
  return 0;
}

BOOL CInPlaceList::PreTranslateMessage(MSG* msg) {
  OV4_TRACE();
  // Enter and Escape stay here: the dialog's default and cancel buttons never see them.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    ::TranslateMessage(msg);
    ::DispatchMessageW(msg);
    return TRUE;
  }
  return CComboBox::PreTranslateMessage(msg);
}

LRESULT CInPlaceList::OnCharMessage(WPARAM wParam, LPARAM) {
  OV4_TRACE();
  if (wParam == VK_ESCAPE || wParam == VK_RETURN) {
    // Set before the focus moves: SetFocus runs OnKillFocus before it returns, and that handler
    // reads m_bESC to tell a cancelled edit from a choice.
    if (wParam == VK_ESCAPE) m_bESC = TRUE;
    if (CWnd* list = GetParent()) list->SetFocus();
    return 0;
  }
  return Default();
}

void CInPlaceList::OnCloseUp() {
  OV4_TRACE();
  if (CWnd* list = GetParent()) list->SetFocus();
}

// Common end of an edit. Enter, Escape, the closing drop-down and a scrolling list just move the
// focus to the list; the loss of focus then reports the choice and closes the box.
void CInPlaceList::OnKillFocus(CWnd*) {
  OV4_TRACE();
  Default();
  CString chosen;
  GetWindowText(chosen);
  HWND list = ::GetParent(m_hWnd);
  NMLVDISPINFOW info{};
  info.hdr.hwndFrom = list;
  info.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
  info.hdr.code = LVN_ENDLABELEDITW;
  info.item.mask = LVIF_TEXT;
  info.item.iItem = m_iItem;
  info.item.iSubItem = m_iSubItem;
  // Null text marks a cancelled edit; OnEndLabelEdit returns on it and leaves the row as it was.
  info.item.pszText = m_bESC ? nullptr : const_cast<LPWSTR>(LPCWSTR(chosen));
  info.item.cchTextMax = chosen.GetLength();
  // To the list's parent with the list's id; the list hears it back by reflection.
  if (list && ::GetParent(list))
    ::SendMessageW(::GetParent(list), WM_NOTIFY, WPARAM(::GetDlgCtrlID(list)), reinterpret_cast<LPARAM>(&info));
  // Posted rather than sent, because destroying the window ends in PostNcDestroy deleting this
  // object, and the handler must have returned by then.
  PostMessage(WM_CLOSE);
}

void CInPlaceList::PostNcDestroy() { delete this; }

BEGIN_MESSAGE_MAP(CInPlaceList, CComboBox)
  ON_WM_CREATE()
  ON_WM_KILLFOCUS()
  ON_MESSAGE(WM_CHAR, OnCharMessage)
  ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
END_MESSAGE_MAP()

// ---- The list -----------------------------------------------------------------------------------

CComboListCtrl::CComboListCtrl() { OV4_TRACE(); }
CComboListCtrl::~CComboListCtrl() { OV4_TRACE(); }

std::vector<int> CComboListCtrl::ColumnOrder() const {
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  const int count = header ? int(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  // As many entries as the header has columns.
  std::vector<int> order(size_t(count > 0 ? count : 0));
  if (!order.empty()) SendMessage(LVM_GETCOLUMNORDERARRAY, WPARAM(order.size()), reinterpret_cast<LPARAM>(order.data()));
  return order;
}

// Outside report view the plain hit test decides and the column is 0. In report view the whole row
// counts, and its columns are walked as displayed, not by index. With the order 2, 0, 1 and widths
// of 80 for column 2 and 50 for column 0, a point 90 pixels from the row's left edge passes column
// 2 (0 to 80) and lands in column 0 (80 to 130). A miss gives -1.
int CComboListCtrl::HitTestEx(const POINT& point, int* column) const {
  OV4_TRACE();
  LVHITTESTINFO plain{};
  plain.pt = point;
  int row = int(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&plain)));
  if (column) *column = 0;
  if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT) return row;
  const int first = int(SendMessage(LVM_GETTOPINDEX));
  // The count per page covers fully visible rows only, so the loop includes last to reach a row
  // cut off at the bottom: with top row 5 and 10 per page, rows 5 to 14 are whole and 15 may be
  // partial. An index equal to the item count has no rectangle and is skipped.
  int last = first + int(SendMessage(LVM_GETCOUNTPERPAGE));
  if (last > GetItemCount()) last = GetItemCount();
  const std::vector<int> order = ColumnOrder();
  for (row = first; row <= last; ++row) {
    RECT bounds{};
    // On input, left tells the message which part of the item to measure; on return it holds the
    // row's left edge, negative when the list is scrolled sideways.
    bounds.left = LVIR_BOUNDS;
    if (!SendMessage(LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&bounds))) continue;
    if (point.x < bounds.left || point.x >= bounds.right || point.y < bounds.top || point.y >= bounds.bottom) continue;
    int left = bounds.left;
    for (int shown : order) {
      const int width = GetColumnWidth(shown);
      // Both ends of a span count: the boundary belongs to the column on its left.
      if (point.x >= left && point.x <= left + width) {
        if (column) *column = shown;
        return row;
      }
      left += width;
    }
  }
  return -1;
}

CInPlaceList* CComboListCtrl::OpenInPlaceList(int item, int column, const std::vector<CString>& choices, int selection) {
  OV4_TRACE();
  // Must come before the row is measured, since scrolling it into view changes its rectangle.
  if (!EnsureVisible(item, TRUE)) return nullptr;
  const std::vector<int> order = ColumnOrder();
  if (column < 0 || column >= int(order.size())) return nullptr;
  int offset = 0;
  for (int shown : order) {
    if (shown == column) break;
    offset += GetColumnWidth(shown);
  }
  RECT rect{};
  rect.left = LVIR_BOUNDS;
  SendMessage(LVM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&rect));
  CRect client;
  GetClientRect(&client);
  // A column that starts outside the client area is scrolled to the left edge. With offset 300 and
  // rect.left -350 it starts at -50: the list scrolls by -50, rect.left becomes -300 and the cell
  // starts at 0.
  if (offset + rect.left < 0 || offset + rect.left > client.right) {
    Scroll(CSize(offset + rect.left, 0));
    rect.left -= offset + rect.left;
  }
  const int height = rect.bottom - rect.top;
  CRect cell;
  cell.left = rect.left + offset;
  cell.right = cell.left + GetColumnWidth(column) - 3;
  cell.top = rect.top;
  cell.bottom = rect.bottom + 9 * height;  // room for the drop-down's rows
  if (cell.right > client.right) cell.right = client.right;
  auto* list = new CInPlaceList(item, column, &choices, selection);
  if (!list->Create(u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST, cell,
                    this, CInPlaceList::kId)) {
    delete list;
    return nullptr;
  }
  // The handle is kept, not the pointer: the box deletes itself after losing the focus, and
  // CloseInPlaceList can still ask whether a handle is a window.
  m_hInPlace = list->m_hWnd;
  return list;
}

void CComboListCtrl::CloseInPlaceList() {
  if (::IsWindow(m_hInPlace)) ::DestroyWindow(m_hInPlace);
  m_hInPlace = nullptr;
}

void CComboListCtrl::OnLButtonDown(UINT, CPoint point) {
  OV4_TRACE();
  Default();
  int column = 0;
  const int row = HitTestEx(point, &column);
  if (row < 0) return;
  // A click on a row that does not have the focus after the default handling only selects it. The
  // drop-down needs a click in kColumn on the focused row.
  if (!(GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED)) {
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return;
  }
  if (column != kColumn) return;
  auto* item = reinterpret_cast<CContentListItem*>(GetItemData(row));
  if (!item) return;
  std::vector<CString> actions;
  const int current = item->GetActionStringList(&actions);
  OpenInPlaceList(row, kColumn, actions, current);
}

LRESULT CComboListCtrl::OnScroll(WPARAM, LPARAM) {
  OV4_TRACE();
  // An open drop-down closes and commits first.
  if (::GetFocus() != m_hWnd) SetFocus();
  return Default();
}

void CComboListCtrl::OnEndLabelEdit(NMHDR* header, LRESULT* result) {
  OV4_TRACE();
  *result = 0;
  const auto* info = reinterpret_cast<const NMLVDISPINFOW*>(header);
  if (!info->item.pszText) return;
  auto* item = reinterpret_cast<CContentListItem*>(GetItemData(info->item.iItem));
  if (!item) return;
  // The item takes the new text first, because the image asked for below is read from the item
  // after the change.
  item->GetParamsFromStrings(nullptr, info->item.pszText);
  LVITEMW cell{};
  cell.mask = LVIF_TEXT | LVIF_IMAGE;
  cell.iItem = info->item.iItem;
  cell.iSubItem = info->item.iSubItem;
  cell.pszText = info->item.pszText;
  cell.iImage = item->GetActionImageIndex();
  SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&cell));
}

BEGIN_MESSAGE_MAP(CComboListCtrl, CListCtrl)
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_HSCROLL, OnScroll)
  ON_MESSAGE(WM_VSCROLL, OnScroll)
  ON_NOTIFY_REFLECT(LVN_ENDLABELEDITW, OnEndLabelEdit)
END_MESSAGE_MAP()
