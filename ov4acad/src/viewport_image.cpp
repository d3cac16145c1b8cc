// Renderings in the CAD program's viewport. The core's display thread hands each finished piece of
// a ray trace to host_display_raytrace, which walks the view's image into a DIB the size of the
// current viewport and copies it into the document window; after the control loop the DIB goes, as
// four bytes a pixel, to the CAD program's graphics so that it stays in the viewport. Also here: the
// readers of the CAD program's current view behind the region pick and the field-of-view answer.
#include "viewport_image.h"

#include "acdocman.h"
#include "aced.h"
#include "acgs.h"
#include "cad_vars.h"
#include "host_parts.h"
#include "ov3/colour.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/image_buffer.h"
#include "ov3/pixel_cache.h"
#include "ov4acad/cad_util.h"
#include "render_windows.h"

#include <win32/user.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

ov4::ViewportImage* g_images = nullptr;  // newest first
HPALETTE g_first_palette = nullptr;      // the first palette the display palette replaced in a window DC

// Serialises the display thread's draws with each other.
CRITICAL_SECTION& display_lock() {
  static CRITICAL_SECTION lock = [] {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    return cs;
  }();
  return lock;
}

// Red, green and blue levels of the 216 display palette indices: r + 6 g + 36 b, levels x 51.
struct PaletteLevels {
  BYTE level[216][3];
  PaletteLevels() {
    for (int i = 0; i < 216; ++i) {
      level[i][0] = BYTE(std::lround((i % 6) * 51.0));
      level[i][1] = BYTE(std::lround((i / 6 % 6) * 51.0));
      level[i][2] = BYTE(std::lround((i / 36) * 51.0));
    }
  }
};
const PaletteLevels& palette_levels() {
  static const PaletteLevels levels;
  return levels;
}

void free_dib(ov4::ViewportImage* r) {
  if (r->memory_dc) {
    SelectObject(r->memory_dc, r->previous_bitmap);
    DeleteDC(r->memory_dc);
  }
  if (r->dib) DeleteObject(r->dib);
  std::free(r->rgba);
  r->memory_dc = nullptr;
  r->previous_bitmap = nullptr;
  r->dib = nullptr;
  r->bits = nullptr;
  r->rgba = nullptr;
  r->width = r->height = 0;
}

// A DIB of the viewport's size selected into a memory DC, and its four-byte copy; false (and
// nothing kept) when either cannot be made.
bool make_dib(ov4::ViewportImage* r, int width, int height) {
  free_dib(r);
  void* bits = nullptr;
  r->dib = ov_make_dib_section(&bits, &r->row_length, &r->depth, width, height);
  r->bits = static_cast<BYTE*>(bits);
  r->memory_dc = r->dib && r->bits ? CreateCompatibleDC(nullptr) : nullptr;
  r->rgba = static_cast<BYTE*>(std::calloc(size_t(width) * size_t(height), 4));
  if (!r->memory_dc || !r->rgba) {
    free_dib(r);
    return false;
  }
  r->previous_bitmap = SelectObject(r->memory_dc, r->dib);
  r->width = width;
  r->height = height;
  r->dib_ready = 1;
  return true;
}

// ---- The walk's pixels ----------------------------------------------------------------------------
// Rows and columns follow the core's image walk; the pixels are written here: a 24-bit DIB takes
// the evaluated bytes as they are, the others the core's ordered dither for the position.

const BYTE kBackgroundPixel[16] = {};

void write_pixel(_OV3_IMAGE_DISPLAY* d, const BYTE* pixel) {
  BYTE rgb[3];
  ov_evaluate_rt_pixel(d->view, d->cache, pixel, rgb);
  BYTE* out = d->dest_pixel;
  if (d->dib_depth >= 24) {
    out[0] = rgb[2];
    out[1] = rgb[1];
    out[2] = rgb[0];
  } else if (d->dib_depth < 15) {
    out[0] = BYTE(dither(d->display_x, d->display_y, rgb[0], rgb[1], rgb[2]));
  } else {
    int r, g, b;
    dither16(d->display_x, d->display_y, rgb[0], rgb[1], rgb[2], &r, &g, &b);
    out[0] = BYTE(b << 3);
    out[1] = BYTE(g << 3);
    out[2] = BYTE(r << 3);
  }
}

