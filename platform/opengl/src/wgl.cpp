// Rendering contexts on Mesa's off-screen renderer. Every context draws into a framebuffer object
// of its own: colour texture 0 is the front buffer, 1 the back buffer, and one depth-stencil buffer
// serves both, so a frame drawn into the back buffer and never shown leaves its stencil marks where
// the front buffer's readers find them. The window (or DIB section) is the truth about the front
// buffer: it is loaded into texture 0 whenever a context starts to read or draw there, and written
// back at every flush while drawing there. Mesa's own default framebuffer is never drawn on.
#include "win32/opengl.h"

#include <GL/osmesa.h>

#include <GL/gl.h>
// This file is the layer the shim routes to: it calls Mesa's own entry points.
#undef glDrawBuffer
#undef glReadBuffer
#undef glReadPixels
#undef glFlush
#undef glFinish
#include <GL/glext.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "gdi/gdi_objects.h"
#include "handles.h"

namespace {

using ovw::gdi::Surface;

struct FormatInfo {
  DWORD flags;
};
// Index 1 to 3; see the header.
constexpr FormatInfo kFormats[] = {
    {PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER},
    {PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_SUPPORT_GDI},
    {PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_SUPPORT_GDI},
};
constexpr int kFormatCount = int(sizeof(kFormats) / sizeof(kFormats[0]));

void describe(int format, PIXELFORMATDESCRIPTOR* pfd) {
  *pfd = PIXELFORMATDESCRIPTOR{};
  pfd->nSize = sizeof(PIXELFORMATDESCRIPTOR);
  pfd->nVersion = 1;
  pfd->dwFlags = kFormats[format - 1].flags;
  pfd->iPixelType = PFD_TYPE_RGBA;
  pfd->cColorBits = 24;
  pfd->cRedBits = pfd->cGreenBits = pfd->cBlueBits = 8;
  pfd->cRedShift = 16;
  pfd->cGreenShift = 8;
  pfd->cBlueShift = 0;
  pfd->cDepthBits = 32;
  pfd->cStencilBits = 8;
  pfd->iLayerType = PFD_MAIN_PLANE;
}

// Where a DC's drawing lands: a window's client area on a surface, or a bitmap's pixels.
struct Target {
  std::shared_ptr<Surface> surface;
  POINT origin{0, 0};
  int width = 0, height = 0;
};

// Pixel formats live on windows and on bitmaps; the key is the window handle or the bitmap's pixels.
std::mutex g_formats_lock;
std::map<const void*, int> g_formats;

const void* format_key(ovw::gdi::DC& dc) {
  if (dc.kind == ovw::gdi::DcKind::Window) return dc.window;
  if (dc.kind == ovw::gdi::DcKind::Memory && dc.st.bitmap) return dc.st.bitmap->surf.get();
  return nullptr;
}

bool resolve_target(HDC hdc, Target& t) {
  OV_GDI_LOCK;
  auto dc = ovw::gdi::get_dc(hdc);
  if (!dc) return false;
  if (dc->kind == ovw::gdi::DcKind::Window) {
    RECT rc{};
    if (!dc->surface || !GetClientRect(dc->window, &rc)) return false;
    t.surface = dc->surface;
    t.origin = dc->origin;
    t.width = rc.right - rc.left;
    t.height = rc.bottom - rc.top;
    return true;
  }
  if (dc->kind == ovw::gdi::DcKind::Memory && dc->st.bitmap && dc->st.bitmap->surf) {
    t.surface = dc->st.bitmap->surf;
    t.origin = POINT{0, 0};
    t.width = t.surface->width;
    t.height = t.surface->height;
    return true;
  }
  return false;
}

struct Fbo {
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
};

struct GlContext : ovw::Object {
  GlContext() : ovw::Object(ovw::ObjKind::Other) {}
  OSMesaContext mesa = nullptr;
  std::vector<uint32_t> dummy;  // Mesa's own framebuffer, one pixel wide, never drawn on
  int dummy_height = 1;
  std::atomic<bool> in_use{false};
  bool ever_current = false;
  int format = 0;
  HDC dc = nullptr;
  Fbo fn;
  GLuint fbo = 0, color[2] = {0, 0}, depth_stencil = 0;
  int width = 0, height = 0;
  GLenum draw = GL_BACK, read = GL_BACK;
  bool double_buffered() const { return (kFormats[format - 1].flags & PFD_DOUBLEBUFFER) != 0; }
  // Colour texture a buffer name selects; a single-buffered format has only its front buffer.
  int index(GLenum mode) const {
    if (!double_buffered()) return 0;
    return (mode == GL_FRONT || mode == GL_FRONT_LEFT || mode == GL_FRONT_RIGHT || mode == GL_LEFT ||
            mode == GL_FRONT_AND_BACK)
               ? 0
               : 1;
  }
};

thread_local GlContext* t_context = nullptr;
thread_local HGLRC t_handle = nullptr;
thread_local HDC t_dc = nullptr;
std::atomic<int> g_dummy_heights{0};

std::shared_ptr<GlContext> context_of(HGLRC rc) {
  auto o = ovw::handle_lookup(reinterpret_cast<uintptr_t>(rc));
  return std::dynamic_pointer_cast<GlContext>(o);
}

template <class F>
F proc(const char* name) {
  return reinterpret_cast<F>(OSMesaGetProcAddress(name));
}

// Copies between a colour texture's pixels (RGBA, rows from the bottom) and the target.
void target_from_rgba(const Target& t, const std::vector<uint8_t>& rgba, int w, int h) {
  OV_GDI_LOCK;
  Surface& s = *t.surface;
  const bool direct = s.bpp == 24 || s.bpp == 32;
  for (int y = 0; y < h; ++y) {
    const int sy = t.origin.y + (h - 1 - y);
    if (sy < 0 || sy >= s.height) continue;
    const uint8_t* p = rgba.data() + size_t(y) * size_t(w) * 4;
    for (int x = 0; x < w; ++x, p += 4) {
      const int sx = t.origin.x + x;
      if (sx < 0 || sx >= s.width) continue;
      if (direct)
        s.put(sx, sy, (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
      else
        s.put(sx, sy, s.from_rgb(RGB(p[0], p[1], p[2])));
    }
  }
}

void rgba_from_target(const Target& t, std::vector<uint8_t>& rgba, int w, int h) {
  OV_GDI_LOCK;
  Surface& s = *t.surface;
  rgba.assign(size_t(w) * size_t(h) * 4, 0);
  for (int y = 0; y < h; ++y) {
    const int sy = t.origin.y + (h - 1 - y);
    if (sy < 0 || sy >= s.height) continue;
    uint8_t* p = rgba.data() + size_t(y) * size_t(w) * 4;
    for (int x = 0; x < w; ++x, p += 4) {
      const int sx = t.origin.x + x;
      if (sx < 0 || sx >= s.width) continue;
      const COLORREF c = s.to_rgb(s.get(sx, sy));
      p[0] = GetRValue(c);
      p[1] = GetGValue(c);
      p[2] = GetBValue(c);
      p[3] = 255;
    }
  }
}

void apply_buffers(GlContext& c) {
  glDrawBuffer(GL_COLOR_ATTACHMENT0 + c.index(c.draw));
  glReadBuffer(GL_COLOR_ATTACHMENT0 + c.index(c.read));
}

// Reads colour texture i whole, leaving the read buffer and pack state as they were.
std::vector<uint8_t> read_color(GlContext& c, int i) {
  std::vector<uint8_t> rgba(size_t(c.width) * size_t(c.height) * 4);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0 + i);
  glReadPixels(0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glReadBuffer(GL_COLOR_ATTACHMENT0 + c.index(c.read));
  glPopClientAttrib();
  return rgba;
}

void write_front(GlContext& c, const std::vector<uint8_t>& rgba) {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glBindTexture(GL_TEXTURE_2D, c.color[0]);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  glPopClientAttrib();
}

// The window's pixels become the front buffer.
void load_front(GlContext& c) {
  Target t;
  if (!c.fbo || !resolve_target(c.dc, t)) return;
  std::vector<uint8_t> rgba;
  rgba_from_target(t, rgba, c.width, c.height);
  write_front(c, rgba);
}

// What OpenGL drew on the front buffer reaches the window.
void store_front(GlContext& c) {
  Target t;
  if (!c.fbo || !resolve_target(c.dc, t)) return;
  target_from_rgba(t, read_color(c, 0), c.width, c.height);
}

// Gives the context colour and depth-stencil buffers of the target's size (new ones after a resize).
bool ensure_buffers(GlContext& c) {
  Target t;
  if (!resolve_target(c.dc, t) || t.width <= 0 || t.height <= 0) return false;
  if (c.fbo && t.width == c.width && t.height == c.height) return true;
  if (!c.fbo) {
    c.fn.GenFramebuffers(1, &c.fbo);
    glGenTextures(2, c.color);
    c.fn.GenRenderbuffers(1, &c.depth_stencil);
  }
  c.width = t.width;
  c.height = t.height;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  for (GLuint tex : c.color) {
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c.width, c.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  c.fn.BindRenderbuffer(GL_RENDERBUFFER, c.depth_stencil);
  c.fn.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, c.width, c.height);
  c.fn.BindFramebuffer(GL_FRAMEBUFFER, c.fbo);
  c.fn.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.color[0], 0);
  c.fn.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, c.color[1], 0);
  c.fn.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, c.depth_stencil);
  if (c.fn.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  apply_buffers(c);
  // New buffers start as the window shows; the back buffer, like the platform's, starts undefined.
  load_front(c);
  return true;
}

bool uses_front(const GlContext& c) { return c.index(c.draw) == 0 || c.index(c.read) == 0; }

void select_buffers(GLenum* which, GLenum mode) {
  GlContext* c = t_context;
  if (!c) return;
  ensure_buffers(*c);
  if (c->index(c->draw) == 0) store_front(*c);
  *which = mode;
  apply_buffers(*c);
  if (uses_front(*c)) load_front(*c);
}

}  // namespace

