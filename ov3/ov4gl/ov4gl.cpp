// The OpenGL scan-conversion module: draws the core's interactive previews (shaded, lit, outlined
// and stencilled triangles, line sets and pixel blocks) into the render window and reads pixels and
// stencil values back. The core loads it in host mode 2 and binds its 22 entry points by name.
//
// The screen's depth decides how drawing reaches the window. At 15 bits and more the window's own DC
// gets a double-buffered pixel format and frames are shown by swapping. Below that OpenGL draws into a
// 24-bit DIB section, and showing a frame dithers it into an 8-bit DIB section on the module's
// palette, which is copied to the window.
#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "ov3/colour.h"
#include "ov3/prim.h"
#include "ov3/document.h"
#include "win32/opengl.h"

// Keeps one OpenGL context and its bitmaps in a single global state shared by the exported calls,
// so it serves one window at a time. gl_init comes first. gl_setup_view or gl_setup_raster then
// sets matrices and buffers, gl_begin_scan prepares one kind of drawing, the scan calls send
// vertices, gl_end_scan takes the same flags to finish, and gl_display shows the frame. A context
// is current on one thread only, so drawing belongs on the thread that holds it. C linkage keeps
// the exported names unmangled for binding by name.
#define OV4GL_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kPaletteEntries = 256;
constexpr int kCubeEntries = 216;
constexpr int kAnimatedEntries = 10;  // 216 to 225, reached by palette indexes 2 to 11
constexpr double kPi = 3.14159265358979323846;

// The bitmaps, their pixel pointers, dc24 and dc8 are used only when display_class is 8. In the
// other classes draw_dc is the caller's DC and is not released here.
struct ModuleState {
  int display_class = 24;
  HGLRC context = nullptr;
  HDC draw_dc = nullptr;    // the window's DC, or in class 8 the memory DC of the 24-bit bitmap
  HDC dc24 = nullptr, dc8 = nullptr;
  HBITMAP bitmap24 = nullptr, bitmap8 = nullptr;
  BYTE* bits24 = nullptr;
  BYTE* bits8 = nullptr;
  int bitmap_width = 0, bitmap_height = 0;
  HPALETTE palette = nullptr;
  // The fourth value, 1, makes this a light at a point rather than a direction; gl_setup_view
  // moves it to the eye.
  float light[4] = {0, 0, 0, 1};
  // 1 between a glBegin made by gl_begin_scan and its glEnd.
  int primitive_open = 0;
};
ModuleState g;

// DIB rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and the formula
// gives (120 + 31) / 32 * 4 = 16.
int row_bytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

void make_palette() {
  // LOGPALETTE already holds one entry, so only 255 more are added.
  BYTE storage[sizeof(LOGPALETTE) + (kPaletteEntries - 1) * sizeof(PALETTEENTRY)] = {};
  auto* lp = reinterpret_cast<LOGPALETTE*>(storage);
  lp->palVersion = 0x300;
  lp->palNumEntries = kPaletteEntries;
  for (int i = 0; i < kPaletteEntries; ++i) {
    PALETTEENTRY& e = lp->palPalEntry[i];
    if (i < kCubeEntries) {
      // Red changes fastest, then green, then blue, in steps of 51 from 0 to 255. Entry 100 is 4 +
      // 4 * 6 + 2 * 36, which gives the colour 204, 204, 102.
      e.peRed = BYTE(i % 6 * 51);
      e.peGreen = BYTE(i / 6 % 6 * 51);
      e.peBlue = BYTE(i / 36 % 6 * 51);
    } else if (i < kCubeEntries + kAnimatedEntries) {
      // AnimatePalette changes only entries flagged PC_RESERVED, and gl_palette relies on that.
      // The entries after these stay black.
      e.peFlags = PC_RESERVED;
    }
  }
  g.palette = CreatePalette(lp);
}

// ChoosePixelFormat looks for the nearest match, so these depths are a request. Eight stencil bits
// are needed for the triangle ids of gl_scan_triangle_stencil.
PIXELFORMATDESCRIPTOR descriptor(DWORD flags) {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = flags;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 32;
  pfd.cStencilBits = 8;
  return pfd;
}

