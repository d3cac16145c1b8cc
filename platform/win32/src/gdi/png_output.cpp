#include "gdi/gdi_objects.h"

#include <png.h>

#include <cstdio>
#include <functional>

namespace ovw::gdi {

std::shared_ptr<Surface> window_surface(HWND hwnd);
std::shared_ptr<Surface> frame_surface(HWND hwnd);

namespace {

ChildEnumerator g_children = nullptr;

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
  std::vector<png_byte> row(size_t(s.width) * 3);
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
  return std::fclose(fp) == 0;
}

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
  if (!g_children || depth > 64) return;
  for (const WindowChild& c : g_children(hwnd)) {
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
  OV_GDI_LOCK;
  auto s = gdi::window_surface(hwnd);
  if (!s) return false;
  auto out = gdi::Surface::make(s->width, s->height, 32);
  if (!out) return false;
  gdi::compose(*out, hwnd, 0, 0, RECT{0, 0, s->width, s->height}, 0);
  return gdi::write_png(*out, path);
}

}  // namespace ovw
