// The tree view's label editing, clicks and keys told to the owner, bold and cut items as drawn,
// and info tips asked of the owner.
#include "win32/commctrl_tree.h"
#include "win32/gdi.h"
#include "win32/text.h"
#include "win32/user.h"
#include "ov_test_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Heard {
  UINT code;
  LPARAM param;
  std::u16string text;  // the edit's text at the end (<null> when cancelled), the key as a number
};
std::vector<Heard> g_heard;
bool g_acceptEdit = true;

LRESULT CALLBACK owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_NOTIFY) return DefWindowProcW(h, m, wp, lp);
  auto* hdr = reinterpret_cast<NMHDR*>(lp);
  switch (hdr->code) {
    case TVN_BEGINLABELEDITW: {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(lp);
      g_heard.push_back({hdr->code, di->item.lParam, di->item.pszText});
      return di->item.lParam == 0;  // the item of parameter 0 keeps its label
    }
    case TVN_ENDLABELEDITW: {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(lp);
      g_heard.push_back({hdr->code, di->item.lParam, di->item.pszText ? di->item.pszText : u"<null>"});
      return g_acceptEdit;
    }
    case TVN_KEYDOWN:
      g_heard.push_back({hdr->code, 0, std::u16string(1, char16_t(reinterpret_cast<NMTVKEYDOWN*>(lp)->wVKey))});
      return 0;
    case TVN_SELCHANGEDW:
      g_heard.push_back({hdr->code, reinterpret_cast<NMTREEVIEWW*>(lp)->itemNew.lParam, u""});
      return 0;
    case NM_CLICK: g_heard.push_back({hdr->code, 0, u""}); return 0;
    case TVN_GETINFOTIPW: {
      auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(lp);
      u16snprintf(tip->pszText, size_t(tip->cchTextMax), u"tip of %d", int(tip->lParam));
      g_heard.push_back({hdr->code, tip->lParam, u""});
      return 0;
    }
  }
  return 0;
}

struct TreeEdit : ::testing::Test {
  HWND owner = nullptr;
  HWND tv = nullptr;
  HTREEITEM fixed = nullptr, named = nullptr;
  void SetUp() override {
    owner = ov_test_owner_window(u"OvTreeEditOwner", owner_proc, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300);
    tv = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_EDITLABELS | TVS_INFOTIP, 0, 0, 300, 200, owner,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(7)), nullptr, nullptr);
    fixed = add(u"Fixed", 0);
    named = add(u"Noon", 1);
    g_heard.clear();
    g_acceptEdit = true;
  }
  void TearDown() override { DestroyWindow(owner); }
  HTREEITEM add(LPCWSTR text, LPARAM param) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  }
  std::u16string text(HTREEITEM item) {
    WCHAR buf[64] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = 64;
    SendMessageW(tv, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    return buf;
  }
  HWND edit(HTREEITEM item) { return reinterpret_cast<HWND>(SendMessageW(tv, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item))); }
  RECT label(HTREEITEM item) {
    RECT r{};
    std::memcpy(&r, &item, sizeof item);
    SendMessageW(tv, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return r;
  }
};

}  // namespace

// The owner may refuse an edit; a started one shows the label in an edit control with the focus.
// Enter, losing the focus and an ending message keep the typed text when the owner accepts it;
// Escape and a cancelling message tell the owner no text and keep the label.
TEST_F(TreeEdit, LabelsAreEditedInPlaceWithTheOwnersConsent) {
  EXPECT_EQ(edit(fixed), nullptr);
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].code, UINT(TVN_BEGINLABELEDITW));
  EXPECT_EQ(g_heard[0].text, u"Fixed");
  EXPECT_EQ(SendMessageW(tv, TVM_GETEDITCONTROL, 0, 0), 0);

  const struct {
    const char* how;
    bool accept;
    std::u16string heard, label;
  } cases[] = {{"enter", true, u"Dusk", u"Dusk"},        {"escape", true, u"<null>", u"Noon"},
               {"focus", true, u"Dusk", u"Dusk"},        {"end now", true, u"Dusk", u"Dusk"},
               {"cancel now", true, u"<null>", u"Noon"}, {"enter", false, u"Dusk", u"Noon"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.how) + (c.accept ? "" : " refused"));
    TVITEMW reset{};
    reset.mask = TVIF_TEXT;
    reset.hItem = named;
    reset.pszText = const_cast<LPWSTR>(u"Noon");
    SendMessageW(tv, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&reset));
    g_heard.clear();
    g_acceptEdit = c.accept;
    HWND e = edit(named);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(GetFocus(), e);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(tv, TVM_GETEDITCONTROL, 0, 0)), e);
    WCHAR shown[16] = {};
    GetWindowTextW(e, shown, 16);
    EXPECT_EQ(std::u16string(shown), u"Noon");
    SetWindowTextW(e, u"Dusk");
    const std::string how = c.how;
    if (how == "enter") SendMessageW(e, WM_KEYDOWN, VK_RETURN, 0);
    else if (how == "escape") SendMessageW(e, WM_KEYDOWN, VK_ESCAPE, 0);
    else if (how == "focus") SetFocus(tv);
    else SendMessageW(tv, TVM_ENDEDITLABELNOW, how == "cancel now", 0);
    EXPECT_FALSE(IsWindow(e));
    EXPECT_EQ(SendMessageW(tv, TVM_GETEDITCONTROL, 0, 0), 0);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[1].code, UINT(TVN_ENDLABELEDITW));
    EXPECT_EQ(g_heard[1].param, 1);
    EXPECT_EQ(g_heard[1].text, c.heard);
    EXPECT_EQ(text(named), c.label);
  }

  // Deleting the edited item takes the edit with it, unheard.
  g_heard.clear();
  HWND e = edit(named);
  ASSERT_NE(e, nullptr);
  SendMessageW(tv, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(named));
  EXPECT_FALSE(IsWindow(e));
  EXPECT_EQ(g_heard.size(), 1u);
}

