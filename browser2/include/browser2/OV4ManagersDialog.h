#pragma once
// One of the twelve docking panels of the managers: a docking bar holding a tab control with one
// tab per manager. Selecting a tab shows that manager inside the tab control; tabs are dragged to
// reorder them or to move them to another panel, added and removed through the tab's menu, and
// double-clicked to tear a manager off into a panel of its own.
#include <browser2/OV4DockControlBar.h>
#include <nkt/reorder_tab_ctrl.h>

#define OV4_MANAGERS_TAB_ID 2111

// The tab control of a managers panel: it knows the managers' tab texts.
class COV4ReorderTabCtrl : public CNKTReorderTabCtrl {
  DECLARE_DYNAMIC(COV4ReorderTabCtrl)
  DECLARE_MESSAGE_MAP()
 public:
  int GetTabText(int tab, WCHAR* buffer, int size) override;
  BOOL FitTabs() override;

 protected:
  void OnPaint();
};

class COV4ManagersDialog : public COV4DockControlBar {
  DECLARE_DYNAMIC(COV4ManagersDialog)
  DECLARE_MESSAGE_MAP()
 public:
  COV4ManagersDialog();
  ~COV4ManagersDialog() override;

  virtual BOOL Create(CWnd* parent, const WCHAR* title);
  virtual BOOL AddManager(int kind, BOOL select);
  virtual BOOL RemoveManager(int kind);
  virtual void RemoveAllManagers();
  virtual BOOL IsManagerOnPanel(int kind);
  virtual BOOL IsCurrentManagerCreated();
  virtual int NumberOfTabs();

  void SizeChanged(CRect* rect, BOOL floating, int flags) override;
  bool OnClosing() override;
  void GetFloatingMinSize(long* width, long* height) override;
  BOOL AddCustomMenuItems(LPARAM menu) override;

  int GetManagerForTab(int tab);
  int GetTabForManagerType(int kind);
  void ResetTabHeadings();
  void SetCurrentManager(int kind);
  void ShowManager(int kind) { SetCurrentManager(kind); }
  int CurrentManager() const { return m_nCurrentManager; }
  void ShowCurrentTab(BOOL hide, BOOL create);
  void ClearAllTabs();
  BOOL CreateManagerWindow(int kind);
  void RestoreControlBarOnce(UINT dockBarId, const RECT* rect);
  void SwitchToCorrespondingView();

  BOOL IsOpen() const { return m_bOpen; }
  void SetOpen(BOOL open) { m_bOpen = open; }
  BOOL IsPositionRestored() const { return m_bPositionRestored; }
  COV4ReorderTabCtrl& TabControl() { return m_tabs; }
  HIMAGELIST ImageList() const { return m_hImages; }

  // The tab control's notifications and messages (public: the tab control's protocol).
  void OnSelchangeTab1(NMHDR* header, LRESULT* result);
  void OnRClickTab1(NMHDR* header, LRESULT* result);
  LRESULT OnTabDraggedOff(WPARAM wParam, LPARAM lParam);
  LRESULT OnTabAdded(WPARAM wParam, LPARAM lParam);
  LRESULT OnTabWasRemoved(WPARAM wParam, LPARAM lParam);
  LRESULT OnTabWillBeRemoved(WPARAM wParam, LPARAM lParam);
  LRESULT OnTabChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnDblClkTab(WPARAM wParam, LPARAM lParam);

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnClose();
  void OnDestroy();

  COV4ReorderTabCtrl m_tabs;
  HIMAGELIST m_hImages = nullptr;
  int m_nCurrentManager = -1;
  BOOL m_bOpen = FALSE;
  BOOL m_bPositionRestored = FALSE;
};
