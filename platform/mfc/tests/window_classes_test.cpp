// Window classes the framework registers on a program's behalf.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>

// One class per combination of style, cursor, brush and icon, registered once and kept: asking again
// gives the same name, and the class holds what was asked for.
TEST(FrameworkWindowClasses, OneRegisteredClassPerCombination) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  HBRUSH gray = HBRUSH(GetStockObject(LTGRAY_BRUSH));
  const UINT style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  const std::u16string first = AfxRegisterWndClass(style, arrow, gray, nullptr);
  EXPECT_EQ(std::u16string(AfxRegisterWndClass(style, arrow, gray, nullptr)), first);
  const std::u16string others[] = {AfxRegisterWndClass(style, arrow, nullptr, nullptr),
                                   AfxRegisterWndClass(CS_DBLCLKS, arrow, gray, nullptr),
                                   AfxRegisterWndClass(style, nullptr, gray, nullptr)};
  for (const std::u16string& other : others) EXPECT_NE(other, first);
  WNDCLASSW wc{};
  ASSERT_TRUE(GetClassInfoW(nullptr, first.c_str(), &wc));
  EXPECT_EQ(wc.style, style);
  EXPECT_EQ(wc.hCursor, arrow);
  EXPECT_EQ(wc.hbrBackground, gray);
  // A window of the class is made with it.
  HWND window = CreateWindowExW(0, first.c_str(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(window, nullptr);
  DestroyWindow(window);
}
