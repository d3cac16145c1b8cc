#pragma once
// CSizingControlBar: a docking bar of a frame that keeps a size of its own (its width when docked on
// the left or right, its height on the top or bottom), with an optional gripper strip that shows
// its title above the child it holds. Its docked side, sizes and visibility are saved under a
// profile section and loaded again.
#include <afxmdi.h>

class CSizingControlBar : public CControlBar {
  DECLARE_DYNAMIC(CSizingControlBar)
  DECLARE_MESSAGE_MAP()
 public:
  // A child of the frame, hidden until docked or shown, of the default size.
  virtual BOOL Create(LPCWSTR title, CWnd* parent, CSize defaultSize, BOOL hasGripper, UINT id,
                      DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP);
  // The part of the window below the gripper, where the bar's child goes.
  void GetInsideRect(CRect& rect) const;
  const CString& Title() const { return m_title; }
  BOOL HasGripper() const { return m_bGripper; }

  // The bar's side, sizes and visibility under "<section>-SCBar-<id>" of the application's profile.
  virtual void SaveState(LPCWSTR section);
  virtual void LoadState(LPCWSTR section);
  // Every sizing bar of the frame.
  static void GlobalSaveState(CFrameWnd* frame, LPCWSTR section);
  static void GlobalLoadState(CFrameWnd* frame, LPCWSTR section);

  CSize m_szHorz;   // docked on the top or bottom: its height is used
  CSize m_szVert;   // docked on the left or right: its width is used
  CSize m_szFloat;

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }

  CString m_title;
  BOOL m_bGripper = TRUE;
  static constexpr int kGripperHeight = 16;
};
