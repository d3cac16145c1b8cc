// In-place modification of a tree-list row: one cell at a time under a static box, an edit box or a
// drop-down list, with a copy of the row's texts taken at the start so that every refusal of the
// parent can put the old texts back. The in-place controls know their tree list from creation.
#include <browser2/OV4.h>
#include <browser2/TreeListCtrl.h>

namespace {

// Gives null when the parent is not a tree list, which is why the focus handlers below test the
// pointer.
CTreeListCtrl* owning_tree_list(CWnd* self) { return dynamic_cast<CTreeListCtrl*>(self->GetParent()); }

LPCWSTR text_or_empty(LPCWSTR text) { return text ? text : u""; }

// Reads the control's own visible bit, so a control laid over a cell still counts as shown while a
// parent window is hidden.
bool shown(CWnd& control) { return control.m_hWnd && (control.GetStyle() & WS_VISIBLE); }

}  // namespace

// ---- The protocol --------------------------------------------------------------------------------

BOOL CTreeListCtrl::BeginModify(CTreeListItem* item, int column) {
  OV4_TRACE();
  if (m_dwStyle & TLC_READONLY) return FALSE;
  // A row or column that is not there has no cell to modify.
  if (!item || item == TLI_ROOT || item == m_pRootItem || column < 0 || column >= GetColumns()) return FALSE;
  // Moving within the row commits only the current cell and keeps the copy of the old texts.
  // Moving to another row ends the whole modification first and takes a new copy.
  if (GetState(TLS_MODIFY)) {
    if (item == m_pModifyItem) {
      if (!UpdateModifyColumn()) {
        // UpdateModifyColumn clears TLS_MODIFY whether it succeeds or not. The state must be back
        // before RestoreControl, since GetControl gives no control without it.
        SetState(TLS_MODIFY);
        RestoreControl(item, m_nModifyColumn);
        return FALSE;
      }
      SetState(TLS_MODIFY);
      return BeginControl(item, column);
    }
    if (!UpdateModify()) return FALSE;
  }
  m_pModifyItem = item;
  m_nModifyColumn = column;
  // The copy is made once per row and lives until EndModify or DropModify deletes it. CellChanged
  // compares against it and RestoreTexts reads from it, so it must keep the texts from before the
  // first cell was opened.
  m_pUpdateItem = new CTreeListItem(GetColumns());
  for (int c = 0; c < GetColumns(); ++c) m_pUpdateItem->SetText(item->GetText(c), c);
  SetState(TLS_MODIFY);
  BeginControl(item, column);
  Repaint();
  return TRUE;
}

// Opens one cell of a row already under modification. The three controls are emptied first, so
// that nothing from the previous cell is left; for the drop-down list this also clears the
// entries, which BeginCombo only adds to.
BOOL CTreeListCtrl::BeginControl(CTreeListItem* item, int column) {
  OV4_TRACE();
  m_wndStatic.SetWindowText(u"");
  m_wndEdit.SetWindowText(u"");
  m_wndCombo.SendMessage(CB_RESETCONTENT);
  Notify(TVN_BEGINLABELEDIT, m_pModifyItem, column);
  // The cell is the one modified even when it is off the page and gets no control.
  m_pModifyItem = item;
  m_nModifyColumn = column;
  CRect rect;
  if (!GetItemRect(item, column, &rect, TRUE)) return TRUE;
  switch (GetColumnModify(column)) {
    case TLM_STATIC: BeginStatic(item, column, rect); break;
    case TLM_EDIT: BeginEdit(item, column, rect); break;
    case TLM_COMBO:
      rect.OffsetRect(0, -1);
      BeginCombo(item, column, rect);
      break;
    default: break;
  }
  return TRUE;
}

BOOL CTreeListCtrl::BeginStatic(CTreeListItem* item, int column, CRect rect) {
  OV4_TRACE();
  return BeginStaticOrEdit(&m_wndStatic, FALSE, item, column, rect);
}

BOOL CTreeListCtrl::BeginEdit(CTreeListItem* item, int column, CRect rect) {
  OV4_TRACE();
  return BeginStaticOrEdit(&m_wndEdit, TRUE, item, column, rect);
}

