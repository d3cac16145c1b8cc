// The tree-view control: items held by handle, text either stored or asked of the owner each time
// it is needed, one caret and one drop-highlight item; painted as indented lines with the children
// buttons and the images of its image list. The mouse selects, opens and closes items and starts
// drags as a person's hand does; expanding asks the owner first (TVN_ITEMEXPANDINGW) when a person
// does it, and for a message only while the item has never been expanded, as the platform does.
// A label is edited in place in an edit control over it (TVM_EDITLABELW), asking the owner before
// and after; bold items are drawn in the bold form of the font, cut items faded; with TVS_INFOTIP
// the owner gives the tip of the item the pointer rests on.
#include "controls_internal.h"

#include "win32/commctrl_tree.h"
#include "win32/gdi.h"
#include "win32/text.h"
#include "win32/tree_sort.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

using namespace ovw;
using namespace ovw::user;

namespace {

struct TreeNode {
  std::u16string text;
  bool callback = false;  // the owner supplies the text through TVN_GETDISPINFOW
  LPARAM param = 0;
  UINT state = 0;
  int image = 0;
  int selImage = 0;
  int cChildren = -2;  // TVIF_CHILDREN as given (1, 0 or I_CHILDRENCALLBACK); -2: by the child items
  uintptr_t parent = 0;  // 0: the invisible root
  std::vector<uintptr_t> children;
};

struct TreeState {
  // Handles are numbers never reused, so a stale handle finds nothing instead of another item.
  std::map<uintptr_t, TreeNode> nodes;
  std::vector<uintptr_t> roots;
  uintptr_t next = 1;
  uintptr_t caret = 0;
  uintptr_t drop = 0;
  HIMAGELIST images = nullptr;
  HIMAGELIST stateImages = nullptr;
  int top = 0;  // the first line shown
  // A press that may become a drag: the item, where, which button.
  uintptr_t pressed = 0;
  POINT pressAt{0, 0};
  bool pressRight = false;
  bool leftDown = false;  // a left press in the client area whose release is a click
  // The label being edited: the edit control over it and the item.
  HWND edit = nullptr;
  uintptr_t editing = 0;
  // The info tip: the tooltip (made at the first pointer move), the item it speaks of and its text.
  HWND tip = nullptr;
  uintptr_t tipItem = 0;
  std::u16string tipText;
};

// The edit control class's own procedure, behind the one that ends label edits.
WNDPROC g_editClassProc = nullptr;

constexpr int kIndent = 19;

HTREEITEM as_handle(uintptr_t id) { return reinterpret_cast<HTREEITEM>(id); }
uintptr_t as_id(HTREEITEM h) { return reinterpret_cast<uintptr_t>(h); }

std::vector<uintptr_t>* siblings_of(TreeState& st, uintptr_t parent) {
  if (parent == 0) return &st.roots;
  auto it = st.nodes.find(parent);
  return it == st.nodes.end() ? nullptr : &it->second.children;
}

TreeNode* node_of(TreeState& st, HTREEITEM h) {
  auto it = st.nodes.find(as_id(h));
  return it == st.nodes.end() ? nullptr : &it->second;
}

// The text shown for an item; callback items ask the owner.
std::u16string item_text(HWND h, uintptr_t id, const TreeNode& n) {
  if (!n.callback) return n.text;
  WCHAR buf[260] = {};
  NMTVDISPINFOW di{};
  di.item.mask = TVIF_TEXT;
  di.item.hItem = as_handle(id);
  di.item.lParam = n.param;
  di.item.state = n.state;
  di.item.pszText = buf;
  di.item.cchTextMax = int(std::size(buf));
  notify_parent(h, TVN_GETDISPINFOW, &di);
  if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACKW) return {};
  // The owner may point at its own string instead of filling the buffer.
  buf[std::size(buf) - 1] = 0;
  return std::u16string(di.item.pszText);
}

// Removes an item and everything below it, children first; the owner hears of each item before
// it goes (TVN_DELETEITEMW).
void remove_subtree(HWND h, TreeState& st, uintptr_t id) {
  auto it = st.nodes.find(id);
  if (it == st.nodes.end()) return;
  std::vector<uintptr_t> kids = it->second.children;
  for (uintptr_t k : kids) remove_subtree(h, st, k);
  it = st.nodes.find(id);
  if (it == st.nodes.end()) return;
  NMTREEVIEWW gone{};
  gone.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
  gone.itemOld.hItem = as_handle(id);
  gone.itemOld.lParam = it->second.param;
  notify_parent(h, TVN_DELETEITEMW, &gone);
  if (st.caret == id) st.caret = 0;
  if (st.drop == id) st.drop = 0;
  if (st.pressed == id) st.pressed = 0;
  st.nodes.erase(id);
}

void fill_notify_item(TVITEMW& out, uintptr_t id, TreeState& st) {
  out.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  out.hItem = as_handle(id);
  if (auto* n = node_of(st, as_handle(id))) {
    out.lParam = n->param;
    out.state = n->state;
  }
}

