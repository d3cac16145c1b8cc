#pragma once
// An icon button that repeats its click while held: the first repeat after 500 ms, then one every
// 50 ms; when the pointer leaves it or the button comes up after repeating, the parent hears
// OV4_AUTOREPEAT_ENDED. A short click is one click.
#include <browser2/OV4BitmapButton.h>

#define OV4_AUTOREPEAT_ENDED (WM_USER + 0x300)  // wParam: the control id

class CAutoRepeatOV4BitmapButton : public COV4BitmapButton {
  DECLARE_MESSAGE_MAP()

 public:
  CAutoRepeatOV4BitmapButton();
  int RepeatCount() const { return m_repeatCount; }

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnTimer(UINT_PTR id);
  void SendClick();
  void SendEnded();

  int m_repeatCount = 0;
  int m_initialDelay;
  int m_repeatInterval;
};