// Lays the static or edit box over the cell and fills it. An empty rectangle opens no control, and
// the modification goes on without one.
BOOL CTreeListCtrl::BeginStaticOrEdit(CWnd* control, BOOL edit, CTreeListItem* item, int column, CRect rect) {
  if (rect.IsRectEmpty()) return FALSE;
  CTreeListColumnInfo* info = GetColumnInfo(column);
  LPCWSTR text = text_or_empty(GetItemText(item, column));
  // A cell too narrow for its text or the column's minimum is edited over the column's full width.
  if (rect.Width() < info->GetMinWidth() || rect.Width() < GetStringWidth(text)) rect.right = rect.left + info->GetWidth();
  if (m_dwStyle & TLC_HGRID) rect.top -= 1;
  if (m_dwStyle & TLC_VGRID) rect.left -= 1;
  const DWORD format = info->GetFormat();
  const DWORD center = edit ? DWORD(ES_CENTER) : DWORD(SS_CENTER), right = edit ? DWORD(ES_RIGHT) : DWORD(SS_RIGHT);
  DWORD align = 0;
  if (format & TLF_TEXT_LEFT) align = 0;
  else if (format & TLF_TEXT_RIGHT) align = right;
  else if (format & TLF_TEXT_CENTER) align = center;
  // Both alignment bits are removed before the wanted one is added, because the same control
  // serves every column of its kind. The static box reads this style back when it paints.
  control->ModifyStyle(center | right, align);
  m_pModifyItem = item;
  m_nModifyColumn = column;
  control->MoveWindow(rect);
  control->EnableWindow(TRUE);
  control->SetWindowText(text);
  if (edit) {
    // Selects the whole text, so that typing replaces it; the text must be in place before this.
    control->SendMessage(EM_SETSEL, 0, -1);
    control->SendMessage(EM_SCROLLCARET);
  }
  // The control was enabled above and is shown here before it gets the focus, because a disabled
  // window cannot take the keyboard. CancelControl leaves it hidden and disabled.
  control->ShowWindow(SW_SHOW);
  control->SetFocus();
  return TRUE;
}

BOOL CTreeListCtrl::BeginCombo(CTreeListItem* item, int column, CRect rect) {
  OV4_TRACE();
  if (rect.IsRectEmpty()) return FALSE;
  rect.bottom += 6 * m_nItemHeight;  // room for the list
  m_pModifyItem = item;
  m_nModifyColumn = column;
  // Every piece between bars is an entry, empty ones too.
  const std::u16string choices = text_or_empty(GetColumnDefaultText(column));
  size_t from = 0;
  for (;;) {
    const size_t bar = choices.find(u'|', from);
    // A text of "red||blue" gives the entries "red", an empty one and "blue". The last piece has
    // no bar after it, so the npos length takes the rest of the text.
    const std::u16string piece = choices.substr(from, bar == std::u16string::npos ? bar : bar - from);
    m_wndCombo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(piece.c_str()));
    if (bar == std::u16string::npos) break;
    from = bar + 1;
  }
  m_wndCombo.MoveWindow(rect);
  m_wndCombo.EnableWindow(TRUE);
  LPCWSTR text = text_or_empty(GetItemText(item, column));
  if (m_wndCombo.SendMessage(CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text)) == CB_ERR) {
    // A cell text that matches no entry is added at the top and selected, so the current value is
    // on offer and is not replaced just by opening the list.
    m_wndCombo.SendMessage(CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text));
    m_wndCombo.SendMessage(CB_SETCURSEL, 0);
  }
  m_wndCombo.ShowWindow(SW_SHOW);
  m_wndCombo.SetFocus();
  return TRUE;
}

