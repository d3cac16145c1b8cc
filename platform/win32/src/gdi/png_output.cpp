/*
 * Renders GDI surfaces to 8-bit RGB PNG files, from a DC, a bitmap, a window with its children and
 * overlays, or a stack of screen layers. The DC and bitmap versions hand their surface straight to
 * write_png, while the window and screen versions first compose a fresh 32-bit surface. Those two
 * copy the registered hooks under GDI's lock, release it while the painter runs, then take it
 * again to read pixels and write the file. A null hook just leaves out its step.
 */
#include "gdi/gdi_objects.h"
#include "gdi/gdi_internal.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace ovw::gdi {

std::shared_ptr<Surface> window_surface(HWND hwnd);
std::shared_ptr<Surface> frame_surface(HWND hwnd);

namespace {

ChildEnumerator g_children = nullptr;
PendingPainter g_painter = nullptr;
OverlayEnumerator g_overlays = nullptr;

// Expects GDI's lock to be held, since it reads the surface pixel by pixel while writing. The file
// is opened first, so a path that cannot be created fails before libpng is involved.
bool write_png(const Surface& s, const std::string& path) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(fp);
    return false;
  }
  // Built before setjmp: a libpng error jumps back to that point, and the buffer must already
  // exist there so that returning frees it normally.
  std::vector<png_byte> row(size_t(s.width) * 3);
  // libpng reports an error in any of the calls below by jumping here, where the half-written file
  // is closed and deleted.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    std::remove(path.c_str());
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      COLORREF c = s.to_rgb(s.get(x, y));
      row[size_t(x) * 3] = GetRValue(c);
      row[size_t(x) * 3 + 1] = GetGValue(c);
      row[size_t(x) * 3 + 2] = GetBValue(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only at the close, so its result decides success too.
  return std::fclose(fp) == 0;
}

// Copies s with its top-left pixel at (ox, oy) of out. The clip is half-open and in out's
// coordinates, and callers keep it within out. Colours go through COLORREF because the two
// surfaces may have different pixel formats.
void paste(Surface& out, const Surface& s, int ox, int oy, const RECT& clip) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      int tx = ox + x, ty = oy + y;
      if (tx < clip.left || tx >= clip.right || ty < clip.top || ty >= clip.bottom) continue;
      out.put(tx, ty, out.from_rgb(s.to_rgb(s.get(x, y))));
    }
}

// Draws a window's surface and, over it, its children's (those that have surfaces of their own),
// each child's client area over the frame it painted.
void compose(Surface& out, HWND hwnd, int ox, int oy, const RECT& clip, int depth) {
  if (auto s = window_surface(hwnd)) paste(out, *s, ox, oy, clip);
  // The depth limit ends the recursion even if the enumerator reports a window among its own
  // descendants.
  if (!g_children || depth > 64) return;
  for (const WindowChild& c : g_children(hwnd)) {
    // A child's rectangle is relative to its parent's client origin (ox, oy). Intersecting it with
    // the parent's clip keeps deeper descendants inside all their ancestors: with origin (0, 0)
    // and clip {0,0,100,100}, a child at {80,10,140,50} gets {80,10,100,50}.
    RECT cc{std::max(clip.left, ox + c.rect.left), std::max(clip.top, oy + c.rect.top),
            std::min(clip.right, ox + c.rect.right), std::min(clip.bottom, oy + c.rect.bottom)};
    if (cc.left >= cc.right || cc.top >= cc.bottom) continue;
    if (auto f = frame_surface(c.hwnd)) paste(out, *f, ox + c.rect.left, oy + c.rect.top, cc);
    compose(out, c.hwnd, ox + c.rect.left + c.client.x, oy + c.rect.top + c.client.y, cc, depth + 1);
  }
}

}  // namespace

void set_child_enumerator(ChildEnumerator fn) {
  OV_GDI_LOCK;
  g_children = fn;
}

void set_pending_painter(PendingPainter fn) {
  OV_GDI_LOCK;
  g_painter = fn;
}

void set_overlay_enumerator(OverlayEnumerator fn) {
  OV_GDI_LOCK;
  g_overlays = fn;
}

}  // namespace ovw::gdi

namespace ovw {

bool save_png(HDC hdc, const std::string& path) {
  OV_GDI_LOCK;
  auto dc = gdi::get_dc(hdc);
  return dc && dc->surface && gdi::write_png(*dc->surface, path);
}

bool save_png(HBITMAP bm, const std::string& path) {
  OV_GDI_LOCK;
  auto b = gdi::get_obj<gdi::Bitmap>(bm, OBJ_BITMAP);
  return b && b->surf && gdi::write_png(*b->surf, path);
}

bool save_png(HWND hwnd, const std::string& path) {
  // The window procedures paint without GDI's lock held: they may wait for other threads that use
  // GDI meanwhile.
  gdi::PendingPainter painter;
  gdi::OverlayEnumerator overlays;
  {
    OV_GDI_LOCK;
    painter = gdi::g_painter;
    overlays = gdi::g_overlays;
  }
  std::vector<gdi::WindowChild> over;
  // Fetched once, before the lock is taken, so the overlays that get painted are the same ones
  // composed below.
  if (overlays) over = overlays(hwnd);
  if (painter) {
    painter(hwnd);
    for (const gdi::WindowChild& o : over) painter(o.hwnd);
  }
  OV_GDI_LOCK;
  // Looked up after the painters have run, so the picture uses the surface the window has by then.
  auto s = gdi::window_surface(hwnd);
  if (!s) return false;
  auto out = gdi::Surface::make(s->width, s->height, 32);
  if (!out) return false;
  const RECT whole{0, 0, s->width, s->height};
  gdi::compose(*out, hwnd, 0, 0, whole, 0);
  for (const gdi::WindowChild& o : over) {
    // Overlay rectangles are in the coordinates of the window's surface. Parts outside are cut off
    // and the picture keeps the window's size; later overlays cover earlier ones.
    RECT clip{std::max(whole.left, o.rect.left), std::max(whole.top, o.rect.top), std::min(whole.right, o.rect.right),
              std::min(whole.bottom, o.rect.bottom)};
    if (clip.left < clip.right && clip.top < clip.bottom) gdi::compose(*out, o.hwnd, o.rect.left, o.rect.top, clip, 0);
  }
  return gdi::write_png(*out, path);
}

}  // namespace ovw

