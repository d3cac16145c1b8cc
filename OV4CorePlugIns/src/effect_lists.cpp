// Report lists edited in place: a click on a cell opens the editor the list chooses for it, the
// editor's end sets the cell's text, and Delete removes the row at the selection mark.
#include "effect_controls.h"

#include <win32/commctrl.h>
#include <win32/text.h>

#include <algorithm>
#include <cstring>

namespace {

// Runs an in-place edit from click to stored text. OnClick asks the list for the kind of editor
// and opens it as a child window of the list. The editor ends when it loses the focus, so Enter,
// Escape and a closed drop-down merely pass the focus to the list. Its WM_KILLFOCUS handler then
// sends an end-of-label-edit notification to the list's parent, whose message reflection brings it
// back to OnEndLabelEdit, where the cell's text is set.
constexpr int kTextChars = 260;

// The buffer has one element more than the text for the terminator that GetWindowTextW writes; the
// final resize drops it.
std::u16string window_text(HWND window) {
  const int n = GetWindowTextLengthW(window);
  std::u16string text(size_t(std::max(n, 0)) + 1, u'\0');
  GetWindowTextW(window, text.data(), n + 1);
  text.resize(size_t(std::max(n, 0)));
  return text;
}

// The end of an edit, told to the list's parent as if the list's own label edit ended: from the
// list, with the editor's id, the text (null when cancelled) and, for a drop-down, its entry's data.
void notify_end(CWnd* editor, int row, int column, const std::u16string* text, bool withData, LPARAM data) {
  CWnd* list = editor->GetParent();
  CWnd* owner = list ? list->GetParent() : nullptr;
  if (!owner) return;
  // Must outlive the SendMessage below, since pszText points into it. A receiver that wants to
  // keep the text has to copy it.
  std::string ansi = text ? utf16_to_ansi(*text) : std::string();
  NMLVDISPINFOA info{};
  // The sender is given as the list, not the editor: MFC's parent reflects a notification to the
  // window in hwndFrom, and that is how it reaches COV4PepListCtrl::OnEndLabelEdit.
  info.hdr.hwndFrom = list->m_hWnd;
  info.hdr.idFrom = UINT_PTR(editor->GetDlgCtrlID());
  info.hdr.code = LVN_ENDLABELEDITA;
  info.item.mask = LVIF_TEXT | (withData ? LVIF_PARAM : 0);
  info.item.iItem = row;
  info.item.iSubItem = column;
  info.item.pszText = text ? ansi.data() : nullptr;
  info.item.cchTextMax = int(ansi.size());
  info.item.lParam = data;
  owner->SendMessage(WM_NOTIFY, WPARAM(editor->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
}

// The keys an editor takes itself before the dialog's keyboard handling sees them.
bool dispatch_directly(MSG* msg, bool withDeleteAndControl) {
  if (msg->message != WM_KEYDOWN) return false;
  // A negative GetKeyState means the key is held down, so with Control pressed the edit box gets
  // every key directly, its clipboard shortcuts among them.
  const bool mine = msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE ||
                    (withDeleteAndControl && (msg->wParam == VK_DELETE || GetKeyState(VK_CONTROL) < 0));
  if (!mine) return false;
  // Posts the WM_CHAR for the key. The editors react to Enter and Escape in WM_CHAR, so without
  // this call those keys would not end the edit.
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(COV4PepListCtrl, CListCtrl)
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDITA, OnEndLabelEdit)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

BOOL COV4PepListCtrl::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  return CListCtrl::PreCreateWindow(cs);
}

void COV4PepListCtrl::OnClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  // Taking the focus first also ends an edit still open in another cell, because its editor closes
  // on losing the focus.
  if (GetFocus() != this) SetFocus();
  const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
  const int kind = GetCellEditKind(click->iItem, click->iSubItem);
  if (kind == 0) OpenEdit(click->iItem, click->iSubItem);
  else if (kind == 1) OpenCombo(click->iItem, click->iSubItem);
}

bool COV4PepListCtrl::CellRect(int row, int column, CRect& rect) {
  // A click beside the rows carries row -1, which is refused here, so no editor opens.
  if (!EnsureVisible(row, TRUE)) return false;
  if (!GetSubItemRect(row, column, LVIR_BOUNDS, rect)) return false;
  CRect client;
  GetClientRect(&client);
  // Brings a column whose left edge is out of view to the client's left edge. With rect.left at
  // -40 the list scrolls by -40 and the rectangle then starts at 0.
  if (rect.left < 0 || rect.left > client.right) {
    const int by = rect.left;
    Scroll(CSize{by, 0});
    rect.left -= by;
  }
  // Computed from the column's width because the bounds of column 0 span the whole row.
  rect.right = std::min<LONG>(rect.left + GetColumnWidth(column), client.right);
  return true;
}

CEdit* COV4PepListCtrl::OpenEdit(int row, int column) {
  CRect rect;
  if (!CellRect(row, column, rect)) return nullptr;
  LVCOLUMNW format{};
  format.mask = LVCF_FMT;
  GetColumn(column, &format);
  const int justify = format.fmt & LVCFMT_JUSTIFYMASK;
  const DWORD align = justify == LVCFMT_LEFT ? ES_LEFT : justify == LVCFMT_RIGHT ? ES_RIGHT : ES_CENTER;

  const std::u16string text = GetItemText(row, column).str();
  char ansi[kTextChars + 1] = {};
  // The array is zeroed and one longer than the copy limit, so a cut text still ends in a
  // terminator.
  std::strncpy(ansi, utf16_to_ansi(text).c_str(), kTextChars);
  NMLVDISPINFOA info{};
  info.hdr.hwndFrom = m_hWnd;
  info.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
  info.hdr.code = LVN_BEGINLABELEDITA;
  info.item.mask = LVIF_TEXT;
  info.item.iItem = row;
  info.item.iSubItem = column;
  info.item.pszText = ansi;
  info.item.cchTextMax = kTextChars;
  // The parent is told before the editor exists. Its answer is not used, and the editor starts
  // from the cell's own text, not from this ANSI copy.
  if (CWnd* owner = GetParent()) owner->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));

  auto* edit = new COV4PepInPlaceEdit(row, column, text);
  if (!edit->Create(WS_BORDER | WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | align, rect, this, OV4PEP_INPLACE_EDIT_ID)) {
    delete edit;
    return nullptr;
  }
  // The editor now belongs to its window and is deleted with it, so a caller may use the pointer
  // only until the edit ends.
  return edit;
}

