#pragma once
// A progress bar that writes its window text over the bar, centred.
#include <afxwin.h>

class CTextProgressCtrl : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  CTextProgressCtrl() = default;
  int SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos), 0)); }
  int GetPos() const { return int(SendMessage(PBM_GETPOS, 0, 0)); }
  void SetRange(int low, int high) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(low, high)); }

 protected:
  void OnPaint();
  LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
};