// A press and release on an item is a click told after the selection; keys are told as pressed.
TEST_F(TreeEdit, ClicksAndKeysAreToldToTheOwner) {
  const RECT r = label(named);
  const LPARAM at = MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2);
  SendMessageW(tv, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(tv, WM_LBUTTONUP, 0, at);
  SendMessageW(tv, WM_KEYDOWN, VK_F2, 0);
  ASSERT_EQ(g_heard.size(), 3u);
  EXPECT_EQ(g_heard[0].code, UINT(TVN_SELCHANGEDW));
  EXPECT_EQ(g_heard[0].param, 1);
  EXPECT_EQ(g_heard[1].code, UINT(NM_CLICK));
  EXPECT_EQ(g_heard[2].code, UINT(TVN_KEYDOWN));
  EXPECT_EQ(g_heard[2].text, std::u16string(1, char16_t(VK_F2)));
}

// A bold item's label is drawn wider and heavier in the bold font; a cut item's label is drawn in
// the grey of disabled text (its darkest ink) and its image half way to the window colour.
TEST_F(TreeEdit, BoldAndCutItemsAreDrawnSo) {
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP red = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(mem, red);
  RECT all{0, 0, 16, 16};
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(mem, &all, brush);
  DeleteObject(brush);
  SelectObject(mem, old);
  ImageList_Add(images, red, nullptr);
  DeleteObject(red);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  SendMessageW(tv, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"MS Shell Dlg");
  SendMessageW(tv, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);

  auto look = [&](HTREEITEM item) {
    UpdateWindow(tv);
    const RECT r = label(item);
    HDC dc = GetDC(tv);
    struct {
      int right = -1, ink = 0, darkest = 765;
      COLORREF image = 0;
    } out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < 300; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if (c == GetSysColor(COLOR_WINDOW)) continue;
        out.right = std::max(out.right, x);
        out.ink += 765 - GetRValue(c) - GetGValue(c) - GetBValue(c);
        out.darkest = std::min(out.darkest, int(GetRValue(c) + GetGValue(c) + GetBValue(c)));
      }
    out.image = GetPixel(dc, r.left - 10, (r.top + r.bottom) / 2);
    ReleaseDC(tv, dc);
    return out;
  };
  auto set_state = [&](HTREEITEM item, UINT state) {
    TVITEMW it{};
    it.mask = TVIF_STATE;
    it.hItem = item;
    it.state = state;
    it.stateMask = TVIS_BOLD | TVIS_CUT;
    SendMessageW(tv, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  };
  const auto plain = look(named);
  auto sum = [](COLORREF c) { return int(GetRValue(c) + GetGValue(c) + GetBValue(c)); };
  const int grey = sum(GetSysColor(COLOR_GRAYTEXT));
  EXPECT_LT(plain.darkest, grey / 2);
  EXPECT_EQ(plain.image, RGB(255, 0, 0));

  set_state(named, TVIS_BOLD);
  const auto bold = look(named);
  EXPECT_GT(bold.ink, plain.ink);
  EXPECT_GT(bold.right, plain.right);
  EXPECT_GT(label(named).right - label(named).left, 0);

  set_state(named, TVIS_CUT);
  const auto cut = look(named);
  EXPECT_GE(cut.darkest, grey);  // nothing darker than the grey, antialiased edges lighter
  EXPECT_LT(cut.darkest, (grey + sum(GetSysColor(COLOR_WINDOW))) / 2);
  const COLORREF w = GetSysColor(COLOR_WINDOW);
  EXPECT_EQ(cut.image, RGB((255 + GetRValue(w)) / 2, GetGValue(w) / 2, GetBValue(w) / 2));
  EXPECT_EQ(look(fixed).image, RGB(255, 0, 0));  // the other item keeps its colour
  SendMessageW(tv, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
  ImageList_Destroy(images);
  SendMessageW(tv, WM_SETFONT, 0, FALSE);
  DeleteObject(font);
}

// With TVS_INFOTIP the pointer resting on an item shows the owner's tip for it; another item asks
// again, and leaving the items hides the tip.
TEST_F(TreeEdit, InfoTipsComeFromTheOwner) {
  auto move_to = [&](HTREEITEM item) {
    const RECT r = label(item);
    SendMessageW(tv, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2));
  };
  auto tip_text = [&] {
    HWND tip = reinterpret_cast<HWND>(SendMessageW(tv, TVM_GETTOOLTIPS, 0, 0));
    WCHAR buf[64] = {};
    if (tip && IsWindowVisible(tip)) GetWindowTextW(tip, buf, 64);
    return std::u16string(buf);
  };
  move_to(named);
  EXPECT_EQ(tip_text(), u"tip of 1");
  move_to(named);
  move_to(fixed);
  EXPECT_EQ(tip_text(), u"tip of 0");
  int asked = 0;
  for (const Heard& h : g_heard) asked += h.code == UINT(TVN_GETINFOTIPW);
  EXPECT_EQ(asked, 2);
  SendMessageW(tv, WM_MOUSEMOVE, 0, MAKELPARAM(5, 190));
  EXPECT_EQ(tip_text(), u"");
}