CComboBox* COV4PepListCtrl::OpenCombo(int row, int column) {
  CRect rect;
  if (!CellRect(row, column, rect)) return nullptr;
  // The height given to a drop-down combo includes its open list: a cell 20 pixels high gives a
  // window of 620.
  rect.bottom = rect.top + 31 * (rect.bottom - rect.top);  // room for the list to drop down
  auto* combo = new COV4PepInPlaceCombo(row, column, m_choices);
  if (!combo->Create(u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_DISABLENOSCROLL | CBS_DROPDOWNLIST,
                     rect, this, OV4PEP_INPLACE_COMBO_ID)) {
    delete combo;
    return nullptr;
  }
  ::SetWindowLongW(combo->m_hWnd, GWL_EXSTYLE, ::GetWindowLongW(combo->m_hWnd, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  ::SetWindowPos(combo->m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  combo->ShowDropDown(TRUE);
  // Selects the first entry that begins with the cell's text. If none does, nothing is selected,
  // and leaving the editor without a choice reports no end.
  combo->SelectString(-1, GetItemText(row, column).str().c_str());
  return combo;
}

void COV4PepListCtrl::OnEndLabelEdit(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(header);
  // A null text marks a cancelled edit; the cell keeps what it had.
  if (info->item.iItem == -1 || !info->item.pszText) return;
  SetItemText(info->item.iItem, info->item.iSubItem, ansi_to_utf16(info->item.pszText).c_str());
  // The control tells item changes of the first column itself.
  if (info->item.iSubItem == 0) return;
  CWnd* owner = GetParent();
  if (!owner) return;
  // Lets the parent treat an edit in a later column like one in the first: an edit in column 2
  // arrives as an item change with iSubItem 2.
  NMLISTVIEW changed{};
  changed.hdr.hwndFrom = m_hWnd;
  changed.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
  changed.hdr.code = LVN_ITEMCHANGED;
  changed.iItem = info->item.iItem;
  changed.iSubItem = info->item.iSubItem;
  changed.uChanged = LVIF_TEXT;
  owner->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&changed));
}

void COV4PepListCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key == VK_DELETE) {
    // The mark is -1 when no row has been marked, and then nothing is deleted.
    const int mark = GetSelectionMark();
    if (mark != -1) DeleteItem(mark);
  }
  Default();
}

int COV4PepCellListCtrl::GetCellEditKind(int row, int column) {
  return std::find(m_cells.begin(), m_cells.end(), std::make_pair(row, column)) != m_cells.end() ? 0 : 2;
}

// ---- The edit box ---------------------------------------------------------------------------------

BOOL COV4PepInPlaceEdit::PreTranslateMessage(MSG* msg) {
  return dispatch_directly(msg, true) ? TRUE : CEdit::PreTranslateMessage(msg);
}

