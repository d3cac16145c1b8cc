// The OpenGL radiosity display.
#include "ov3objectsopengl/opengl_radiosity_display.h"

#include "ov3objects/document.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <win32/opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Never answers less than 1 by 1. The client area of a minimised window is empty, and SetupView
// divides by both sizes. If the call fails, the zeroed rectangle gives the same minimum.
void client_size(HWND window, int& w, int& h) {
  RECT rc{};
  GetClientRect(window, &rc);
  w = std::max(1, int(rc.right));
  h = std::max(1, int(rc.bottom));
}

}  // namespace

// The rendering context goes before the device context it was made for. Window() is still valid
// here because the base class is destroyed afterwards.
COv3OpenglRadiosityDisplay::~COv3OpenglRadiosityDisplay() {
  if (rc_) {
    if (wglGetCurrentContext() == rc_) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(rc_);
  }
  if (dc_) ReleaseDC(Window(), dc_);
}

int COv3OpenglRadiosityDisplay::SetWindow(HWND window) {
  // The same window keeps its contexts. Without a device context the call goes on, so that a lost
  // one is fetched again.
  if (window == Window() && dc_) return 1;
  if (rc_) {
    if (wglGetCurrentContext() == rc_) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(rc_);
    rc_ = nullptr;
  }
  // Window() must still name the old window here, so the base learns of the new one only in the
  // last line.
  if (dc_) ReleaseDC(Window(), dc_);
  dc_ = window ? GetDC(window) : nullptr;
  // Makes the next Initialize choose a pixel format and create a context for the new window.
  initialized_ = 0;
  reload_background_ = 1;
  return COv3RadiosityDisplay::SetWindow(window);
}

bool COv3OpenglRadiosityDisplay::MakeCurrent() { return dc_ && rc_ && wglMakeCurrent(dc_, rc_); }

int COv3OpenglRadiosityDisplay::Initialize() {
  if (!initialized_) {
    if (!Window() || !dc_) return 0;
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 32;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(dc_, &pfd);
    if (!format) return 0;
    // The format has to be set before wglCreateContext, which takes it from the device context.
    // Windows lets a window's format be set only once, so initialized_ keeps later calls away from
    // here.
    SetPixelFormat(dc_, format, &pfd);
    if (!rc_) rc_ = wglCreateContext(dc_);
    if (!rc_) return 0;
    initialized_ = 1;
  }
  // Done on every call, because another display on this thread may have made its own context
  // current since.
  return MakeCurrent() ? 1 : 0;
}