// Closes the control over the current cell and writes its text into the item. This happens before
// the parent is asked, so the Update methods can compare the item with the copy and must put the
// old text back if the parent refuses. The static box is not written back.
BOOL CTreeListCtrl::CancelControl() {
  OV4_TRACE();
  const int mode = m_nModifyColumn >= 0 && m_nModifyColumn < GetColumns() ? GetColumnModify(m_nModifyColumn) : -1;
  CWnd* control = mode == TLM_STATIC ? static_cast<CWnd*>(&m_wndStatic)
                  : mode == TLM_EDIT ? static_cast<CWnd*>(&m_wndEdit)
                  : mode == TLM_COMBO ? static_cast<CWnd*>(&m_wndCombo)
                                      : nullptr;
  if (control) {
    // Only a control that was laid over the cell holds its text: a cell off the page had none, and
    // keeps its own.
    if (mode != TLM_STATIC && m_pModifyItem && shown(*control)) {
      CString text;
      control->GetWindowText(text);
      m_pModifyItem->SetText(text, m_nModifyColumn);
    }
    control->ShowWindow(SW_HIDE);
    control->EnableWindow(FALSE);
  }
  Notify(TVN_ENDLABELEDIT, m_pModifyItem, m_nModifyColumn);
  return TRUE;
}

// Shows the control again after a refusal, without filling it, so what the user typed is still
// there to correct. It needs TLS_MODIFY set.
BOOL CTreeListCtrl::RestoreControl(CTreeListItem* item, int column) {
  OV4_TRACE();
  CRect rect;
  if (!GetItemRect(item, column, &rect, TRUE)) return TRUE;
  CWnd* control = GetControl(item, column);
  if (!control) return TRUE;
  control->MoveWindow(rect);
  control->EnableWindow(TRUE);
  control->ShowWindow(SW_SHOW);
  control->SetFocus();
  return TRUE;
}

CWnd* CTreeListCtrl::GetControl(CTreeListItem* item, int column) {
  OV4_TRACE();
  if (!item || column < 0 || column >= GetColumns() || !GetState(TLS_MODIFY)) return nullptr;
  switch (GetColumnModify(column)) {
    case TLM_STATIC: return &m_wndStatic;
    case TLM_EDIT: return &m_wndEdit;
    case TLM_COMBO: return &m_wndCombo;
    default: return nullptr;
  }
}

// Null and empty texts count as equal, so a slot that was never filled is not reported as a
// change.
BOOL CTreeListCtrl::CellChanged(int column) {
  if (!m_pModifyItem || !m_pUpdateItem || column < 0 || column >= GetColumns()) return FALSE;
  return CString(text_or_empty(m_pModifyItem->GetText(column))) != text_or_empty(m_pUpdateItem->GetText(column));
}

void CTreeListCtrl::RestoreTexts(BOOL all) {
  if (!m_pModifyItem || !m_pUpdateItem) return;
  for (int c = 0; c < GetColumns(); ++c)
    if (all || c == m_nModifyColumn) m_pModifyItem->SetText(m_pUpdateItem->GetText(c), c);
}

// The notification goes out first, while the item, the copy and TLS_MODIFYING are still in place;
// a handler that calls FinishModify or CancelModify then returns at once. The outcome is 0 for
// accepted changes, 1 for no change or a cancel, and -1 for a refusal.
void CTreeListCtrl::EndModify(int outcome) {
  Notify(TLN_ITEMFINISHED, m_pModifyItem, outcome);
  delete m_pUpdateItem;
  m_pUpdateItem = nullptr;
  m_pModifyItem = nullptr;
  m_nModifyColumn = -1;
  SetState(0, TLS_MODIFY | TLS_MODIFYING);
  Repaint();
}

// Ends the modification without notifying the parent, writing anything back or reading the item.
// The controls are checked with IsWindow, as their windows may already be destroyed.
void CTreeListCtrl::DropModify() {
  OV4_TRACE();
  if (!GetState(TLS_MODIFY) && !m_pUpdateItem) return;
  for (CWnd* control :
       {static_cast<CWnd*>(&m_wndStatic), static_cast<CWnd*>(&m_wndEdit), static_cast<CWnd*>(&m_wndCombo)})
    if (control->m_hWnd && ::IsWindow(control->m_hWnd)) control->ShowWindow(SW_HIDE);
  delete m_pUpdateItem;
  m_pUpdateItem = nullptr;
  m_pModifyItem = nullptr;
  m_nModifyColumn = -1;
  SetState(0, TLS_MODIFY | TLS_MODIFYING);
}