int image_pixel(_OV3_IMAGE_DISPLAY* d) {
  const BYTE s = d->current_row ? *d->current_row : OV3_ROW_UNSAMPLED;
  const bool sampled = s == OV3_ROW_GRID4 || s == OV3_ROW_GRID2 || s == OV3_ROW_FULL;
  write_pixel(d, sampled ? d->source_pixel : kBackgroundPixel);
  return 1;
}

int background_pixel(_OV3_IMAGE_DISPLAY* d) {
  write_pixel(d, kBackgroundPixel);
  return 1;
}

// The walk record for the view's image into the record's DIB, centred. An image at least as wide as
// the DIB is sampled every q-th column (q the whole quotient of the widths); a narrower one is
// stretched, each column repeated by the exact ratio, its remainder carried along the row.
void fill_walk(_OV3_IMAGE_DISPLAY* d, _OV3_RENDER_VIEW* view, const ov4::ViewportImage* r) {
  *d = _OV3_IMAGE_DISPLAY{};
  _OV3_IMAGE_BUFFER* image = view->image;
  d->source = image->pixels;
  d->bits = r->bits;
  d->image_width = image->width;
  d->image_height = image->height;
  d->center[0] = d->center[1] = 0.5;
  d->display_width = r->width;
  d->display_height = r->height;
  const int q = image->width / r->width;
  if (q >= 1) {
    const double e = 1.0 / q;
    d->magnification = e;
    d->inverse_magnification = q;
    if (e < 1) {
      const int s = int(std::floor(q + 0.01));
      d->source_steps[0] = s, d->source_steps[1] = 2 * s, d->source_steps[2] = 4 * s;
    } else {
      d->source_steps[0] = 1, d->source_steps[1] = 2, d->source_steps[2] = 4;
      d->replicate[0] = d->replicate[1] = int(e - 1);
    }
  } else {
    d->magnification = double(r->width) / image->width;
    d->inverse_magnification = double(image->width) / r->width;
    d->source_steps[0] = 1, d->source_steps[1] = 2, d->source_steps[2] = 4;
    d->replicate[0] = d->replicate[1] = int(d->magnification - 1);
  }
  d->replicate_counter[0] = d->replicate[0] + 1;
  d->replicate_counter[1] = d->replicate[1] + 1;
  d->set_scanline = set_raytrace_scanline;
  d->next_pixel = next_raytrace_pixel;
  d->get_pixel = image_pixel;
  d->black_pixel = background_pixel;
  d->dest_bytes = r->depth < 15 ? 1 : 3;
  d->view = view;
  d->dib_depth = r->depth;
  d->dib_row_length = r->row_length;
}

// The part of the DIB a region ray trace covers (x, y from the DIB's bottom, width, height); the
// whole DIB otherwise. The document's region is in image pixels.
void region_in_dib(const _OV3_DOCUMENT* doc, const ov4::ViewportImage* r, int* x, int* y, int* w, int* h) {
  *x = 0, *y = r->height, *w = r->width, *h = r->height;
  const int iw = std::abs(doc->image_width), ih = std::abs(doc->image_height);
  if (!(doc->raytrace_flags & 0x8) || iw == 0 || ih == 0) return;
  const double sx = double(r->width) / iw, sy = double(r->height) / ih;
  *x = int(doc->region[0] * sx);
  *w = int((doc->region[2] - doc->region[0]) * sx);
  *y = int(doc->region[3] * sy);
  *h = int((doc->region[3] - doc->region[1]) * sy);
}