int COv3OpenglRadiosityDisplay::SetupView() {
  COv3View* view = View();
  if (!view || !Initialize()) return 0;
  COv3Doc* doc = view->Document();
  if (!doc) return 0;
  int w, h;
  client_size(Window(), w, h);
  glViewport(0, 0, w, h);
  double d[3], eye[3], up[3];
  view->ViewDirection(d);
  view->EyePoint(eye);
  // Converts the eye point in place from model units to those the triangles are drawn in.
  doc->ModelToOv(eye, eye);
  view->Rotation(up);
  const double scale = doc->Scale();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A perspective needs a near plane above zero and a far plane beyond it: a near distance of 0
  // becomes 0.01, and the far one is then at least 0.02.
  const double n = std::max(view->NearClippingPlane() * scale, 0.01), f = std::max(view->FarClippingPlane(), n * 2);
  if (view->Projection() == 1) {
    // The view gives only the width; the height follows the window's shape, so nothing is
    // stretched.
    const double width = scale * view->Width(), height = width * h / w;
    glOrtho(-width / 2, width / 2, -height / 2, height / 2, n, f);
  } else {
    // The view's angle is horizontal and in radians, while gluPerspective wants the vertical one
    // in degrees. At 90 degrees across an 800 by 400 window, tan 45 * 400 / 800 is 0.5, which
    // gives about 53 degrees.
    const double vertical = 2 * std::atan(std::tan(view->FOV() / 2) * h / w);
    gluPerspective(vertical * 180.0 / M_PI, double(w) / h, n, f);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // gluLookAt takes a point to look at, not a direction, so the direction is added to the eye
  // point.
  gluLookAt(eye[0], eye[1], eye[2], eye[0] + d[0], eye[1] + d[1], eye[2] + d[2], up[0], up[1], up[2]);
  return 1;
}

int COv3OpenglRadiosityDisplay::BeginDisplay() {
  // A frame left open is finished and shown before the next one starts.
  if (in_progress_) EndDisplay();
  if (!COv3RadiosityDisplay::BeginDisplay() || !SetupView()) return 0;
  float background[3];
  BackgroundColor(background);
  glClearColor(background[0], background[1], background[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  // With lighting on, OpenGL would ignore the colours given with glColor3f, which already hold the
  // computed light.
  glDisable(GL_LIGHTING);
  reload_background_ = 0;
  // Set last, so that after a failed start DisplayTriangle and EndDisplay refuse to work.
  in_progress_ = 1;
  return 1;
}

int COv3OpenglRadiosityDisplay::DisplayTriangle(double vertices[3][3], float colours[3][3]) {
  if (!in_progress_) return 0;
  glBegin(GL_TRIANGLES);
  for (int k = 0; k < 3; ++k) {
    glColor3f(std::clamp(colours[k][0], 0.0f, 1.0f), std::clamp(colours[k][1], 0.0f, 1.0f),
              std::clamp(colours[k][2], 0.0f, 1.0f));
    glVertex3dv(vertices[k]);
  }
  glEnd();
  return 1;
}

int COv3OpenglRadiosityDisplay::EndDisplay() {
  if (!in_progress_) return 0;
  in_progress_ = 0;
  glFinish();
  SwapBuffers(dc_);
  return 1;
}

int COv3OpenglRadiosityDisplay::ReadPixels(int x, int y, int width, int height, unsigned char* out) {
  if (!out || width <= 0 || height <= 0 || !initialized_ || !MakeCurrent()) return 0;
  // The default alignment of 4 would pad each row: five pixels would take 16 bytes instead of 15
  // and run past a tightly packed buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);  // the last frame stays there after the swap
  glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, out);
  return 1;
}

int COv3OpenglRadiosityDisplay::ReadPixel(int x, int y, float rgb[3]) {
  if (!rgb || !Window()) return 0;
  int w, h;
  client_size(Window(), w, h);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0;
  unsigned char px[3] = {0, 0, 0};
  // Client rows count from the top and OpenGL rows from the bottom: in a window 100 high, row 0 is
  // read as row 99.
  if (!ReadPixels(x, h - 1 - y, 1, 1, px)) return 0;
  for (int k = 0; k < 3; ++k) rgb[k] = px[k] / 255.0f;
  return 1;
}

COv3DibSection* COv3OpenglRadiosityDisplay::DibSection() {
  if (!Window()) return nullptr;
  int w, h;
  client_size(Window(), w, h);
  std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
  if (!ReadPixels(0, 0, w, h, rgb.data())) return nullptr;
  auto* dib = new COv3DibSection(w, h, 24);
  auto* bits = static_cast<unsigned char*>(dib->Bits());
  if (!bits) {
    delete dib;
    return nullptr;
  }
  // Both keep the lowest row first; the bitmap's pixels are blue, green, red.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* s = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      // Bitmap rows are stepped by Linelen, which can include padding, while the rows read from
      // OpenGL follow each other directly.
      unsigned char* t = bits + size_t(y) * size_t(dib->Linelen()) + size_t(x) * 3;
      t[0] = s[2];
      t[1] = s[1];
      t[2] = s[0];
    }
  return dib;
}

int COv3OpenglRadiosityDisplay::DisplayLegend() {
  int w = 0, h = 0;
  HDC legend = DrawLegend(w, h, 0);
  if (!legend || !dc_ || w <= 0 || h <= 0) return 0;
  // This draws on the window itself and not into the back buffer, so the swap of a later
  // EndDisplay covers the legend and it has to be drawn again.
  return BitBlt(dc_, 0, 0, w, h, legend, 0, 0, SRCCOPY) ? 1 : 0;
}
