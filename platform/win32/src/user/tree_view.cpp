// The tree-view control: items held by handle, text either stored or asked of the owner each time
// it is needed, one caret and one drop-highlight item; painted as indented text lines.
#include "controls_internal.h"

#include "win32/gdi.h"
#include "win32/text.h"

#include <algorithm>
#include <map>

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
};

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

void remove_subtree(TreeState& st, uintptr_t id) {
  auto it = st.nodes.find(id);
  if (it == st.nodes.end()) return;
  std::vector<uintptr_t> kids = it->second.children;
  for (uintptr_t k : kids) remove_subtree(st, k);
  if (st.caret == id) st.caret = 0;
  if (st.drop == id) st.drop = 0;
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

bool select_item(HWND h, TreeState& st, UINT which, uintptr_t id) {
  if (id != 0 && !st.nodes.count(id)) return false;
  UINT flag = which == TVGN_CARET ? TVIS_SELECTED : TVIS_DROPHILITED;
  uintptr_t& slot = which == TVGN_CARET ? st.caret : st.drop;
  uintptr_t old = slot;
  if (old == id) return true;
  if (auto* o = node_of(st, as_handle(old))) o->state &= ~flag;
  slot = id;
  if (auto* n = node_of(st, as_handle(id))) {
    n->state |= flag;
    // The new caret is made visible: its ancestors open.
    for (uintptr_t p = n->parent; which == TVGN_CARET && p != 0;) {
      auto& pn = st.nodes[p];
      pn.state |= TVIS_EXPANDED;
      p = pn.parent;
    }
  }
  InvalidateRect(h, nullptr, TRUE);
  if (which == TVGN_CARET) {
    NMTREEVIEWW nm{};
    nm.action = TVC_UNKNOWN;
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
  size_t pos = sib->size();
  if (in.hInsertAfter == TVI_FIRST) {
    pos = 0;
  } else if (in.hInsertAfter == TVI_SORT) {
    // Copies: asking the owner for a callback text may change the tree.
    std::u16string key = n.callback ? std::u16string() : n.text;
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

uintptr_t next_item(TreeState& st, UINT code, uintptr_t id) {
  switch (code) {
    case TVGN_ROOT: return st.roots.empty() ? 0 : st.roots.front();
    case TVGN_CARET: return st.caret;
    case TVGN_DROPHILITE: return st.drop;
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

void paint_tree(HWND h, TreeState& st) {
  paint_text_lines(h, [&](HDC dc, const RECT& rc, int line) {
    int y = 0;
    // Lines of the open part of the tree, depth first; copies, since painting may ask the owner.
    std::vector<std::pair<uintptr_t, int>> stack;
    for (auto r = st.roots.rbegin(); r != st.roots.rend(); ++r) stack.push_back({*r, 0});
    while (!stack.empty() && y < rc.bottom) {
      auto [id, depth] = stack.back();
      stack.pop_back();
      auto it = st.nodes.find(id);
      if (it == st.nodes.end()) continue;
      TreeNode n = it->second;
      std::u16string text = item_text(h, id, n);
      RECT lr{4 + depth * 16, y, rc.right, y + line};
      bool hilite = (n.state & (TVIS_SELECTED | TVIS_DROPHILITED)) != 0;
      if (hilite) {
        SIZE sz{};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &sz);
        RECT hr{lr.left - 1, lr.top, lr.left + sz.cx + 2, lr.bottom};
        FillRect(dc, &hr, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      }
      DrawTextW(dc, text.c_str(), int(text.size()), &lr, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
      y += line;
      if (n.state & TVIS_EXPANDED)
        for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) stack.push_back({*c, depth + 1});
    }
  });
}

LRESULT CALLBACK tree_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto st = msg == WM_NCCREATE ? nullptr : control_state<TreeState>(h);
  if (msg != WM_NCCREATE && !st) return DefWindowProcW(h, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE:
      set_control_state(h, std::make_shared<TreeState>());
      return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case TVM_INSERTITEMW: {
      auto* in = reinterpret_cast<const TVINSERTSTRUCTW*>(lp);
      return in ? LRESULT(insert_item(h, *st, *in)) : 0;
    }
    case TVM_DELETEITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lp);
      if (item == TVI_ROOT || item == nullptr) {
        auto roots = st->roots;
        for (uintptr_t r : roots) remove_subtree(*st, r);
        st->roots.clear();
      } else {
        auto* n = node_of(*st, item);
        if (!n) return FALSE;
        uintptr_t id = as_id(item);
        auto* sib = siblings_of(*st, n->parent);
        if (sib) sib->erase(std::remove(sib->begin(), sib->end(), id), sib->end());
        remove_subtree(*st, id);
      }
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETCOUNT: return LRESULT(st->nodes.size());
    case TVM_GETNEXTITEM: return LRESULT(next_item(*st, UINT(wp), as_id(reinterpret_cast<HTREEITEM>(lp))));
    case TVM_SELECTITEM: {
      UINT which = UINT(wp);
      if (which != TVGN_CARET && which != TVGN_DROPHILITE) return FALSE;
      return select_item(h, *st, which, as_id(reinterpret_cast<HTREEITEM>(lp)));
    }
    case TVM_EXPAND: {
      auto* n = node_of(*st, reinterpret_cast<HTREEITEM>(lp));
      if (!n) return FALSE;
      UINT code = UINT(wp) & 3;
      if (code == TVE_EXPAND) n->state |= TVIS_EXPANDED;
      else if (code == TVE_COLLAPSE) n->state &= ~TVIS_EXPANDED;
      else if (code == TVE_TOGGLE) n->state ^= TVIS_EXPANDED;
      else return FALSE;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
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
      if (in->mask & TVIF_STATE) {
        // State bits set here mark the item alone; the caret and drop item move by TVM_SELECTITEM.
        n->state = (n->state & ~in->stateMask) | (in->state & in->stateMask);
      }
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case WM_PAINT: paint_tree(h, *st); return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace ovw::user {
void register_tree_view() {
  register_system_class(WC_TREEVIEWW, tree_proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, LoadCursorW(nullptr, IDC_ARROW));
}
}  // namespace ovw::user
