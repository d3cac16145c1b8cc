// The environment sheet's Clouds page: the cumulus clouds and the cirrus sheet with what both share,
// and a live preview of the sky as the renderer sees it, shaded on a worker thread by the core's own
// background shading, first in 4 x 4 blocks and then pixel by pixel, started again on every change.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "dialogs/colour_controls_internal.h"
#include "environment/environment_pages.h"
#include "image/gamma.h"
#include "ov3/background.h"
#include "ov3/colour.h"
#include "ov3/colour_controls.h"
#include "ov3/composite_handlers.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov3/ray.h"

#include <win32/commctrl.h>
#include <win32/kernel.h>

namespace {

enum : int {
  kCumulus = 1434, kCirrus = 1435, kSolidHorizon = 1526, kWithoutSun = 1574,
  kCumulusSwatch = 1448, kCirrusSwatch = 1157, kPreview = 1457,
  kCumulusLock = 1437, kCirrusLock = 1438,
};
constexpr int kCloudsHelp = 501;
constexpr double kTwoPi = 6.283185307;

_OV3_ENV_SETTINGS& settings() { return *get_global_env_ptrs(nullptr); }

// Which cloud flags a control belongs to: enabled while any of its mask's bits is set.
struct Enabling {
  unsigned mask;
  std::vector<int> ids;
};
const Enabling kEnabling[] = {
    {1, {1436, 1188, 1189, 1439, 1440, 1441, 1443, 1018, 1445, 1019, 1442, 1183, 1179, 1437, 1447, 1448}},
    {2, {1452, 1453, 1454, 1455, 1023, 1438, 1456, 1157, 1524, 1525, 1181, 1413, 1414, 1182, 1415, 1416, 1184, 1526}},
    {3, {1355, 1180, 1209, 1449, 1186, 1210, 1450, 1191, 1211, 1451, 1024}},
};

void enable_by_flags(HWND page) {
  const unsigned flags = static_cast<unsigned>(settings().CLOUD_FLAGS);
  for (const Enabling& e : kEnabling)
    for (int id : e.ids) ov_items::enable(page, id, (flags & e.mask) != 0);
}

// The two scale controls: three cumulus sizes, two of the cirrus sheet; locked at first.
_OV3_SCALE_CONTROL g_cumulus_scale{}, g_cirrus_scale{};

void set_up_scales() {
  _OV3_ENV_SETTINGS& s = settings();
  g_cumulus_scale = _OV3_SCALE_CONTROL{0, s.document, 3, {1441, 1018, 1019}, {}, kCumulusLock, 1};
  g_cirrus_scale = _OV3_SCALE_CONTROL{0, s.document, 2, {1454, 1023, 0}, {}, kCirrusLock, 1};
  std::copy_n(s.CU_SCALE, 3, g_cumulus_scale.values);
  std::copy_n(s.CI_SCALE, 2, g_cirrus_scale.values);
}

// ---- The preview ---------------------------------------------------------------------------------
// One preview at a time, as one sheet runs at a time.
struct Preview {
  HWND window = nullptr;
  int w = 0, h = 0;
  std::vector<BYTE> bits;  // bottom-up rows, each a multiple of four bytes
  int stride = 0;
  int screen_bits = 32;
  double step = 0.0, offset = 0.0;
  HANDLE thread = nullptr;
  HANDLE wake = nullptr;
  HANDLE finished = nullptr;  // set while the last rendering ran both passes and none is asked for
  std::mutex finish_lock;     // requests, a rendering's start and its end change these in turn
  std::atomic<int> quit{0};
  std::atomic<int> restart{0};
  _OV3_DOCUMENT* document = nullptr;  // the preview's own (private_copy)
  // The page's settings as they stood at the last restart request: the page writes the sheet's
  // records on its own thread, the worker renders from this copy.
  std::mutex settings_lock;
  _OV3_ENV_SETTINGS settings{};
  _OV3_ENV_IMAGE image{};
  bool reflected = false;
  // Restart requests taken while the worker lives; the watcher hears each pass mark as it is drawn.
  std::atomic<int> requests{0};
  std::atomic<void (*)(int)> watch{nullptr};
};
Preview g_preview;

void request_restart() {
  if (!g_preview.thread) return;
  g_preview.requests.fetch_add(1);
  {
    std::lock_guard<std::mutex> hold(g_preview.settings_lock);
    _OV3_ENV_IMAGE* image = nullptr;
    g_preview.settings = *get_global_env_ptrs(&image);
    g_preview.image = *image;
  }
  // The rendering shown is out of date from now on, also before the worker takes the request.
  std::lock_guard<std::mutex> hold(g_preview.finish_lock);
  g_preview.restart.exchange(1);
  ResetEvent(g_preview.finished);
  SetEvent(g_preview.wake);
}

bool eight_bits() { return g_preview.screen_bits < 15; }

void show_bitmap() {
  Preview& p = g_preview;
  HDC dc = GetDC(p.window);
  if (!dc) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = p.w;
  info.bmiHeader.biHeight = p.h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  if (eight_bits()) {
    // The 216-colour cube as the core's palette holds it: index r + 6 g + 36 b.
    std::vector<BYTE> with_colours(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* eight = reinterpret_cast<BITMAPINFO*>(with_colours.data());
    eight->bmiHeader = info.bmiHeader;
    eight->bmiHeader.biBitCount = 8;
    for (int i = 0; i < 216; ++i)
      eight->bmiColors[i] = RGBQUAD{BYTE(i / 36 % 6 * 51), BYTE(i / 6 % 6 * 51), BYTE(i % 6 * 51), 0};
    StretchDIBits(dc, 2, 2, p.w - 4, p.h - 4, 0, 0, p.w, p.h, p.bits.data(), eight, DIB_RGB_COLORS, SRCCOPY);
  } else {
    StretchDIBits(dc, 2, 2, p.w - 4, p.h - 4, 0, 0, p.w, p.h, p.bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  GdiFlush();
  ReleaseDC(p.window, dc);
}

// The pass mark at the preview's bottom right: red while the coarse pass runs, yellow for the fine.
void pass_mark(COLORREF colour) {
  Preview& p = g_preview;
  HDC dc = GetDC(p.window);
  if (!dc) return;
  RECT rc;
  GetClientRect(p.window, &rc);
  HPEN pen = CreatePen(PS_SOLID, 2, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, rc.right - 10, rc.bottom - 10, nullptr);
  LineTo(dc, rc.right - 18, rc.bottom - 10);
  SelectObject(dc, old);
  DeleteObject(pen);
  ReleaseDC(p.window, dc);
  if (void (*watch)(int) = p.watch.load()) watch(colour == RGB(255, 0, 0) ? 0 : 1);
}

// Shades the background seen through pixel (x, y), counted from the bottom row, into the bitmap.
void shade_pixel(_OV3_DOCUMENT* document, int x, int y, int block) {
  Preview& p = g_preview;
  _OV3_RAY ray{};
  ray.kind = p.reflected ? OV3_RAY_REFLECTION : OV3_RAY_PRIMARY;
  const double across = p.offset - p.step * x, up = p.step * y;
  ray.origin[0] = across, ray.origin[1] = 0.0, ray.origin[2] = 1.0 + up;
  double d[3] = {across, -1.0, up};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length != 0.0)
    for (double& c : d) c /= length;
  for (int k = 0; k < 3; ++k) {
    ray.direction[k] = d[k];
    ray.inverse[k] = std::fabs(d[k]) < 1e-10 ? (d[k] >= 0.0 ? 1e12 : -1e15) : 1.0 / d[k];
  }
  ray.t = ray.tmax = 1e12;
  ray.weights[0] = ray.weights[1] = ray.weights[2] = 1.0;
  ray.view = &document->views[1];
  ov_shade_background(document, &ray);
  BYTE rgb[3];
  ov_display_gamma_bytes(ray.display_color, rgb);
  const int pixel_bytes = eight_bits() ? 1 : 3;
  for (int j = y; j < std::min(y + block, p.h); ++j)
    for (int i = x; i < std::min(x + block, p.w); ++i) {
      BYTE* at = &p.bits[size_t(j) * size_t(p.stride) + size_t(i) * size_t(pixel_bytes)];
      if (pixel_bytes == 1) {
        *at = BYTE(dither(i, j, rgb[0], rgb[1], rgb[2]));
      } else {
        at[0] = rgb[2], at[1] = rgb[1], at[2] = rgb[0];
      }
    }
}

// The preview's own document: the live document's record with environments, sun and sky of its
// own, so that the worker writes nothing the sheet, the renderer or the drawing shares. Pointers it
// keeps from the live record are only read.
_OV3_DOCUMENT* private_copy(const _OV3_DOCUMENT* live) {
  auto* copy = static_cast<_OV3_DOCUMENT*>(ov_calloc(1, sizeof(_OV3_DOCUMENT)));
  if (!copy) return nullptr;
  std::memcpy(static_cast<void*>(copy), live, sizeof(_OV3_DOCUMENT));
  for (_OV3_ENVIRONMENT* e : {&copy->environment, &copy->reflected_environment}) {
    std::memset(e->cloud_cells, 0, sizeof e->cloud_cells);
    e->cumulus = nullptr;
    e->image_bitmap = nullptr;
    e->image_mask = nullptr;
  }
  copy->material_bitmaps = nullptr;
  copy->sunsky = nullptr;
  if (live->sunsky) {
    copy->sunsky = static_cast<_OV3_SUNSKY*>(ov_calloc(1, sizeof(_OV3_SUNSKY)));
    if (!copy->sunsky) {
      ov_free(copy);
      return nullptr;
    }
    *copy->sunsky = *live->sunsky;
    copy->sunsky->sun_light = nullptr;
  }
  copy->views[1].document = copy;
  copy->render_method = 2;
  return copy;
}

void free_private_copy(_OV3_DOCUMENT* copy) {
  if (!copy) return;
  for (_OV3_ENVIRONMENT* e : {&copy->environment, &copy->reflected_environment}) {
    ov_free_clouds(e);
    ov_free(e->image_mask);
  }
  if (copy->sunsky) {
    ov_light_free(copy->sunsky->sun_light);
    ov_free(copy->sunsky);
  }
  ov_free(copy);
}

// The page's settings into the preview's document: the environment the sheet edits (through the one
// conversion the sheet's OK uses), the haze, the environment flags without the background image and
// with the global reflected environment in a reflected sheet, and the sun switched on.
void apply_settings(_OV3_DOCUMENT* document) {
  _OV3_ENV_SETTINGS s;
  _OV3_ENV_IMAGE image;
  {
    std::lock_guard<std::mutex> hold(g_preview.settings_lock);
    s = g_preview.settings;
    image = g_preview.image;
  }
  _OV3_ENVIRONMENT& e = g_preview.reflected ? document->reflected_environment : document->environment;
  ov_environment_from_settings(&s, &image, &e);
  // The preview shows no background picture: none is read for it.
  e.image_file[0] = 0;
  document->fog_type = s.FOG_TYPE;
  std::copy_n(s.FOG_COLOR, 3, document->fog_color);
  document->fog_distance = s.FOG_DISTANCE;
  document->fog_strength = s.FOG_STRENGTH;
  document->env_flags = (s.FLAGS & ~OV3_ENV_IMAGE) | (g_preview.reflected ? OV3_ENV_REFLECTED : 0);
  document->daylight |= 0x1;
}

// One rendering of the preview's own document: 1 when both passes ran, -2 when a change asks for
// another, -1 when the page stops it.
int render() {
  Preview& p = g_preview;
  _OV3_DOCUMENT* document = p.document;
  {
    // The settings applied below include every request taken so far: their wake-ups are spent.
    std::lock_guard<std::mutex> hold(p.finish_lock);
    ResetEvent(p.wake);
    p.restart.store(0);
    ResetEvent(p.finished);
  }
  apply_settings(document);
  ov_prepare_environment(document, &document->environment, &document->views[1]);
  ov_prepare_environment(document, &document->reflected_environment, &document->views[1]);
  pass_mark(RGB(255, 0, 0));
  for (int y = 0; y < p.h; y += 4)
    for (int x = 0; x < p.w; x += 4) {
      if (p.quit.load()) return -1;
      shade_pixel(document, x, y, 4);
    }
  show_bitmap();
  if (p.restart.load()) return -2;
  pass_mark(RGB(255, 255, 0));
  for (int y = 0; y < p.h; ++y) {
    if (p.restart.load()) return -2;
    for (int x = 0; x < p.w; ++x) {
      if (p.quit.load()) return -1;
      shade_pixel(document, x, y, 1);
    }
  }
  show_bitmap();
  {
    std::lock_guard<std::mutex> hold(p.finish_lock);
    if (!p.restart.load()) SetEvent(p.finished);
  }
  return 1;
}

unsigned worker(void*) {
  for (;;) {
    WaitForSingleObject(g_preview.wake, INFINITE);
    if (g_preview.quit.load()) break;
    // A rendering abandoned for a change waits for the change's own wake-up.
    if (render() == -1) break;
  }
  return 0;
}

void start_preview(HWND page) {
  Preview& p = g_preview;
  const _OV3_DOCUMENT* live = settings().document;
  if (p.thread || !live) return;
  _OV3_DOCUMENT* document = private_copy(live);
  if (!document) return;
  p.document = document;
  p.reflected = settings().editing_reflected != 0;
  p.window = GetDlgItem(page, kPreview);
  RECT rc{};
  GetClientRect(p.window, &rc);
  p.w = std::max<int>(rc.right, 1), p.h = std::max<int>(rc.bottom, 1);
  const double t = std::tan(0.5235987755833333);
  p.step = t / p.h;
  p.offset = t * p.w / p.h * 0.5;
  HDC screen = GetDC(nullptr);
  p.screen_bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  p.stride = (p.w * (eight_bits() ? 1 : 3) + 3) & ~3;
  p.bits.assign(size_t(p.stride) * size_t(p.h), 0);
  ov_set_sun_and_sky(document);
  p.quit.store(0);
  p.restart.store(0);
  p.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!p.finished) p.finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(p.finished);
  p.thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, worker, nullptr, 0, nullptr));
  if (!p.thread) {
    CloseHandle(p.wake);
    p.wake = nullptr;
    free_private_copy(p.document);
    p.document = nullptr;
  }
}