ov4::ViewportImage* record_of(const _OV3_DOCUMENT* doc) {
  for (ov4::ViewportImage* r = g_images; r; r = r->next)
    if (r->doc == doc) return r;
  return nullptr;
}

void unlink(ov4::ViewportImage* r) {
  if (r->previous) r->previous->next = r->next;
  else g_images = r->next;
  if (r->next) r->next->previous = r->previous;
  free_dib(r);
  delete r;
}

}  // namespace

ov4::ViewportImage* ov4::viewport_images() { return g_images; }

ov4::ViewportImage* ov4::find_viewport_image(HWND window) {
  for (ViewportImage* r = g_images; r; r = r->next)
    if (r->window == window) return r;
  return nullptr;
}

// ---- Records ----------------------------------------------------------------------------------------

int ac_init_viewport_display(void) {
  display_lock();
  palette_levels();
  return 1;
}

ov4::ViewportImage* ac_attach_viewport_image(HWND window, _OV3_DOCUMENT* doc) {
  if (ov4::ViewportImage* r = ov4::find_viewport_image(window)) return r;
  auto* r = new ov4::ViewportImage{};
  r->window = window;
  r->doc = doc;
  r->view = doc ? &doc->views[doc->current_view] : nullptr;
  r->palette_refresh = 1;
  EnterCriticalSection(&display_lock());
  r->next = g_images;
  if (g_images) g_images->previous = r;
  g_images = r;
  LeaveCriticalSection(&display_lock());
  return r;
}

int ac_detach_viewport_image(_OV3_DOCUMENT* doc) {
  ov4::ViewportImage* r = record_of(doc);
  if (!r) return 0;
  EnterCriticalSection(&display_lock());
  unlink(r);
  LeaveCriticalSection(&display_lock());
  return 1;
}

void ac_free_viewport_images(void) {
  EnterCriticalSection(&display_lock());
  while (g_images) unlink(g_images);
  LeaveCriticalSection(&display_lock());
}

int ac_store_viewport_number(_OV3_DOCUMENT* doc) {
  ov4::ViewportImage* r = record_of(doc);
  if (!r) return 0;
  r->viewport = ov4::var_int(u"CVPORT");
  return 1;
}

int ac_get_viewport_rect(int viewport, int* size, int* offset) {
  int left = 0, bottom = 0, right = 0, top = 0;
  if (!acgsGetViewportInfo(viewport, left, bottom, right, top)) return 0;
  RECT client{};
  GetClientRect(adsw_acadDocWnd(), &client);
  size[0] = right - left;
  size[1] = top - bottom;
  offset[0] = left;
  offset[1] = (client.bottom - client.top) - top;
  return 1;
}

// ---- Drawing into the viewport -----------------------------------------------------------------------

int host_display_raytrace(_OV3_RENDER_VIEW* view) {
  if (!view || !view->image || !view->image->pixels) return 0;
  // The lock also keeps the records as they are while the CAD thread would add or drop one.
  EnterCriticalSection(&display_lock());
  ov4::ViewportImage* r = ov4::find_viewport_image(adsw_acadDocWnd());
  int size[2], offset[2];
  const bool placed = r && ac_get_viewport_rect(r->viewport, size, offset) && size[0] > 0 && size[1] > 0;
  if (!placed || ((size[0] != r->width || size[1] != r->height || !r->dib) && !make_dib(r, size[0], size[1]))) {
    LeaveCriticalSection(&display_lock());
    return 0;
  }

  _OV3_IMAGE_DISPLAY walk;
  fill_walk(&walk, view, r);
  ov_display_image(&walk);

  HDC dc = GetDC(r->window);
  if (r->depth < 15) {
    HPALETTE palette = ov_graphlib_palette(nullptr, 0, nullptr);
    r->palette_refresh = 0;
    HPALETTE replaced = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    if (!g_first_palette) g_first_palette = replaced;
  }
  int x, y, w, h;
  region_in_dib(r->doc, r, &x, &y, &w, &h);
  BitBlt(dc, offset[0] + x, offset[1] + r->height - y, w, h, r->memory_dc, x, r->height - y, SRCCOPY);

  EnterCriticalSection(&view->row_lock);
  const int row = view->current_row;
  LeaveCriticalSection(&view->row_lock);
  if (row > 0) {
    const int image_xy[2] = {0, row};
    int display_xy[2];
    image_pixel_to_display_pixel(&walk, image_xy, display_xy);
    const int line_y = offset[1] + r->height - display_xy[1];
    MoveToEx(dc, offset[0] + x, line_y, nullptr);
    LineTo(dc, offset[0] + x + w, line_y);
  }
  ReleaseDC(r->window, dc);
  r->shown = 1;
  LeaveCriticalSection(&display_lock());
  return 1;
}

