// The list-view control in report view: columns, rows of texts with a parameter and a state each,
// LVN_ITEMCHANGED on every state change; painted as text lines, one per row, from the top row on.
// The mouse selects rows (Ctrl adds or removes one, Shift a range), starts drags and, with
// LVS_EDITLABELS, a click on the one selected row edits its label in place, as a person's hand does.
// The header line is the first line: a click on a column's title tells the owner (LVN_COLUMNCLICK);
// a click on the rows tells the owner the row and column clicked when the button is released
// (NM_CLICK), a double click on a row selects it as a click does, then tells the owner (NM_DBLCLK). The owner
// sorts the rows by a comparison of their parameters (LVM_SORTITEMS); the rows scroll by whole lines
// and the columns by pixels (LVM_SCROLL). The owner may colour rows and cells as they are painted
// (custom draw); rows marked as a drag's target are drawn highlighted (win32/list_view_draw.h).
#include "controls_internal.h"

#include "win32/gdi.h"
#include "win32/list_view_checks.h"
#include "win32/list_view_delete.h"
#include "win32/list_view_draw.h"
#include "win32/list_view_order.h"
#include "win32/text.h"

#include <algorithm>
#include <cstdlib>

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
  std::vector<int> subImages;  // per column from the second, -1 none (LVS_EX_SUBITEMIMAGES)
};

struct ListState {
  std::vector<ListColumn> columns;
  std::vector<int> order;  // the columns' display order; empty: their own order
  std::vector<ListRow> rows;
  int top = 0;      // the first row shown
  int left = 0;     // pixels scrolled to the left
  int headerPressed = -1;  // the column whose title a press on the header line began on
  int anchor = -1;  // where a Shift range starts
  // A press that may become a drag, or a click that selects (or edits) on release.
  int pressed = -1;
  POINT pressAt{0, 0};
  bool pressRight = false;
  bool selectOnRelease = false;
  bool editOnRelease = false;
  bool clickOnRelease = false;  // a left press on the rows that has not become a drag
  // The label being edited: the edit window and its row.
  HWND edit = nullptr;
  int editing = -1;
  HIMAGELIST small = nullptr;  // the rows' images before their first column (not owned)
  DWORD exStyle = 0;
  HWND header = nullptr;  // the header's own window (hidden: the list paints the title line)
};

constexpr UINT_PTR kEditId = 1;

void notify_changed(HWND h, int index, UINT oldState, UINT newState, LPARAM param) {
  NMLISTVIEW nm{};
  nm.iItem = index;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = LVIF_STATE;
  nm.lParam = param;
  notify_parent(h, LVN_ITEMCHANGED, &nm);
}

void notify_deleted(HWND h, UINT code, int index, LPARAM param, LRESULT* answer = nullptr) {
  NMLISTVIEW nm{};
  nm.iItem = index;
  nm.lParam = param;
  const LRESULT r = notify_parent(h, code, &nm);
  if (answer) *answer = r;
}

