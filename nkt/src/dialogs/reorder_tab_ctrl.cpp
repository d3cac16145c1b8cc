// The reorderable tab control: fitting its texts and telling its parent of double clicks.
#include <nkt/reorder_tab_ctrl.h>

#include <algorithm>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CNKTReorderTabCtrl, CTabCtrl)

int CNKTReorderTabCtrl::GetTabText(int, WCHAR*, int) { return 0; }

int CNKTReorderTabCtrl::GetTabRowCount() {
  const int n = GetItemCount();
  if (n == 0) return 0;
  // Rows are told apart by the tops of their tabs.
  std::vector<LONG> tops;
  for (int i = 0; i < n; ++i) {
    RECT r{};
    if (!GetItemRect(i, &r)) continue;
    if (std::find(tops.begin(), tops.end(), r.top) == tops.end()) tops.push_back(r.top);
  }
  return int(tops.size());
}

void CNKTReorderTabCtrl::TruncateTabTexts(int maximum) {
  const int n = GetItemCount();
  for (int i = 0; i < n; ++i) {
    WCHAR buffer[260] = {};
    if (!GetTabText(i, buffer, 260)) buffer[0] = 0;
    std::u16string text(buffer);
    if (maximum >= 0 && int(text.size()) > maximum) text = text.substr(0, size_t(maximum)) + u"...";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SetItem(i, &item);
  }
}

void CNKTReorderTabCtrl::FitTabTexts() {
  if (!m_bAbbreviate || GetItemCount() == 0) return;
  int best = 20, fewest = -1;
  for (int length = 20; length >= 0; --length) {
    TruncateTabTexts(length);
    const int rows = GetTabRowCount();
    // Strictly fewer: on a tie the larger length, tried first, stays.
    if (fewest < 0 || rows < fewest) {
      fewest = rows;
      best = length;
    }
  }
  TruncateTabTexts(best);
}

int CNKTReorderTabCtrl::HitTab(POINT client) const {
  const int n = GetItemCount();
  for (int i = 0; i < n; ++i) {
    RECT r{};
    if (GetItemRect(i, &r) && client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom) return i;
  }
  return -1;
}

LRESULT CNKTReorderTabCtrl::OnLButtonDblClk(WPARAM wParam, LPARAM lParam) {
  if (!m_bReordering) return DefWindowProc(WM_LBUTTONDBLCLK, wParam, lParam);
  const POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
  if (HWND parent = ::GetParent(m_hWnd))
    ::SendMessageW(parent, NKT_TAB_DOUBLECLICKED, reinterpret_cast<WPARAM>(this), LPARAM(HitTab(at)));
  return 0;
}

BEGIN_MESSAGE_MAP(CNKTReorderTabCtrl, CTabCtrl)
  ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
END_MESSAGE_MAP()
