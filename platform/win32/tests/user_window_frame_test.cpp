// A window that takes its own frame: WM_NCCALCSIZE places its client area inside the window
// rectangle, and WM_NCPAINT paints the frame through GetWindowDC before the client is painted.
#include <windows.h>
#include <win32/nonclient.h>
#include <gtest/gtest.h>

#include "ov_test_files.h"
#include "ov_test_window.h"
#include "png_picture.h"

namespace {
int g_frame_paints = 0;

LRESULT CALLBACK framed_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_NCCALCSIZE: {
      // Three pixels of its own on each side, then the frame its styles give.
      RECT* r = w ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(l)->rgrc[0] : reinterpret_cast<RECT*>(l);
      r->left += 3, r->top += 3, r->right -= 3, r->bottom -= 3;
      return DefWindowProcW(h, m, w, l);
    }
    case WM_NCPAINT: {
      ++g_frame_paints;
      RECT window;
      GetWindowRect(h, &window);
      HDC dc = GetWindowDC(h);
      RECT all{0, 0, window.right - window.left, window.bottom - window.top};
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(dc, &all, red);
      DeleteObject(red);
      ReleaseDC(h, dc);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT client;
      GetClientRect(h, &client);
      HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
      FillRect(dc, &client, blue);
      DeleteObject(blue);
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProcW(h, m, w, l);
}
}  // namespace

TEST(WindowFrame, TheProcedurePlacesItsClientAreaAndPaintsItsFrame) {
  HWND parent = ov_test_owner_window(u"FrameParent", DefWindowProcW, WS_POPUP | WS_VISIBLE, 100, 80);
  ASSERT_TRUE(parent);
  WNDCLASSW wc{};
  wc.lpfnWndProc = framed_proc;
  wc.lpszClassName = u"FramedChild";
  ASSERT_TRUE(RegisterClassW(&wc));
  // With WS_BORDER the styles' frame (1 pixel) comes on top of the window's own 3.
  HWND child = CreateWindowExW(0, u"FramedChild", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 20, 50, 40, parent,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(child);
  RECT client;
  GetClientRect(child, &client);
  EXPECT_EQ(client.right, 50 - 8);
  EXPECT_EQ(client.bottom, 40 - 8);
  POINT origin{0, 0};
  ClientToScreen(child, &origin);
  POINT parentOrigin{0, 0};
  ClientToScreen(parent, &parentOrigin);
  EXPECT_EQ(origin.x - parentOrigin.x, 10 + 4);
  EXPECT_EQ(origin.y - parentOrigin.y, 20 + 4);
  // A new size asks again and keeps the window's own part.
  MoveWindow(child, 10, 20, 60, 40, TRUE);
  GetClientRect(child, &client);
  EXPECT_EQ(client.right, 60 - 8);

  g_frame_paints = 0;
  UpdateWindow(child);
  EXPECT_EQ(g_frame_paints, 1);
  // Painted once, the frame is not asked for again until it changes.
  RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(g_frame_paints, 1);
  RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  EXPECT_EQ(g_frame_paints, 2);

  const std::string png = ov_test::sandbox("framed.png");
  ASSERT_TRUE(ovw::save_png(parent, png));
  const Picture pic = read_png(png);
  ASSERT_EQ(pic.w, 100);
  EXPECT_EQ(pic.at(10, 20), RGB(255, 0, 0));       // the frame's corner
  EXPECT_EQ(pic.at(13, 30), RGB(255, 0, 0));       // inside the window, outside its client area
  EXPECT_EQ(pic.at(14, 24), RGB(0, 0, 255));       // the client area's corner
  EXPECT_EQ(pic.at(10 + 59, 59), RGB(255, 0, 0));  // the frame's far corner
  EXPECT_EQ(pic.at(10 + 55, 20 + 35), RGB(0, 0, 255));
  DestroyWindow(parent);
  UnregisterClassW(u"FramedChild", nullptr);
}