namespace ovw::gdi {

// Draws the layers in vector order, the bottom one first, into a picture of the given area. Layer
// rectangles and the area share one coordinate system.
bool save_screen_png(const std::vector<ScreenLayer>& layers, const RECT& area, const std::string& path) {
  PendingPainter painter;
  {
    OV_GDI_LOCK;
    painter = g_painter;
  }
  if (painter)
    for (const ScreenLayer& l : layers) painter(l.hwnd);
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  if (aw <= 0 || ah <= 0) return false;
  OV_GDI_LOCK;
  auto out = Surface::make(aw, ah, 32);
  if (!out) return false;
  for (const ScreenLayer& l : layers) {
    const int ww = l.rect.right - l.rect.left, wh = l.rect.bottom - l.rect.top;
    if (ww <= 0 || wh <= 0) continue;
    // The window's own picture, in window coordinates, with a per-pixel alpha.
    std::vector<uint32_t> colour(size_t(ww) * size_t(wh), 0);
    // Starts opaque, so a layer without ARGB data is faded by its overall opacity alone.
    std::vector<uint8_t> alpha(size_t(ww) * size_t(wh), 255);
    if (!l.argb.empty()) {
      for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x) {
          // Where the ARGB image is smaller than the window, the missing pixels become 0, which is
          // fully transparent.
          uint32_t p = (x < l.argbWidth && y < l.argbHeight) ? l.argb[size_t(y) * size_t(l.argbWidth) + size_t(x)] : 0;
          colour[size_t(y) * size_t(ww) + size_t(x)] = p & 0xFFFFFF;
          alpha[size_t(y) * size_t(ww) + size_t(x)] = uint8_t(p >> 24);
        }
    } else {
      auto pic = Surface::make(ww, wh, 32);
      // A layer whose picture cannot be allocated is skipped and the others are still drawn.
      if (!pic) continue;
      const RECT whole{0, 0, ww, wh};
      if (auto f = frame_surface(l.hwnd)) paste(*pic, *f, 0, 0, whole);
      compose(*pic, l.hwnd, l.client.x, l.client.y, whole, 0);
      for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x) {
          COLORREF c = pic->to_rgb(pic->get(x, y));
          uint32_t rgb = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
          colour[size_t(y) * size_t(ww) + size_t(x)] = rgb;
        }
    }
    const bool premultiplied = !l.argb.empty();
    for (int y = 0; y < wh; ++y)
      for (int x = 0; x < ww; ++x) {
        if (l.hasRegion) {
          // The mask has one entry per pixel of regionBox, row by row. Pixels outside the box or
          // with a zero entry leave the layers below visible.
          const int rx = x - l.regionBox.left, ry = y - l.regionBox.top;
          const int rw = l.regionBox.right - l.regionBox.left, rh = l.regionBox.bottom - l.regionBox.top;
          if (rx < 0 || ry < 0 || rx >= rw || ry >= rh || !l.regionMask[size_t(ry) * size_t(rw) + size_t(rx)]) continue;
        }
        // Moves from window to picture coordinates: with area.left 100 and a window at 90, column
        // 5 gives -5 and is skipped, while column 10 lands on 0.
        const int sx = l.rect.left + x - area.left, sy = l.rect.top + y - area.top;
        if (sx < 0 || sy < 0 || sx >= aw || sy >= ah) continue;
        const uint32_t src = colour[size_t(y) * size_t(ww) + size_t(x)];
        // Pixel alpha and layer opacity multiply: 128 and 128 give 64. A premultiplied channel of
        // 100 over 200 then becomes 100*128/255 + 200*191/255 = 50 + 149 = 199.
        const int a = alpha[size_t(y) * size_t(ww) + size_t(x)] * l.alpha / 255;
        const COLORREF below = out->to_rgb(out->get(sx, sy));
        auto channel = [&](int shift, int under) {
          int s = int((src >> shift) & 0xFF);
          // A premultiplied channel already carries its pixel's alpha; the opacity scales it again.
          int v = premultiplied ? s * l.alpha / 255 + under * (255 - a) / 255 : (s * a + under * (255 - a)) / 255;
          // A premultiplied channel may exceed its own alpha, so the sum can pass 255: 255 with
          // alpha 0 over 255 would give 510.
          return std::min(255, v);
        };
        const int r = channel(16, GetRValue(below)), g = channel(8, GetGValue(below)), b = channel(0, GetBValue(below));
        out->put(sx, sy, out->from_rgb(RGB(r, g, b)));
      }
  }
  return write_png(*out, path);
}

}  // namespace ovw::gdi
