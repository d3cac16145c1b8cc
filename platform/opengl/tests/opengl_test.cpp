// OpenGL contexts on windows and DIB sections: what a frame shows, where, and when.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <thread>

#include "win32/opengl.h"

namespace {

// A popup has no frame or caption, so the client area is exactly w by h, and that area sets the
// size of a context's buffers.
HWND make_window(int w, int h) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"OvGlTest";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, u"OvGlTest", u"", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr,
                              nullptr);
  return hwnd;
}

// ChoosePixelFormat compares only the flags; the colour, depth and stencil sizes asked for here do
// not influence its choice.
PIXELFORMATDESCRIPTOR request(DWORD flags) {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = flags;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 32;
  pfd.cStencilBits = 8;
  return pfd;
}

// Corners are in the units of the current matrices, so callers set a glOrtho of one unit per pixel
// first.
void fill_quad(float r, float g, float b, float x0, float y0, float x1, float y1) {
  glColor3f(r, g, b);
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

struct WindowGl : ::testing::Test {
  HWND hwnd = nullptr;
  HDC dc = nullptr;
  HGLRC rc = nullptr;
  void SetUp() override {
    hwnd = make_window(64, 48);
    dc = GetDC(hwnd);
    auto pfd = request(PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
    int format = ChoosePixelFormat(dc, &pfd);
    // Format 1 is the only one with the double-buffer flag; 2 and 3 each lack a flag asked for.
    ASSERT_EQ(format, 1);
    ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
    rc = wglCreateContext(dc);
    ASSERT_NE(rc, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
  }
  void TearDown() override {
    // Releasing comes before the DC goes: a context still drawing on the front buffer writes it to
    // the window through that DC on release.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(rc);
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
  }
};

TEST_F(WindowGl, BackBufferReachesTheWindowOnlyAtTheSwap) {
  PIXELFORMATDESCRIPTOR pfd{};
  // The answer is the number of formats, 3, not the index described.
  EXPECT_EQ(DescribePixelFormat(dc, GetPixelFormat(dc), sizeof pfd, &pfd), 3);
  EXPECT_EQ(pfd.cDepthBits, 32);
  EXPECT_EQ(pfd.cStencilBits, 8);
  EXPECT_EQ(wglGetCurrentContext(), rc);

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 64);
  EXPECT_EQ(viewport[3], 48);

  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  RECT all{0, 0, 64, 48};
  // White painted by GDI is a known colour that drawing into the back buffer must leave alone.
  FillRect(dc, &all, white);
  DeleteObject(white);

  glClearColor(1, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 255, 255)) << "drawn but not shown";
  ASSERT_TRUE(SwapBuffers(dc));
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 0, 0));
  // The last pixel of a 64 x 48 window shows that the swap covers the full area.
  EXPECT_EQ(GetPixel(dc, 63, 47), RGB(255, 0, 0));
}

TEST_F(WindowGl, FrontBufferIsWhatTheWindowShowsAndDrawingThereChangesIt) {
  glClearColor(0, 0, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  SwapBuffers(dc);
  // GDI paints a green block at the window's top left; rows of OpenGL count from the bottom.
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT block{0, 0, 8, 8};
  FillRect(dc, &block, green);
  DeleteObject(green);

  // A new back frame, drawn but never shown.
  glClearColor(1, 1, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);

  // Selecting the front buffer reloads it from the window; without that the green block, painted
  // after the swap, would be missing from it.
  glReadBuffer(GL_FRONT);
  unsigned char px[3];
  // OpenGL row 45 is window row 47 - 45 = 2, inside the 8 x 8 block.
  glReadPixels(2, 47 - 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[2], 0);
  glReadPixels(30, 20, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[2], 255) << "the shown blue, not the unshown yellow";

  glDrawBuffer(GL_FRONT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 64, 0, 48, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  // OpenGL rows 0 to 9 are window rows 47 down to 38, so the pixel checked at (50, 45) lies
  // inside.
  fill_quad(1, 0, 1, 40, 0, 64, 10);  // bottom right
  glFlush();
  EXPECT_EQ(GetPixel(dc, 50, 45), RGB(255, 0, 255));
  // The flush writes the whole front buffer back, so the block and the blue survive only because
  // the buffer was loaded from the window first.
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 30, 20), RGB(0, 0, 255));
}

