#pragma once
// The docking-panel frame of the managers: a host docking bar with a per-panel keep-floating
// setting and two items of its own in the bar's menu.
#include <adui.h>
#include <browser2/OV4.h>
#include <browser2/Utility.h>

#define ID_OV4_KEEPFLOATING 1000
#define ID_OV4_DISMISSFLOATING 175

class COV4DockControlBar : public CAcUiDockControlBar {
  DECLARE_DYNCREATE(COV4DockControlBar)
  DECLARE_MESSAGE_MAP()
 public:
  COV4DockControlBar();
  ~COV4DockControlBar() override;

  void SetDockBarSerial(int serial);
  int DockBarSerial() const { return m_nDockBarSerial; }
  BOOL IsKeepFloating() const { return m_bKeepFloating; }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL CanFrameworkTakeFocus() override;
  void PaintControlBar(CDC* dc) override;
  BOOL CreateControlBar(LPCREATESTRUCTW cs) override;
  BOOL AddCustomMenuItems(LPARAM menu) override;

 protected:
  void OnClose() { Default(); }
  void OnShowWindow(BOOL, UINT) { Default(); }
  void OnNcLButtonUp(UINT, CPoint) { Default(); }
  void OnStyleChanging(int, LPSTYLESTRUCT) {}
  void OnStyleChanged(int, LPSTYLESTRUCT) {}
  LRESULT OnFloatStatus(WPARAM, LPARAM) { return 0; }
  BOOL OnEraseBkgnd(CDC* dc) { return CAdUiDockControlBar::OnEraseBkgnd(dc); }

  int m_nDockBarSerial = 0;
  BOOL m_bKeepFloating = TRUE;
  WCHAR m_settingName[50] = {};
};
