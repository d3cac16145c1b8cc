#pragma once
// The class library's drag list box: a list box whose entries the user moves by dragging. Its
// parent reflects the drag list notifications to it (OnChildNotify), where the virtuals below
// answer them; points are in screen coordinates.
#include <afxwin.h>
#include <win32/drag_list.h>

class CDragListBox : public CListBox {
  DECLARE_DYNAMIC(CDragListBox)
 public:
  CDragListBox() = default;
  // The entry under a screen point, -1 for none.
  int ItemFromPt(CPoint pt, BOOL autoScroll = TRUE) const { return ::LBItemFromPt(m_hWnd, pt, autoScroll); }

  // A drag starts on the entry under pt: TRUE lets it go on.
  virtual BOOL BeginDrag(CPoint pt);
  // Escape or a lost capture: the insertion mark goes.
  virtual void CancelDrag(CPoint pt);
  // The pointer moved: the mark shows where the entry would land; the cursor to show.
  virtual UINT Dragging(CPoint pt);
  // The button went up: the entry moves before the one under pt (unless that leaves it in place).
  virtual void Dropped(int srcIndex, CPoint pt);
  // Shows the insertion mark before entry index (-1 hides it).
  virtual void DrawInsert(int index);

  static UINT DragListMessage();

 protected:
  void PreSubclassWindow() override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  int m_nLast = -1;  // the entry the mark stands before, -1 for none
};