void ensure_visible(HWND h, TreeState& st, uintptr_t id);

bool select_item(HWND h, TreeState& st, UINT which, uintptr_t id, UINT action = TVC_UNKNOWN) {
  if (id != 0 && !st.nodes.count(id)) return false;
  UINT flag = which == TVGN_CARET ? TVIS_SELECTED : TVIS_DROPHILITED;
  uintptr_t& slot = which == TVGN_CARET ? st.caret : st.drop;
  uintptr_t old = slot;
  if (old == id) return true;
  if (auto* o = node_of(st, as_handle(old))) o->state &= ~flag;
  slot = id;
  if (auto* n = node_of(st, as_handle(id))) n->state |= flag;
  // The new caret is made visible: its ancestors open, asking the owner as opening does.
  if (which == TVGN_CARET && id) ensure_visible(h, st, id);
  InvalidateRect(h, nullptr, TRUE);
  if (which == TVGN_CARET) {
    NMTREEVIEWW nm{};
    nm.action = action;
    fill_notify_item(nm.itemOld, old, st);
    fill_notify_item(nm.itemNew, id, st);
    notify_parent(h, TVN_SELCHANGEDW, &nm);
  }
  return true;
}

uintptr_t insert_item(HWND h, TreeState& st, const TVINSERTSTRUCTW& in) {
  uintptr_t parent = (in.hParent == nullptr || in.hParent == TVI_ROOT) ? 0 : as_id(in.hParent);
  auto* sib = siblings_of(st, parent);
  if (!sib) return 0;
  TreeNode n;
  n.parent = parent;
  const TVITEMW& it = in.item;
  if (it.mask & TVIF_TEXT) {
    if (it.pszText == LPSTR_TEXTCALLBACKW) n.callback = true;
    else if (it.pszText) n.text = it.pszText;
  }
  if (it.mask & TVIF_PARAM) n.param = it.lParam;
  if (it.mask & TVIF_STATE) n.state = it.state & it.stateMask;
  if (it.mask & TVIF_IMAGE) n.image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) n.selImage = it.iSelectedImage;
  if (it.mask & TVIF_CHILDREN) n.cChildren = it.cChildren;
  size_t pos = sib->size();
  if (in.hInsertAfter == TVI_FIRST) {
    pos = 0;
  } else if (in.hInsertAfter == TVI_SORT) {
    // Copies: asking the owner for a callback text may change the tree. A new callback item's text
    // is asked of the owner by its parameter, as the platform sorts it.
    std::u16string key = n.callback ? item_text(h, 0, n) : n.text;
    std::vector<uintptr_t> ids = *sib;
    pos = 0;
    for (; pos < ids.size(); ++pos) {
      auto o = st.nodes.find(ids[pos]);
      if (o == st.nodes.end()) continue;
      TreeNode copy = o->second;
      if (u16icmp(item_text(h, ids[pos], copy).c_str(), key.c_str()) > 0) break;
    }
    sib = siblings_of(st, parent);
    if (!sib) return 0;
    pos = std::min(pos, sib->size());
  } else if (in.hInsertAfter != TVI_LAST && in.hInsertAfter != nullptr) {
    auto f = std::find(sib->begin(), sib->end(), as_id(in.hInsertAfter));
    if (f != sib->end()) pos = size_t(f - sib->begin()) + 1;
  }
  uintptr_t id = st.next++;
  sib->insert(sib->begin() + std::ptrdiff_t(pos), id);
  st.nodes.emplace(id, std::move(n));
  InvalidateRect(h, nullptr, TRUE);
  return id;
}

struct Line {
  uintptr_t id;
  int depth;
};

// The lines of the open part of the tree, depth first.
std::vector<Line> open_lines(const TreeState& st) {
  std::vector<Line> out;
  std::vector<Line> stack;
  for (auto r = st.roots.rbegin(); r != st.roots.rend(); ++r) stack.push_back({*r, 0});
  while (!stack.empty()) {
    Line l = stack.back();
    stack.pop_back();
    auto it = st.nodes.find(l.id);
    if (it == st.nodes.end()) continue;
    out.push_back(l);
    if (it->second.state & TVIS_EXPANDED)
      for (auto c = it->second.children.rbegin(); c != it->second.children.rend(); ++c) stack.push_back({*c, l.depth + 1});
  }
  return out;
}