int ac_display_viewport_image(ov4::ViewportImage* r) {
  if (!r->bits || !r->rgba) return 1;
  const int w = r->width, h = r->height;
  const _OV3_DOCUMENT* doc = r->doc;
  const int iw = doc ? std::abs(doc->image_width) : 0, ih = doc ? std::abs(doc->image_height) : 0;
  const bool region = doc && (doc->raytrace_flags & 0x8) && iw && ih;
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  if (region) {
    c0 = int(double(doc->region[0]) / iw * w), c1 = int(double(doc->region[2]) / iw * w);
    r0 = int(double(doc->region[1]) / ih * h), r1 = int(double(doc->region[3]) / ih * h);
  }
  const PaletteLevels& levels = palette_levels();
  EnterCriticalSection(&display_lock());  // the display thread may be filling the DIB
  BYTE* out = r->rgba;
  for (int row = h - 1; row >= 0; --row) {
    const BYTE* in = r->bits + ptrdiff_t(row) * r->row_length;
    for (int col = 0; col < w; ++col, out += 4) {
      if (r->depth < 15) {
        const BYTE* l = levels.level[in[col] < 216 ? in[col] : 0];
        out[2] = l[0], out[1] = l[1], out[0] = l[2];
      } else {
        std::memcpy(out, in + col * 3, 3);
      }
      if (region) out[3] = col >= c0 && col <= c1 && row >= r0 && row <= r1 ? 255 : 0;
    }
  }
  LeaveCriticalSection(&display_lock());
  acgsDisplayImage(r->viewport, 0, h, w, h, r->rgba, region ? 1 : 0);
  return 1;
}

int ac_show_viewport_image(void) {
  ov4::ViewportImage* r = ov4::find_viewport_image(adsw_acadDocWnd());
  if (!r) return 0;
  if (r->doc && (r->doc->raytrace_flags & 0x2000) && r->dib_ready && r->shown) ac_display_viewport_image(r);
  return 1;
}

int ac_remove_viewport_image(void) {
  ov4::ViewportImage* r = ov4::find_viewport_image(adsw_acadDocWnd());
  if (!r || !r->shown) return 0;
  r->shown = 0;
  acedCommand(RTSTR, u"_.REDRAWALL", RTNONE);
  InvalidateRect(r->window, nullptr, TRUE);
  return 1;
}

int ac_clear_viewport_image(void) {
  ov4::ViewportImage* r = ov4::find_viewport_image(adsw_acadDocWnd());
  if (!r || !r->shown) return 0;
  ac_host_request(2, nullptr);
  r->shown = 0;
  return 1;
}

int ac_print_via_host(const WCHAR* text) {
  ac_host_request(17, const_cast<WCHAR*>(text));
  return 1;
}

// ---- The CAD program's view ----------------------------------------------------------------------------

