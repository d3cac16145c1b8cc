#pragma once
// A progress bar that paints itself: the bar colour for the part done, the background colour for
// the rest, and a centred text (the window text, or the percentage) drawn in the other part's
// colour on each side of the boundary. It keeps its own position and range and answers the
// progress bar's messages itself.
#include <afxwin.h>
#include <win32/commctrl.h>

#define PBM_SETTEXTCOLOR (WM_USER + 100)  // lParam the colour; the previous one
#define PBM_SETSHOWTEXT (WM_USER + 101)   // wParam the flag

class CTextProgressCtrl : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  CTextProgressCtrl();
  ~CTextProgressCtrl() override;

  int SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos), 0)); }
  int GetPos() const { return int(SendMessage(PBM_GETPOS, 0, 0)); }
  void SetRange(int low, int high) { SendMessage(PBM_SETRANGE32, WPARAM(low), LPARAM(high)); }

  COLORREF SetBarColour(COLORREF colour);
  COLORREF SetBgColour(COLORREF colour);
  COLORREF SetTextColour(COLORREF colour);
  COLORREF GetBarColour() const { return m_crBarColour; }
  COLORREF GetBgColour() const { return m_crBgColour; }
  COLORREF GetTextColour() const { return m_crTextColour; }
  void SetShowText(BOOL show);
  // The text the bar shows: the window text, or the percentage of the position.
  CString GetShownText() const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();
  LRESULT SetPosition(int position);
  // The colour field set (the window repainted), its previous colour returned.
  COLORREF ReplaceColour(COLORREF& field, COLORREF colour);
  double Fraction() const;

  COLORREF m_crTextColour = CLR_DEFAULT;
  int m_nPos = 0;
  int m_nStepSize = 1;
  int m_nMax = 100;
  int m_nMin = 0;
  CString m_strText;
  BOOL m_bShowText = TRUE;
  int m_nBarWidth = -1;
  COLORREF m_crBarColour = CLR_DEFAULT;
  COLORREF m_crBgColour = CLR_DEFAULT;
};