uintptr_t next_item(TreeState& st, UINT code, uintptr_t id) {
  switch (code) {
    case TVGN_ROOT: return st.roots.empty() ? 0 : st.roots.front();
    case TVGN_CARET: return st.caret;
    case TVGN_DROPHILITE: return st.drop;
    case TVGN_FIRSTVISIBLE: {
      std::vector<Line> lines = open_lines(st);
      return size_t(st.top) < lines.size() ? lines[size_t(st.top)].id : 0;
    }
    default: break;
  }
  if (code == TVGN_CHILD && (id == 0 || as_handle(id) == TVI_ROOT)) return st.roots.empty() ? 0 : st.roots.front();
  auto it = st.nodes.find(id);
  if (it == st.nodes.end()) return 0;
  const TreeNode& n = it->second;
  if (code == TVGN_CHILD) return n.children.empty() ? 0 : n.children.front();
  if (code == TVGN_PARENT) return n.parent;
  if (code == TVGN_NEXT || code == TVGN_PREVIOUS) {
    auto* sib = siblings_of(st, n.parent);
    if (!sib) return 0;
    auto f = std::find(sib->begin(), sib->end(), id);
    if (f == sib->end()) return 0;
    if (code == TVGN_NEXT) return (f + 1) == sib->end() ? 0 : *(f + 1);
    return f == sib->begin() ? 0 : *(f - 1);
  }
  return 0;
}

bool has_children(HWND h, uintptr_t id, const TreeNode& n) {
  if (n.cChildren == -2) return !n.children.empty();
  if (n.cChildren == I_CHILDRENCALLBACK) {
    NMTVDISPINFOW di{};
    di.item.mask = TVIF_CHILDREN;
    di.item.hItem = as_handle(id);
    di.item.lParam = n.param;
    notify_parent(h, TVN_GETDISPINFOW, &di);
    return di.item.cChildren > 0;
  }
  return n.cChildren > 0;
}

int line_height(HWND h, const TreeState& st) {
  HDC dc = GetDC(h);
  HFONT f = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
  HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(h, dc);
  int cx = 0, cy = 0;
  if (st.images) ImageList_GetIconSize(st.images, &cx, &cy);
  return std::max({1, int(tm.tmHeight) + 2, cy + 1});
}

// The bold form of the tree's font (the default GUI font when it has none); the caller deletes it.
HFONT bold_font(HWND h) {
  HFONT f = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
  LOGFONTW lf{};
  if (!GetObjectW(f ? HGDIOBJ(f) : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf)) return nullptr;
  lf.lfWeight = FW_BOLD;
  return CreateFontIndirectW(&lf);
}

int text_width(HWND h, const std::u16string& text, bool bold = false) {
  HDC dc = GetDC(h);
  HFONT f = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
  HFONT heavy = bold ? bold_font(h) : nullptr;
  HGDIOBJ old = heavy ? SelectObject(dc, heavy) : f ? SelectObject(dc, f) : nullptr;
  SIZE sz{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &sz);
  if (old) SelectObject(dc, old);
  if (heavy) DeleteObject(heavy);
  ReleaseDC(h, dc);
  return int(sz.cx);
}

// Where the parts of a line lie: the button box, the image and the label.
struct LineParts {
  int button;  // left edge of the button column
  int image;   // left edge of the image (equal to label without an image list)
  int label;
};
LineParts parts_of(HWND h, const TreeState& st, int depth) {
  DWORD style = control_style(h);
  int x = 2 + depth * kIndent;
  if (style & TVS_LINESATROOT) x += kIndent;
  LineParts p{x - kIndent, x, x};
  int cx = 0, cy = 0;
  if (st.images && ImageList_GetIconSize(st.images, &cx, &cy)) p.label = x + cx + 3;
  return p;
}

// The hit test of the platform's tree, in client coordinates.
uintptr_t hit_test(HWND h, TreeState& st, POINT pt, UINT& flags) {
  RECT rc;
  GetClientRect(h, &rc);
  flags = 0;
  if (pt.y < 0) flags |= TVHT_ABOVE;
  if (pt.y >= rc.bottom) flags |= TVHT_BELOW;
  if (pt.x < 0) flags |= TVHT_TOLEFT;
  if (pt.x >= rc.right) flags |= TVHT_TORIGHT;
  if (flags) return 0;
  int line = line_height(h, st);
  std::vector<Line> lines = open_lines(st);
  size_t index = size_t(st.top) + size_t(pt.y / line);
  if (index >= lines.size()) {
    flags = TVHT_NOWHERE;
    return 0;
  }
  const Line& l = lines[index];
  TreeNode n = st.nodes[l.id];
  LineParts p = parts_of(h, st, l.depth);
  if (pt.x < p.button) flags = TVHT_ONITEMINDENT;
  else if (pt.x < p.image) flags = (control_style(h) & TVS_HASBUTTONS) && has_children(h, l.id, n) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  else if (pt.x < p.label) flags = TVHT_ONITEMICON;
  else if (pt.x < p.label + text_width(h, item_text(h, l.id, n), n.state & TVIS_BOLD) + 4) flags = TVHT_ONITEMLABEL;
  else flags = TVHT_ONITEMRIGHT;
  return l.id;
}

// The line of an item, or -1 when it is not on an open line.
int line_of(const TreeState& st, uintptr_t id, int* depth = nullptr) {
  std::vector<Line> lines = open_lines(st);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].id == id) {
      if (depth) *depth = lines[i].depth;
      return int(i);
    }
  return -1;
}

