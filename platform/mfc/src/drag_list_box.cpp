// The drag list box: answering the drag list notifications and moving the dropped entry.
#include <afxdraglist.h>

#include <string>

// Lets the user reorder list entries by dragging. MakeDragList makes the control send drag
// notifications, which reach OnChildNotify; it calls the virtual step for each and hands the
// answer back. Dropped then moves the entry.
IMPLEMENT_DYNAMIC(CDragListBox, CListBox)

UINT CDragListBox::DragListMessage() {
  static const UINT id = ::RegisterWindowMessageW(DRAGLISTMSGSTRING);
  return id;
}

void CDragListBox::PreSubclassWindow() {
  CListBox::PreSubclassWindow();
  ::MakeDragList(m_hWnd);
}

BOOL CDragListBox::BeginDrag(CPoint pt) {
  m_nLast = -1;
  DrawInsert(ItemFromPt(pt));
  return TRUE;
}

void CDragListBox::CancelDrag(CPoint) { DrawInsert(-1); }

UINT CDragListBox::Dragging(CPoint pt) {
  const int index = ItemFromPt(pt);
  DrawInsert(index);
  return index < 0 ? DL_STOPCURSOR : DL_MOVECURSOR;
}

void CDragListBox::Dropped(int srcIndex, CPoint pt) {
  DrawInsert(-1);
  int dest = ItemFromPt(pt, FALSE);
  // Inserting before itself or before the next entry would change nothing.
  if (srcIndex < 0 || dest < 0 || dest == srcIndex || dest == srcIndex + 1) return;
  const int length = int(SendMessage(LB_GETTEXTLEN, WPARAM(srcIndex)));
  if (length < 0) return;
  // One more character for the null that LB_GETTEXT writes.
  std::u16string text(size_t(length) + 1, u'\0');
  SendMessage(LB_GETTEXT, WPARAM(srcIndex), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(length));
  // Read before the deletion, which takes the item data with it.
  const LRESULT data = SendMessage(LB_GETITEMDATA, WPARAM(srcIndex));
  SendMessage(LB_DELETESTRING, WPARAM(srcIndex));
  // The deletion moves later entries up by one: dragging A before D in A B C D has dest 3, which
  // becomes 2 and gives B C A D.
  if (srcIndex < dest) --dest;
  dest = int(SendMessage(LB_INSERTSTRING, WPARAM(dest), reinterpret_cast<LPARAM>(text.c_str())));
  SendMessage(LB_SETITEMDATA, WPARAM(dest), data);
  SetCurSel(dest);
}

void CDragListBox::DrawInsert(int index) { m_nLast = index; }

BOOL CDragListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != DragListMessage() || !lParam) return CListBox::OnChildNotify(message, wParam, lParam, result);
  const auto* info = reinterpret_cast<const DRAGLISTINFO*>(lParam);
  LRESULT r = 0;
  switch (info->uNotification) {
    case DL_BEGINDRAG: r = BeginDrag(CPoint(info->ptCursor)); break;
    case DL_DRAGGING: r = Dragging(CPoint(info->ptCursor)); break;
    case DL_DROPPED: Dropped(GetCurSel(), CPoint(info->ptCursor)); break;
    case DL_CANCELDRAG: CancelDrag(CPoint(info->ptCursor)); break;
  }
  if (result) *result = r;
  return TRUE;
}