void stop_preview() {
  Preview& p = g_preview;
  if (!p.thread) return;
  p.quit.store(1);
  p.restart.exchange(1);
  SetEvent(p.wake);
  WaitForSingleObject(p.thread, INFINITE);
  CloseHandle(p.thread);
  CloseHandle(p.wake);
  p.thread = p.wake = nullptr;
  p.bits.clear();
  free_private_copy(p.document);
  p.document = nullptr;
}

// A cloud colour picked from its swatch: the picker stands at the swatch's left edge and the page's
// middle; Cancel gives the old colour back.
void pick_colour(HWND page, int swatch, float* colour) {
  RECT item{}, whole{};
  GetWindowRect(GetDlgItem(page, swatch), &item);
  GetWindowRect(page, &whole);
  float old[3];
  std::copy_n(colour, 3, old);
  const int taken = ov_pick_colour(page, colour, POINT{item.left, (whole.top + whole.bottom) / 2}, [&](const float c[3]) {
    std::copy_n(c, 3, colour);
    InvalidateRect(GetDlgItem(page, swatch), nullptr, FALSE);
  });
  if (taken == 0) {
    std::copy_n(old, 3, colour);
    InvalidateRect(GetDlgItem(page, swatch), nullptr, FALSE);
  }
}

// The page's value handlers in turn; nonzero when one took the message.
int bound_values(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_ENV_SETTINGS& s = settings();
  auto* cloud_flags = reinterpret_cast<unsigned*>(&s.CLOUD_FLAGS);
  int rotation[2] = {1209, 1180}, number[2] = {1188, 1189}, seed[2] = {1024, 0}, variation[2] = {1183, 1179};
  int offset_x[2] = {1210, 1186}, offset_y[2] = {1211, 1191}, density[2] = {1525, 1181};
  int transparency[2] = {1414, 1182}, horizon[2] = {1416, 1184};
  return toggle_msg_handler(page, message, wparam, lparam, kSolidHorizon, cloud_flags, OV3_CLOUDS_SHEET_SOLID_HORIZON) ||
         color_swatch_message_handler(page, message, wparam, lparam, kCumulusSwatch, s.CU_COLOR, 0) ||
         color_swatch_message_handler(page, message, wparam, lparam, kCirrusSwatch, s.CI_COLOR, 0) ||
         float_angle_msg_handler(page, message, wparam, lparam, rotation, &s.CLOUD_ROTATION, -kTwoPi, kTwoPi) ||
         integer_msg_handler(page, message, wparam, lparam, number, &s.CU_NUMBER, 0, OV3_CU_NUMBER_MAX) ||
         integer_msg_handler(page, message, wparam, lparam, seed, &s.CLOUD_SEED, 1, 65535) ||
         float_msg_handler(page, message, wparam, lparam, variation, &s.CU_SCALE_V, 0, 1) ||
         float_msg_handler(page, message, wparam, lparam, offset_x, &s.CLOUD_OFFSET[0], -0.5, 0.5) ||
         float_msg_handler(page, message, wparam, lparam, offset_y, &s.CLOUD_OFFSET[1], -0.5, 0.5) ||
         float_msg_handler(page, message, wparam, lparam, density, &s.CI_DENSITY, 0, 1) ||
         float_msg_handler(page, message, wparam, lparam, transparency, &s.CI_TRANSPARENCY, 0, 1) ||
         float_msg_handler(page, message, wparam, lparam, horizon, &s.CI_HORIZON, 0, 1);
}