// Commits the current cell only. A negative answer to TLN_ITEMUPDATING is a refusal and puts that
// cell's old text back. TLS_MODIFY is off on return either way, and BeginModify sets it again.
BOOL CTreeListCtrl::UpdateModifyColumn() {
  OV4_TRACE();
  if (GetState(TLS_MODIFYING) || !GetState(TLS_MODIFY)) return TRUE;
  SetState(TLS_MODIFYING);
  CancelControl();
  if (CellChanged(m_nModifyColumn) && Notify(TLN_ITEMUPDATING, m_pModifyItem, m_nModifyColumn) < 0) {
    RestoreTexts(FALSE);
    SetState(0, TLS_MODIFY | TLS_MODIFYING);
    return FALSE;
  }
  SetState(0, TLS_MODIFY | TLS_MODIFYING);
  return TRUE;
}

// Commits the row, but on a refusal neither restores the texts nor ends the modification: the item
// keeps the new text and the copy stays, so that FinishModify can reopen the cell.
BOOL CTreeListCtrl::UpdateModifyColumns() {
  OV4_TRACE();
  if (GetState(TLS_MODIFYING) || !GetState(TLS_MODIFY)) return TRUE;
  SetState(TLS_MODIFYING);
  CancelControl();
  if (CellChanged(m_nModifyColumn) && Notify(TLN_ITEMUPDATING, m_pModifyItem, m_nModifyColumn) < 0) {
    SetState(0, TLS_MODIFY | TLS_MODIFYING);
    return FALSE;
  }
  bool changed = false;
  for (int c = 0; c < GetColumns(); ++c) changed = changed || CellChanged(c);
  if (changed && Notify(TLN_ITEMUPDATED, m_pModifyItem, -1) < 0) {
    SetState(0, TLS_MODIFY | TLS_MODIFYING);
    return FALSE;
  }
  EndModify(changed ? 0 : 1);
  return TRUE;
}

// Commits the row when another one is about to be modified; here a refusal ends the modification.
// Say a row "A", "B" was changed to "X", "Y", with the second cell open. Refusing TLN_ITEMUPDATING
// restores only "B" and keeps "X", while refusing TLN_ITEMUPDATED restores both.
BOOL CTreeListCtrl::UpdateModify() {
  OV4_TRACE();
  if (GetState(TLS_MODIFYING)) return TRUE;
  if (!GetState(TLS_MODIFY)) return FALSE;
  SetState(TLS_MODIFYING);
  CancelControl();
  if (CellChanged(m_nModifyColumn) && Notify(TLN_ITEMUPDATING, m_pModifyItem, m_nModifyColumn) < 0) {
    RestoreTexts(FALSE);
    EndModify(-1);
    return FALSE;
  }
  bool changed = false;
  for (int c = 0; c < GetColumns(); ++c) changed = changed || CellChanged(c);
  if (changed && Notify(TLN_ITEMUPDATED, m_pModifyItem, -1) < 0) {
    RestoreTexts(TRUE);
    EndModify(-1);
    return FALSE;
  }
  EndModify(changed ? 0 : 1);
  return TRUE;
}

// Returns FALSE both when nothing is being modified and when the parent refuses. After a refusal
// the cell is open again with the user's text, so callers can drop the action that led here.
BOOL CTreeListCtrl::FinishModify() {
  OV4_TRACE();
  if (GetState(TLS_MODIFYING)) return TRUE;
  if (!GetState(TLS_MODIFY)) return FALSE;
  BOOL result = TRUE;
  if (!UpdateModifyColumns()) {
    SetState(TLS_MODIFY);
    RestoreControl(m_pModifyItem, m_nModifyColumn);
    result = FALSE;
  }
  Repaint();
  return result;
}

BOOL CTreeListCtrl::CancelModify() {
  OV4_TRACE();
  if (GetState(TLS_MODIFYING)) return TRUE;
  if (!GetState(TLS_MODIFY)) return FALSE;
  // Hiding the control moves the focus; what that sets off must find the cancel under way.
  SetState(TLS_MODIFYING);
  // This writes the typed text into the item, so RestoreTexts has to follow it. Restoring all
  // columns also undoes cells of this row that were accepted earlier.
  CancelControl();
  RestoreTexts(TRUE);
  EndModify(1);
  return TRUE;
}