LRESULT COV4PepInPlaceEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Every key is the editor's: Enter and Escape end the edit instead of closing the dialog.
    case WM_GETDLGCODE: return CEdit::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_CREATE: {
      // The base class goes first, so the control is ready before it gets font, text and focus. A
      // result of -1 means that creation failed.
      const LRESULT created = CEdit::WindowProc(message, wParam, lParam);
      if (created == -1) return created;
      if (CWnd* list = GetParent()) SetFont(list->GetFont());
      SetWindowText(m_initial.c_str());
      SetFocus();
      SetSel(0, 0);
      return created;
    }
    case WM_CHAR:
      if (wParam == VK_ESCAPE || wParam == VK_RETURN) {
        // Has to be set before the focus moves, because SetFocus runs the WM_KILLFOCUS branch,
        // which reads it, before it returns.
        if (wParam == VK_ESCAPE) m_cancelled = true;
        if (CWnd* list = GetParent()) list->SetFocus();
        return 0;
      } else {
        // The control takes the character first so that WidenToText measures the text including
        // it.
        const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
        WidenToText();
        return r;
      }
    case WM_KILLFOCUS: {
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      // Read while the window still exists; the notification needs the window as well, so both
      // come before DestroyWindow.
      const std::u16string text = window_text(m_hWnd);
      notify_end(this, m_row, m_column, m_cancelled ? nullptr : &text, false, 0);
      // Destroying the window deletes this object through PostNcDestroy. After this line only
      // locals such as r may be used.
      DestroyWindow();
      return r;
    }
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

void COV4PepInPlaceEdit::WidenToText() {
  CWnd* list = GetParent();
  if (!list) return;
  const std::u16string text = window_text(m_hWnd);
  CClientDC dc(this);
  CFont* font = list->GetFont();
  // A new device context has the system font, so the list's font is selected for measuring and the
  // former one put back before the context goes.
  HGDIOBJ previous = font ? ::SelectObject(dc.m_hDC, font->m_hObject) : nullptr;
  const SIZE extent = dc.GetTextExtent(text.c_str(), int(text.size()));
  if (previous) ::SelectObject(dc.m_hDC, previous);
  CRect rect, client;
  GetWindowRect(&rect);
  list->ScreenToClient(&rect);
  list->GetClientRect(&client);
  // The box grows but never shrinks. With its left edge at 100, a width of 80 and a text of 90
  // pixels, the right edge moves to 195, or to the client's edge if that comes first.
  if (extent.cx + 5 <= rect.Width()) return;
  rect.right = std::min<LONG>(rect.left + extent.cx + 5, client.right);
  MoveWindow(&rect);
}

// ---- The drop-down list ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COV4PepInPlaceCombo, CComboBox)
ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
END_MESSAGE_MAP()

BOOL COV4PepInPlaceCombo::PreTranslateMessage(MSG* msg) {
  return dispatch_directly(msg, false) ? TRUE : CComboBox::PreTranslateMessage(msg);
}

LRESULT COV4PepInPlaceCombo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: return CComboBox::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_CREATE: {
      const LRESULT created = CComboBox::WindowProc(message, wParam, lParam);
      if (created == -1) return created;
      if (CWnd* list = GetParent()) SetFont(list->GetFont());
      // Filled during creation, so the entries are there when OpenCombo selects the cell's current
      // text.
      for (const std::u16string& choice : m_choices) AddString(choice.c_str());
      SetFocus();
      return created;
    }
    case WM_CHAR:
      if (wParam == VK_ESCAPE || wParam == VK_RETURN) {
        if (wParam == VK_ESCAPE) m_cancelled = true;
        if (CWnd* list = GetParent()) list->SetFocus();
        return 0;
      }
      break;
    case WM_KILLFOCUS: {
      const LRESULT r = CComboBox::WindowProc(message, wParam, lParam);
      const int selected = GetCurSel();
      // Without a selection there is no text to report, and the cell stays as it is.
      if (selected != CB_ERR) {
        CString text;
        GetLBText(selected, text);
        const std::u16string chosen = text.str();
        notify_end(this, m_row, m_column, m_cancelled ? nullptr : &chosen, true, LPARAM(GetItemData(selected)));
      }
      // Posted rather than destroyed at once, so the window and this object outlive the message
      // being handled. The default handling of WM_CLOSE then destroys the window, which deletes
      // the object.
      PostMessage(WM_CLOSE);
      return r;
    }
  }
  return CComboBox::WindowProc(message, wParam, lParam);
}

void COV4PepInPlaceCombo::OnCloseUp() {
  // Closing the drop-down ends the edit: the loss of focus reports the selected entry.
  if (CWnd* list = GetParent()) list->SetFocus();
}
