#pragma once
// The edit field and browse button a list lays over one of its entries to edit it in place. They
// decide nothing: Enter and Escape, a click of the button and the loss of the focus are reported
// to the owner (the parent at creation) with the registered message "ipc_CtrlMsg", whose answer
// says whether the control hides itself.
#include <afxwin.h>

// What lParam of "ipc_CtrlMsg" points to (wParam is 0). The sender is pointer-sized here.
struct NKTInPlaceReport {
  HWND sender;
  int code;       // NKT_IPC_KEY, NKT_IPC_CLICKED or NKT_IPC_FOCUS_LOST
  INT_PTR param;  // the key; the button's id; the window taking the focus (pointer-sized here), 0 for none
  int x, y;       // the pointer's screen position when the reported message came
};
enum : int { NKT_IPC_KEY = 1, NKT_IPC_CLICKED = 2, NKT_IPC_FOCUS_LOST = 3 };

// The registered "ipc_CtrlMsg".
UINT NKTInPlaceControlMessage();

class CInPlaceEdit : public CEdit {
  DECLARE_DYNCREATE(CInPlaceEdit)
  DECLARE_MESSAGE_MAP()
 public:
  CInPlaceEdit() = default;
  ~CInPlaceEdit() override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Placed at rect and shown with a 2-pixel left margin, its text selected, focused; nothing when
  // already visible or rect is empty.
  void ShowAt(const RECT& rect);
  // Hidden in place when visible; the focus goes back to the owner.
  void Hide();

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnKillFocus(CWnd* next);
  HWND m_owner = nullptr;
};

class CInPlaceButton : public CButton {
  DECLARE_DYNCREATE(CInPlaceButton)
  DECLARE_MESSAGE_MAP()
 public:
  CInPlaceButton() = default;
  ~CInPlaceButton() override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void ShowAt(const RECT& rect);
  void Hide();

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnKillFocus(CWnd* next);
  BOOL OnClicked();
  HWND m_owner = nullptr;
  BOOL m_bClicking = FALSE;
};
