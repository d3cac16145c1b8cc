#pragma once
// A tab control whose tabs a person reorders, moves to other controls and tears off by dragging,
// and whose texts it fits: the owner says each tab's full text (GetTabText) and the control
// shortens them to the length that needs the fewest rows. It tells its parent what happened with
// the messages below.
#include <afxwin.h>

// Sent to the parent: wParam the control (pointer-sized here), lParam as described.
#define NKT_TAB_DRAGGED_OFF 0x921     // lParam: the tab, released over another window
#define NKT_TAB_ADDED 0x922           // lParam: the new index of a tab dropped from another control
#define NKT_TAB_WAS_REMOVED 0x923     // lParam: the removed tab's item data
#define NKT_TAB_WILL_BE_REMOVED 0x924 // lParam: the tab; 1 = the parent removed it itself
#define NKT_TAB_ORDER_CHANGED 0x925   // the order changed by a drag inside the control
#define NKT_TAB_DOUBLECLICKED 0x926   // lParam: the tab hit, -1 for none

class CNKTReorderTabCtrl : public CTabCtrl {
  DECLARE_DYNAMIC(CNKTReorderTabCtrl)
  DECLARE_MESSAGE_MAP()
 public:
  // The tab's full text into buffer (at most size characters with the terminator); 0 in the base.
  virtual int GetTabText(int tab, WCHAR* buffer, int size);
  // With abbreviation on and tabs present: the length from 20 down to 0 that gives the fewest rows
  // (the larger one on ties) is applied with TruncateTabTexts.
  virtual void FitTabTexts();
  // Every tab's text from GetTabText, cut to maximum characters with "..." when longer.
  virtual void TruncateTabTexts(int maximum);
  // The number of distinct rows the tabs lie in.
  virtual int GetTabRowCount();

  // While off, drags and double clicks are the plain tab control's.
  void EnableReordering(bool enable) { m_bReordering = enable; }
  bool IsReorderingEnabled() const { return m_bReordering; }
  void SetAbbreviation(bool abbreviate) { m_bAbbreviate = abbreviate; }
  bool IsAbbreviating() const { return m_bAbbreviate; }
  // The tab under a client point, -1 for none.
  int HitTab(POINT client) const;

  // The tab's text, image and item data moved to another index (the selection follows it).
  BOOL MoveTab(int from, int to);

 protected:
  LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
  // A press on a tab may begin a drag; once the pointer has moved past the drag distance, the
  // release decides: over another tab of this control the tab moves there (0x925); over another
  // reorderable control the tab moves to it (0x924, maybe 0x923, then 0x922 from the other);
  // outside this control it is dragged off (0x921). Losing the capture ends the drag unnoticed.
  LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
  // Takes a tab dropped from another control at the client point: inserted over the tab there,
  // else at the end; its parent hears 0x922.
  void AcceptDroppedTab(const TCITEMW& item, POINT client);

  bool m_bReordering = true;
  bool m_bAbbreviate = true;
  int m_nDragTab = -1;  // the pressed tab while a drag may be under way
  POINT m_dragStart{0, 0};
  bool m_bDragging = false;
};
