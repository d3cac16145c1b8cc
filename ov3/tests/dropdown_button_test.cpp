// The drop-down arrow over buttons, and icons centred in a rectangle.
#include "dialog_test_support.h"
#include "dialogs/resource_ids.h"
#include "ov3/dialogs.h"

namespace {

// Checks the drop-down arrow and the icon centring by reading single pixels from real windows and
// bitmaps. The button tests install the arrow, send messages and release it, comparing the window
// procedure before and after, since the arrow works by replacing that procedure. Releasing must
// give back the exact procedure the button had and must refuse a button that was never set up. The
// icon test draws into a fresh white bitmap for each rectangle and looks for the arrow's corner
// and tip.
constexpr COLORREF kBlack = RGB(0, 0, 0);

COLORREF button_pixel(HWND button, int x, int y) {
  HDC dc = GetDC(button);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(button, dc);
  return c;
}

// UpdateWindow paints only what is invalid, and does so before it returns. Both calls are
// therefore needed for the pixels to be current when the test reads them.
void repaint(HWND button) {
  InvalidateRect(button, nullptr, TRUE);
  UpdateWindow(button);
}

TEST(DropdownButton, ArrowStaysOverTheButtonUntilReleased) {
  use_core_resources();
  HWND parent = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 120, 60, nullptr, nullptr, nullptr,
                                nullptr);
  HWND button = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 60, 24, parent,
                                nullptr, nullptr, nullptr);
  LONG_PTR own = GetWindowLongPtrW(button, GWLP_WNDPROC);
  repaint(button);
  // The baseline: this pixel is not black on a plain button, so black later on comes from the
  // arrow.
  ASSERT_NE(kBlack, button_pixel(button, 7, 9));

  ASSERT_EQ(1, ov_init_dropdown_button(button));
  ASSERT_EQ(1, ov_init_dropdown_button(button));  // twice: must not end up calling itself
  repaint(button);
  EXPECT_EQ(kBlack, button_pixel(button, 7, 9));   // the arrow's tip
  EXPECT_EQ(kBlack, button_pixel(button, 4, 6));   // and its top row's ends
  EXPECT_EQ(kBlack, button_pixel(button, 10, 6));
  // One pixel below the tip is clear, which bounds the arrow to rows 6 to 9.
  EXPECT_NE(kBlack, button_pixel(button, 7, 10));
  // Pressing and releasing redraw a button, so the arrow must be back by the time each message
  // returns, with no repaint from the test.
  for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}) {
    EXPECT_EQ(1, SendMessageW(button, message, 0, MAKELPARAM(5, 5))) << message;
    EXPECT_EQ(kBlack, button_pixel(button, 7, 9)) << message;
  }
  EXPECT_EQ(0, SendMessageW(button, WM_GETTEXTLENGTH, 0, 0));  // the rest is the button's own

  ASSERT_EQ(1, ov_release_dropdown_button(button));
  EXPECT_EQ(own, GetWindowLongPtrW(button, GWLP_WNDPROC));
  // No invalidation here, unlike repaint(): the arrow disappears only if the release itself marked
  // the button for redrawing.
  UpdateWindow(button);
  EXPECT_NE(kBlack, button_pixel(button, 7, 9));
  EXPECT_EQ(0, ov_release_dropdown_button(nullptr));
  DestroyWindow(parent);
}

LRESULT CALLBACK own_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

// Whether or not another button was made a drop-down first, a button that is none keeps its own
// procedure.
TEST(DropdownButton, ReleaseRefusesAButtonThatIsNoDropdown) {
  use_core_resources();
  HWND button = CreateWindowExW(0, u"Button", u"", WS_POPUP, 0, 0, 60, 24, nullptr, nullptr, nullptr, nullptr);
  // A procedure unlike the standard button's shows up a release that would put the standard one
  // back blindly.
  SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own_procedure));
  // Read back rather than compared with the cast pointer, as Windows may return a handle that
  // stands for the procedure.
  const LONG_PTR own = GetWindowLongPtrW(button, GWLP_WNDPROC);
  EXPECT_EQ(0, ov_release_dropdown_button(button));
  EXPECT_EQ(own, GetWindowLongPtrW(button, GWLP_WNDPROC));

  HWND dropdown = CreateWindowExW(0, u"Button", u"", WS_POPUP, 0, 0, 60, 24, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(1, ov_init_dropdown_button(dropdown));
  // A real drop-down now exists, so the refusal must depend on this button and not on whether one
  // was ever set up.
  EXPECT_EQ(0, ov_release_dropdown_button(button));
  EXPECT_EQ(own, GetWindowLongPtrW(button, GWLP_WNDPROC));
  EXPECT_EQ(1, ov_release_dropdown_button(dropdown));
  EXPECT_EQ(0, ov_release_dropdown_button(dropdown));  // released already
  DestroyWindow(dropdown);
  DestroyWindow(button);
}

TEST(DropdownButton, CenterIconPlacesA32PixelIconInTheMiddle) {
  use_core_resources();
  HICON arrow = LoadIconW(ov_resource_module, MAKEINTRESOURCEW(IDI_OV_DROPDOWN));
  ASSERT_NE(nullptr, arrow);
  // The offset is half of what 32 pixels leave, rounded up: (40 - 32) / 2 = 4, and (71 - 32) / 2 =
  // 19.5 gives 20.
  struct Case { RECT rect; int x, y; } cases[] = {
      {{0, 0, 40, 40}, 4, 4},
      {{0, 0, 71, 32}, 20, 0},
      {{5, 5, 40, 40}, 4, 4},  // only the right and bottom edges count
  };
  for (const auto& k : cases) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 80;
    bmi.bmiHeader.biHeight = -50;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 80, 50};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_TRUE(ov_center_icon(dc, &k.rect, arrow));
    EXPECT_EQ(kBlack, GetPixel(dc, k.x + 7, k.y + 9)) << k.rect.right;
    EXPECT_EQ(kBlack, GetPixel(dc, k.x + 4, k.y + 6)) << k.rect.right;
    // The pixel left of the arrow's top row is still white, which pins the position to one pixel:
    // for the 71-wide rectangle, x = 23 is white and x = 24 black.
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, k.x + 3, k.y + 6)) << k.rect.right;
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
}

}  // namespace
