// The list-view control in report view: columns, rows of texts with a parameter and a state each,
// LVN_ITEMCHANGED on every state change; painted as text lines, one per row.
#include "controls_internal.h"

#include "win32/gdi.h"
#include "win32/text.h"

#include <algorithm>

using namespace ovw;
using namespace ovw::user;

namespace {

struct ListColumn {
  std::u16string text;
  int width = 60;
  int fmt = LVCFMT_LEFT;
};

struct ListRow {
  std::vector<std::u16string> texts;  // per column; grows as texts are set
  LPARAM param = 0;
  UINT state = 0;
  int image = 0;
};

struct ListState {
  std::vector<ListColumn> columns;
  std::vector<ListRow> rows;
};

void notify_changed(HWND h, int index, UINT oldState, UINT newState, LPARAM param) {
  NMLISTVIEW nm{};
  nm.iItem = index;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = LVIF_STATE;
  nm.lParam = param;
  notify_parent(h, LVN_ITEMCHANGED, &nm);
}

// Sets state bits of one row, keeping one focused row (and one selected row with LVS_SINGLESEL);
// notifications go out after the state is whole again.
void set_state(HWND h, ListState& st, int index, UINT state, UINT mask) {
  struct Change {
    int index;
    UINT oldState, newState;
    LPARAM param;
  };
  std::vector<Change> changes;
  auto apply = [&](int i, UINT s, UINT m) {
    ListRow& r = st.rows[size_t(i)];
    UINT next = (r.state & ~m) | (s & m);
    if (next == r.state) return;
    changes.push_back({i, r.state, next, r.param});
    r.state = next;
  };
  bool single = (GetWindowLongW(h, GWL_STYLE) & LVS_SINGLESEL) != 0;
  UINT exclusive = LVIS_FOCUSED | (single ? UINT(LVIS_SELECTED) : 0U);
  UINT taken = state & mask & exclusive;
  if (taken && index >= 0)
    for (int i = 0; i < int(st.rows.size()); ++i)
      if (i != index) apply(i, 0, taken);
  if (index < 0) {
    UINT m = mask & ~(state & exclusive);  // "all rows focused" is no state a list can be in
    for (int i = 0; i < int(st.rows.size()); ++i) apply(i, state, m);
  } else {
    apply(index, state, mask);
  }
  if (!changes.empty()) InvalidateRect(h, nullptr, TRUE);
  for (auto& c : changes) notify_changed(h, c.index, c.oldState, c.newState, c.param);
}

void set_text(ListRow& r, int sub, LPCWSTR text) {
  if (sub < 0) return;
  if (r.texts.size() <= size_t(sub)) r.texts.resize(size_t(sub) + 1);
  r.texts[size_t(sub)] = text ? text : u"";
}

void paint_list(HWND h, ListState& st) {
  paint_text_lines(h, [&](HDC dc, const RECT& rc, int line) {
    auto draw_row = [&](int y, const std::vector<std::u16string>& texts, bool hilite) {
      RECT row{0, y, rc.right, y + line};
      if (hilite) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(hilite ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      int x = 0;
      size_t ncol = std::max<size_t>(st.columns.size(), 1);
      for (size_t c = 0; c < ncol && c < texts.size(); ++c) {
        int w = c < st.columns.size() ? st.columns[c].width : rc.right;
        RECT cell{x + 2, y, x + w - 2, y + line};
        UINT align = DT_LEFT;
        if (c < st.columns.size() && st.columns[c].fmt == LVCFMT_RIGHT) align = DT_RIGHT;
        if (c < st.columns.size() && st.columns[c].fmt == LVCFMT_CENTER) align = DT_CENTER;
        DrawTextW(dc, texts[c].c_str(), int(texts[c].size()), &cell, align | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_END_ELLIPSIS);
        x += w;
      }
    };
    int y = 0;
    if (!st.columns.empty()) {
      std::vector<std::u16string> heads;
      for (auto& c : st.columns) heads.push_back(c.text);
      RECT head{0, 0, rc.right, line};
      FillRect(dc, &head, GetSysColorBrush(COLOR_BTNFACE));
      draw_row(0, heads, false);
      y += line;
    }
    for (auto& r : st.rows) {
      if (y >= rc.bottom) break;
      draw_row(y, r.texts, (r.state & LVIS_SELECTED) != 0);
      y += line;
    }
  });
}

LRESULT CALLBACK list_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto st = msg == WM_NCCREATE ? nullptr : control_state<ListState>(h);
  if (msg != WM_NCCREATE && !st) return DefWindowProcW(h, msg, wp, lp);
  int n = st ? int(st->rows.size()) : 0;
  switch (msg) {
    case WM_NCCREATE:
      set_control_state(h, std::make_shared<ListState>());
      return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LVM_INSERTCOLUMNW: {
      auto* in = reinterpret_cast<const LVCOLUMNW*>(lp);
      int i = int(LONG(wp));
      if (!in || i < 0) return -1;
      i = std::min(i, int(st->columns.size()));
      ListColumn c;
      if ((in->mask & LVCF_TEXT) && in->pszText) c.text = in->pszText;
      if (in->mask & LVCF_WIDTH) c.width = std::max(0, in->cx);
      if (in->mask & LVCF_FMT) c.fmt = in->fmt & 3;
      st->columns.insert(st->columns.begin() + i, c);
      InvalidateRect(h, nullptr, TRUE);
      return i;
    }
    case LVM_INSERTITEMW: {
      auto* in = reinterpret_cast<const LVITEMW*>(lp);
      if (!in || in->iItem < 0 || in->iSubItem != 0) return -1;
      int i = std::min(in->iItem, n);
      ListRow r;
      if (in->mask & LVIF_TEXT) set_text(r, 0, in->pszText);
      if (in->mask & LVIF_PARAM) r.param = in->lParam;
      if (in->mask & LVIF_IMAGE) r.image = in->iImage;
      st->rows.insert(st->rows.begin() + i, std::move(r));
      if ((in->mask & LVIF_STATE) && (in->state & in->stateMask)) set_state(h, *st, i, in->state, in->stateMask);
      InvalidateRect(h, nullptr, TRUE);
      return i;
    }
    case LVM_SETITEMW: {
      auto* in = reinterpret_cast<const LVITEMW*>(lp);
      if (!in || in->iItem < 0 || in->iItem >= n || in->iSubItem < 0) return FALSE;
      ListRow& r = st->rows[size_t(in->iItem)];
      if (in->mask & LVIF_TEXT) set_text(r, in->iSubItem, in->pszText);
      if (in->iSubItem == 0) {
        if (in->mask & LVIF_PARAM) r.param = in->lParam;
        if (in->mask & LVIF_IMAGE) r.image = in->iImage;
        if (in->mask & LVIF_STATE) set_state(h, *st, in->iItem, in->state, in->stateMask);
      }
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SETITEMTEXTW: {
      auto* in = reinterpret_cast<const LVITEMW*>(lp);
      int i = int(LONG(wp));
      if (!in || i < 0 || i >= n || in->iSubItem < 0) return FALSE;
      set_text(st->rows[size_t(i)], in->iSubItem, in->pszText);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMW: {
      auto* out = reinterpret_cast<LVITEMW*>(lp);
      if (!out || out->iItem < 0 || out->iItem >= n || out->iSubItem < 0) return FALSE;
      const ListRow& r = st->rows[size_t(out->iItem)];
      if ((out->mask & LVIF_TEXT) && out->pszText && out->cchTextMax > 0) {
        size_t sub = size_t(out->iSubItem);
        lstrcpynW(out->pszText, sub < r.texts.size() ? r.texts[sub].c_str() : u"", out->cchTextMax);
      }
      if (out->mask & LVIF_PARAM) out->lParam = r.param;
      if (out->mask & LVIF_IMAGE) out->iImage = r.image;
      if (out->mask & LVIF_STATE) out->state = r.state & out->stateMask;
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* in = reinterpret_cast<const LVITEMW*>(lp);
      int i = int(LONG(wp));
      if (!in || i < -1 || i >= n) return FALSE;
      set_state(h, *st, i, in->state, in->stateMask);
      return TRUE;
    }
    case LVM_DELETEITEM: {
      int i = int(LONG(wp));
      if (i < 0 || i >= n) return FALSE;
      st->rows.erase(st->rows.begin() + i);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      st->rows.clear();
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETITEMCOUNT: return n;
    case LVM_GETNEXTITEM: {
      int start = int(LONG(wp));
      UINT want = UINT(lp) & (LVNI_SELECTED | LVNI_FOCUSED);
      for (int i = std::max(start + 1, 0); i < n; ++i)
        if ((st->rows[size_t(i)].state & want) == want) return i;
      return -1;
    }
    case LVM_FINDITEMW: {
      auto* in = reinterpret_cast<const LVFINDINFOW*>(lp);
      if (!in) return -1;
      int start = int(LONG(wp));
      for (int k = 0; k < n; ++k) {
        int i = start + 1 + k;
        if (i >= n) {
          if (!(in->flags & LVFI_WRAP)) break;
          i -= n;
        }
        const ListRow& r = st->rows[size_t(i)];
        if (in->flags & LVFI_PARAM) {
          if (r.param == in->lParam) return i;
        } else if ((in->flags & (LVFI_STRING | LVFI_PARTIAL)) && in->psz) {
          const std::u16string& t = r.texts.empty() ? std::u16string() : r.texts[0];
          size_t len = u16len(in->psz);
          if (in->flags & LVFI_PARTIAL) {
            if (t.size() >= len && u16nicmp(t.c_str(), in->psz, len) == 0) return i;
          } else if (u16icmp(t.c_str(), in->psz) == 0) {
            return i;
          }
        }
      }
      return -1;
    }
    case WM_PAINT: paint_list(h, *st); return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace ovw::user {
void register_list_view() {
  register_system_class(WC_LISTVIEWW, list_proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, LoadCursorW(nullptr, IDC_ARROW));
}
}  // namespace ovw::user
