#pragma once
// The floating text beside the cursor while content is dragged over a drawing: it names the entity
// under the cursor. A tracking tooltip with one tool, placed and shown by its owner; every setter
// sends nothing when its value is the one it has.
#include <afxwin.h>
#include <nkt/wide_string.h>

class COV4DropTooltip {
 public:
  COV4DropTooltip() = default;
  ~COV4DropTooltip();
  COV4DropTooltip(const COV4DropTooltip&) = delete;
  COV4DropTooltip& operator=(const COV4DropTooltip&) = delete;

  // FALSE when the window exists already or cannot be made (then it may be tried again).
  bool Create();
  void SetPosition(POINT screen);
  // Shows or hides the tip; the window that has the keyboard focus keeps it.
  void Activate(bool active);
  // The text is compared with regard to case.
  void SetText(const CNKTString& text);
  bool IsActive() const { return m_bActive != 0; }
  POINT GetPosition() const { return POINT{m_x, m_y}; }
  CNKTString GetText() const { return m_strText; }
  HWND GetSafeHwnd() const { return m_hWnd; }

 private:
  // The tool record every tool message carries.
  TOOLINFOW Tool();

  CNKTString m_strText;
  HWND m_hWnd = nullptr;
  int m_x = 0;
  int m_y = 0;
  BYTE m_bActive = 0;
};
