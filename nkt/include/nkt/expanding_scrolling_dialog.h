/*
 * Keeps one record per section, pairing the section dialog with its header bar and heights, and
 * addresses sections by their index in that list. AddSection supplies the sections and Create the
 * holder's own window; mouse, scroll and header messages then reach the protected handlers through
 * the message map. The layout, expansion and scrolling steps are virtual, so a derived holder can
 * replace one of them. Several inline setters only store a value and leave an existing window as
 * it is.
 */
#pragma once
// A child window that stacks collapsible sections under their header bars, animates their opening
// and closing, and scrolls the stack with a bar, the wheel or a drag of the background. Derived
// holders add their sections before Create and keep the expanded states where they like.
#include <afxwin.h>
#include <nkt/resizing_dialog.h>
#include <nkt/section_controls.h>

#include <vector>

// Asked of a window under the mouse: 1 when a press on it may drag-scroll the holder.
#define WM_NKT_QUERY_DRAG_SURFACE 0x8321

#define NKT_SECTION_HEADER_ID_BASE 0xFEFE
#define NKT_SCROLLING_HOLDER_ID 0xFFEF
#define NKT_SCROLLING_BAR_ID 254
#define NKT_SECTION_HEADER_HEIGHT 18

class CNKTExpandingScrollingDialog : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  // A plain value without a destructor: copying a record copies the two pointers, and dropping one
  // deletes neither window object. Code that removes or clears a record must therefore release its
  // section and header itself.
  struct USECTION_RECORD {
    CString title;
    CNKTExpandingSectionDlg* section = nullptr;  // owned; null in a free record
    UINT templateId = 0;
    CNKTSectionHeader* header = nullptr;  // owned
    // A vertical dialog unit is an eighth of the dialog font's base height, so 80 units at a base
    // of 16 pixels become 160 pixels. Until that conversion the value cannot be compared with
    // currentHeight.
    int fullHeight = 0;     // dialog units until the windows exist, pixels after
    int currentHeight = 0;  // pixels of the body shown now
    BOOL expanding = FALSE;
    BOOL visible = FALSE;
    HINSTANCE resources = nullptr;  // null: the current resource handle
    // Starts false in step with fullHeight, which holds dialog units in a new record; converting a
    // height twice would scale it twice.
    bool heightInPixels = false;
  };

  CNKTExpandingScrollingDialog();
  ~CNKTExpandingScrollingDialog() override;
  CNKTExpandingScrollingDialog(const CNKTExpandingScrollingDialog&) = delete;
  CNKTExpandingScrollingDialog& operator=(const CNKTExpandingScrollingDialog&) = delete;

  virtual BOOL Create(const WCHAR* windowName, const RECT& rect, CWnd* parent);
  virtual int AddSection(const WCHAR* title, CNKTExpandingSectionDlg* section, UINT templateId, HINSTANCE resources,
                         BOOL visible);
  virtual BOOL RemoveSection(int index);
  virtual BOOL RemoveAllSections();
  virtual void SetClientEdge(BOOL clientEdge) { m_bClientEdge = clientEdge; }
  // Counts free records too, so it is the upper bound for an index, not the number of live
  // sections. With three records of which one is free it returns 3, and a loop must test each
  // section pointer for null.
  virtual int GetSectionCount() { return int(m_records.size()); }
  virtual BOOL ExpandSection(int index, BOOL expand);
  virtual BOOL ShowSection(int index, BOOL visible);
  virtual BOOL IsSectionExpanded(int index);
  virtual BOOL IsSectionVisible(int index);
  virtual CString GetSectionTitle(int index);
  virtual void SetActiveSection(int index);
  virtual void SetStretchSection(int index);
  virtual int GetStretchSection() { return m_nStretchSection; }
  virtual void ExpandAll();
  virtual void CollapseAll();
  virtual void SetIndent(int indent);
  virtual void SetSpacing(int spacing);
  virtual void SetBackgroundColor(COLORREF color);
  virtual COLORREF GetBackgroundColor() { return m_background; }
  virtual void SetSectionColor(COLORREF color);
  virtual COLORREF GetSectionColor() { return m_sectionColor; }
  virtual void SetHeaderColor(COLORREF color);
  virtual COLORREF GetHeaderColor() { return m_headerColor; }
  virtual void SetHeaderHighlightColor(COLORREF color);
  virtual COLORREF GetHeaderHighlightColor() { return m_headerHighlight; }
  virtual void SetBoldCaptions(BOOL bold);
  virtual void SetWheelDivisor(int divisor) { m_nWheelDivisor = divisor; }
  // Both settings are replaced together: SetAnimation(FALSE, 0) also overwrites the speed of 70,
  // so turning animation on again needs a speed passed anew.
  virtual void SetAnimation(BOOL animate, int speed) {
    m_bAnimate = animate;
    m_nAnimationSpeed = speed;
  }
  // Answers the setting, not whether a section is moving at the moment.
  virtual BOOL IsAnimated() { return m_bAnimate; }
  virtual void ShowContextMenu(const POINT* screenPoint);
  // Only sets the flag; turning layout back on does not by itself arrange the sections.
  virtual void EnableLayout(BOOL enable) { m_bLayoutEnabled = enable != 0; }
  virtual BOOL ForceLayout();
  virtual void OnExpandSection(int index, BOOL expand);
  virtual void NotifySections1();
  virtual void OkAllSections();
  virtual void CancelAllSections();
  virtual void NotifySections2();
  virtual CString GetMenuText(int which);
  virtual BOOL GetDialogTemplateRect(RECT* out, HINSTANCE resources, UINT templateId);
  virtual int GetTotalHeight();
  virtual BOOL NeedsScrollBar();
  virtual BOOL RecalcLayout(BOOL redraw);
  virtual int GetMaxScrollPos();
  virtual BOOL CreateSectionDialog(CNKTExpandingSectionDlg* section, UINT templateId);
  virtual BOOL CreateSectionWindows(int index);
  virtual BOOL DestroySectionWindow(CWnd* window);
  virtual BOOL ScrollSectionIntoView(int index);
  virtual int FindFreeRecord();
  virtual BOOL IsSectionWindow(HWND window);
  virtual BOOL IsHeaderWindow(HWND window);
  virtual BOOL IsStaticWindow(HWND window);
  virtual BOOL IsHolderWindow(HWND window);
  virtual BOOL IsDragSurface(HWND window);

  // The timer and erase handlers, for derived holders that handle these messages themselves.
  void OnTimer(UINT_PTR id);
  // Like OnTimer, not virtual: a derived holder that maps the same message takes it over, and the
  // work here happens only if it calls this.
  BOOL OnEraseBkgnd(CDC* dc);

  // Read access for the holders and their tests.
  const USECTION_RECORD* GetRecord(int index) const {
    // The sign is tested before the cast, since -1 as size_t would be a huge subscript. The
    // pointer returned goes stale when the list reallocates, so do not keep it across AddSection.
    return index >= 0 && index < int(m_records.size()) ? &m_records[size_t(index)] : nullptr;
  }
  CNKTScrollBar& GetScrollBar() { return m_scrollBar; }
  int GetIndent() const { return m_nIndent; }
  int GetSpacing() const { return m_nSpacing; }

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnDestroy();
  void OnSize(UINT type, int cx, int cy);
  void OnEnable(BOOL enable);
  void OnVScroll(UINT code, UINT position, CScrollBar* bar);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnContextMenu(CWnd* window, CPoint point);
  LRESULT OnMouseWheelMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetCursorMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnHeaderKillFocus(WPARAM wParam, LPARAM lParam);
  LRESULT OnSectionActivate(WPARAM wParam, LPARAM lParam);
  LRESULT OnHeaderToggled(WPARAM wParam, LPARAM lParam);
  LRESULT OnIsStretchSection(WPARAM wParam, LPARAM lParam);
  LRESULT OnSectionsRepaint(WPARAM wParam, LPARAM lParam);

  int header_index(HWND header) const;
  void invalidate_all();
  void redraw_now();
  void set_scroll_pos(int pos);
  int scroll_pos();

  std::vector<USECTION_RECORD> m_records;
  CNKTScrollBar m_scrollBar;
  int m_nIndent = 6;
  // COLORREF keeps red in the low byte: 0xEAECED is red 237, green 236, blue 234.
  COLORREF m_background = 0xEAECED;
  COLORREF m_headerColor = 0xB0B8B8;
  COLORREF m_headerHighlight = 0x781E08;
  COLORREF m_sectionColor;
  BOOL m_bDragScrolling = FALSE;
  POINT m_lastMouse{0, 0};
  int m_nWheelDivisor = 3;
  BOOL m_bAnimate = TRUE;
  int m_nAnimationSpeed = 70;
  BOOL m_bClientEdge = TRUE;
  HCURSOR m_hHandCursor = nullptr;
  BOOL m_bWindowsCreated = FALSE;
  BOOL m_bScrollStepArmed = FALSE;
  DWORD m_dwLastTick = 0;
  bool m_bScrollIntoViewPending = false;
  bool m_bInContextMenu = false;
  int m_nSpacing = 10;
  bool m_bBoldCaptions = true;
  // -1 is no valid index, so a new holder has no stretch section.
  int m_nStretchSection = -1;
  bool m_bLayoutEnabled = true;
};
