// The tree list's input: which part of which cell lies under a point, the mouse handlers, the keys
// the control takes before dispatch (browsing rows and columns, moving between modified cells) and
// the focus it keeps while one of its in-place controls has the keyboard.
#include <browser2/OV4.h>
#include <browser2/TreeListCtrl.h>

#include <algorithm>

namespace {

// GetKeyState returns a negative SHORT while the key is held, because the down state is its high
// bit; the toggle bit in the low end does not affect the test.
bool key_down(int vk) { return GetKeyState(vk) < 0; }

// The point of a mouse message, in the client coordinates of `to`.
CPoint message_point(const MSG* msg, HWND to) {
  // The two halves are read as signed values, since a captured mouse left of or above the window
  // gives negative coordinates.
  POINT pt{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
  if (msg->hwnd != to) ::MapWindowPoints(msg->hwnd, to, &pt, 1);
  return CPoint(pt);
}

}  // namespace

// Gives the column indexes in display order, which need not be index order. Hit testing, the arrow
// keys and the Tab order all go through it, so they agree on what lies next to what. With three
// columns and a display order of 2, 5, 0 the result is 2, 0.
std::vector<int> CTreeListCtrl::ShownColumns() const {
  // The display order may name a column that no longer exists; such an entry is passed over here
  // rather than read.
  std::vector<int> shown;
  for (int column : m_arShows)
    if (column >= 0 && column < GetColumns()) shown.push_back(column);
  return shown;
}

// ---- Hit testing ---------------------------------------------------------------------------------

CTreeListItem* CTreeListCtrl::HitTest(CPoint point, UINT* flags, int* column, RECT* partRect) {
  OV4_TRACE();
  // The outputs are cleared before any early return, and each may be null. A miss therefore leaves
  // column 0, which is also a real column, so callers must judge by the returned item and not by
  // the column.
  if (flags) *flags = 0;
  if (column) *column = 0;
  if (partRect) *partRect = RECT{0, 0, 0, 0};
  const int h = m_nItemHeight;
  if (h <= 0 || !m_hWnd) return nullptr;
  const int top = GetTopIndex();
  // One row more than the whole rows that fit, so that a row cut off at the bottom edge can still
  // be hit.
  const int page = m_rcTreeList.Height() / h + 1;
  const int rows = GetVisibleCount();
  const std::vector<int> shown = ShownColumns();
  int width = 0;
  for (int c : shown) width += m_arColumns[size_t(c)]->GetWidth();
  CRect row(0, 0, width, h);
  // The row rectangle starts at the list's left edge less the horizontal scroll position. With
  // widths 100 and 50, a left edge of 0 and a scroll of 30, the row runs from -30 to 120 and its
  // second cell from 70 to 120.
  row.OffsetRect(m_rcTreeList.left - ::GetScrollPos(m_hWnd, SB_HORZ), m_rcTreeList.top);
  int i = top;
  for (; i <= top + page && i < rows; ++i) {
    if (row.PtInRect(point)) break;
    row.OffsetRect(0, h);
  }
  if (i > top + page || i >= rows) return nullptr;
  CTreeListItem* item = GetFirstShowItem(i);
  if (!item) return nullptr;
  int x = 0;
  for (int c : shown) {
    const int w = m_arColumns[size_t(c)]->GetWidth();
    if (w == 0) continue;
    CRect cell(x, row.top, x + w, row.bottom);
    cell.OffsetRect(row.left, 0);
    if (cell.PtInRect(point)) {
      if (column) *column = c;
      // The test is on the column's index, not on its place in the display order: column 0 carries
      // the indent, boxes and image wherever it is shown.
      if (c != 0) return HitTestList(point, flags, partRect, cell, item);
      return (m_dwStyle & TLC_TREELIST) ? HitTestTree(point, flags, partRect, cell, item)
                                         : HitTestMain(point, flags, partRect, cell, item);
    }
    x += w;
  }
  return nullptr;
}

// Walks the first column's parts from left to right, with x as the offset from the cell's left
// edge. For a level 2 tree row with button, check box and image, x goes from 2 to 18 for the
// indent and to 34 for the button; the check box takes 34 to 49, the image 50 to 65, and the text
// starts at 68 after the gap of 2. The widths and their order must match the drawing of the cell,
// or clicks land on the wrong part.
CTreeListItem* CTreeListCtrl::HitTestSlots(CPoint point, UINT* flags, LPRECT partRect, const CRect& cell,
                                           CTreeListItem* item, BOOL tree) {
  UINT found = 0;
  int x = 2;
  auto slot = [&](int width, UINT flag) {
    // Only x is compared, as HitTest has already found the point inside the cell. The first part
    // found wins, so a hit on the button is not replaced by a later slot.
    if (!found && point.x >= cell.left + x && point.x < cell.left + x + width) found = flag;
    x += width;
  };
  if (tree) {
    x += (item->m_nLevel - 1) * 16;
    if (m_dwStyle & (TLC_TREELINE | TLC_BUTTON)) {
      // Only a button that can open something is hot: never expanded yet, or with children.
      if (!item->GetState(TLIS_EXPANDEDONCE) || item->m_pChild) {
        // The hot square is 9 pixels wide and high around the middle of the 16 pixel slot. At
        // level 1, x is 2 and cx is 9 from the cell's left edge, so offsets 5 to 13 count.
        const int cx = cell.left + x + 16 / 2 - 1, cy = cell.top + cell.Height() / 2 - 1;
        const CRect hot(cx - 4, cy - 4, cx + 5, cy + 5);
        if (hot.PtInRect(point)) found = TLHT_ONITEMBUTTON;
      }
      x += 16;
    }
  }
  if ((m_dwStyle & TLC_CHECKBOX) && item->IsShowCheckBox()) slot(16, TLHT_ONITEMCHECKBOX);
  if ((m_dwStyle & TLC_LOCKBOX) && item->IsShowLockBox()) slot(8, TLHT_ONITEMLOCKBOX);
  if ((m_dwStyle & TLC_IMAGE) && item->IsShowTreeImage()) slot(16, TLHT_ONITEMIMAGE);
  if (m_dwStyle & (TLC_LOCKBOX | TLC_IMAGE)) x += 2;
  const CRect text(cell.left + x, cell.top, cell.right, cell.bottom);
  if (!found && text.Width() > 0 && text.PtInRect(point)) {
    found = TLHT_ONITEMTEXT;
    if (partRect) *partRect = text;
  }
  // A point in the cell that meets no part is reported as indent, so a returned item comes with a
  // nonzero flag. The part rectangle is filled for text alone and otherwise stays as HitTest
  // cleared it.
  if (flags) *flags = found ? found : TLHT_ONITEMINDENT;
  return item;
}

CTreeListItem* CTreeListCtrl::HitTestTree(CPoint point, UINT* flags, LPRECT partRect, const CRect& cell,
                                          CTreeListItem* item) {
  return HitTestSlots(point, flags, partRect, cell, item, TRUE);
}

CTreeListItem* CTreeListCtrl::HitTestMain(CPoint point, UINT* flags, LPRECT partRect, const CRect& cell,
                                          CTreeListItem* item) {
  return HitTestSlots(point, flags, partRect, cell, item, FALSE);
}

// A cell outside column 0 has no parts: the whole cell counts as text, and its rectangle is the
// part rectangle.
CTreeListItem* CTreeListCtrl::HitTestList(CPoint, UINT* flags, LPRECT partRect, const CRect& cell,
                                          CTreeListItem* item) {
  if (flags) *flags = TLHT_ONITEMTEXT;
  if (partRect) *partRect = cell;
  return item;
}

// ---- Mouse ---------------------------------------------------------------------------------------

void CTreeListCtrl::SetPartCursor(UINT flags) {
  if (flags & TLHT_ONITEMBUTTON) ::SetCursor(m_hButton);
  else if (flags & TLHT_ONITEMCHECKBOX) ::SetCursor(m_hCheck);
  else if (flags & TLHT_ONITEMLOCKBOX) ::SetCursor(m_hLock);
}

// During a drag the position goes only to DoDraging, with no hit test, tip or cursor change.
// Otherwise the tip follows the cell under the mouse, but only while the control has the focus and
// no mouse button is held.
void CTreeListCtrl::OnMouseMove(UINT flags, CPoint point) {
  OV4_TRACE();
  if (GetState(TLS_DRAG)) {
    DoDraging(point.x, point.y);
  } else {
    UINT part = 0;
    int column = 0;
    CRect rect;
    if (CTreeListItem* item = HitTest(point, &part, &column, &rect)) {
      if (GetState(TLS_FOCUS) && !(flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
        m_wndTip.Show(rect, GetItemText(item, column), GetColumnInfo(column)->GetTextFormat());
      else
        m_wndTip.Hide();
      SetPartCursor(part);
    } else {
      m_wndTip.Hide();
    }
  }
  Default();
}

void CTreeListCtrl::OnLButtonDown(UINT, CPoint point) {
  OV4_TRACE();
  // Taking the focus from an in-place control does not end the modification: that control's
  // OnKillFocus reaches SetCtrlFocus with this window as the next one, which returns early.
  SetFocus();
  UINT part = 0;
  int column = 0;
  CTreeListItem* item = HitTest(point, &part, &column, nullptr);
  if (!item) {
    FinishModify();
    SelectItem(nullptr, 0, TRUE);
  } else {
    if ((m_dwStyle & TLC_TREELIST) && part == TLHT_ONITEMBUTTON) {
      Expand(item, item->GetState(TLIS_EXPANDED) ? TLE_COLLAPSE : TLE_EXPAND, column);
      ::SetCursor(m_hButton);
    }
    if (part == TLHT_ONITEMCHECKBOX) {
      SetItemCheck(item, TRUE);
      ::SetCursor(m_hCheck);
    }
    if (part == TLHT_ONITEMLOCKBOX) {
      SetItemLock(item, TRUE);
      ::SetCursor(m_hLock);
    }
    if (part == TLHT_ONITEMTEXT && GetState(TLS_MODIFY)) {
      // A press on another cell of the row being modified moves the modification to that cell. A
      // press on a different row has normally been through PreTranslateMessage, which finishes the
      // modification before this handler runs.
      if (item == m_pModifyItem) BeginModify(item, column);
      else FinishModify();
    }
    if (part == TLHT_ONITEMINDENT || part == TLHT_ONITEMIMAGE || part == TLHT_ONITEMTEXT) {
      const bool shift = key_down(VK_SHIFT), control = key_down(VK_CONTROL);
      if (item->GetSelected()) {
        if (shift) {
          SelectRange(item);
        } else if (!IsMultiSelectColumn(column)) {
          // A plain press on a row that is one of several selected reduces the selection to that
          // row, except in a multi-select column. If it is the only one selected, the selection is
          // left alone and the row is just made active.
          if (m_arSelects.size() > 1) {
            ClearSelection();
            SelectItem(item, column, TRUE);
          }
          ActiveItem(item, column);
        }
      } else if (control) {
        SelectItem(item, column, FALSE);
      } else if (shift) {
        SelectRange(item);
      } else {
        SelectItem(item, column, TRUE);
      }
      // The capture is taken only when BeginDraging accepts the press. TLS_CAPTURE records it, and
      // OnLButtonUp releases the capture and clears that state.
      if (BeginDraging(point.x, point.y)) {
        SetState(TLS_CAPTURE);
        ::SetCapture(m_hWnd);
      }
    }
  }
  Layout();
  Repaint();
  Default();
  // Sent last, so that the receiver sees the selection, expansion and layout this press has
  // produced.
  Notify(NM_LDOWN, nullptr, 0);
}

void CTreeListCtrl::OnLButtonUp(UINT, CPoint point) {
  OV4_TRACE();
  if (GetState(TLS_DRAG)) {
    ::ReleaseCapture();
    SetState(0, TLS_CAPTURE);
    EndDraging(point.x, point.y);
    Repaint();
  } else {
    UINT part = 0;
    HitTest(point, &part, nullptr, nullptr);
    SetPartCursor(part);
  }
  Default();
}

// The parent is notified before the hit test, so no item pointer is held across a handler that may
// change the list. Only the image and the text toggle a tree row; a double click on a button or
// box has been turned into a single press by PreTranslateMessage.
void CTreeListCtrl::OnLButtonDblClk(UINT, CPoint point) {
  OV4_TRACE();
  Default();
  Notify(NM_DBLCLK, nullptr, 0);
  UINT part = 0;
  int column = 0;
  CTreeListItem* item = HitTest(point, &part, &column, nullptr);
  SetPartCursor(part);
  if (item && (m_dwStyle & TLC_TREELIST) && (part == TLHT_ONITEMIMAGE || part == TLHT_ONITEMTEXT))
    Expand(item, TLE_TOGGLE, column);
  Layout();
  Repaint();
}

void CTreeListCtrl::OnRButtonDown(UINT, CPoint) {
  OV4_TRACE();
  SetFocus();
  Default();
  Notify(NM_RCLICK, nullptr, 0);
}

LRESULT CTreeListCtrl::OnRButtonDownMessage(WPARAM wParam, LPARAM lParam) {
  OnRButtonDown(UINT(wParam), CPoint(lParam));
  return 0;
}

void CTreeListCtrl::OnRButtonUp(UINT, CPoint) { Default(); }

void CTreeListCtrl::OnMButtonDown(UINT, CPoint) { Default(); }

void CTreeListCtrl::OnSetFocus(CWnd* old) {
  OV4_TRACE();
  Default();
  SetCtrlFocus(old, TRUE);
  Repaint();
}

void CTreeListCtrl::OnKillFocus(CWnd* next) {
  OV4_TRACE();
  Default();
  SetCtrlFocus(next, FALSE);
  Repaint();
}

// Keeps TLS_FOCUS true for the control and its children as one unit. Focus passing between the
// list and an in-place control returns FALSE and changes no state; only a move to or from a window
// outside does. The in-place controls report their own loss of focus here too, so leaving from an
// edit box also cancels the modification.
BOOL CTreeListCtrl::SetCtrlFocus(CWnd* other, BOOL gaining) {
  OV4_TRACE();
  if (m_wndTip.m_hWnd) m_wndTip.Hide();
  if (other && other->m_hWnd && (other->m_hWnd == m_hWnd || ::IsChild(m_hWnd, other->m_hWnd))) return FALSE;
  if (gaining) {
    SetState(TLS_FOCUS);
  } else {
    // CancelModify hides the in-place control, which can move the focus and lead back here.
    // TLS_MODIFYING is set by then, so the inner CancelModify returns at once.
    if (GetState(TLS_MODIFY)) CancelModify();
    SetState(0, TLS_FOCUS);
  }
  Repaint();
  return TRUE;
}

// ---- Pre-translation -------------------------------------------------------------------------------

BOOL CTreeListCtrl::PreTranslateMessage(MSG* msg) {
  OV4_TRACE();
  const bool modifying = GetState(TLS_MODIFY) != 0, dragging = GetState(TLS_DRAG) != 0;
  const bool toHeader = msg->hwnd == m_wndHeader.m_hWnd, toCtrl = msg->hwnd == m_hWnd;
  switch (msg->message) {
    case WM_MOUSEMOVE:
      if (m_rcHeader.PtInRect(message_point(msg, m_hWnd)) && m_wndTip.m_hWnd) m_wndTip.Hide();
      break;
    case WM_LBUTTONDOWN:
      if (modifying && toHeader && m_rcHeader.PtInRect(message_point(msg, m_hWnd))) {
        // When the parent refuses the changes, the press is swallowed, so the header does not
        // start its work while the cell is still open.
        if (!FinishModify()) return TRUE;
      } else if (modifying && toCtrl) {
        CTreeListItem* item = HitTest(message_point(msg, m_hWnd));
        // Pressing another row first finishes the current one. On a refusal the press is dropped
        // and the selection stays where it is. Presses on the same row or on no row go on to
        // OnLButtonDown, which deals with them.
        if (item && item != m_pModifyItem && !FinishModify()) return TRUE;
      }
      break;
    case WM_LBUTTONDBLCLK:
      if (toCtrl) {
        UINT part = 0;
        HitTest(message_point(msg, m_hWnd), &part);
        // A box or button double-clicked takes two presses, as two single clicks would.
        if (part & (TLHT_ONITEMBUTTON | TLHT_ONITEMCHECKBOX | TLHT_ONITEMLOCKBOX)) {
          // The message itself is rewritten, so the caller dispatches a press in place of the
          // double click. The second call sees WM_LBUTTONDOWN, so this does not recurse further.
          msg->message = WM_LBUTTONDOWN;
          return PreTranslateMessage(msg);
        }
      }
      break;
    case WM_RBUTTONDOWN:
      if (dragging) return TRUE;
      if (modifying && toHeader && m_rcHeader.PtInRect(message_point(msg, m_hWnd))) {
        CancelModify();
        return TRUE;
      }
      if (modifying && toCtrl) {
        const CPoint pt = message_point(msg, m_hWnd);
        if (m_rcTreeList.PtInRect(pt)) {
          // A right press on the row being modified leaves the modification open; on another row
          // or on empty space it cancels it. Both are swallowed, so OnRButtonDown does not run for
          // them and no NM_RCLICK is sent.
          if (HitTest(pt) != m_pModifyItem) CancelModify();
          return TRUE;
        }
      }
      break;
    case WM_RBUTTONDBLCLK:
      if (toCtrl) {
        msg->message = WM_RBUTTONDOWN;
        return PreTranslateMessage(msg);
      }
      break;
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      if (modifying) {
        CancelModify();
        // The press still reaches its scroll bar or frame, once the modification is gone.
        const UINT up = msg->message == WM_NCLBUTTONDOWN ? WM_NCLBUTTONUP : WM_NCRBUTTONUP;
        // CancelModify has cleared TLS_MODIFY, so the posted press finds no modification and
        // passes through instead of being posted again.
        PostMessage(msg->message, msg->wParam, msg->lParam);
        PostMessage(up, msg->wParam, msg->lParam);
        return TRUE;
      }
      break;
    case WM_KEYDOWN:
      if (dragging) return TRUE;
      if (modifying) return PreTranslateKeyDownMessage2(msg);
      if (GetParent()) {
        // The parent hears of the key before the control acts on it, in the form a standard tree
        // view uses. Its answer is not looked at. Keys pressed during a modification or a drag are
        // not reported.
        NMTVKEYDOWN key{{m_hWnd, UINT_PTR(GetDlgCtrlID()), TVN_KEYDOWN}, WORD(msg->wParam), 0};
        GetParent()->SendMessage(WM_NOTIFY, WPARAM(key.hdr.idFrom), LPARAM(&key));
      }
      return PreTranslateKeyDownMessage(msg);
    default:
      if (dragging && ((msg->message >= WM_KEYUP && msg->message <= WM_SYSDEADCHAR) || msg->message == WM_COMMAND ||
                       msg->message == WM_SYSCOMMAND))
        return TRUE;
      break;
  }
  return CWnd::PreTranslateMessage(msg);
}

// Handles a key while no cell is being modified. TRUE means the key is used up, even where it had
// nothing to do, such as Up on the first row; FALSE lets it go on to normal dispatch.
BOOL CTreeListCtrl::PreTranslateKeyDownMessage(MSG* msg) {
  OV4_TRACE();
  const std::vector<int> shown = ShownColumns();
  if (shown.empty()) return TRUE;
  CTreeListItem* caret = m_pFocusItem ? m_pFocusItem : GetFirstVisibleItem();
  const bool shift = key_down(VK_SHIFT), tree = (m_dwStyle & TLC_TREELIST) != 0;
  const auto focusShown = [&] { return std::find(shown.begin(), shown.end(), m_nSelectColumn) != shown.end(); };
  const auto checkColumn = [&] {
    if (!focusShown()) m_nSelectColumn = 0;
  };
  const UINT key = UINT(msg->wParam);
  switch (key) {
    case VK_ADD:
    case VK_SUBTRACT:
    case VK_SPACE:
      if (!tree) return FALSE;
      Expand(caret, key == VK_ADD ? TLE_EXPAND : key == VK_SUBTRACT ? TLE_COLLAPSE : TLE_TOGGLE);
      return TRUE;
    case VK_LEFT:
    case VK_RIGHT: {
      if (shift && tree) {
        Expand(caret, key == VK_LEFT ? TLE_COLLAPSE : TLE_EXPAND);
        return TRUE;
      }
      auto at = std::find(shown.begin(), shown.end(), m_nSelectColumn);
      if (at == shown.end()) {
        m_nSelectColumn = shown.front();
      } else {
        // Steps through the display order, not the indexes, and stops at both ends. With columns
        // shown as 2, 0, 1 and column 0 current, Right gives position 2, which is column 1; a
        // second Right is clamped and stays there.
        const int pos = int(at - shown.begin()) + (key == VK_LEFT ? -1 : 1);
        m_nSelectColumn = shown[size_t(std::clamp(pos, 0, int(shown.size()) - 1))];
      }
      if (caret) SelectItem(caret, m_nSelectColumn, TRUE);
      return TRUE;
    }
    case VK_UP:
    case VK_DOWN: {
      checkColumn();
      CTreeListItem* next = !m_pFocusItem     ? GetFirstVisibleItem()
                            : key == VK_UP ? GetPrevVisibleItem(m_pFocusItem)
                                           : GetNextVisibleItem(m_pFocusItem);
      if (!next) return TRUE;
      if (shift) SelectRange(next);
      else SelectItem(next, m_nSelectColumn, TRUE);
      // Set for both branches, so that the next Up or Down starts from the row just reached, also
      // when Shift extended a range.
      m_pFocusItem = next;
      return TRUE;
    }
    case VK_HOME:
    case VK_END: {
      checkColumn();
      const int n = GetVisibleCount();
      if (CTreeListItem* target = n > 0 ? GetTreeListItem(key == VK_HOME ? 0 : n - 1) : nullptr)
        SelectItem(target, m_nSelectColumn, TRUE);
      return TRUE;
    }
    case VK_PRIOR:
    case VK_NEXT: {
      checkColumn();
      const int n = GetVisibleCount();
      if (n <= 0 || !caret || m_nItemHeight <= 0) return TRUE;
      const int H = m_rcTreeList.Height(), h = m_nItemHeight;
      // One less than the number of whole rows on a page, so top + r is the last whole row. A
      // height of 100 with rows of 20 gives r = 4.
      const int r = H >= h ? H / h - 1 : 0;
      int top = GetTopIndex();
      const int at = GetTreeListItem(caret);
      if (key == VK_PRIOR) {
        CTreeListItem* target = GetTreeListItem(top);
        // Page Up works in stages: a caret above the page is only scrolled into view, a caret
        // elsewhere goes to the top row, and a caret already on the top row moves a page up. With
        // r = 4 and top 10 that last case goes to row 5; from top 3 it stops at 0.
        if (at < top) {
          EnsureVisible(caret, m_nSelectColumn);
        } else if (target != caret) {
          SelectItem(target, m_nSelectColumn, TRUE);
        } else {
          top = std::max(top - r - 1, 0);
          ::SetScrollPos(m_hWnd, SB_VERT, top, TRUE);
          SelectItem(GetTreeListItem(top), m_nSelectColumn, TRUE);
        }
      } else {
        int bottom = std::min(top + r, n - 1);
        CTreeListItem* target = GetTreeListItem(bottom);
        if (at > bottom) {
          EnsureVisible(caret, m_nSelectColumn);
        } else if (target != caret) {
          SelectItem(target, m_nSelectColumn, TRUE);
        } else {
          // A page further only while a whole page remains below the new top.
          if (top < n - r - 1 && top + r + 1 < n - r - 1) top += r + 1;
          // With 22 rows, r = 4 and top 10, the caret on row 14 moves to row 19 and top becomes
          // 15. The next press keeps top at 15, because 20 is not below 17, and bottom is cut from
          // 24 to 21, the last row.
          bottom = std::min(bottom + r + 1, n - 1);
          ::SetScrollPos(m_hWnd, SB_VERT, top, TRUE);
          SelectItem(GetTreeListItem(bottom), m_nSelectColumn, TRUE);
        }
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

// Handles a key while a cell is being modified. Other keys return FALSE, so they still reach the
// in-place control as typing.
BOOL CTreeListCtrl::PreTranslateKeyDownMessage2(MSG* msg) {
  OV4_TRACE();
  if (ShownColumns().empty()) return TRUE;
  switch (UINT(msg->wParam)) {
    case VK_TAB: {
      const int column = key_down(VK_SHIFT) ? GetPrevModifyCol() : GetNextModifyCol();
      // BeginModify on the same row first commits the current cell, then opens the next. At the
      // end of the row the column is -1: the key is swallowed and the cell stays open.
      if (column >= 0) BeginModify(m_pModifyItem, column);
      return TRUE;
    }
    case VK_RETURN: FinishModify(); return TRUE;
    case VK_ESCAPE: CancelModify(); return TRUE;
    default: return FALSE;
  }
}
