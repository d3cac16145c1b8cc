#pragma once
// A test dialog (template 9001 of the test dialogs' module, or another of its templates) whose procedure passes every message
// through the handlers a test binds, and what a person does to it.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "win32/commctrl.h"
#include "win32/text.h"
#include "win32/user_script.h"

using HandlerChain = std::function<int(HWND, UINT, WPARAM, LPARAM)>;

inline std::u16string dialog_text(HWND dialog, int id) {
  WCHAR text[512] = {};
  GetWindowTextW(GetDlgItem(dialog, id), text, 512);
  return text;
}

class TestDialog {
 public:
  explicit TestDialog(HandlerChain chain, int template_id = 9001) : chain_(std::move(chain)), template_(template_id) {
    ovw::script_clear();
  }
  INT_PTR run() {
    static HMODULE module = LoadLibraryW(u"ov3testdialogs");
    EXPECT_NE(nullptr, module);
    INT_PTR r = DialogBoxParamW(module, MAKEINTRESOURCEW(template_), nullptr, proc, reinterpret_cast<LPARAM>(this));
    EXPECT_EQ(0u, ovw::script_pending()) << "the dialog ended before the person did all";
    ovw::script_clear();
    return r;
  }
  // The texts of the dialog's controls when it ended.
  std::u16string text(int id) const {
    auto it = texts_.find(id);
    return it == texts_.end() ? u"" : it->second;
  }
  HWND window() const { return window_; }

 private:
  static INT_PTR CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) SetWindowLongPtrW(h, DWLP_USER, l);
    auto* self = reinterpret_cast<TestDialog*>(GetWindowLongPtrW(h, DWLP_USER));
    if (!self) return FALSE;
    if (m == WM_INITDIALOG) self->window_ = h;
    if (int r = self->chain_(h, m, w, l)) return r;
    if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
      for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        self->texts_[GetDlgCtrlID(c)] = dialog_text(h, GetDlgCtrlID(c));
      EndDialog(h, LOWORD(w));
      return TRUE;
    }
    return m == WM_INITDIALOG;
  }
  HandlerChain chain_;
  std::map<int, std::u16string> texts_;
  HWND window_ = nullptr;
  int template_;
};

// A pointer click on OK: the focus leaves the control that had it, as a person's click does.
inline void ok() { ovw::script_pointer_click(ovw::at_control(IDOK, 5, 5)); }
inline void cancel() { ovw::script_pointer_click(ovw::at_control(IDCANCEL, 5, 5)); }
inline void type_and_ok(int id, const std::u16string& text) {
  ovw::script_type(id, text);
  ok();
}
// The up and down halves of an up-down control 12 dialog units high.
inline void click_up(int id) { ovw::script_pointer_click(ovw::at_control(id, 3, 3)); }
inline void click_down(int id) { ovw::script_pointer_click(ovw::at_control(id, 3, 14)); }

// The person selects the item with this text in the tree control `tree_id` of the dialog.
inline void select_tree_item(int tree_id, const std::u16string& text) {
  ovw::script_look([tree_id, text](HWND d) {
    HWND tree = GetDlgItem(d, tree_id);
    std::vector<HTREEITEM> stack{reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0))};
    while (!stack.empty()) {
      HTREEITEM item = stack.back();
      stack.pop_back();
      for (; item; item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        WCHAR t[128] = {};
        ov_get_tree_text_and_data(tree, item, t, sizeof t, nullptr);
        if (text == t) {
          SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
          return;
        }
        stack.push_back(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))));
      }
    }
    ADD_FAILURE() << "no tree item " << utf16_to_utf8(text);
  });
}
