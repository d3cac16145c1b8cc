#pragma once
// The editor's main window (bars, dropped files, files handed over by a second start, help keys,
// window placement) and the frames of its image windows; the status bar's progress control through
// which the post effects report.
#include <afxext.h>

#include "effects_bar.h"

#include <string>

class CProgressBar : public CProgressCtrl {
 public:
  // A control in the pane of the status bar, taking size percent of what the label leaves.
  CProgressBar(LPCWSTR label, int size, int maxValue, BOOL smooth, int pane, CStatusBar* bar);
  ~CProgressBar() override;
  void SetLabel(LPCWSTR label);
  // Hides the control and gives the pane back its text (pane 0: the idle prompt).
  void Clear();
  const CString& Label() const { return m_label; }
  // Places the control after the label inside the pane; moves it only when its place changed.
  void Resize();
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  CString m_label;
  int m_nSize;
  int m_nPane;
  CString m_previousText;
  CRect m_lastRect;
  CStatusBar* m_pStatusBar;
};

class CMainFrame : public CMDIFrameWnd {
  DECLARE_DYNAMIC(CMainFrame)
  DECLARE_MESSAGE_MAP()
 public:
  ~CMainFrame() override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override { delete this; }

  // "%s %d%% complete" with the effect's name while it runs; at 1.0 the bar clears.
  void ShowProgress(const char* text, float fraction);
  // The effects bar: filled when shown, then shown or hidden at once.
  void ShowEffectsBar(bool show);
  // A child frame was made or is going: the effects bar follows the first and the last.
  void OnChildFrameCreated();
  void OnChildFrameDestroyed();
  int ChildFrameCount() const { return m_nChildFrames; }
  CStatusBar& StatusBar() { return m_wndStatusBar; }
  CEffectsBar& EffectsBar() { return m_wndEffectsBar; }
  CToolBar& ToolBar() { return m_wndToolBar; }
  // The effects list's timer work after a change: the active image records the chain's states and
  // each of its windows runs the chain again.
  void OnEffectsChanged();
  CProgressBar* ProgressBar() const { return m_pProgress; }

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnDestroy();
  void OnShowWindow(BOOL show, UINT status);
  LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
  LRESULT OnViewActivated(WPARAM wParam, LPARAM lParam);
  LRESULT OnViewDeactivated(WPARAM, LPARAM) { return 0; }
  void OnHelpTopics();
  void OnUpdateNeedsImage(CCmdUI* ui) { ui->Enable(m_nChildFrames > 0); }
  void OnUpdateFileNew(CCmdUI* ui) { ui->Enable(FALSE); }
  void OnRefresh();
  LRESULT OnIdleUpdate(WPARAM, LPARAM);
  LRESULT OnSetMessageString(WPARAM id, LPARAM);
  BOOL OnToolTipText(UINT, NMHDR* header, LRESULT* result);
  void OnBarCheck(UINT id);
  void OnUpdateBarCheck(CCmdUI* ui);
  void OnViewEffects() { ShowEffectsBar(!m_wndEffectsBar.IsVisible()); }
  void OnUpdateViewEffects(CCmdUI* ui) {
    ui->Enable(m_nChildFrames > 0);
    ui->SetCheck(m_wndEffectsBar.IsVisible() ? 1 : 0);
  }

 private:
  // Opens the image of the path as a document of the program.
  void OpenFile(LPCWSTR path);
  void RefreshActiveView();

  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  CEffectsBar m_wndEffectsBar;
  CProgressBar* m_pProgress = nullptr;
  int m_nChildFrames = 0;
  bool m_bPlacementRestored = false;
};

class CChildFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CChildFrame)
  DECLARE_MESSAGE_MAP()
 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnDestroy();
};