namespace {

// Film width of the CAD program's lens for a screen of w x h pixels (a 42 mm diagonal).
double film_width(double w, double h) { return std::sqrt(42.0 * 42.0 / ((h / w) * (h / w) + 1)); }

int current_viewport() {
  resbuf* list = nullptr;
  if (acedVports(&list) != RTNORM || !list) return 0;
  const int n = list->restype == RTLONG ? int(list->resval.rlong) : list->resval.rint;
  acutRelRb(list);
  return n;
}

// The picked point taken onto the target's plane along the line from the camera (perspective), or
// as it is; false when that line runs parallel to the plane.
bool project(const ov4::ViewWindow& v, const double* p, double* out) {
  out[0] = p[0], out[1] = p[1], out[2] = p[2];
  if (!v.perspective) return true;
  const double camera[3] = {v.centre[0], v.centre[1], v.centre[2] + v.distance};
  const double dz = p[2] - camera[2];
  if (dz == 0) return false;
  const double t = (v.centre[2] - camera[2]) / dz;
  for (int i = 0; i < 3; ++i) out[i] = camera[i] + t * (p[i] - camera[i]);
  return true;
}

bool inside(const ov4::ViewWindow& v, const double* p) {
  return p[0] >= v.extents[0] && p[0] <= v.extents[2] && p[1] >= v.extents[1] && p[1] <= v.extents[3];
}

void draw_rectangle(const double* a, const double* b) {
  const double c[4][3] = {{a[0], a[1], a[2]}, {b[0], a[1], a[2]}, {b[0], b[1], a[2]}, {a[0], b[1], a[2]}};
  for (int i = 0; i < 4; ++i) acedGrDraw(c[i], c[(i + 1) % 4], -1, 0);
}

enum class Read { Point, Enter, Cancel, Other };

// The end of a pick the user cancelled (a changed viewport ends it without a word). 0.
int cancelled(int viewport) {
  if (current_viewport() == viewport) {
    acedRetVoid();
    ac_print(u"\b\b");
  }
  return 0;
}

// One input of the user: a pick (or with tracking a drag position) in p.
Read read_input(int track, int viewport, double* p, bool* drag) {
  int type = 0;
  resbuf rb{};
  if (acedGrRead(track, &type, &rb) != RTNORM || current_viewport() != viewport) return Read::Cancel;
  *drag = type == 5;
  if ((type == 3 || type == 5) && (rb.restype == RT3DPOINT || rb.restype == RTPOINT)) {
    p[0] = rb.resval.rpoint[0], p[1] = rb.resval.rpoint[1];
    p[2] = rb.restype == RT3DPOINT ? rb.resval.rpoint[2] : 0;
    return Read::Point;
  }
  if (type == 2 && rb.resval.rint == 13) return Read::Enter;
  return Read::Other;
}

}  // namespace

void ac_read_view_window(ov4::ViewWindow* v) {
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_V", RTNONE);
  *v = ov4::ViewWindow{};
  v->perspective = ov4::var_int(u"VIEWMODE") & 1;
  double screen[3] = {1, 1, 0};
  ov4::var_point(u"SCREENSIZE", screen);
  v->screen[0] = int(screen[0]);
  v->screen[1] = int(screen[1]);
  const double w = v->screen[0], h = v->screen[1];
  if (!v->perspective) {
    v->height = ov4::var_real(u"VIEWSIZE", 1);
    v->width = v->height * w / h;
    ov4::var_point(u"VIEWCTR", v->centre);
  } else {
    double dir[3] = {0, 0, 1};
    ov4::var_point(u"VIEWDIR", dir);
    v->distance = dir[2];
    v->width = film_width(w, h) * v->distance / ov4::var_real(u"LENSLENGTH", 50);
    v->height = v->width * h / w;
    ov4::var_point(u"TARGET", v->centre);
  }
  v->extents[0] = v->centre[0] - v->width / 2;
  v->extents[1] = v->centre[1] - v->height / 2;
  v->extents[2] = v->centre[0] + v->width / 2;
  v->extents[3] = v->centre[1] + v->height / 2;
}