void clamp_top(HWND h, TreeState& st) {
  RECT rc;
  GetClientRect(h, &rc);
  int per = std::max(1, int(rc.bottom) / line_height(h, st));
  int count = int(open_lines(st).size());
  st.top = std::max(0, std::min(st.top, count - per));
}

// Opens, closes or toggles an item. A person's request (user) always asks the owner; a message
// asks only while the item has never been expanded. The owner answering TRUE refuses.
bool expand_item(HWND h, TreeState& st, uintptr_t id, UINT code, bool user) {
  auto* n = node_of(st, as_handle(id));
  if (!n) return false;
  UINT action = code & 3;
  bool open = (n->state & TVIS_EXPANDED) != 0;
  if (action == TVE_TOGGLE) action = open ? TVE_COLLAPSE : TVE_EXPAND;
  if (action != TVE_EXPAND && action != TVE_COLLAPSE) return false;
  if ((action == TVE_EXPAND) == open && !(code & TVE_COLLAPSERESET)) return true;
  bool ask = user || !(n->state & TVIS_EXPANDEDONCE);
  NMTREEVIEWW nm{};
  nm.action = action;
  fill_notify_item(nm.itemNew, id, st);
  if (ask && notify_parent(h, TVN_ITEMEXPANDINGW, &nm)) return false;
  n = node_of(st, as_handle(id));  // the owner may have changed the tree meanwhile
  if (!n) return false;
  if (action == TVE_EXPAND) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~UINT(TVIS_EXPANDED);
    if (code & TVE_COLLAPSERESET) {
      n->state &= ~UINT(TVIS_EXPANDEDONCE);
      std::vector<uintptr_t> kids = n->children;
      for (uintptr_t k : kids) remove_subtree(h, st, k);
      if (auto* again = node_of(st, as_handle(id))) again->children.clear();
    }
  }
  clamp_top(h, st);
  InvalidateRect(h, nullptr, TRUE);
  if (ask) {
    fill_notify_item(nm.itemNew, id, st);
    notify_parent(h, TVN_ITEMEXPANDEDW, &nm);
  }
  return true;
}

// Opens the item's ancestors and scrolls it onto the lines shown.
void ensure_visible(HWND h, TreeState& st, uintptr_t id) {
  std::vector<uintptr_t> chain;
  for (auto* n = node_of(st, as_handle(id)); n && n->parent;) {
    chain.push_back(n->parent);
    n = node_of(st, as_handle(n->parent));
  }
  for (auto a = chain.rbegin(); a != chain.rend(); ++a) expand_item(h, st, *a, TVE_EXPAND, false);
  int line = line_of(st, id);
  if (line < 0) return;
  RECT rc;
  GetClientRect(h, &rc);
  int per = std::max(1, int(rc.bottom) / line_height(h, st));
  if (line < st.top) st.top = line;
  else if (line >= st.top + per) st.top = line - per + 1;
  InvalidateRect(h, nullptr, TRUE);
}

