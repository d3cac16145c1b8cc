#pragma once
// The controls of the network-rendering programs' windows: the trace pane, which takes lines from
// any code on its window's thread and shows them without moving the view the user scrolled to, and
// the separator label, a text followed by an etched line.
#include <afxwin.h>

#include <string>

// Message the trace pane sends itself to show what is pending.
#define NR_WM_FLUSHLOG 0x5F4

class CNRLogEdit : public CEdit {
  DECLARE_MESSAGE_MAP()
 public:
  // Appends the line (one trailing line feed dropped, CR LF added); it is shown at once when the
  // user looks at the end of the text, else within 100 ms.
  void AddLine(const char* text);
  // The text waiting to be shown.
  const std::u16string& PendingText() const { return m_pending; }
  bool FlushPending() const { return m_flushPending; }

  // Shows the pending text; unless forced, declines (false) when that would move the user's view
  // or selection.
  bool Flush(bool force);

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  void PreSubclassWindow() override;
  LRESULT OnFlushRequest(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);

 private:
  void AddStyles();

  std::u16string m_pending;
  bool m_flushPending = false;
};

class CNRSeparatorLabel : public CStatic {
  DECLARE_MESSAGE_MAP()
 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnEnable(BOOL enable);
};