extern "C" {

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd) {
  if (!pfd || !ovw::gdi::get_dc(hdc)) return 0;
  const DWORD wanted = pfd->dwFlags & (PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI |
                                       PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
  for (int i = 0; i < kFormatCount; ++i)
    if ((kFormats[i].flags & wanted) == wanted) return i + 1;
  return 0;
}

int DescribePixelFormat(HDC hdc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR pfd) {
  if (format < 1 || format > kFormatCount) return 0;
  if (pfd) {
    if (bytes < sizeof(PIXELFORMATDESCRIPTOR)) return 0;
    describe(format, pfd);
  }
  return kFormatCount;
}

BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*) {
  if (format < 1 || format > kFormatCount) return FALSE;
  OV_GDI_LOCK;
  auto dc = ovw::gdi::get_dc(hdc);
  if (!dc) return FALSE;
  const void* key = format_key(*dc);
  if (!key) return FALSE;
  const bool bitmap = dc->kind == ovw::gdi::DcKind::Memory;
  if (bitmap != ((kFormats[format - 1].flags & PFD_DRAW_TO_BITMAP) != 0)) return FALSE;
  std::lock_guard<std::mutex> lock(g_formats_lock);
  auto [it, inserted] = g_formats.emplace(key, format);
  return inserted || it->second == format;
}