// Removes every row, telling the owner as its answer to LVN_DELETEALLITEMS asks.
void delete_all_rows(HWND h, ListState& st) {
  LRESULT quiet = FALSE;
  if (!st.rows.empty()) notify_deleted(h, LVN_DELETEALLITEMS, -1, 0, &quiet);
  // Rows leave one by one from the first; the owner hears of each just before it goes.
  while (!st.rows.empty()) {
    if (!quiet) notify_deleted(h, LVN_DELETEITEM, 0, st.rows.front().param);
    if (!st.rows.empty()) st.rows.erase(st.rows.begin());
  }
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

// The owner's custom draw answer for one stage (CDRF_DODEFAULT when it does not take part).
LRESULT custom_draw(HWND h, NMLVCUSTOMDRAW& cd, DWORD stage, HDC dc, const RECT& rc) {
  cd.nmcd.dwDrawStage = stage;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  return notify_parent(h, NM_CUSTOMDRAW, &cd);
}

// The side of a row's check box in a line of the height.
int check_box_size(int line) { return std::max(6, line - 4); }

void paint_list(HWND h, ListState& st) {
  paint_text_lines(h, [&](HDC dc, const RECT& rc, int line) {
    NMLVCUSTOMDRAW whole{};
    const LRESULT paintAnswer = custom_draw(h, whole, CDDS_PREPAINT, dc, rc);
    const bool perItem = (paintAnswer & CDRF_NOTIFYITEMDRAW) != 0;
    // image: the row's image in the small image list, -1 for the header line; row: the row, -1
    // for the header line.
    auto draw_row = [&](int y, const std::vector<std::u16string>& texts, bool hilite, int image,
                        const std::vector<int>* subImages, int row) {
      RECT bounds{0, y, rc.right, y + line};
      const COLORREF normalText = GetSysColor(hilite ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
      const COLORREF normalBack = GetSysColor(hilite ? COLOR_HIGHLIGHT : COLOR_WINDOW);
      NMLVCUSTOMDRAW cd{};
      bool perCell = false;
      COLORREF rowText = normalText, rowBack = normalBack;
      if (row >= 0 && perItem) {
        cd.nmcd.dwItemSpec = DWORD_PTR(row);
        cd.nmcd.uItemState = hilite ? CDIS_SELECTED : 0;
        cd.nmcd.lItemlParam = st.rows[size_t(row)].param;
        cd.clrText = normalText;
        cd.clrTextBk = normalBack;
        const LRESULT answer = custom_draw(h, cd, CDDS_ITEMPREPAINT, dc, bounds);
        if (answer & CDRF_SKIPDEFAULT) return;
        perCell = (answer & CDRF_NOTIFYSUBITEMDRAW) != 0;
        if (!hilite) rowText = cd.clrText, rowBack = cd.clrTextBk;
      }
      if (row >= 0 && !hilite && (st.rows[size_t(row)].state & LVIS_CUT)) rowText = GetSysColor(COLOR_GRAYTEXT);
      if (hilite) FillRect(dc, &bounds, GetSysColorBrush(COLOR_HIGHLIGHT));
      else if (rowBack != normalBack) {
        HBRUSH b = CreateSolidBrush(rowBack);
        FillRect(dc, &bounds, b);
        DeleteObject(b);
      }
      SetTextColor(dc, rowText);
      int x = -st.left;
      int indent = 0;  // the room of the check box and the image before the first column's text
      if (row >= 0 && (st.exStyle & LVS_EX_CHECKBOXES)) {
        const int box = check_box_size(line);
        RECT frame{2 - st.left, y + (line - box) / 2, 2 - st.left + box, y + (line - box) / 2 + box};
        FillRect(dc, &frame, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWTEXT));
        if ((st.rows[size_t(row)].state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2)) {
          RECT mark{frame.left + 2, frame.top + 2, frame.right - 2, frame.bottom - 2};
          FillRect(dc, &mark, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
        indent = box + 4;
      }
      int cx = 0, cy = 0;
      if (image >= 0 && st.small && ImageList_GetIconSize(st.small, &cx, &cy)) {
        ImageList_Draw(st.small, image, dc, 2 + indent - st.left, y + (line - cy) / 2, ILD_NORMAL);
        indent += cx + 2;
      }
      size_t ncol = std::max<size_t>(st.columns.size(), 1);
      // A cell with an image but no text of its own still shows its image.
      const size_t cells = std::max(texts.size(), subImages ? subImages->size() + 1 : size_t(0));
      for (size_t c = 0; c < ncol && (c < cells || perCell); ++c) {
        int w = c < st.columns.size() ? st.columns[c].width : rc.right;
        if (perCell) {
          // The cell's own colours: its background behind the cell (the first column's after
          // the row's image), its text colour for its text.
          RECT cellBounds{c == 0 ? x + indent : x, y, x + w, y + line};
          cd.iSubItem = int(c);
          cd.clrText = rowText;
          cd.clrTextBk = rowBack;
          const LRESULT answer = custom_draw(h, cd, CDDS_ITEMPREPAINT | CDDS_SUBITEM, dc, cellBounds);
          if (answer & CDRF_SKIPDEFAULT) {
            x += w;
            continue;
          }
          if (!hilite && cd.clrTextBk != rowBack) {
            HBRUSH b = CreateSolidBrush(cd.clrTextBk);
            FillRect(dc, &cellBounds, b);
            DeleteObject(b);
          }
          SetTextColor(dc, hilite ? rowText : cd.clrText);
        }
        int subIndent = 0;
        if (c > 0 && subImages && c - 1 < subImages->size() && (*subImages)[c - 1] >= 0 && st.small &&
            ImageList_GetIconSize(st.small, &cx, &cy)) {
          ImageList_Draw(st.small, (*subImages)[c - 1], dc, x + 2, y + (line - cy) / 2, ILD_NORMAL);
          subIndent = cx + 2;
        }
        RECT cell{x + 2 + (c == 0 ? indent : subIndent), y, x + w - 2, y + line};
        UINT align = DT_LEFT;
        if (c < st.columns.size() && st.columns[c].fmt == LVCFMT_RIGHT) align = DT_RIGHT;
        if (c < st.columns.size() && st.columns[c].fmt == LVCFMT_CENTER) align = DT_CENTER;
        if (c < texts.size())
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
      draw_row(0, heads, false, -1, nullptr, -1);
      y += line;
    }
    for (size_t i = size_t(std::max(0, st.top)); i < st.rows.size(); ++i) {
      if (y >= rc.bottom) break;
      const bool sub = (st.exStyle & LVS_EX_SUBITEMIMAGES) != 0;
      draw_row(y, st.rows[i].texts, (st.rows[i].state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0, st.rows[i].image,
               sub ? &st.rows[i].subImages : nullptr, int(i));
      y += line;
    }
  });
}

int line_height(HWND h) {
  HDC dc = GetDC(h);
  HFONT f = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
  HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(h, dc);
  return std::max(1, int(tm.tmHeight) + 2);
}

int header_height(HWND h, const ListState& st) { return st.columns.empty() ? 0 : line_height(h); }

int rows_per_page(HWND h, const ListState& st) {
  RECT rc;
  GetClientRect(h, &rc);
  return std::max(1, (int(rc.bottom) - header_height(h, st)) / line_height(h));
}

// The row under a client point, or -1.
int row_at(HWND h, const ListState& st, POINT pt) {
  RECT rc;
  GetClientRect(h, &rc);
  int y = pt.y - header_height(h, st);
  if (y < 0 || pt.x < 0 || pt.x >= rc.right || pt.y >= rc.bottom) return -1;
  int i = st.top + y / line_height(h);
  return i < int(st.rows.size()) ? i : -1;
}

void ensure_visible(HWND h, ListState& st, int index) {
  int per = rows_per_page(h, st);
  if (index < st.top) st.top = index;
  else if (index >= st.top + per) st.top = index - per + 1;
  st.top = std::max(0, std::min(st.top, std::max(0, int(st.rows.size()) - per)));
  InvalidateRect(h, nullptr, TRUE);
}

int columns_width(const ListState& st) {
  int w = 0;
  for (auto& c : st.columns) w += c.width;
  return w;
}

// The column under a client x, or -1 (past the last column, or no columns).
int column_at(const ListState& st, int x) {
  int left = -st.left;
  for (size_t c = 0; c < st.columns.size(); ++c) {
    if (x >= left && x < left + st.columns[c].width) return int(c);
    left += st.columns[c].width;
  }
  return -1;
}

// A row's rectangle in client coordinates (above or below the client area when scrolled out of
// view): the whole row, its image, its label (the rest of the first column) or image and label.
bool item_rect(HWND h, const ListState& st, int index, int part, RECT& out) {
  if (index < 0 || index >= int(st.rows.size())) return false;
  int line = line_height(h);
  int top = header_height(h, st) + (index - st.top) * line;
  RECT rc;
  GetClientRect(h, &rc);
  int first = st.columns.empty() ? int(rc.right) : st.columns[0].width;
  int cx = 0, cy = 0;
  int icon = st.small && ImageList_GetIconSize(st.small, &cx, &cy) ? cx + 2 : 0;
  int x0 = -st.left;
  switch (part) {
    case LVIR_BOUNDS: out = RECT{x0, top, x0 + (st.columns.empty() ? first : columns_width(st)), top + line}; return true;
    case LVIR_ICON: out = RECT{x0, top, x0 + std::min(icon, first), top + line}; return true;
    case LVIR_LABEL: out = RECT{x0 + std::min(icon, first), top, x0 + first, top + line}; return true;
    case LVIR_SELECTBOUNDS: out = RECT{x0, top, x0 + first, top + line}; return true;
  }
  return false;
}

// A cell's rectangle: column 0's bounds are the whole row's, as the platform reports them; its label
// is the first column after the image. Another column's bounds and label are that cell.
bool subitem_rect(HWND h, const ListState& st, int index, int column, int part, RECT& out) {
  if (column == 0) return item_rect(h, st, index, part, out);
  if (column < 0 || column >= int(st.columns.size()) || !item_rect(h, st, index, LVIR_BOUNDS, out)) return false;
  int left = -st.left;
  for (int c = 0; c < column; ++c) left += st.columns[size_t(c)].width;
  out.left = left;
  out.right = left + st.columns[size_t(column)].width;
  return part == LVIR_BOUNDS || part == LVIR_LABEL || part == LVIR_ICON;
}

void notify_click(HWND h, const ListState& st, POINT pt, WPARAM keys) {
  NMITEMACTIVATE nm{};
  nm.iItem = row_at(h, st, pt);
  nm.iSubItem = nm.iItem >= 0 ? std::max(0, column_at(st, pt.x)) : -1;
  nm.ptAction = pt;
  if (nm.iItem >= 0) nm.lParam = st.rows[size_t(nm.iItem)].param;
  nm.uKeyFlags = ((keys & MK_CONTROL) ? LVKF_CONTROL : 0) | ((keys & MK_SHIFT) ? LVKF_SHIFT : 0);
  notify_parent(h, NM_CLICK, &nm);
}

// LVM_SCROLL: dx in pixels; dy in pixels, taken as the nearest whole number of lines.
void scroll_by(HWND h, ListState& st, int dx, int dy) {
  int line = line_height(h);
  int lines = (std::abs(dy) + line / 2) / line * (dy < 0 ? -1 : 1);
  int per = rows_per_page(h, st);
  st.top = std::max(0, std::min(st.top + lines, int(st.rows.size()) - per));
  RECT rc;
  GetClientRect(h, &rc);
  st.left = std::max(0, std::min(st.left + dx, columns_width(st) - int(rc.right)));
  InvalidateRect(h, nullptr, TRUE);
}

// LVM_SORTITEMS: a merge sort that keeps rows the owner calls equal in their order, and stays in
// bounds whatever the owner's comparison answers. The rows move only when every comparison is done.
void sort_rows(HWND h, ListState& st, PFNLVCOMPARE compare, LPARAM data) {
  size_t n = st.rows.size();
  std::vector<size_t> order(n), spare(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::vector<LPARAM> params(n);
  for (size_t i = 0; i < n; ++i) params[i] = st.rows[i].param;
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) spare[out++] = compare(params[order[a]], params[order[b]], data) > 0 ? order[b++] : order[a++];
      while (a < mid) spare[out++] = order[a++];
      while (b < hi) spare[out++] = order[b++];
    }
    order.swap(spare);
  }
  if (n != st.rows.size()) return;  // the owner changed the rows while comparing: leave them
  std::vector<ListRow> sorted;
  sorted.reserve(n);
  int anchor = -1;
  for (size_t i = 0; i < n; ++i) {
    if (int(order[i]) == st.anchor) anchor = int(i);
    sorted.push_back(std::move(st.rows[order[i]]));
  }
  st.rows = std::move(sorted);
  st.anchor = anchor;
  InvalidateRect(h, nullptr, TRUE);
}

void notify_column_click(HWND h, ListState& st, int column) {
  if (st.header) {
    // From the header itself, as its own notification reaches the list's owner.
    NMHEADERW item{};
    item.hdr.hwndFrom = st.header;
    item.hdr.idFrom = 0;
    item.hdr.code = HDN_ITEMCLICKW;
    item.iItem = column;
    item.iButton = 0;
    if (HWND owner = control_parent(h)) SendMessageW(owner, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&item));
    if (!IsWindow(h)) return;
  }
  NMLISTVIEW nm{};
  nm.iItem = -1;
  nm.iSubItem = column;
  notify_parent(h, LVN_COLUMNCLICK, &nm);
}

std::u16string row_text(const ListRow& r) { return r.texts.empty() ? std::u16string() : r.texts[0]; }

void end_edit(HWND list, bool keep);

// The edit of a label: Enter keeps the text, Escape drops it, and so does losing the focus keep it.
LRESULT CALLBACK label_edit_proc(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(e, GWLP_USERDATA));
  HWND list = GetParent(e);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcW(old, e, msg, wp, lp);
    case WM_KEYDOWN:
      if (wp == VK_RETURN || wp == VK_ESCAPE) {
        end_edit(list, wp == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wp == u'\r' || wp == 0x1B) return 0;
      break;
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProcW(old, e, msg, wp, lp);
      end_edit(list, true);
      return r;
    }
  }
  return CallWindowProcW(old, e, msg, wp, lp);
}

