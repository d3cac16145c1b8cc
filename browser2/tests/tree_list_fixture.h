#pragma once
// A tree list on a parent window that records the WM_NOTIFY traffic and answers it as a test asks.
#include <browser2/TreeListCtrl.h>
#include <gtest/gtest.h>

#include "ov_test_window.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

// A rectangle's sides, to compare and print.
inline std::vector<LONG> Sides(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

struct TreeListNotice {
  UINT code;
  CTreeListItem* item;
  int column;
};

// The parent's record of what the control sent and the answers it gives per code.
struct TreeListParentLog {
  std::vector<TreeListNotice> notices;
  std::map<UINT, LRESULT> answers;
  // Looks at each notice as it arrives, while the control is still in the state that sent it.
  std::function<void(const TreeListNotice&)> watch;
  int Count(UINT code) const {
    int n = 0;
    for (const auto& x : notices) n += x.code == code;
    return n;
  }
};

inline TreeListParentLog*& tree_list_log() {
  static TreeListParentLog* log = nullptr;
  return log;
}

inline LRESULT CALLBACK tree_list_parent_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY && tree_list_log()) {
    const auto* nm = reinterpret_cast<const NMTREELIST*>(lp);
    // A key-down notice is the shorter NMTVKEYDOWN: it names no item or column.
    if (nm->hdr.code == TVN_KEYDOWN) tree_list_log()->notices.push_back({nm->hdr.code, nullptr, 0});
    else tree_list_log()->notices.push_back({nm->hdr.code, nm->pItem, nm->iCol});
    if (tree_list_log()->watch) tree_list_log()->watch(tree_list_log()->notices.back());
    auto it = tree_list_log()->answers.find(nm->hdr.code);
    return it == tree_list_log()->answers.end() ? 0 : it->second;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class TreeListTest : public ::testing::Test {
 protected:
  // A parent with an 8-point font (height -11) and a control of the given size at (10, 10).
  void Make(int width = 252, int height = 200, int fontHeight = -11) {
    parent_ = ov_test_owner_window(u"TreeListTestParent", tree_list_parent_proc, WS_POPUP | WS_VISIBLE, 400, 300);
    ASSERT_TRUE(parent_);
    LOGFONTW lf{};
    lf.lfHeight = fontHeight;
    lf.lfWeight = FW_NORMAL;
    lstrcpyW(lf.lfFaceName, u"MS Sans Serif");
    font_ = CreateFontIndirectW(&lf);
    SendMessageW(parent_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    tree_list_log() = &log_;
    tree_ = std::make_unique<CTreeListCtrl>();
    ASSERT_TRUE(tree_->Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + width, 10 + height), CWnd::FromHandle(parent_),
                              1000));
  }
  void TearDown() override {
    tree_.reset();
    tree_list_log() = nullptr;
    if (parent_) DestroyWindow(parent_);
    if (font_) DeleteObject(font_);
  }
  // The texts of the rows in display order.
  std::vector<std::u16string> Rows() {
    std::vector<std::u16string> out;
    for (CTreeListItem* i = tree_->GetFirstVisibleItem(); i; i = tree_->GetNextVisibleItem(i))
      out.emplace_back(i->GetText(0) ? i->GetText(0) : u"");
    return out;
  }

  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
  TreeListParentLog log_;
  std::unique_ptr<CTreeListCtrl> tree_;
};