void paint_tree(HWND h, TreeState& st, HDC into) {
  HFONT heavy = bold_font(h);
  paint_text_lines(h, [&](HDC dc, const RECT& rc, int) {
    int line = line_height(h, st);
    bool buttons = (control_style(h) & TVS_HASBUTTONS) != 0;
    std::vector<Line> lines = open_lines(st);
    int y = 0;
    for (size_t i = size_t(std::max(0, st.top)); i < lines.size() && y < rc.bottom; ++i, y += line) {
      auto it = st.nodes.find(lines[i].id);
      if (it == st.nodes.end()) continue;
      TreeNode n = it->second;  // a copy: asking the owner may change the tree
      std::u16string text = item_text(h, lines[i].id, n);
      LineParts p = parts_of(h, st, lines[i].depth);
      if (buttons && has_children(h, lines[i].id, n)) {
        int cx = p.button + kIndent / 2, cy = y + line / 2;
        RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
        FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
        RECT bar{cx - 2, cy, cx + 3, cy + 1};
        FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
        if (!(n.state & TVIS_EXPANDED)) {
          RECT stem{cx, cy - 2, cx + 1, cy + 3};
          FillRect(dc, &stem, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
      }
      if (st.images) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(st.images, &cx, &cy);
        int image = (n.state & TVIS_SELECTED) ? n.selImage : n.image;
        const int top = y + (line - cy) / 2;
        ImageList_Draw(st.images, image, dc, p.image, top, ILD_NORMAL);
        // A cut item's image is faded: half way to the window colour.
        if (n.state & TVIS_CUT) {
          const COLORREF back = GetSysColor(COLOR_WINDOW);
          for (int j = 0; j < cy; ++j)
            for (int i = 0; i < cx; ++i) {
              const COLORREF c = GetPixel(dc, p.image + i, top + j);
              SetPixel(dc, p.image + i, top + j,
                       RGB((GetRValue(c) + GetRValue(back)) / 2, (GetGValue(c) + GetGValue(back)) / 2,
                           (GetBValue(c) + GetBValue(back)) / 2));
            }
        }
      }
      HGDIOBJ oldFont = (n.state & TVIS_BOLD) && heavy ? SelectObject(dc, heavy) : nullptr;
      RECT lr{p.label, y, rc.right, y + line};
      bool hilite = (n.state & (TVIS_SELECTED | TVIS_DROPHILITED)) != 0;
      if (hilite) {
        SIZE sz{};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &sz);
        RECT hr{lr.left - 1, lr.top, lr.left + sz.cx + 2, lr.bottom};
        FillRect(dc, &hr, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else {
        SetTextColor(dc, GetSysColor((n.state & TVIS_CUT) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
      }
      // The label under an edit is the edit's to show.
      if (lines[i].id != st.editing)
        DrawTextW(dc, text.c_str(), int(text.size()), &lr, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
      if (oldFont) SelectObject(dc, oldFont);
    }
  }, into);
  if (heavy) DeleteObject(heavy);
}

// The drag image of an item: its image and its text on the window colour, one image wide enough.
HIMAGELIST create_drag_image(HWND h, TreeState& st, uintptr_t id) {
  auto it = st.nodes.find(id);
  if (it == st.nodes.end()) return nullptr;
  TreeNode n = it->second;
  std::u16string text = item_text(h, id, n);
  int cx = 0, cy = 0;
  if (st.images) ImageList_GetIconSize(st.images, &cx, &cy);
  int line = line_height(h, st);
  int imageW = st.images ? cx + 3 : 0;
  int w = imageW + text_width(h, text) + 4;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -line;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBm = SelectObject(mem, bm);
  RECT all{0, 0, w, line};
  FillRect(mem, &all, GetSysColorBrush(COLOR_WINDOW));
  if (st.images) ImageList_Draw(st.images, n.image, mem, 0, (line - cy) / 2, ILD_NORMAL);
  HFONT f = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = f ? SelectObject(mem, f) : nullptr;
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, GetSysColor(COLOR_WINDOWTEXT));
  RECT tr{imageW, 0, w, line};
  DrawTextW(mem, text.c_str(), int(text.size()), &tr, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  if (oldFont) SelectObject(mem, oldFont);
  SelectObject(mem, oldBm);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  HIMAGELIST list = ImageList_Create(w, line, ILC_COLOR32, 1, 0);
  ImageList_Add(list, bm, nullptr);
  DeleteObject(bm);
  return list;
}

// A drag begins once the pressed pointer has moved past the platform's drag distance.
void track_press(HWND h, TreeState& st, POINT pt, bool buttonDown) {
  if (!st.pressed) return;
  if (!buttonDown) {
    st.pressed = 0;
    return;
  }
  if (std::abs(pt.x - st.pressAt.x) <= GetSystemMetrics(SM_CXDRAG) &&
      std::abs(pt.y - st.pressAt.y) <= GetSystemMetrics(SM_CYDRAG))
    return;
  uintptr_t id = st.pressed;
  st.pressed = 0;
  if (control_style(h) & TVS_DISABLEDRAGDROP) return;
  NMTREEVIEWW nm{};
  nm.action = 0;
  fill_notify_item(nm.itemNew, id, st);
  nm.ptDrag = st.pressAt;
  notify_parent(h, st.pressRight ? TVN_BEGINRDRAGW : TVN_BEGINDRAGW, &nm);
}

// Ends the label edit: the owner hears the new text (null when cancelled) and, answering TRUE,
// has it put on the item. The edit control goes away either way.
bool end_label_edit(HWND h, TreeState& st, bool cancel) {
  if (!st.edit) return false;
  HWND edit = st.edit;
  const uintptr_t id = st.editing;
  st.edit = nullptr;  // the edit losing the focus below must not end it twice
  st.editing = 0;
  WCHAR buf[260] = {};
  GetWindowTextW(edit, buf, int(std::size(buf)));
  NMTVDISPINFOW di{};
  di.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
  di.item.hItem = as_handle(id);
  if (auto* n = node_of(st, as_handle(id))) di.item.lParam = n->param;
  di.item.pszText = cancel ? nullptr : buf;
  di.item.cchTextMax = int(std::size(buf));
  const LRESULT keep = notify_parent(h, TVN_ENDLABELEDITW, &di);
  auto now = control_state<TreeState>(h);  // the owner may have destroyed the tree meanwhile
  if (now && !cancel && keep)
    if (auto* n = node_of(*now, as_handle(id)); n && !n->callback) n->text = buf;
  if (IsWindow(edit)) {
    if (GetFocus() == edit && IsWindow(h)) SetFocus(h);
    DestroyWindow(edit);
  }
  if (IsWindow(h)) InvalidateRect(h, nullptr, TRUE);
  return true;
}

// Enter keeps the text, Escape cancels, and losing the focus keeps it, as the platform's edit does.
LRESULT CALLBACK label_edit_proc(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
  HWND tree = GetParent(e);
  auto st = control_state<TreeState>(tree);
  const bool ours = st && st->edit == e;
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcW(g_editClassProc, e, msg, wp, lp);
    case WM_KEYDOWN:
      if (ours && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        end_label_edit(tree, *st, wp == VK_ESCAPE);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wp == VK_RETURN || wp == VK_ESCAPE) return 0;  // no beep and no line break
      break;
    case WM_KILLFOCUS:
      if (ours) {
        LRESULT r = CallWindowProcW(g_editClassProc, e, msg, wp, lp);
        end_label_edit(tree, *st, false);
        return r;
      }
      break;
  }
  return CallWindowProcW(g_editClassProc, e, msg, wp, lp);
}

// Starts editing an item's label when the owner allows it: the edit control, or null.
HWND begin_label_edit(HWND h, TreeState& st, uintptr_t id) {
  end_label_edit(h, st, false);
  if (!st.nodes.count(id)) return nullptr;
  ensure_visible(h, st, id);
  TreeNode copy = st.nodes[id];
  std::u16string text = item_text(h, id, copy);
  NMTVDISPINFOW di{};
  di.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  di.item.hItem = as_handle(id);
  di.item.lParam = copy.param;
  di.item.state = copy.state;
  di.item.pszText = text.data();
  di.item.cchTextMax = int(text.size() + 1);
  if (notify_parent(h, TVN_BEGINLABELEDITW, &di)) return nullptr;
  auto now = control_state<TreeState>(h);
  if (!now || !now->nodes.count(id)) return nullptr;
  int depth = 0;
  const int line = line_of(*now, id, &depth);
  if (line < 0) return nullptr;
  const int lh = line_height(h, *now);
  RECT client;
  GetClientRect(h, &client);
  const LineParts p = parts_of(h, *now, depth);
  const int width = std::max(40, std::min(int(client.right) - p.label, text_width(h, text) + 16));
  HWND edit = CreateWindowExW(0, u"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, p.label - 2,
                              (line - now->top) * lh, width, lh, h, nullptr, nullptr, nullptr);
  if (!edit) return nullptr;
  SendMessageW(edit, WM_SETFONT, WPARAM(SendMessageW(h, WM_GETFONT, 0, 0)), FALSE);
  auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(label_edit_proc)));
  if (!g_editClassProc) g_editClassProc = previous;
  now->edit = edit;
  now->editing = id;
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  return edit;
}

// With TVS_INFOTIP the pointer resting on an item shows the tip its owner gives; moving onto
// another item asks again.
void track_info_tip(HWND h, TreeState& st, POINT pt, WPARAM buttons) {
  if (!(control_style(h) & TVS_INFOTIP)) return;
  if (!st.tip) {
    st.tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, h, nullptr, nullptr, nullptr);
    if (!st.tip) return;
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = h;
    ti.uId = reinterpret_cast<UINT_PTR>(h);
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(st.tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  UINT flags = 0;
  const uintptr_t id = buttons & (MK_LBUTTON | MK_RBUTTON) ? 0 : hit_test(h, st, pt, flags);
  const uintptr_t over = (flags & TVHT_ONITEM) ? id : 0;
  if (over != st.tipItem) SendMessageW(st.tip, TTM_POP, 0, 0);
  st.tipItem = over;
  if (!over) return;
  MSG m{h, WM_MOUSEMOVE, buttons, MAKELPARAM(pt.x, pt.y), 0, {}};
  SendMessageW(st.tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

// The tooltip asks for the text: the owner's tip of the item under the pointer.
void answer_info_tip(HWND h, TreeState& st, NMTTDISPINFOW* info) {
  st.tipText.clear();
  if (auto* n = node_of(st, as_handle(st.tipItem))) {
    std::u16string buf(INFOTIPSIZE, u'\0');
    NMTVGETINFOTIPW tip{};
    tip.pszText = buf.data();
    tip.cchTextMax = INFOTIPSIZE;
    tip.hItem = as_handle(st.tipItem);
    tip.lParam = n->param;
    notify_parent(h, TVN_GETINFOTIPW, &tip);
    buf.back() = 0;
    if (auto now = control_state<TreeState>(h)) now->tipText = buf.c_str();
  }
  info->lpszText = st.tipText.data();
}

LRESULT CALLBACK tree_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto st = msg == WM_NCCREATE ? nullptr : control_state<TreeState>(h);
  if (msg != WM_NCCREATE && !st) return DefWindowProcW(h, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE:
      set_control_state(h, std::make_shared<TreeState>());
      return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case TVM_EDITLABELW: return reinterpret_cast<LRESULT>(begin_label_edit(h, *st, as_id(reinterpret_cast<HTREEITEM>(lp))));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(st->edit);
    case TVM_ENDEDITLABELNOW: return end_label_edit(h, *st, wp != 0);
    case TVM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(st->tip);
    case WM_KEYDOWN: {
      NMTVKEYDOWN key{};
      key.wVKey = WORD(wp);
      key.flags = UINT(lp);
      notify_parent(h, TVN_KEYDOWN, &key);
      return 0;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (hdr && hdr->code == TTN_NEEDTEXTW && hdr->hwndFrom == st->tip) answer_info_tip(h, *st, reinterpret_cast<NMTTDISPINFOW*>(lp));
      return 0;
    }
    case WM_DESTROY:
      if (st->edit) {
        HWND edit = st->edit;
        st->edit = nullptr;
        st->editing = 0;
        DestroyWindow(edit);
      }
      if (st->tip) DestroyWindow(std::exchange(st->tip, nullptr));
      {
        // The items go with the window, each told to the owner.
        auto roots = st->roots;
        for (uintptr_t r : roots) remove_subtree(h, *st, r);
        st->roots.clear();
      }
      return DefWindowProcW(h, msg, wp, lp);
    case TVM_INSERTITEMW: {
      auto* in = reinterpret_cast<const TVINSERTSTRUCTW*>(lp);
      return in ? LRESULT(insert_item(h, *st, *in)) : 0;
    }
    case TVM_DELETEITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lp);
      if (item == TVI_ROOT || item == nullptr) {
        auto roots = st->roots;
        for (uintptr_t r : roots) remove_subtree(h, *st, r);
        st->roots.clear();
      } else {
        auto* n = node_of(*st, item);
        if (!n) return FALSE;
        uintptr_t id = as_id(item);
        auto* sib = siblings_of(*st, n->parent);
        if (sib) sib->erase(std::remove(sib->begin(), sib->end(), id), sib->end());
        remove_subtree(h, *st, id);
      }
      // An edited label whose item went goes with it, unheard.
      if (st->edit && !st->nodes.count(st->editing)) {
        HWND edit = st->edit;
        st->edit = nullptr;
        st->editing = 0;
        DestroyWindow(edit);
      }
      clamp_top(h, *st);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETCOUNT: return LRESULT(st->nodes.size());
    case TVM_SORTCHILDRENCB: {
      // The comparison sees the parameters as they are now; it may not change the tree meanwhile.
      auto* sort = reinterpret_cast<const TVSORTCB*>(lp);
      if (!sort || !sort->lpfnCompare) return FALSE;
      const uintptr_t parent = (sort->hParent == nullptr || sort->hParent == TVI_ROOT) ? 0 : as_id(sort->hParent);
      auto* sib = siblings_of(*st, parent);
      if (!sib) return FALSE;
      std::vector<std::pair<uintptr_t, LPARAM>> order;
      for (uintptr_t id : *sib) order.emplace_back(id, st->nodes[id].param);
      std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        return sort->lpfnCompare(a.second, b.second, sort->lParam) < 0;
      });
      sib = siblings_of(*st, parent);
      if (!sib) return FALSE;
      sib->clear();
      for (const auto& entry : order)
        if (st->nodes.count(entry.first)) sib->push_back(entry.first);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETNEXTITEM: return LRESULT(next_item(*st, UINT(wp), as_id(reinterpret_cast<HTREEITEM>(lp))));
    case TVM_SELECTITEM: {
      UINT which = UINT(wp);
      if (which != TVGN_CARET && which != TVGN_DROPHILITE) return FALSE;
      return select_item(h, *st, which, as_id(reinterpret_cast<HTREEITEM>(lp)));
    }
    case TVM_EXPAND: return expand_item(h, *st, as_id(reinterpret_cast<HTREEITEM>(lp)), UINT(wp), false);
    case TVM_ENSUREVISIBLE: {
      uintptr_t id = as_id(reinterpret_cast<HTREEITEM>(lp));
      if (!st->nodes.count(id)) return FALSE;
      ensure_visible(h, *st, id);
      return TRUE;
    }
    case TVM_SETIMAGELIST: {
      HIMAGELIST& slot = wp == TVSIL_STATE ? st->stateImages : st->images;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wp == TVSIL_STATE ? st->stateImages : st->images);
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lp);
      if (!info) return 0;
      info->hItem = as_handle(hit_test(h, *st, info->pt, info->flags));
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_CREATEDRAGIMAGE: return reinterpret_cast<LRESULT>(create_drag_image(h, *st, as_id(reinterpret_cast<HTREEITEM>(lp))));
    case TVM_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lp);
      if (!rc) return FALSE;
      uintptr_t id = 0;
      std::memcpy(&id, rc, sizeof id);  // the item comes in the rectangle's first bytes
      int depth = 0;
      int line = line_of(*st, id, &depth);
      if (line < 0) return FALSE;
      int lh = line_height(h, *st);
      RECT client;
      GetClientRect(h, &client);
      int y = (line - st->top) * lh;
      *rc = RECT{0, y, client.right, y + lh};
      if (wp) {
        TreeNode copy = st->nodes[id];
        LineParts p = parts_of(h, *st, depth);
        rc->left = p.label;
        rc->right = p.label + text_width(h, item_text(h, id, copy), copy.state & TVIS_BOLD) + 4;
      }
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      end_label_edit(h, *st, false);
      SetFocus(h);
      st->leftDown = msg == WM_LBUTTONDOWN;
      POINT pt{short(LOWORD(lp)), short(HIWORD(lp))};
      UINT flags = 0;
      uintptr_t id = hit_test(h, *st, pt, flags);
      if (!id) return 0;
      if (msg == WM_LBUTTONDOWN && (flags & TVHT_ONITEMBUTTON)) {
        expand_item(h, *st, id, TVE_TOGGLE, true);
        return 0;
      }
      if (!(flags & TVHT_ONITEM)) return 0;
      if (msg == WM_LBUTTONDOWN) select_item(h, *st, TVGN_CARET, id, TVC_BYMOUSE);
      st->pressed = st->nodes.count(id) ? id : 0;
      st->pressAt = pt;
      st->pressRight = msg == WM_RBUTTONDOWN;
      return 0;
    }
    case WM_MOUSEMOVE:
      track_press(h, *st, POINT{short(LOWORD(lp)), short(HIWORD(lp))},
                  (wp & (st->pressRight ? MK_RBUTTON : MK_LBUTTON)) != 0);
      if (auto now = control_state<TreeState>(h)) track_info_tip(h, *now, POINT{short(LOWORD(lp)), short(HIWORD(lp))}, wp);
      return 0;
    case WM_LBUTTONUP: {
      // A press and release without a drag is a click; the owner hears it after the selection.
      const bool click = st->leftDown;
      st->pressed = 0;
      st->leftDown = false;
      if (click) {
        NMHDR nm{};
        notify_parent(h, NM_CLICK, &nm);
      }
      return 0;
    }
    case WM_RBUTTONUP: {
      bool click = st->pressed != 0 && st->pressRight;
      st->pressed = 0;
      // A right click tells the owner, then asks for the context menu, as the platform's tree does.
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
      POINT pt{short(LOWORD(lp)), short(HIWORD(lp))};
      UINT flags = 0;
      uintptr_t id = hit_test(h, *st, pt, flags);
      if (id && (flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON))) {
        NMHDR nm{};
        if (!notify_parent(h, NM_DBLCLK, &nm)) expand_item(h, *st, id, TVE_TOGGLE, true);
      }
      return 0;
    }
    case TVM_GETITEMW: {
      auto* out = reinterpret_cast<TVITEMW*>(lp);
      if (!out) return FALSE;
      auto* n = node_of(*st, out->hItem);
      if (!n) return FALSE;
      if ((out->mask & TVIF_TEXT) && out->pszText && out->pszText != LPSTR_TEXTCALLBACKW && out->cchTextMax > 0) {
        TreeNode copy = *n;
        std::u16string text = item_text(h, as_id(out->hItem), copy);
        lstrcpynW(out->pszText, text.c_str(), out->cchTextMax);
        n = node_of(*st, out->hItem);  // the owner may have changed the tree meanwhile
        if (!n) return FALSE;
      }
      if (out->mask & TVIF_PARAM) out->lParam = n->param;
      if (out->mask & TVIF_STATE) out->state = n->state & out->stateMask;
      if (out->mask & TVIF_IMAGE) out->iImage = n->image;
      if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = n->selImage;
      if (out->mask & TVIF_CHILDREN) out->cChildren = n->cChildren == -2 ? (n->children.empty() ? 0 : 1) : n->cChildren;
      return TRUE;
    }
    case TVM_SETITEMW: {
      auto* in = reinterpret_cast<const TVITEMW*>(lp);
      if (!in) return FALSE;
      auto* n = node_of(*st, in->hItem);
      if (!n) return FALSE;
      if (in->mask & TVIF_TEXT) {
        n->callback = in->pszText == LPSTR_TEXTCALLBACKW;
        n->text = (n->callback || !in->pszText) ? std::u16string() : std::u16string(in->pszText);
      }
      if (in->mask & TVIF_PARAM) n->param = in->lParam;
      if (in->mask & TVIF_IMAGE) n->image = in->iImage;
      if (in->mask & TVIF_SELECTEDIMAGE) n->selImage = in->iSelectedImage;
      if (in->mask & TVIF_CHILDREN) n->cChildren = in->cChildren;
      if (in->mask & TVIF_STATE) {
        // State bits set here mark the item alone; the caret and drop item move by TVM_SELECTITEM.
        n->state = (n->state & ~in->stateMask) | (in->state & in->stateMask);
      }
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case WM_PAINT: paint_tree(h, *st, reinterpret_cast<HDC>(wp)); return 0;  // wParam: a device context to paint into
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace ovw::user {
void register_tree_view() {
  register_system_class(WC_TREEVIEWW, tree_proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, LoadCursorW(nullptr, IDC_ARROW));
}
}  // namespace ovw::user