int GetPixelFormat(HDC hdc) {
  OV_GDI_LOCK;
  auto dc = ovw::gdi::get_dc(hdc);
  if (!dc) return 0;
  std::lock_guard<std::mutex> lock(g_formats_lock);
  auto it = g_formats.find(format_key(*dc));
  return it == g_formats.end() ? 0 : it->second;
}

HGLRC wglCreateContext(HDC hdc) {
  const int format = GetPixelFormat(hdc);
  if (!format) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  // Mesa's plain software rasteriser draws on the calling thread and generates no code at run time,
  // so a frame's pixels are ready when a call returns and contexts on several threads share nothing.
  setenv("GALLIUM_DRIVER", "softpipe", 0);
  setenv("LP_NUM_THREADS", "0", 0);
  auto c = std::make_shared<GlContext>();
  c->mesa = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
  if (!c->mesa) return nullptr;
  c->format = format;
  // Mesa shares its framebuffers between contexts of one size; a height of its own keeps each
  // context's (unused) framebuffer apart.
  c->dummy_height = 1 + (g_dummy_heights.fetch_add(1) % 4096);
  c->dummy.assign(size_t(c->dummy_height), 0);
  c->draw = c->read = c->double_buffered() ? GL_BACK : GL_FRONT;
  return ovw::handle_of<HGLRC>(ovw::handle_insert(c));
}

