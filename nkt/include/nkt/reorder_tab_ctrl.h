#pragma once
// A tab control whose tabs a person reorders by dragging, moves to another control of the kind in
// the same process, and drags off; its texts fit: the owner says each tab's full text
// (GetTabText) and the control shortens them to the length that needs the fewest rows. During an
// OLE drag a tab hovered over for a moment is selected. The control tells its parent what
// happened with the messages below.
//
// Controls of the kind know each other by their window text, the identity
// "NKTReorderTabCtrl_v1:<process id in upper-case hex>". The controls' own hand-over messages carry
// the sending object's address, which a receiver uses only when it names a live control of the
// kind in this process.
#include <afxwin.h>
#include <nkt/drop_target.h>

// Between two controls: wParam the sending control (pointer-sized here), lParam the source's tab.
#define NKT_TAB_TAKE 0x900      // to the target: a tab of the source is dragged over it
#define NKT_TAB_TAKEN 0x901     // to the source: the target takes the tab; the answer 1 when it left
// Sent to the parent: wParam the control (pointer-sized here), lParam as described.
#define NKT_TAB_DRAGGED_OVER 0x920     // lParam: the tab, dragged over a window not of the kind
#define NKT_TAB_DRAGGED_OFF 0x921      // lParam: the tab, released over such a window
#define NKT_TAB_ADDED 0x922            // lParam: the new index of a tab taken from another control
#define NKT_TAB_WAS_REMOVED 0x923      // lParam: the removed tab's item data
#define NKT_TAB_WILL_BE_REMOVED 0x924  // lParam: the tab; 1 keeps it (unless the parent removed it)
#define NKT_TAB_ORDER_CHANGED 0x925    // the order changed by a drag inside the control
#define NKT_TAB_DOUBLECLICKED 0x926    // lParam: the tab hit, -1 for none

// The hover timer of OLE drags over the tabs.
#define NKT_TAB_HOVER_TIMER 12403

class CNKTReorderTabCtrl : public CTabCtrl {
  DECLARE_DYNAMIC(CNKTReorderTabCtrl)
  DECLARE_MESSAGE_MAP()
 public:
  CNKTReorderTabCtrl();
  ~CNKTReorderTabCtrl() override;

  // The tab's full text into buffer (at most size characters with the terminator); 0 in the base.
  virtual int GetTabText(int tab, WCHAR* buffer, int size);
  // With abbreviation on and tabs present: the length from 20 down to 0 that gives the fewest rows
  // (the larger one on ties) is applied with TruncateTabTexts.
  virtual void FitTabTexts();
  // Every tab's text from GetTabText, cut to maximum characters with "..." when longer.
  virtual void TruncateTabTexts(int maximum);
  // The number of distinct rows the tabs lie in.
  virtual int GetTabRowCount();
  // The cursor shown while a tab is dragged outside the control (resource 864, loaded once).
  virtual HCURSOR GetDragCursor();
  // Exchanges the dragged tab with the tab under the client point; false when there is none or
  // it is the dragged tab itself.
  virtual bool MoveDraggedTab(int x, int y);

  // While off, drags and double clicks are the plain tab control's.
  void EnableReordering(bool enable) { m_bReordering = enable; }
  bool IsReorderingEnabled() const { return m_bReordering; }
  // While off, a dragged tab never leaves the control.
  void EnableDragOut(bool enable) { m_bDragOut = enable; }
  bool IsDragOutEnabled() const { return m_bDragOut; }
  void SetAbbreviation(bool abbreviate) { m_bAbbreviate = abbreviate; }
  bool IsAbbreviating() const { return m_bAbbreviate; }
  const CString& GetIdentity() const { return m_identity; }
  bool IsDragging() const { return m_bDragging; }
  int GetDraggedTab() const { return m_nSourceTab; }
  // The tab under a client point, -1 for none.
  int HitTab(POINT client) const;

  // The tab's text, image and item data moved to another index (the selection follows it).
  BOOL MoveTab(int from, int to);

  // Whether the address names a live control of the kind in this process.
  static bool IsLiveControl(const void* control);

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  void PreSubclassWindow() override;
  int OnCreate(LPCREATESTRUCTW cs);
  LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetCursorMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnTake(WPARAM wParam, LPARAM lParam);
  LRESULT OnTaken(WPARAM wParam, LPARAM lParam);
  LRESULT OnDragOver(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);
  // The press and release of a drag at a client point, without the tab control's own handling.
  void Press(POINT client);
  void Release();
  // The cursor onto the tab's rectangle (shrunk by a pixel) when it lies outside it.
  void KeepCursorOnTab(int tab);
  void SetIdentityText();

  HCURSOR m_hDragCursor = nullptr;
  HCURSOR m_hSavedCursor = nullptr;
  CString m_identity;
  bool m_bDragging = false;
  int m_nSourceTab = -1;
  RECT m_pressedRect{};
  bool m_bAbbreviate = true;
  bool m_bReordering = true;
  bool m_bDragOut = true;
  bool m_bCreating = false;
  bool m_bHoverTimer = false;
  int m_nHoverTicks = 0;
  CNKTEmbeddedDropTarget m_dropTarget;
};
