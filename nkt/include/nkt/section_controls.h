#pragma once
// Small window classes of the library's dialog framework: the title bar of an expanding section,
// a self-drawn group box, the holder's scroll bar that scrolls during a drag, and the folder
// browser that shows the chosen folder in its status line.
#include <afxwin.h>
#include <nkt/diagnostics.h>
#include <nkt/drop_target.h>

// The section protocol between sections, their headers and the holder.
#define WM_NKT_SECTION_KILLFOCUS 0x8300   // a header lost the focus (wParam header, lParam new focus)
#define WM_NKT_SECTION_ACTIVATE 0x8301    // make this header's section active (wParam header)
#define WM_NKT_SECTION_TOGGLE 0x8302      // a header was clicked (wParam its control id)
#define WM_NKT_SECTION_CHILD_FOCUS 0x8303 // a control of a section receives the focus
#define WM_NKT_SECTION_IS_STRETCH 0x8304  // 1 when the header (wParam id) is the stretch section's
#define WM_NKT_SECTIONS_REPAINT 0x8320    // invalidate every section and header

class CNKTSectionHeader : public CWnd {
 public:
  CNKTSectionHeader() = default;
  using CWnd::Create;
  BOOL Create(const WCHAR* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  BOOL IsExpanded() const { return m_bExpanded; }
  void SetExpanded(BOOL expanded);
  BOOL HasFocus() const { return m_bFocused; }
  COLORREF GetHighlightColor() const { return m_highlight; }
  void SetHighlightColor(COLORREF color, BOOL redraw);
  COLORREF GetNormalColor() const { return m_normal; }
  void SetNormalColor(COLORREF color, BOOL redraw);
  COLORREF GetBackgroundColor() const { return m_background; }
  void SetBackgroundColor(COLORREF color, BOOL redraw);
  BOOL IsBold() const { return m_bBold; }
  void SetBold(BOOL bold, BOOL redraw);
  void SetActive(BOOL active) { m_bActive = active != 0; }
  BOOL IsActive() const { return m_bActive; }

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnLButtonDown(UINT flags, CPoint point);
  void OnSetFocus(CWnd* old);
  void OnKillFocus(CWnd* next);
  void OnRButtonUp(UINT flags, CPoint point) { CWnd::OnRButtonUp(flags, point); }
  bool is_stretch() const;
  void redraw_if(BOOL redraw) {
    if (redraw && m_hWnd) Invalidate(TRUE);
  }
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF m_highlight = 0x800000;
  COLORREF m_normal = 0x808080;
  COLORREF m_background = 0;
  bool m_bActive = false;
  bool m_bFocused = false;
  bool m_bExpanded = false;
  bool m_bBold = false;
};

class CNKTGroupBox : public CButton {
 public:
  CNKTGroupBox() = default;

 protected:
  void OnPaint();
  void OnEnable(BOOL enable);
  LRESULT OnProbe(WPARAM, LPARAM) { return 1; }
  DECLARE_MESSAGE_MAP()
};

class CNKTScrollBar : public CScrollBar {
 public:
  CNKTScrollBar() = default;
  static const UINT_PTR kHoverTimer = 12403;

 protected:
  void PreSubclassWindow() override;
  int OnCreate(LPCREATESTRUCTW cs);
  LRESULT OnDragOver(WPARAM info, LPARAM dataObject);
  void OnTimer(UINT_PTR id);
  void bind_drop_target();
  DECLARE_MESSAGE_MAP()

 private:
  CNKTEmbeddedDropTarget m_dropTarget;
  bool m_bHovering = false;
  int m_nHoverTicks = 0;
};

class CNKTFolderBrowser {
 public:
  CNKTFolderBrowser(HWND owner, const WCHAR* title);
  ~CNKTFolderBrowser();
  CNKTFolderBrowser(const CNKTFolderBrowser&) = delete;
  CNKTFolderBrowser& operator=(const CNKTFolderBrowser&) = delete;

  BOOL Browse(const WCHAR* initialFolder, int rootFolder, UINT flags);
  const WCHAR* GetPath() const { return m_path; }
  const WCHAR* GetDisplayName() const { return m_displayName; }

 private:
  static int browse_callback(HWND dialog, UINT message, LPARAM lParam, LPARAM data);

  WCHAR m_title[260] = {};
  WCHAR m_displayName[260] = {};
  WCHAR m_path[260] = {};
  HWND m_owner = nullptr;
  HWND m_tree = nullptr;
  IShellFolder* m_desktop = nullptr;
  const WCHAR* m_initialFolder = nullptr;
};