int ac_pick_render_region(void) {
  ov4::ViewWindow v;
  ac_read_view_window(&v);
  const int viewport = current_viewport();
  ov4::RenderRegion& region = ov4::render_region();
  const bool had_region = region.left >= 0;
  ac_print_newline();
  ac_print(ac_text(had_region ? 5808 : 5806));

  double first[3], p[3], q[3];
  bool drag = false;
  for (;;) {
    const Read got = read_input(0, viewport, p, &drag);
    if (got == Read::Cancel) return cancelled(viewport);
    if (got == Read::Enter && had_region) return 1;
    if (got == Read::Point && project(v, p, first) && inside(v, first)) break;
  }
  ac_print(ac_text(5807));
  double second[3] = {first[0], first[1], first[2]};
  draw_rectangle(first, second);
  for (;;) {
    const Read got = read_input(1, viewport, p, &drag);
    if (got == Read::Cancel) return cancelled(viewport);
    if (got != Read::Point || !project(v, p, q) || !inside(v, q)) continue;
    draw_rectangle(first, second);
    std::memcpy(second, q, sizeof second);
    if (!drag) break;
    draw_rectangle(first, second);
  }
  ac_print(u"\nRendering window.");
  const double width = v.extents[2] - v.extents[0], height = v.extents[3] - v.extents[1];
  region.left = (std::fmin(first[0], second[0]) - v.extents[0]) / width;
  region.bottom = (std::fmin(first[1], second[1]) - v.extents[1]) / height;
  region.right = (std::fmax(first[0], second[0]) - v.extents[0]) / width;
  region.top = (std::fmax(first[1], second[1]) - v.extents[1]) / height;
  return 1;
}

int ac_get_cad_viewdir_and_fov(double* out) {
  if (!(ov4::var_int(u"VIEWMODE") & 1)) return 0;
  double screen[3] = {1, 1, 0}, dir[3] = {0, 0, 1};
  ov4::var_point(u"SCREENSIZE", screen);
  const double w = int(screen[0]), h = int(screen[1]);
  const double lens = ov4::var_real(u"LENSLENGTH", 50);
  ov4::var_point(u"VIEWDIR", dir);
  const double n = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  if (n != 0)
    for (double& c : dir) c /= n;
  const double g = film_width(w, h) * n / lens;
  double azimuth = std::atan2(dir[1], dir[0]) + 1.57079632675;
  if (azimuth > 6.283185307) azimuth -= 6.283185307;
  if (std::fabs(dir[2]) == 1) azimuth = 0;
  out[0] = azimuth;
  out[1] = std::asin(-dir[2]);
  out[2] = 2 * std::atan(g / 2 / n);
  out[3] = out[2] * h / w;
  return 1;
}

// ---- The table's entries -------------------------------------------------------------------------------

void ov4::install_viewport_image(HostParts& p) {
  p.init_display_state = [] { ac_init_viewport_display(); };
  p.attach_doc_window = [](HWND window, _OV3_DOCUMENT* doc) { ac_attach_viewport_image(window, doc); };
  p.detach_doc_window = [](_OV3_DOCUMENT* doc) { ac_detach_viewport_image(doc); };
  p.note_doc_viewport = [](_OV3_DOCUMENT* doc) { ac_store_viewport_number(doc); };
  p.remove_doc_image = [] { ac_remove_viewport_image(); };
  p.free_doc_windows = ac_free_viewport_images;
  p.pick_render_region = ac_pick_render_region;
  p.cad_viewdir_and_fov = [](void* record) { return ac_get_cad_viewdir_and_fov(static_cast<double*>(record)); };
  p.viewport_size = [](int viewport, int size[2]) {
    int offset[2] = {0, 0};
    return ac_get_viewport_rect(viewport, size, offset) && size[0] > 0 && size[1] > 0 ? 1 : 0;
  };
  install_display_window(p);
}