// dc24 goes before its bitmap, since GDI does not delete a bitmap that is selected into a DC.
// Clearing the size makes the next setup_bitmaps build everything again, and the null pointers
// turn dither_block into a no-op. dc8 stays for reuse.
void free_bitmaps() {
  if (g.dc24) DeleteDC(g.dc24);
  if (g.bitmap24) DeleteObject(g.bitmap24);
  if (g.bitmap8) DeleteObject(g.bitmap8);
  g.dc24 = nullptr;
  g.bitmap24 = g.bitmap8 = nullptr;
  g.bits24 = g.bits8 = nullptr;
  g.bitmap_width = g.bitmap_height = 0;
}

// Class 8: the 24-bit drawing bitmap and its 8-bit twin, remade whenever the size changes, with a
// new OpenGL context on the new drawing bitmap.
void setup_bitmaps(int width, int height) {
  if (g.display_class != 8) return;
  // gl_setup_view comes through here for each view, so an unchanged size must keep the bitmaps and
  // the context.
  if (width == g.bitmap_width && height == g.bitmap_height) return;
  // A minimised window has an empty client area; the old bitmaps are kept then.
  if (width <= 0 || height <= 0) return;
  free_bitmaps();
  g.dc24 = CreateCompatibleDC(g.dc8);

  BITMAPINFO info24{};
  info24.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info24.bmiHeader.biWidth = width;
  info24.bmiHeader.biHeight = height;  // bottom-up, as OpenGL counts rows
  info24.bmiHeader.biPlanes = 1;
  info24.bmiHeader.biBitCount = 24;
  info24.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  g.bitmap24 = CreateDIBSection(g.dc24, &info24, DIB_RGB_COLORS, &bits, nullptr, 0);
  g.bits24 = static_cast<BYTE*>(bits);
  // The bitmap must be in the DC before the pixel format is set and the context made, because both
  // apply to the bitmap selected there.
  SelectObject(g.dc24, g.bitmap24);
  PIXELFORMATDESCRIPTOR pfd = descriptor(PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL);
  SetPixelFormat(g.dc24, ChoosePixelFormat(g.dc24, &pfd), &pfd);

  // The 8-bit bitmap's colour table holds palette indexes.
  BYTE storage[sizeof(BITMAPINFOHEADER) + kPaletteEntries * sizeof(WORD)] = {};
  auto* info8 = reinterpret_cast<BITMAPINFO*>(storage);
  info8->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info8->bmiHeader.biWidth = width;
  info8->bmiHeader.biHeight = height;
  info8->bmiHeader.biPlanes = 1;
  info8->bmiHeader.biBitCount = 8;
  info8->bmiHeader.biCompression = BI_RGB;
  info8->bmiHeader.biClrUsed = kCubeEntries;
  info8->bmiHeader.biClrImportant = kCubeEntries;
  auto* indexes = reinterpret_cast<WORD*>(storage + sizeof(BITMAPINFOHEADER));
  // Pixel value n means palette entry n. With DIB_PAL_COLORS these indexes refer to the palette
  // selected into dc8, so gl_init selects it before the first call.
  for (int i = 0; i < kPaletteEntries; ++i) indexes[i] = WORD(i);
  g.bitmap8 = CreateDIBSection(g.dc8, info8, DIB_PAL_COLORS, &bits, nullptr, 0);
  g.bits8 = static_cast<BYTE*>(bits);
  SelectObject(g.dc8, g.bitmap8);
  g.bitmap_width = width;
  g.bitmap_height = height;

  if (g.context) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(g.context);
  }
  // A context is tied to the drawing surface it was made for, so the new bitmap needs a new one.
  g.context = wglCreateContext(g.dc24);
  wglMakeCurrent(g.dc24, g.context);
  g.draw_dc = g.dc24;
  // A new context starts with OpenGL's defaults: depth test off, dithering on and pixel rows
  // padded to 4 bytes.
  glEnable(GL_DEPTH_TEST);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glDisable(GL_DITHER);
  glDisable(GL_CULL_FACE);
}