BOOL wglMakeCurrent(HDC hdc, HGLRC rc) {
  if (t_context) {
    if (t_context->index(t_context->draw) == 0) {
      glFinish();
      store_front(*t_context);
    }
    t_context->in_use = false;
    t_context = nullptr;
    t_handle = nullptr;
    t_dc = nullptr;
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  }
  if (!rc) return TRUE;
  auto c = context_of(rc);
  if (!c || GetPixelFormat(hdc) != c->format) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool expected = false;
  if (!c->in_use.compare_exchange_strong(expected, true)) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  if (!OSMesaMakeCurrent(c->mesa, c->dummy.data(), GL_UNSIGNED_BYTE, 1, c->dummy_height)) {
    c->in_use = false;
    return FALSE;
  }
  if (!c->fn.GenFramebuffers) {
    c->fn.GenFramebuffers = proc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    c->fn.DeleteFramebuffers = proc<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
    c->fn.BindFramebuffer = proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    c->fn.FramebufferTexture2D = proc<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
    c->fn.GenRenderbuffers = proc<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    c->fn.DeleteRenderbuffers = proc<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers");
    c->fn.BindRenderbuffer = proc<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    c->fn.RenderbufferStorage = proc<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    c->fn.FramebufferRenderbuffer = proc<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    c->fn.CheckFramebufferStatus = proc<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
  }
  c->dc = hdc;
  if (!ensure_buffers(*c)) {
    c->in_use = false;
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    return FALSE;
  }
  c->fn.BindFramebuffer(GL_FRAMEBUFFER, c->fbo);
  apply_buffers(*c);
  if (!c->ever_current) {
    // As on the platform, the first binding sizes the viewport and scissor to the window.
    glViewport(0, 0, c->width, c->height);
    glScissor(0, 0, c->width, c->height);
    c->ever_current = true;
  }
  if (uses_front(*c)) load_front(*c);
  t_context = c.get();
  t_handle = rc;
  t_dc = hdc;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC rc) {
  auto c = context_of(rc);
  if (!c) return FALSE;
  if (t_context == c.get()) wglMakeCurrent(nullptr, nullptr);
  if (c->in_use) {
    SetLastError(ERROR_BUSY);  // current on another thread
    return FALSE;
  }
  ovw::handle_remove(reinterpret_cast<uintptr_t>(rc));
  OSMesaDestroyContext(c->mesa);
  c->mesa = nullptr;
  return TRUE;
}

HGLRC wglGetCurrentContext() { return t_handle; }
HDC wglGetCurrentDC() { return t_dc; }

BOOL SwapBuffers(HDC hdc) {
  GlContext* c = t_context;
  if (!c || GetPixelFormat(hdc) != c->format) return FALSE;
  if (!ensure_buffers(*c)) return FALSE;
  glFinish();
  if (!c->double_buffered()) {
    store_front(*c);
    return TRUE;
  }
  Target t;
  if (!resolve_target(hdc, t)) return FALSE;
  const std::vector<uint8_t> back = read_color(*c, 1);
  target_from_rgba(t, back, c->width, c->height);
  write_front(*c, back);
  return TRUE;
}

void ov_glDrawBuffer(GLenum mode) {
  if (!t_context) return glDrawBuffer(mode);
  select_buffers(&t_context->draw, mode);
}

void ov_glReadBuffer(GLenum mode) {
  if (!t_context) return glReadBuffer(mode);
  select_buffers(&t_context->read, mode);
}

void ov_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels) {
  if (t_context) ensure_buffers(*t_context);
  glReadPixels(x, y, width, height, format, type, pixels);
}

void ov_glFlush(void) {
  glFlush();
  if (t_context && t_context->index(t_context->draw) == 0) store_front(*t_context);
}

void ov_glFinish(void) {
  glFinish();
  if (t_context && t_context->index(t_context->draw) == 0) store_front(*t_context);
}

}  // extern "C"
