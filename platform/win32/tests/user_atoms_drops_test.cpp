// Global atoms, the last active pop-up of a window, and files dropped from the shell.
#include <gtest/gtest.h>

#include "win32/file_drops.h"
#include "win32/global_atoms.h"
#include "win32/user.h"

namespace {

// Texts are kept once, without regard to case, and counted.
TEST(GlobalAtoms, CountedTextsWithoutRegardToCase) {
  const ATOM a = GlobalAddAtomW(u"C:\\Images\\Hall.ovi");
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(GlobalAddAtomW(u"c:\\images\\HALL.ovi"), a);
  EXPECT_EQ(GlobalFindAtomW(u"C:\\IMAGES\\hall.OVI"), a);
  WCHAR text[8];
  EXPECT_EQ(GlobalGetAtomNameW(a, text, 8), 7u);  // cut to the buffer
  EXPECT_EQ(std::u16string(text), u"C:\\Imag");
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomW(u"C:\\Images\\Hall.ovi"), a);  // one count left
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomW(u"C:\\Images\\Hall.ovi"), 0);
  EXPECT_EQ(GlobalDeleteAtom(a), a);
  EXPECT_EQ(GlobalGetAtomNameW(a, text, 8), 0u);
  EXPECT_EQ(GlobalAddAtomW(u""), 0);
  EXPECT_EQ(GlobalAddAtomW(std::u16string(256, u'x').c_str()), 0);
}

// The owned pop-up shown and enabled is the one to bring forward; without one the window itself.
TEST(GlobalAtoms, LastActivePopupIsAnOwnedVisibleWindow) {
  HWND main = CreateWindowExW(0, u"STATIC", u"main", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetLastActivePopup(main), main);
  HWND hidden = CreateWindowExW(0, u"STATIC", u"hidden", WS_POPUP, 0, 0, 10, 10, main, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetLastActivePopup(main), main);
  HWND box = CreateWindowExW(0, u"STATIC", u"box", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, main, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetLastActivePopup(main), box);
  EnableWindow(box, FALSE);
  EXPECT_EQ(GetLastActivePopup(main), main);
  DestroyWindow(box);
  DestroyWindow(hidden);
  DestroyWindow(main);
  EXPECT_EQ(GetLastActivePopup(main), nullptr);
}

LRESULT CALLBACK drop_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DROPFILES) {
    auto drop = reinterpret_cast<HDROP>(wp);
    auto* heard = reinterpret_cast<std::vector<std::u16string>*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    const UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      std::u16string name(DragQueryFileW(drop, i, nullptr, 0), u'\0');
      DragQueryFileW(drop, i, name.data(), UINT(name.size() + 1));
      heard->push_back(name);
    }
    POINT at{};
    heard->push_back(DragQueryPoint(drop, &at) ? u"inside" : u"outside");
    heard->push_back(std::u16string(1, char16_t(u'0' + at.x / 10)));
    DragFinish(drop);
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

// Files dropped on a child go to the nearest window that accepts them, in its client coordinates;
// a window that stopped accepting gets none.
TEST(FileDrops, TheAcceptingWindowReadsTheDroppedFiles) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = drop_proc;
  wc.lpszClassName = u"DropTarget";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, u"DropTarget", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 20, 10, 100, 100, frame, nullptr, nullptr, nullptr);
  std::vector<std::u16string> heard;
  SetWindowLongPtrW(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&heard));
  EXPECT_FALSE(ovw::script_drop_files(child, {u"C:\\a.ovi"}, POINT{5, 5}));
  DragAcceptFiles(frame, TRUE);
  ASSERT_TRUE(ovw::script_drop_files(child, {u"C:\\Images\\a.ovi", u"C:\\b.jpg"}, POINT{30, 5}));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ((std::vector<std::u16string>{u"C:\\Images\\a.ovi", u"C:\\b.jpg", u"inside", u"5"}), heard);
  DragAcceptFiles(frame, FALSE);
  EXPECT_FALSE(ovw::script_drop_files(child, {u"C:\\a.ovi"}, POINT{5, 5}));
  DestroyWindow(frame);
}

}  // namespace
