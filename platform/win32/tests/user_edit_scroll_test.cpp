// The multi-line edit's vertical scrolling: the first line shown, scrolling by lines and by the
// bar, following the caret when text is put in, and the scroll information that goes with it.
#include <windows.h>
#include <win32/edit_scroll.h>

#include <gtest/gtest.h>

#include <string>

namespace {

HWND make_edit(DWORD extra) {
  HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  return CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL | extra, 0, 0, 200, 80,
                         parent, reinterpret_cast<HMENU>(1003), nullptr, nullptr);
}

std::u16string numbered(int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i) text += u"line " + std::u16string(1, char16_t(u'A' + i % 26)) + u"\r\n";
  return text;
}

int first(HWND edit) { return int(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0)); }

}  // namespace

TEST(EditScroll, LinesBarAndCaret) {
  HWND edit = make_edit(ES_AUTOVSCROLL);
  SetWindowTextW(edit, numbered(30).c_str());  // 31 lines with the empty last one
  EXPECT_EQ(first(edit), 0);
  SCROLLINFO si{sizeof si, SIF_ALL};
  ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 30);
  const int page = int(si.nPage);
  ASSERT_GT(page, 1);
  ASSERT_LT(page, 30);
  EXPECT_NE(GetWindowLongPtrW(edit, GWL_STYLE) & WS_VSCROLL, 0);

  // By lines, kept within the text.
  EXPECT_TRUE(SendMessageW(edit, EM_LINESCROLL, 0, 12));
  EXPECT_EQ(first(edit), 12);
  SendMessageW(edit, EM_LINESCROLL, 0, -100);
  EXPECT_EQ(first(edit), 0);
  SendMessageW(edit, EM_LINESCROLL, 0, 100);
  EXPECT_EQ(first(edit), 30);
  // By the bar.
  SendMessageW(edit, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
  EXPECT_EQ(first(edit), 0);
  SendMessageW(edit, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(first(edit), page);
  SendMessageW(edit, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 0);
  EXPECT_EQ(first(edit), 7);
  ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &si));
  EXPECT_EQ(si.nPos, 7);

  // Text put in at the end brings the caret's line into view, as little as it must.
  const int end = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, end, end);
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"more\r\nand more"));
  EXPECT_EQ(first(edit), 31 - page + 1);
  // The caret's line at the top: the caret back at the start scrolls up to it.
  SendMessageW(edit, EM_SETSEL, 0, 0);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(first(edit), 0);
  // New text starts at the top again.
  SendMessageW(edit, EM_LINESCROLL, 0, 5);
  SetWindowTextW(edit, u"one");
  EXPECT_EQ(first(edit), 0);
  DestroyWindow(GetParent(edit));
}

// Without ES_AUTOVSCROLL, text put in leaves the view where it is; a short text keeps the bar the
// style asked for.
TEST(EditScroll, WithoutAutoScrollTheViewStays) {
  HWND edit = make_edit(0);
  SetWindowTextW(edit, numbered(30).c_str());
  SendMessageW(edit, EM_LINESCROLL, 0, 3);
  const int end = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, end, end);
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(numbered(10).c_str()));
  EXPECT_EQ(first(edit), 3);
  SetWindowTextW(edit, u"short");
  EXPECT_NE(GetWindowLongPtrW(edit, GWL_STYLE) & WS_VSCROLL, 0);
  DestroyWindow(GetParent(edit));
}