// Dithers the 24-bit pixels of rows y0 .. y1 - 1 and columns x0 .. x1 - 1 into the 8-bit bitmap.
void dither_block(int x0, int y0, int x1, int y1) {
  // Both pointers are null outside class 8.
  if (!g.bits24 || !g.bits8) return;
  const int stride24 = row_bytes(g.bitmap_width, 24), stride8 = row_bytes(g.bitmap_width, 8);
  // Blocks may reach past the bitmap, so the range is clipped before any pixel is touched. A block
  // wholly outside leaves an empty range.
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > g.bitmap_width) x1 = g.bitmap_width;
  if (y1 > g.bitmap_height) y1 = g.bitmap_height;
  for (int y = y0; y < y1; ++y) {
    // Both bitmaps are bottom-up, so row y is the same line in each. Pixels lie in memory as blue,
    // green, red, which is why red is read from offset 2.
    const BYTE* src = g.bits24 + size_t(y) * size_t(stride24);
    BYTE* dst = g.bits8 + size_t(y) * size_t(stride8);
    for (int x = x0; x < x1; ++x)
      dst[x] = BYTE(dither(x, y, src[x * 3 + 2], src[x * 3 + 1], src[x * 3]));
  }
}

const _OV3_DRAW_VERTEX& vertex(const _OV3_DRAW_ITEM* item, int i) { return item->vertex[i]; }

// Opens its own primitive, so it must not run while one from gl_begin_scan is open.
void outline(const _OV3_DRAW_ITEM* t, const float* color) {
  glColor3fv(color);
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 3; ++i) glVertex3dv(vertex(t, i).position);
  glEnd();
}

// The flag prevents a glEnd without a glBegin, which is an OpenGL error, so a second call does
// nothing.
void end_open_primitive() {
  if (g.primitive_open) glEnd();
  g.primitive_open = 0;
}

// The rows of the window's client area below the drawing rectangle.
int viewport_y(HWND window, const RECT* rect) {
  RECT client{};
  GetClientRect(window, &client);
  return client.bottom - rect->bottom;
}