TEST_F(WindowGl, StencilMarksOfAnUnshownFrameAreSharedWithTheFrontBuffer) {
  glClearStencil(0);
  glClear(GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 64, 0, 48, -1, 1);
  glEnable(GL_STENCIL_TEST);
  // The test passes everywhere and GL_REPLACE stores the reference, so each pixel the quad covers
  // is marked 2.
  glStencilFunc(GL_ALWAYS, 2, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  fill_quad(1, 1, 1, 0, 0, 10, 10);
  glDisable(GL_STENCIL_TEST);
  glReadBuffer(GL_FRONT);
  // 9 is neither expected value, so a read that stores nothing fails the checks.
  unsigned char s[2] = {9, 9};
  glReadPixels(5, 5, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s[0]);
  glReadPixels(20, 20, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s[1]);
  EXPECT_EQ(s[0], 2);
  EXPECT_EQ(s[1], 0);
}

TEST(PixelFormats, FormatsStayWithTheirWindowAndNeedAMatchingTarget) {
  HWND hwnd = make_window(16, 16);
  HDC dc = GetDC(hwnd);
  EXPECT_EQ(wglCreateContext(dc), nullptr) << "no format yet";
  auto bitmap = request(PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_SUPPORT_GDI);
  // The choice goes by flags and ignores what the DC draws on; SetPixelFormat is what checks the
  // target.
  EXPECT_EQ(ChoosePixelFormat(dc, &bitmap), 3);
  EXPECT_FALSE(SetPixelFormat(dc, 3, &bitmap)) << "a window cannot take the bitmap format";
  EXPECT_TRUE(SetPixelFormat(dc, 1, nullptr));
  EXPECT_TRUE(SetPixelFormat(dc, 1, nullptr));
  EXPECT_FALSE(SetPixelFormat(dc, 2, nullptr)) << "a window keeps its first format";
  // The format is kept under the window handle, not the DC, so another DC of the window reports it
  // too.
  HDC again = GetDC(hwnd);
  EXPECT_EQ(GetPixelFormat(again), 1);
  ReleaseDC(hwnd, again);
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
}

struct Dib {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  unsigned char* bits = nullptr;
  int w, h, stride;
  // Rows are padded to four bytes: for width 33, 99 + 3 = 102, rounded down to 100.
  Dib(int width, int height) : w(width), h(height), stride(((width * 3) + 3) & ~3) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;  // bottom-up, as OpenGL's rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<unsigned char*>(p);
    // The selected bitmap is what the pixel format is attached to and what the context draws on.
    SelectObject(dc, bm);
  }
  ~Dib() {
    // The DC goes first, so the bitmap is no longer selected when it is deleted.
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // Blue, green, red of the pixel in row y from the bottom.
  const unsigned char* at(int x, int y) const { return bits + size_t(y) * size_t(stride) + size_t(x) * 3; }
};

// Runs wholly on the calling thread, since a context is current per thread, and reports through ok
// because std::thread drops a return value.
void draw_into_dib(Dib& dib, float r, float g, float b, bool* ok) {
  auto pfd = request(PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_SUPPORT_GDI);
  int format = ChoosePixelFormat(dib.dc, &pfd);
  HGLRC rc = nullptr;
  *ok = SetPixelFormat(dib.dc, format, &pfd) && (rc = wglCreateContext(dib.dc)) && wglMakeCurrent(dib.dc, rc);
  if (!*ok) return;
  for (int frame = 0; frame < 20; ++frame) {
    glClearColor(r, g, b, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so without this reset the projections of successive
    // frames would compound.
    glLoadIdentity();
    glOrtho(0, dib.w, 0, dib.h, -1, 1);
    fill_quad(1, 1, 1, 0, 0, 4, 4);  // a white corner at the bottom left
    // This format is single-buffered: drawing goes to the front buffer, and the flush copies it
    // into the DIB's bits.
    glFlush();
  }
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);
}

TEST(BitmapGl, TwoThreadsDrawIntoTheirOwnBitmaps) {
  Dib a(33, 17), b(33, 17);  // one size, so nothing but the contexts keeps them apart
  bool ok_a = false, ok_b = false;
  // std::ref keeps the thread on this Dib; a copy would delete the same handles when destroyed.
  std::thread ta(draw_into_dib, std::ref(a), 1.0f, 0.0f, 0.0f, &ok_a);
  std::thread tb(draw_into_dib, std::ref(b), 0.0f, 0.0f, 1.0f, &ok_b);
  ta.join();
  tb.join();
  ASSERT_TRUE(ok_a && ok_b);
  EXPECT_EQ(a.at(20, 10)[2], 255);
  EXPECT_EQ(a.at(20, 10)[0], 0);
  EXPECT_EQ(b.at(20, 10)[0], 255);
  EXPECT_EQ(b.at(20, 10)[2], 0);
  EXPECT_EQ(a.at(1, 1)[1], 255) << "row 0 of the DIB is OpenGL's bottom row";
  // Neither clear colour has green, so green means the white corner; in a flipped image it would
  // appear here in the top row, 16.
  EXPECT_EQ(a.at(1, 16)[1], 0);
}

TEST(BitmapGl, AContextIsCurrentOnOneThreadAtATime) {
  Dib dib(8, 8);
  auto pfd = request(PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL);
  ASSERT_TRUE(SetPixelFormat(dib.dc, ChoosePixelFormat(dib.dc, &pfd), &pfd));
  HGLRC rc = wglCreateContext(dib.dc);
  ASSERT_TRUE(wglMakeCurrent(dib.dc, rc));
  // Starts TRUE so that only a refused call can make the check below pass.
  BOOL other = TRUE;
  std::thread([&] { other = wglMakeCurrent(dib.dc, rc); }).join();
  EXPECT_FALSE(other);
  EXPECT_FALSE(wglDeleteContext(reinterpret_cast<HGLRC>(dib.dc))) << "not a context";
  // Deleting a context current on this thread releases it first, which is why none is current
  // afterwards.
  EXPECT_TRUE(wglDeleteContext(rc));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

}  // namespace