HWND begin_edit(HWND h, ListState& st, int index) {
  end_edit(h, true);
  if (index < 0 || index >= int(st.rows.size())) return nullptr;
  ensure_visible(h, st, index);
  std::u16string text = row_text(st.rows[size_t(index)]);
  int line = line_height(h);
  int y = header_height(h, st) + (index - st.top) * line;
  int w = st.columns.empty() ? 200 : st.columns[0].width;
  RECT rc;
  GetClientRect(h, &rc);
  w = std::min(w, int(rc.right));
  // The edit is there, hidden, when the owner hears of the beginning: the owner may limit it.
  HWND e = CreateWindowExW(0, u"Edit", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, 0, y - 1, w, line + 2, h,
                           reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
  if (!e) return nullptr;
  SendMessageW(e, WM_SETFONT, SendMessageW(h, WM_GETFONT, 0, 0), 0);
  SetWindowLongPtrW(e, GWLP_USERDATA, SetWindowLongPtrW(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(label_edit_proc)));
  st.edit = e;
  st.editing = index;
  NMLVDISPINFOW di{};
  di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  di.item.iItem = index;
  di.item.lParam = st.rows[size_t(index)].param;
  di.item.state = st.rows[size_t(index)].state;
  di.item.pszText = text.data();
  di.item.cchTextMax = int(text.size()) + 1;
  if (notify_parent(h, LVN_BEGINLABELEDITW, &di) || st.edit != e || index >= int(st.rows.size())) {
    // The owner refused: the edit goes without a word of its end.
    if (st.edit == e) {
      st.edit = nullptr;
      st.editing = -1;
    }
    if (IsWindow(e)) DestroyWindow(e);
    return nullptr;
  }
  ShowWindow(e, SW_SHOW);
  SendMessageW(e, EM_SETSEL, 0, -1);
  SetFocus(e);
  return e;
}

void end_edit(HWND list, bool keep) {
  auto st = control_state<ListState>(list);
  if (!st || !st->edit) return;
  HWND e = st->edit;
  int index = st->editing;
  st->edit = nullptr;  // before anything that may come back here (the focus leaving the edit)
  st->editing = -1;
  int len = GetWindowTextLengthW(e);
  std::u16string text(size_t(len) + 1, u'\0');
  GetWindowTextW(e, text.data(), len + 1);
  text.resize(size_t(len));
  DestroyWindow(e);
  if (index < 0 || index >= int(st->rows.size())) return;
  NMLVDISPINFOW di{};
  di.item.mask = LVIF_TEXT | LVIF_PARAM;
  di.item.iItem = index;
  di.item.lParam = st->rows[size_t(index)].param;
  di.item.pszText = keep ? text.data() : nullptr;
  di.item.cchTextMax = int(text.size()) + 1;
  LRESULT accept = notify_parent(list, LVN_ENDLABELEDITW, &di);
  if (accept && keep && index < int(st->rows.size())) {
    set_text(st->rows[size_t(index)], 0, text.c_str());
    InvalidateRect(list, nullptr, TRUE);
  }
}

void notify_drag(HWND h, ListState& st, POINT pt) {
  NMLISTVIEW nm{};
  nm.iItem = st.pressed;
  nm.ptAction = st.pressAt;
  nm.lParam = st.rows[size_t(st.pressed)].param;
  (void)pt;
  notify_parent(h, st.pressRight ? LVN_BEGINRDRAG : LVN_BEGINDRAG, &nm);
}

void press(HWND h, ListState& st, POINT pt, bool right, WPARAM keys) {
  end_edit(h, true);
  SetFocus(h);
  st.headerPressed = -1;
  if (pt.y >= 0 && pt.y < header_height(h, st)) {
    // The header line: a left press on a title may become a column click; rows stay as they are.
    st.pressed = -1;
    if (!right) st.headerPressed = column_at(st, pt.x);
    return;
  }
  int i = row_at(h, st, pt);
  if (!right && i >= 0 && (st.exStyle & LVS_EX_CHECKBOXES) && pt.x + st.left >= 2 &&
      pt.x + st.left < 2 + check_box_size(line_height(h))) {
    // The row's box turns over; the selection stays as it is.
    const bool checked = (st.rows[size_t(i)].state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
    st.pressed = -1;
    st.selectOnRelease = st.editOnRelease = false;
    st.clickOnRelease = true;
    set_state(h, st, i, INDEXTOSTATEIMAGEMASK(checked ? 1 : 2), LVIS_STATEIMAGEMASK);
    return;
  }
  st.pressed = i;
  st.pressAt = pt;
  st.pressRight = right;
  st.selectOnRelease = st.editOnRelease = false;
  st.clickOnRelease = !right;
  bool single = (control_style(h) & LVS_SINGLESEL) != 0;
  if (i < 0) {
    if (!(keys & (MK_CONTROL | MK_SHIFT))) set_state(h, st, -1, 0, LVIS_SELECTED);
    return;
  }
  bool selected = (st.rows[size_t(i)].state & LVIS_SELECTED) != 0;
  if (!right && (keys & MK_CONTROL) && !single) {
    set_state(h, st, i, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    st.anchor = i;
  } else if (!right && (keys & MK_SHIFT) && !single && st.anchor >= 0 && st.anchor < int(st.rows.size())) {
    int a = std::min(st.anchor, i), b = std::max(st.anchor, i);
    for (int k = 0; k < int(st.rows.size()); ++k)
      if (k < a || k > b) set_state(h, st, k, 0, LVIS_SELECTED);
    for (int k = a; k <= b; ++k) set_state(h, st, k, LVIS_SELECTED, LVIS_SELECTED);
    set_state(h, st, i, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (selected) {
    // A press on a selected row keeps the selection for a drag; the release settles it.
    int count = 0;
    for (auto& r : st.rows) count += (r.state & LVIS_SELECTED) ? 1 : 0;
    st.editOnRelease = !right && count == 1 && (st.rows[size_t(i)].state & LVIS_FOCUSED) &&
                       (control_style(h) & LVS_EDITLABELS);
    st.selectOnRelease = !right && count > 1;
    set_state(h, st, i, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    for (int k = 0; k < int(st.rows.size()); ++k)
      if (k != i) set_state(h, st, k, 0, LVIS_SELECTED);
    set_state(h, st, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    st.anchor = i;
  }
  ensure_visible(h, st, i);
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
      st->order.clear();
      if (!st->header)
        st->header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD, 0, 0, 0, 0, h, nullptr, nullptr, nullptr);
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
      if (st->exStyle & LVS_EX_CHECKBOXES) r.state |= INDEXTOSTATEIMAGEMASK(1);
      st->rows.insert(st->rows.begin() + i, std::move(r));
      if ((in->mask & LVIF_STATE) && (in->state & in->stateMask)) set_state(h, *st, i, in->state, in->stateMask);
      InvalidateRect(h, nullptr, TRUE);
      NMLISTVIEW inserted{};
      inserted.iItem = i;
      inserted.lParam = st->rows[size_t(i)].param;
      notify_parent(h, LVN_INSERTITEM, &inserted);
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
      } else if (in->mask & LVIF_IMAGE) {
        if (r.subImages.size() < size_t(in->iSubItem)) r.subImages.resize(size_t(in->iSubItem), -1);
        r.subImages[size_t(in->iSubItem) - 1] = in->iImage;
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
      if (out->mask & LVIF_IMAGE) {
        const size_t sub = size_t(out->iSubItem);
        out->iImage = sub == 0 ? r.image : sub <= r.subImages.size() ? r.subImages[sub - 1] : -1;
      }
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
      if (st->editing == i) end_edit(h, false);
      notify_deleted(h, LVN_DELETEITEM, i, st->rows[size_t(i)].param);
      if (i >= int(st->rows.size())) return TRUE;  // the owner took it out itself
      st->rows.erase(st->rows.begin() + i);
      if (st->editing > i) --st->editing;
      if (st->anchor == i) st->anchor = -1;
      else if (st->anchor > i) --st->anchor;
      st->top = std::max(0, std::min(st->top, int(st->rows.size()) - 1));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      end_edit(h, false);
      delete_all_rows(h, *st);
      st->top = 0;
      st->anchor = st->pressed = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETITEMCOUNT: return n;
    case LVM_GETITEMSTATE: {
      int i = int(LONG(wp));
      return i >= 0 && i < n ? LRESULT(st->rows[size_t(i)].state & UINT(lp)) : 0;
    }
    case LVM_GETITEMTEXTW: {
      auto* out = reinterpret_cast<LVITEMW*>(lp);
      int i = int(LONG(wp));
      if (!out || !out->pszText || out->cchTextMax <= 0) return 0;
      out->pszText[0] = 0;
      if (i < 0 || i >= n || out->iSubItem < 0) return 0;
      const ListRow& r = st->rows[size_t(i)];
      size_t sub = size_t(out->iSubItem);
      lstrcpynW(out->pszText, sub < r.texts.size() ? r.texts[sub].c_str() : u"", out->cchTextMax);
      return LRESULT(u16len(out->pszText));
    }
    case LVM_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lp);
      if (!out) return FALSE;
      return item_rect(h, *st, int(LONG(wp)), out->left, *out);
    }
    case LVM_SCROLL: scroll_by(h, *st, int(LONG(wp)), int(LONG(lp))); return TRUE;
    case LVM_SORTITEMS: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lp);
      if (!compare) return FALSE;
      end_edit(h, true);
      sort_rows(h, *st, compare, LPARAM(wp));
      return TRUE;
    }
    case LVM_DELETECOLUMN: {
      int c = int(LONG(wp));
      if (c < 0 || c >= int(st->columns.size())) return FALSE;
      st->columns.erase(st->columns.begin() + c);
      st->order.clear();
      for (auto& r : st->rows)
        if (size_t(c) < r.texts.size()) r.texts.erase(r.texts.begin() + c);
      st->headerPressed = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      int c = int(LONG(wp));
      return c >= 0 && c < int(st->columns.size()) ? st->columns[size_t(c)].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
      int c = int(LONG(wp));
      int cx = short(LOWORD(lp));
      if (c < 0 || c >= int(st->columns.size()) || cx < 0) return FALSE;
      st->columns[size_t(c)].width = cx;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETSELECTEDCOUNT: {
      int count = 0;
      for (auto& r : st->rows) count += (r.state & LVIS_SELECTED) ? 1 : 0;
      return count;
    }
    case LVM_ENSUREVISIBLE: {
      int i = int(LONG(wp));
      if (i < 0 || i >= n) return FALSE;
      ensure_visible(h, *st, i);
      return TRUE;
    }
    case LVM_GETTOPINDEX: return st->top;
    case LVM_SETCOLUMNORDERARRAY: {
      const auto* in = reinterpret_cast<const int*>(lp);
      const size_t count = st->columns.size();
      if (!in || size_t(wp) != count) return FALSE;
      std::vector<int> order(in, in + count), sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for (size_t k = 0; k < count; ++k)
        if (sorted[k] != int(k)) return FALSE;  // not a permutation of the columns
      st->order = std::move(order);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNORDERARRAY: {
      auto* out = reinterpret_cast<int*>(lp);
      if (!out) return FALSE;
      const size_t count = std::min(size_t(wp), st->columns.size());
      for (size_t k = 0; k < count; ++k) out[k] = st->order.empty() ? int(k) : st->order[k];
      return TRUE;
    }
    case LVM_GETCOUNTPERPAGE: return rows_per_page(h, *st);
    case LVM_HITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
      if (!info) return -1;
      info->iItem = row_at(h, *st, info->pt);
      info->iSubItem = 0;
      info->flags = info->iItem < 0 ? LVHT_NOWHERE : LVHT_ONITEMLABEL;
      RECT icon;  // a row's image, before its first column's text
      if (info->iItem >= 0 && item_rect(h, *st, info->iItem, LVIR_ICON, icon) && icon.right > icon.left &&
          info->pt.x >= icon.left && info->pt.x < icon.right)
        info->flags = LVHT_ONITEMICON;
      return info->iItem;
    }
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
      if (!info) return -1;
      info->iItem = row_at(h, *st, info->pt);
      const int column = info->iItem >= 0 ? column_at(*st, info->pt.x) : -1;
      info->iSubItem = column < 0 ? 0 : column;
      info->flags = info->iItem < 0 || column < 0 ? LVHT_NOWHERE : LVHT_ONITEMLABEL;
      RECT icon;  // the first column's image, as the row hit test finds it
      if (column == 0 && item_rect(h, *st, info->iItem, LVIR_ICON, icon) && icon.right > icon.left &&
          info->pt.x >= icon.left && info->pt.x < icon.right)
        info->flags = LVHT_ONITEMICON;
      if (column < 0) info->iItem = -1;
      return info->iItem;
    }
    case LVM_GETSUBITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lp);
      if (!out) return FALSE;
      return subitem_rect(h, *st, int(LONG(wp)), int(out->top), int(out->left), *out);
    }
    case LVM_GETSELECTIONMARK: return st->anchor >= 0 && st->anchor < n ? st->anchor : -1;
    case LVM_SETSELECTIONMARK: {
      const int previous = st->anchor >= 0 && st->anchor < n ? st->anchor : -1;
      const int mark = int(LONG(lp));
      st->anchor = mark >= 0 && mark < n ? mark : -1;
      return previous;
    }
    case LVM_GETCOLUMNW: {
      auto* out = reinterpret_cast<LVCOLUMNW*>(lp);
      int c = int(LONG(wp));
      if (!out || c < 0 || c >= int(st->columns.size())) return FALSE;
      const ListColumn& col = st->columns[size_t(c)];
      if (out->mask & LVCF_FMT) out->fmt = col.fmt;
      if (out->mask & LVCF_WIDTH) out->cx = col.width;
      if (out->mask & LVCF_SUBITEM) out->iSubItem = c;
      if ((out->mask & LVCF_TEXT) && out->pszText && out->cchTextMax > 0)
        lstrcpynW(out->pszText, col.text.c_str(), out->cchTextMax);
      return TRUE;
    }
    case LVM_SETCOLUMNW: {
      auto* in = reinterpret_cast<const LVCOLUMNW*>(lp);
      int c = int(LONG(wp));
      if (!in || c < 0 || c >= int(st->columns.size())) return FALSE;
      ListColumn& col = st->columns[size_t(c)];
      if (in->mask & LVCF_FMT) col.fmt = in->fmt & 3;
      if (in->mask & LVCF_WIDTH) col.width = std::max(0, in->cx);
      if ((in->mask & LVCF_TEXT) && in->pszText) col.text = in->pszText;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_EDITLABELW: return reinterpret_cast<LRESULT>(begin_edit(h, *st, int(LONG(wp))));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(st->edit);
    case LVM_CANCELEDITLABEL: end_edit(h, false); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      press(h, *st, POINT{short(LOWORD(lp)), short(HIWORD(lp))}, msg == WM_RBUTTONDOWN, wp);
      return 0;
    case WM_MOUSEMOVE: {
      if (st->pressed < 0 || st->pressed >= n) return 0;
      if (!(wp & (st->pressRight ? MK_RBUTTON : MK_LBUTTON))) {
        st->pressed = -1;
        return 0;
      }
      POINT pt{short(LOWORD(lp)), short(HIWORD(lp))};
      if (std::abs(pt.x - st->pressAt.x) <= GetSystemMetrics(SM_CXDRAG) &&
          std::abs(pt.y - st->pressAt.y) <= GetSystemMetrics(SM_CYDRAG))
        return 0;
      st->selectOnRelease = st->editOnRelease = st->clickOnRelease = false;
      notify_drag(h, *st, pt);
      st->pressed = -1;
      return 0;
    }
    case WM_LBUTTONUP: {
      int i = st->pressed;
      st->pressed = -1;
      if (st->headerPressed >= 0) {
        int column = st->headerPressed;
        st->headerPressed = -1;
        POINT pt{short(LOWORD(lp)), short(HIWORD(lp))};
        if (pt.y >= 0 && pt.y < header_height(h, *st) && column_at(*st, pt.x) == column) notify_column_click(h, *st, column);
        return 0;
      }
      if (st->clickOnRelease) {
        st->clickOnRelease = false;
        notify_click(h, *st, POINT{short(LOWORD(lp)), short(HIWORD(lp))}, wp);
        n = int(st->rows.size());  // the owner may have changed the rows
      }
      if (i < 0 || i >= n) return 0;
      if (st->editOnRelease) {
        st->editOnRelease = false;
        begin_edit(h, *st, i);
      } else if (st->selectOnRelease) {
        st->selectOnRelease = false;
        for (int k = 0; k < n; ++k)
          if (k != i) set_state(h, *st, k, 0, LVIS_SELECTED);
        st->anchor = i;
      }
      return 0;
    }
    case WM_RBUTTONUP: {
      bool click = st->pressRight;
      st->pressed = -1;
      st->pressRight = false;
      if (click) {
        NMHDR nm{};
        if (!notify_parent(h, NM_RCLICK, &nm)) {
          POINT pt{short(LOWORD(lp)), short(HIWORD(lp))};
          ClientToScreen(h, &pt);
          SendMessageW(h, WM_CONTEXTMENU, WPARAM(h), MAKELPARAM(pt.x, pt.y));
        }
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      // The second press of a double click: it selects as a press does (the header line takes it as
      // another press on a title); on a row it edits no label and the owner hears of it.
      POINT pt{short(LOWORD(lp)), short(HIWORD(lp))};
      press(h, *st, pt, false, wp);
      if (st->headerPressed >= 0 || (pt.y >= 0 && pt.y < header_height(h, *st))) return 0;
      st->editOnRelease = false;
      NMLISTVIEW nm{};  // the leading fields of the item-activation record
      nm.iItem = row_at(h, *st, pt);
      nm.iSubItem = column_at(*st, pt.x);
      if (nm.iSubItem < 0) nm.iSubItem = 0;
      nm.ptAction = pt;
      if (nm.iItem >= 0) nm.lParam = st->rows[size_t(nm.iItem)].param;
      notify_parent(h, NM_DBLCLK, &nm);
      return 0;
    }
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
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD previous = st->exStyle;
      const DWORD mask = wp ? DWORD(wp) : ~DWORD(0);
      st->exStyle = (st->exStyle & ~mask) | (DWORD(lp) & mask);
      if ((st->exStyle & LVS_EX_CHECKBOXES) && !(previous & LVS_EX_CHECKBOXES))
        for (ListRow& r : st->rows)
          if (!(r.state & LVIS_STATEIMAGEMASK)) r.state |= INDEXTOSTATEIMAGEMASK(1);
      InvalidateRect(h, nullptr, TRUE);
      return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return st->exStyle;
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(st->header);
    case LVM_GETIMAGELIST: return wp == LVSIL_SMALL ? reinterpret_cast<LRESULT>(st->small) : 0;
    case LVM_SETIMAGELIST: {
      if (wp != LVSIL_SMALL) return 0;
      HIMAGELIST previous = st->small;
      st->small = reinterpret_cast<HIMAGELIST>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_PAINT: paint_list(h, *st); return 0;
    case WM_DESTROY:
      delete_all_rows(h, *st);
      break;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// The list's header: its count of items is the list's count of columns.
LRESULT CALLBACK header_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == HDM_GETITEMCOUNT) {
    HWND parent = GetParent(h);
    if (!parent || lstrcmpiW(class_name_of(parent).c_str(), WC_LISTVIEWW) != 0) return 0;  // a header of its own
    auto list = control_state<ListState>(parent);
    return list ? LRESULT(list->columns.size()) : -1;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace ovw::user {
void register_list_view() {
  register_system_class(WC_LISTVIEWW, list_proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, LoadCursorW(nullptr, IDC_ARROW));
  register_system_class(WC_HEADERW, header_proc, 0, 0, LoadCursorW(nullptr, IDC_ARROW));
}
}  // namespace ovw::user
