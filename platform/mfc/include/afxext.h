#pragma once
// The frame's status bar and tool bar, and the progress control.
//
// The status bar lies along the bottom of its frame: the first pane takes the width the others
// leave, each further pane is as wide as its text; an indicator pane (caps, num or scroll lock)
// shows its text only while its key is on. The tool bar lies along the top: one square button per
// command, a gap for a separator; its buttons follow the command route as menu items do, and the
// pointer resting on a button shows the command's tooltip and puts its prompt in the status bar.
#include <afxmdi.h>
#include <win32/commctrl.h>

#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM)
#define CBRS_TOP (CBRS_ALIGN_TOP)
#define CBRS_GRIPPER 0x00400000L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_SIZE_DYNAMIC 0x0080L
#define CBRS_SIZE_FIXED 0x0040L
#define TBSTYLE_FLAT 0x0800
#define ID_INDICATOR_CAPS 0xE701
#define ID_INDICATOR_NUM 0xE702
#define ID_INDICATOR_SCRL 0xE703
#define ID_SEPARATOR 0
#define AFX_IDS_IDLEMESSAGE 0xE001

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
  DECLARE_MESSAGE_MAP()
 public:
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
  // One pane per id; an indicator's text is the string resource of its id, the separator's empty.
  BOOL SetIndicators(const UINT* ids, int count);
  int GetCount() const { return int(m_panes.size()); }
  UINT GetItemID(int index) const { return index >= 0 && index < GetCount() ? m_panes[size_t(index)].id : 0; }
  int CommandToIndex(UINT id) const;
  void GetItemRect(int index, LPRECT rect) const;
  CString GetPaneText(int index) const;
  BOOL SetPaneText(int index, LPCWSTR text, BOOL update = TRUE);
  // The text a pane shows now (an indicator's only while its key is on).
  CString GetShownText(int index) const;

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }

 private:
  struct Pane {
    UINT id;
    CString text;
  };
  std::vector<Pane> m_panes;
};

// The tool bar: its buttons come from a tool bar resource (type RT_TOOLBAR: version 1, bitmap width
// and height, the count, then the command ids, 0 for a separator) or from SetButtons.
#define RT_TOOLBAR MAKEINTRESOURCEW(241)
#define WM_SETMESSAGESTRING 0x0362
class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
  DECLARE_MESSAGE_MAP()
 public:
  BOOL CreateEx(CWnd* parent, DWORD toolStyle = TBSTYLE_FLAT,
                DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, UINT id = AFX_IDW_TOOLBAR);
  BOOL LoadToolBar(UINT resourceId);
  BOOL SetButtons(const UINT* ids, int count);
  int GetCount() const { return int(m_buttons.size()); }
  UINT GetItemID(int index) const { return index >= 0 && index < GetCount() ? m_buttons[size_t(index)].id : 0; }
  int CommandToIndex(UINT id) const;
  void GetItemRect(int index, LPRECT rect) const;
  BOOL IsButtonEnabled(int index) const { return index >= 0 && index < GetCount() && m_buttons[size_t(index)].enabled; }
  // Each button's state through the command route of the target (the frame).
  void UpdateButtons(CCmdTarget* target);
  // The tooltip the bar shows now (empty when none).
  const CString& ShownTip() const { return m_tip; }

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  LRESULT OnMouseLeave(WPARAM, LPARAM);

 private:
  friend class CToolCmdUI;
  struct Button {
    UINT id;
    bool enabled;
    bool checked;
  };
  int HitTest(CPoint point) const;
  std::vector<Button> m_buttons;
  int m_hot = -1;
  CString m_tip;
};

// The frame's bars (tool bar, status bar, dialog bars) under "<section>-Bar<n>" of the profile:
// their id, visibility and docked side.
void AfxSaveBarState(CFrameWnd* frame, LPCWSTR section);
void AfxLoadBarState(CFrameWnd* frame, LPCWSTR section);

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(PROGRESS_CLASSW, u"", style, rect, parent, id);
  }
  void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
  int SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos))); }
  int GetPos() const { return int(SendMessage(PBM_GETPOS)); }
};