// Multiplies the current matrix by a view from eye towards at. f points forward, s to the right
// and u up: from (0, -8, 0) towards the origin with z up, f is (0, 1, 0), s is (1, 0, 0) and u is
// (0, 0, 1). The matrix stays as it was if eye and at coincide or up runs along the view.
void look_at(const double eye[3], const double at[3], const double up[3]) {
  double f[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
  double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  if (fl == 0) return;
  for (double& v : f) v /= fl;
  double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
  double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  if (sl == 0) return;
  for (double& v : s) v /= sl;
  const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  // Column-major: the rows of the rotation are s, u and -f.
  const double m[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
  // OpenGL applies the last matrix first, so points are moved by the eye position and then
  // rotated.
  glMultMatrixd(m);
  glTranslated(-eye[0], -eye[1], -eye[2]);
}

void perspective(double fovy_degrees, double aspect, double znear, double zfar) {
  // Dividing by 360 rather than 180 halves the angle: at 90 degrees the tangent is 1 and top
  // equals znear.
  const double top = std::tan(fovy_degrees * kPi / 360.0) * znear;
  glFrustum(-top * aspect, top * aspect, -top, top, znear, zfar);
}

}  // namespace

OV4GL_API HGLRC gl_init(HDC dc, RECT* rect) {
  g.draw_dc = dc;
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  // The later code asks only whether the class is 8.
  g.display_class = bits >= 24 ? 24 : bits >= 15 ? 16 : 8;
  if (!g.palette) make_palette();
  if (g.display_class != 8) {
    PIXELFORMATDESCRIPTOR pfd = descriptor(PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
    // Windows lets a window's pixel format be set only once.
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
    g.context = wglCreateContext(dc);
    wglMakeCurrent(dc, g.context);
  } else {
    g.dc8 = CreateCompatibleDC(dc);
    SelectPalette(g.dc8, g.palette, FALSE);
    // In class 8 this makes the context and points draw_dc at the bitmap's DC instead of the
    // window's.
    setup_bitmaps(rect->right - rect->left, rect->bottom - rect->top);
  }
  SelectPalette(dc, g.palette, FALSE);
  RealizePalette(dc);
  const float white[4] = {1, 1, 1, 1};
  // The default material reflects 0.2 of ambient light, so full white gives faces turned away from
  // the light a brightness of 0.2; OpenGL's default ambient would give 0.04.
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
  glEnable(GL_DEPTH_TEST);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  return g.context;
}

// The context is released before it is deleted. The palette is kept, and gl_init takes it up
// again. Without a context the result is 0.
OV4GL_API int gl_term(void) {
  wglMakeCurrent(nullptr, nullptr);
  const int result = g.context ? wglDeleteContext(g.context) : 0;
  g.context = nullptr;
  free_bitmaps();
  if (g.dc8) DeleteDC(g.dc8);
  g.dc8 = nullptr;
  return result;
}

OV4GL_API int gl_setup_view(_OV3_RENDER_VIEW* view, HWND window, RECT* rect) {
  RECT client{};
  if (!window || rect->right - rect->left == 0 || rect->bottom - rect->top == 0 || !GetClientRect(window, &client))
    return 0;
  // The bitmaps cover the whole client area and not just rect, since the viewport below is placed
  // within the client area.
  setup_bitmaps(client.right - client.left, client.bottom - client.top);
  if (!wglGetCurrentContext()) wglMakeCurrent(g.draw_dc, g.context);

  g.light[0] = float(view->eye[0]);
  g.light[1] = float(view->eye[1]);
  g.light[2] = float(view->eye[2]);
  g.light[3] = 1;
  glReadBuffer(GL_BACK);
  glDrawBuffer(GL_BACK);

  // A view without a near distance gets a thousandth of the far one, as 1 for a far distance of
  // 1000.
  const double near_distance = view->near_clip > 0 ? view->near_clip : view->far_clip * 0.001;
  // Written back to the caller's view, and needed because the next line divides by it.
  if (view->pixel_aspect == 0) view->pixel_aspect = 1.0;
  const double aspect = rect->right / (rect->bottom * view->pixel_aspect);
  // The lens fixes the horizontal angle and the aspect narrows it to the vertical one. A lens of
  // 35 at an aspect of 4:3 gives 18 / 46.67 = 0.386, so about 42.2 degrees.
  const double fov = 2 * std::atan(18.0 / (aspect * view->lens)) * 180.0 / kPi;
  const double hv = fov * kPi / 360.0;
  // back points from the target to the eye and must have length 1. Looking down makes its z
  // positive and the tilt negative.
  const double tilt = std::asin(-view->back[2]);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Verticals are kept upright only for projection 3 with a tilted view whose up vector has a
  // positive z; other views take the ordinary perspective.
  if (view->projection != 3 || tilt == 0 || !(view->up[2] > 0)) {
    look_at(view->eye, view->target, view->up);
    glMatrixMode(GL_PROJECTION);
    perspective(fov, aspect, near_distance, view->far_clip);
  } else {
    // Vertical lines stay vertical: look level and shift the frustum up or down by the tilt.
    const double n = std::cos(tilt) * near_distance;
    // The far plane of the tilted view has its edges at far_clip / cos(hv) from the eye. This is
    // the level depth of the edge that reaches furthest, so the level frustum does not cut it off.
    // With no tilt it comes to far_clip.
    const double far_distance = std::cos(std::fabs(tilt) - hv) * view->far_clip / std::cos(hv);
    const double h = std::tan(hv) * near_distance;
    // For a tilt of 30 degrees and a near distance of 1, n is 0.866 and the centre moves up by
    // 0.5; h is then added and taken away around it.
    const double bottom = std::tan(tilt) * n - h, top = std::tan(tilt) * n + h;
    const double right = h * aspect, left = -right;
    double dir[3] = {-view->back[0], -view->back[1], 0};
    const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
    // The level direction has no length when the view points straight up or down.
    if (len != 0) {
      dir[0] /= len;
      dir[1] /= len;
    }
    const double at[3] = {view->eye[0] + n * dir[0], view->eye[1] + n * dir[1], view->eye[2]};
    const double up[3] = {0, 0, 1};
    look_at(view->eye, at, up);
    glMatrixMode(GL_PROJECTION);
    glFrustum(left, right, bottom, top, n, far_distance);
  }
  glMatrixMode(GL_MODELVIEW);

  // Clip planes are given in world coordinates; they are set under the model-view just made.
  for (int i = 0; i < 6; ++i) glDisable(GL_CLIP_PLANE0 + i);
  for (int i = 0; i < view->clip_count && i < 6; ++i) {
    glClipPlane(GL_CLIP_PLANE0 + i, view->clip_planes[i]);
    glEnable(GL_CLIP_PLANE0 + i);
  }
  // OpenGL counts from the bottom of the window: with a client height of 300 and a rect bottom of
  // 200 the viewport starts at 100.
  glViewport(0, client.bottom - rect->bottom, rect->right + 1, rect->bottom + 1);
  return 1;
}

// Makes one unit equal one pixel, with y growing upwards, for the pixel block calls. It replaces
// the matrices and buffers of gl_setup_view, so that has to run again before the model is drawn.
OV4GL_API int gl_setup_raster(HWND window, RECT* rect, int back_buffer) {
  RECT client{};
  GetClientRect(window, &client);
  glReadBuffer(GL_FRONT);
  glDrawBuffer(back_buffer ? GL_BACK : GL_FRONT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(rect->left, rect->right + 1, rect->top, rect->bottom + 1, -1, 1);
  glViewport(0, client.bottom - rect->bottom, rect->right + 1, rect->bottom + 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  return 1;
}

// Lighting, 0x20, combines with the others. Of the rest only one takes effect, tested in the order
// 4, 2, 8, 0x10, 0x40. Lighting comes first because such state cannot be changed after glBegin.
OV4GL_API int gl_begin_scan(int flags) {
  if (flags & 0x20) {
    glColor3f(1, 1, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // Culling is off, so back faces are seen too; they are lit with their normals turned round.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    // OpenGL transforms the position by the model-view matrix of this moment, so gl_setup_view
    // must have run for the world position to be right.
    glLightfv(GL_LIGHT0, GL_POSITION, g.light);
    // Set before the enable, or the current colour would first go into the ambient material as
    // well.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
  }
  if (flags & 4) {
    glEnable(GL_STENCIL_TEST);
    // The id replaces the stencil value only where the depth test passes, so each pixel ends up
    // with the id of the triangle in front.
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  } else if (flags & 2) {
    end_open_primitive();
    glBegin(GL_TRIANGLES);
    g.primitive_open = 1;
  } else if (flags & 8) {
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
  } else if (flags & 0x10) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 1);
    glStencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
  } else if (flags & 0x40) {
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    end_open_primitive();
    glBegin(GL_LINES);
    g.primitive_open = 1;
    glColor3f(1, 1, 1);
  }
  return 1;
}

// Needs the flags given to gl_begin_scan, tested in the same order; with others an open primitive
// or the stencil test would stay on.
OV4GL_API int gl_end_scan(int flags) {
  if (flags & 0x20) {
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
  }
  if (flags & 4) {
    glDisable(GL_STENCIL_TEST);
  } else if (flags & 2) {
    end_open_primitive();
  } else if (flags & 8) {
    glEnable(GL_DEPTH_TEST);
  } else if (flags & 0x10) {
    glDisable(GL_STENCIL_TEST);
  } else if (flags & 0x40) {
    end_open_primitive();
  }
  return 1;
}

// Sends vertices only, so a GL_TRIANGLES primitive must be open, either from gl_begin_scan with
// flag 2 or from the two callers below.
OV4GL_API int gl_scan_triangle(_OV3_DRAW_ITEM* t) {
  for (int i = 0; i < 3; ++i) {
    glColor3fv(vertex(t, i).color);
    glVertex3dv(vertex(t, i).position);
  }
  return 1;
}

// One colour serves the whole triangle, as the diffuse material, and the normals at the corners do
// the shading. They should have length 1, since OpenGL is not asked to normalise them.
OV4GL_API int gl_scan_and_light_triangle(_OV3_DRAW_ITEM* t) {
  glColor3fv(vertex(t, 0).color);
  for (int i = 0; i < 3; ++i) {
    glNormal3dv(vertex(t, i).normal);
    glVertex3dv(vertex(t, i).position);
  }
  return 1;
}

OV4GL_API int gl_scan_triangle_stencil(_OV3_DRAW_ITEM* t, int id) {
  // This cannot change between glBegin and glEnd, so each triangle is a primitive of its own. With
  // 8 stencil bits an id above 255 is clamped to 255.
  glStencilFunc(GL_ALWAYS, id, 0xFF);
  glBegin(GL_TRIANGLES);
  gl_scan_triangle(t);
  glEnd();
  return 1;
}

OV4GL_API int gl_scan_edges(_OV3_DRAW_ITEM* t) {
  const float* c = vertex(t, 0).color;
  // OpenGL clamps colours, so a channel at 0.9 becomes 1 and not 1.2.
  const float lighter[3] = {c[0] + 0.3f, c[1] + 0.3f, c[2] + 0.3f};
  outline(t, lighter);
  return 1;
}

// Needs the stencil test that gl_begin_scan turns on with flag 0x10, and a stencil whose lowest
// bit is 0.
OV4GL_API int gl_scan_triangle_with_edges(_OV3_DRAW_ITEM* t) {
  static const float kEdge[3] = {0.3f, 0.3f, 0.0f};
  // The outline marks its pixels' lowest stencil bit, the fill keeps off them, and drawing the
  // outline again returns its stencil values to 0.
  glStencilFunc(GL_ALWAYS, 0, 1);
  // gl_clear leaves 32, binary 00100000, whose lowest bit is 0; inverting gives 11011111, and the
  // fill's test for a lowest bit of 0 then fails there.
  glStencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
  outline(t, kEdge);
  glStencilFunc(GL_EQUAL, 0, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glBegin(GL_TRIANGLES);
  gl_scan_triangle(t);
  glEnd();
  glStencilFunc(GL_ALWAYS, 0, 1);
  glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
  // With the depth test off and colour writes masked, the last outline changes the stencil alone
  // and leaves the depths already drawn.
  glDisable(GL_DEPTH_TEST);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  outline(t, kEdge);
  glEnable(GL_DEPTH_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthFunc(GL_LESS);
  return 1;
}

// A line of n points becomes n - 1 separate segments: 4 points send 6 vertices. Many lines can
// thus share the one GL_LINES primitive that gl_begin_scan opens, and a single point draws
// nothing.
OV4GL_API int gl_scan_lines(_OV3_DRAW_ITEM* line) {
  for (int i = 0; i + 1 < line->count; ++i) {
    glVertex3dv(vertex(line, i).position);
    glVertex3dv(vertex(line, i + 1).position);
  }
  return 1;
}

OV4GL_API void gl_clear(const float* rgb) {
  glClearColor(rgb[0], rgb[1], rgb[2], 0);
  glClearStencil(32);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

OV4GL_API void gl_clear_depth(void) { glClear(GL_DEPTH_BUFFER_BIT); }

// In class 8 the order matters: the finished frame is dithered first, then copied with the
// module's palette selected into the target DC.
OV4GL_API int gl_display(HDC dc, RECT* rect) {
  if (rect->right - rect->left == 0 || rect->bottom - rect->top == 0) return 0;
  if (g.display_class != 8) {
    SwapBuffers(dc);
  } else {
    glFlush();
    SwapBuffers(g.dc24);
    dither_block(0, 0, g.bitmap_width, g.bitmap_height);
    SelectPalette(dc, g.palette, FALSE);
    RealizePalette(dc);
    BitBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, g.dc8, 0, 0, SRCCOPY);
  }
  return GdiFlush();
}

// Does three jobs: without a DC it only returns the palette, with index 0 or 1 it selects the
// palette as foreground or background, and with a higher index it recolours one entry. color is
// read only in the last case.
OV4GL_API HPALETTE gl_palette(HDC dc, int index, const int* color) {
  if (!g.palette) make_palette();
  if (!dc) return g.palette;
  if (index == 0 || index == 1) {
    SelectPalette(dc, g.palette, index);
    RealizePalette(dc);
    return g.palette;
  }
  // Index 2 gives entry 216 and 11 gives 225; index 50 would give 264 and is held at 255.
  int entry = index + 214;
  if (entry > kPaletteEntries - 1) entry = kPaletteEntries - 1;
  PALETTEENTRY e{};
  e.peRed = BYTE(color[0] & 0xFF);
  e.peGreen = BYTE(color[1] & 0xFF);
  e.peBlue = BYTE(color[2] & 0xFF);
  e.peFlags = PC_RESERVED;
  SetPaletteEntries(g.palette, UINT(entry), 1, &e);
  // SetPaletteEntries changes the stored palette; this call also changes the colours on screen at
  // once, without redrawing.
  AnimatePalette(g.palette, UINT(entry), 1, &e);
  SelectPalette(dc, g.palette, FALSE);
  return g.palette;
}

OV4GL_API void gl_dither(int on) {
  if (on)
    glEnable(GL_DITHER);
  else
    glDisable(GL_DITHER);
}

OV4GL_API int gl_read_pixel(int x, int y, float* rgb) {
  glReadPixels(x, y, 1, 1, GL_RGB, GL_FLOAT, rgb);
  return 1;
}

// Fills width * height * 3 floats from the buffer last chosen for reading, with the lowest row
// first.
OV4GL_API int gl_read_pixel_block(int x, int y, int width, int height, float* rgb) {
  glReadPixels(x, y, width, height, GL_RGB, GL_FLOAT, rgb);
  return 1;
}

// out needs width * height bytes. Rows come without padding because the pack alignment is 1; at 4,
// a row of 5 would take 8.
OV4GL_API int gl_read_stencil_buffer(int x, int y, int width, int height, BYTE* out) {
  glReadPixels(x, y, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, out);
  return 1;
}

OV4GL_API int gl_write_pixel_block(int x, int y, int width, int height, const float* rgb) {
  // The position passes through the current matrices, so gl_setup_raster must come first.
  glRasterPos2i(x, y);
  glDrawPixels(width, height, GL_RGB, GL_FLOAT, rgb);
  // A block written over the shown picture (the progressive preview) is seen at once.
  glFlush();
  if (g.display_class == 8) {
    // Only what lies on the bitmaps is converted and copied.
    dither_block(x, y, x + width, y + height);
    BitBlt(g.dc24, x, g.bitmap_height - y - height, width, height, g.dc8, x, g.bitmap_height - y - height, SRCCOPY);
    GdiFlush();
  }
  return 1;
}

// Columns are scaled by glPixelZoom, while rows are repeated or skipped by the loop, which draws
// one source row per screen row.
OV4GL_API int gl_write_pixel_block_char(int x, int y, int w, int h, double zoom_x, double zoom_y, const BYTE* rgb) {
  glPixelZoom(float(zoom_x), 1.0f);
  const int rows = int(std::lround(zoom_y * h));
  // A raster position left of or below the picture would be invalid and draw nothing, so the
  // hidden part is cut from the source instead: x of -30 at zoom 2 skips 15 columns.
  const int c0 = int(std::max(-x / zoom_x, 0.0));
  const int r0 = int(std::max(-y / zoom_y, 0.0));
  const int raster_x = std::max(x, 0), y0 = std::max(y, 0);
  for (int i = y0; i < y0 + rows; ++i) {
    // At a zoom of 1.5, screen row 10 takes source row 6.
    const int r = int((i - y0) / zoom_y + r0);
    // Rows skipped at the start make the source end before the loop does.
    if (r >= h) break;
    glRasterPos3i(raster_x, i, 0);
    glDrawPixels(w - c0, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb + size_t(c0) * 3 + size_t(r) * size_t(w) * 3);
  }
  // The zoom stays in the context and would also scale later pixel blocks.
  glPixelZoom(1.0f, 1.0f);
  return 1;
}