// The scale controls; a change is copied back into the settings. Nonzero when one took the message.
int scales(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_ENV_SETTINGS& s = settings();
  int r = scale_control_msg_handler(page, message, wparam, lparam, &g_cumulus_scale);
  if (r == 1) std::copy_n(g_cumulus_scale.values, 3, s.CU_SCALE);
  if (r) return r;
  r = scale_control_msg_handler(page, message, wparam, lparam, &g_cirrus_scale);
  if (r == 1) std::copy_n(g_cirrus_scale.values, 2, s.CI_SCALE);
  return r;
}

bool draws_scale_lock(UINT message, WPARAM wparam) {
  return message == WM_DRAWITEM && (wparam == kCumulusLock || wparam == kCirrusLock);
}

}  // namespace

INT_PTR CALLBACK ov_env_clouds_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_ENV_SETTINGS& s = settings();
  if (message == WM_INITDIALOG) set_up_scales();
  // Clouds without sun changes nothing the preview shows of the settings.
  auto* flags = reinterpret_cast<unsigned*>(&s.FLAGS);
  if (toggle_msg_handler(page, message, wparam, lparam, kWithoutSun, flags, OV3_ENV_CLOUDS_WITHOUT_SUN)) return TRUE;
  if (const int r = scales(page, message, wparam, lparam)) {
    if (!draws_scale_lock(message, wparam)) request_restart();
    return TRUE;
  }
  if (bound_values(page, message, wparam, lparam)) {
    // The swatches' first drawing starts the first rendering once the page shows.
    request_restart();
    return TRUE;
  }
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kCloudsHelp)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      ov_env_page_message(page, message, lparam);
      ov_env_page_started(page);
      SendMessageW(GetDlgItem(page, kCumulus), BM_SETCHECK, (s.CLOUD_FLAGS & OV3_CLOUDS_3D) ? BST_CHECKED : BST_UNCHECKED, 0);
      SendMessageW(GetDlgItem(page, kCirrus), BM_SETCHECK, (s.CLOUD_FLAGS & OV3_CLOUDS_SHEET) ? BST_CHECKED : BST_UNCHECKED, 0);
      enable_by_flags(page);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if ((id == kCumulus || id == kCirrus) && code == BN_CLICKED) {
        const int bit = id == kCumulus ? OV3_CLOUDS_3D : OV3_CLOUDS_SHEET;
        const bool on = SendMessageW(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
        s.CLOUD_FLAGS = on ? (s.CLOUD_FLAGS | bit) : (s.CLOUD_FLAGS & ~bit);
        enable_by_flags(page);
        request_restart();
        return TRUE;
      }
      if ((id == kCumulusSwatch || id == kCirrusSwatch) && code == BN_CLICKED) {
        pick_colour(page, id, id == kCumulusSwatch ? s.CU_COLOR : s.CI_COLOR);
        request_restart();
        return TRUE;
      }
      if (id == IDCANCEL) stop_preview();
      break;
    }
    case WM_DRAWITEM:
      if (wparam == kPreview) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        if (item->itemAction == ODA_DRAWENTIRE) {
          RECT rc = item->rcItem;
          DrawEdge(item->hDC, &rc, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
        }
        return TRUE;
      }
      break;
    case WM_NOTIFY: {
      const UINT code = reinterpret_cast<const NMHDR*>(lparam)->code;
      if (code == static_cast<UINT>(PSN_SETACTIVE)) {
        start_preview(page);
        return ov_env_page_message(page, message, lparam);
      }
      if (code == static_cast<UINT>(PSN_KILLACTIVE) || code == static_cast<UINT>(PSN_RESET)) {
        stop_preview();
        SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);
        return TRUE;
      }
      break;
    }
    case WM_DESTROY:
      stop_preview();
      // The records name the sheet's document, which may go with the sheet.
      g_cumulus_scale = _OV3_SCALE_CONTROL{};
      g_cirrus_scale = _OV3_SCALE_CONTROL{};
      break;
  }
  return ov_env_page_message(page, message, lparam);
}

int ov_env_clouds_preview_running() { return g_preview.thread ? 1 : 0; }

HANDLE ov_env_clouds_preview_finished() { return g_preview.finished; }

int ov_env_clouds_preview_requests() { return g_preview.requests.load(); }

void ov_env_clouds_preview_watch(void (*watch)(int pass)) { g_preview.watch.store(watch); }