// Searches to the right in display order for a column that is not static and does not wrap round;
// -1 means there is none. If the current column is not shown, the search starts at the first one,
// whereas GetPrevModifyCol then gives -1.
int CTreeListCtrl::GetNextModifyCol() {
  OV4_TRACE();
  const std::vector<int> order = ShownColumns();
  auto at = std::find(order.begin(), order.end(), m_nModifyColumn);
  for (auto it = at == order.end() ? order.begin() : at + 1; it != order.end(); ++it)
    if (GetColumnModify(*it) != TLM_STATIC) return *it;
  return -1;
}

int CTreeListCtrl::GetPrevModifyCol() {
  OV4_TRACE();
  const std::vector<int> order = ShownColumns();
  auto at = std::find(order.begin(), order.end(), m_nModifyColumn);
  if (at == order.end()) return -1;
  while (at != order.begin()) {
    --at;
    if (GetColumnModify(*at) != TLM_STATIC) return *at;
  }
  return -1;
}

// ---- The in-place controls -----------------------------------------------------------------------

int CTreeListStaticCtrl::OnCreate(LPCREATESTRUCTW cs) {
  OV4_TRACE();
  // The base class goes first, and its -1 is passed on because it makes the creation of the window
  // fail.
  if (CStatic::OnCreate(cs) == -1) return -1;
  m_pTreeListCtrl = owning_tree_list(this);
  return 0;
}

void CTreeListStaticCtrl::OnPaint() {
  OV4_TRACE();
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
  CRect text = client;
  text.left += 3;
  text.top += 1;
  text.right -= 4;
  if (text.IsRectEmpty()) return;
  CString caption;
  GetWindowText(caption);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
  HGDIOBJ old = font ? ::SelectObject(dc.m_hDC, font) : nullptr;
  const DWORD style = GetStyle();
  UINT format = DT_SINGLELINE | DT_VCENTER;
  // The alignment is a value within the type bits, not a separate flag, so it is masked and
  // compared as a whole.
  if ((style & SS_TYPEMASK) == SS_RIGHT) format |= DT_RIGHT;
  else if ((style & SS_TYPEMASK) == SS_CENTER) format |= DT_CENTER;
  else format |= DT_LEFT;
  ::SetBkMode(dc.m_hDC, TRANSPARENT);
  ::DrawTextW(dc.m_hDC, caption, caption.GetLength(), &text, format);
  if (old) ::SelectObject(dc.m_hDC, old);
}

// Arrow keys stop here, before the tree list sees them, so they do nothing while a static cell is
// open. Tab, Return and Escape go on to the list.
BOOL CTreeListStaticCtrl::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN &&
      (msg->wParam == VK_LEFT || msg->wParam == VK_UP || msg->wParam == VK_RIGHT || msg->wParam == VK_DOWN))
    return TRUE;
  return CStatic::PreTranslateMessage(msg);
}

// Passes the loss of focus to the list, which cancels the modification unless the focus stays
// within it. The edit and drop-down controls do the same.
void CTreeListStaticCtrl::OnKillFocus(CWnd* next) {
  OV4_TRACE();
  Default();
  if (m_pTreeListCtrl) m_pTreeListCtrl->SetCtrlFocus(next, FALSE);
}

int CTreeListEditCtrl::OnCreate(LPCREATESTRUCTW cs) {
  OV4_TRACE();
  if (CEdit::OnCreate(cs) == -1) return -1;
  m_pTreeListCtrl = owning_tree_list(this);
  return 0;
}

void CTreeListEditCtrl::OnKillFocus(CWnd* next) {
  OV4_TRACE();
  Default();
  if (m_pTreeListCtrl) m_pTreeListCtrl->SetCtrlFocus(next, FALSE);
}

int CTreeListComboCtrl::OnCreate(LPCREATESTRUCTW cs) {
  OV4_TRACE();
  if (CComboBox::OnCreate(cs) == -1) return -1;
  m_pTreeListCtrl = owning_tree_list(this);
  return 0;
}

void CTreeListComboCtrl::OnKillFocus(CWnd* next) {
  OV4_TRACE();
  Default();
  if (m_pTreeListCtrl) m_pTreeListCtrl->SetCtrlFocus(next, FALSE);
}

BEGIN_MESSAGE_MAP(CTreeListStaticCtrl, CStatic)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CTreeListEditCtrl, CEdit)
  ON_WM_CREATE()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CTreeListComboCtrl, CComboBox)
  ON_WM_CREATE()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()
