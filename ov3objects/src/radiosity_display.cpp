// The radiosity display: calibration of the core's vertex colours for a view and a window, the
// read-back of a false-colour pixel and the legend bitmap of the false-colour scale.
#include "ov3objects/radiosity_display.h"

#include "ov3/colour.h"
#include "ov3/camera.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/rad_vertex_lock.h"
#include "ov3/radiosity.h"
#include "ov3/tone.h"
#include "ov3objects/document.h"
#include "ov3objects/view.h"

#include <win32/gdi.h>
#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Bit of the document flags that both BeginDisplay and Calibrate test; while it is clear, no
// vertex colours are computed.
constexpr int kVoxelGridBuilt = 0x20;
constexpr int kLegendHeight = 100;
// Columns kept free at each end of the colour bar, so that the end labels, centred on their ticks,
// have room.
constexpr int kMargin = 25;

// Null when the view is unset or has no document; callers take that as nothing to show.
_OV3_DOCUMENT* core_document(COv3View* view) {
  COv3Doc* doc = view ? view->Document() : nullptr;
  return doc ? doc->Data() : nullptr;
}

}  // namespace

// The tone record starts zeroed because a legend can be drawn before any calibration succeeds; low
// and range are then 0 and each tick reads 0.
COv3RadiosityDisplay::COv3RadiosityDisplay()
    : tone_(static_cast<_OV3_RAD_TONE*>(ov_calloc(1, sizeof(_OV3_RAD_TONE)))) {}

// The legend objects and the tone record are owned here; the view and window are only borrowed.
COv3RadiosityDisplay::~COv3RadiosityDisplay() {
  ReleaseLegend();
  ov_free(tone_);
}

// Vertices already marked current are left alone, otherwise a built voxel grid triggers a
// calibration; 0 means there is nothing to display yet.
int COv3RadiosityDisplay::BeginDisplay() {
  _OV3_DOCUMENT* doc = core_document(view_);
  if (!doc) return 0;
  if (doc->rad_vertices_current) return 1;
  if (ov_document_flags(doc) & kVoxelGridBuilt) {
    Calibrate();
    return 1;
  }
  return 0;
}

int COv3RadiosityDisplay::ReadPixel(int, int, float*) { return 1; }

int COv3RadiosityDisplay::SetView(COv3View* view) {
  view_ = view;
  return 1;
}
COv3View* COv3RadiosityDisplay::View() { return view_; }

int COv3RadiosityDisplay::SetWindow(HWND window) {
  window_ = window;
  return 1;
}
HWND COv3RadiosityDisplay::Window() { return window_; }

// Mode 2 selects false colour; any other value takes the realistic branch of Calibrate.
int COv3RadiosityDisplay::SetDisplayMode(int mode) {
  display_mode_ = mode;
  Calibrate();
  return 1;
}
int COv3RadiosityDisplay::DisplayMode() { return display_mode_; }

int COv3RadiosityDisplay::SetBackgroundColor(const float rgb[3]) {
  std::memcpy(background_, rgb, sizeof background_);
  return 1;
}
int COv3RadiosityDisplay::BackgroundColor(float rgb[3]) {
  std::memcpy(rgb, background_, sizeof background_);
  return 1;
}

int COv3RadiosityDisplay::SetDisplayBitmapBackground(int on) {
  bitmap_background_ = on;
  return 1;
}
int COv3RadiosityDisplay::DisplayBitmapBackground() { return bitmap_background_; }

int COv3RadiosityDisplay::ForceBitmapBackgroundReload(int) {
  reload_background_ = 1;
  return 1;
}

int COv3RadiosityDisplay::SetPseudocolorDisplayMode(int mode) {
  pseudocolor_mode_ = mode;
  Calibrate();
  int w, h;
  // Must follow Calibrate, since the labels come from the tone record's low and range. It is
  // forced because the cached legend is otherwise reused while the window width is unchanged.
  DrawLegend(w, h, 1);
  return 1;
}
int COv3RadiosityDisplay::PseudocolorDisplayMode() { return pseudocolor_mode_; }

int COv3RadiosityDisplay::GetLightingValueFromPseudoColor(int x, int y, float* value) {
  float rgb[3] = {0.0f, 0.0f, 0.0f}, hsv[3];
  ReadPixel(x, y, rgb);
  // Hue runs backwards along the scale: 0 gives low + range and 260 gives low. With low 200 and
  // range 1000, a hue of 130 gives 700.
  RGBtoHSV(rgb, hsv);
  *value = static_cast<float>((1.0 - hsv[0] / 260.0) * tone_->range + tone_->low);
  return 1;
}

// The limits are fractions of the document's maximum, and each setter stops at the other limit so
// that min never passes max. Order matters when moving both: going from 0–0.3 to 0.5–0.8, setting
// min first would leave it at 0.3, so raise max first.
int COv3RadiosityDisplay::SetMaxDisplayedLighting(float v) {
  max_lighting_ = std::max(v, min_lighting_);
  Calibrate();
  int w, h;
  DrawLegend(w, h, 1);
  return 1;
}
float COv3RadiosityDisplay::MaxDisplayedLighting() { return max_lighting_; }

int COv3RadiosityDisplay::SetMinDisplayedLighting(float v) {
  min_lighting_ = v <= max_lighting_ ? v : max_lighting_;
  Calibrate();
  int w, h;
  DrawLegend(w, h, 1);
  return 1;
}
float COv3RadiosityDisplay::MinDisplayedLighting() { return min_lighting_; }

float COv3RadiosityDisplay::MaxIlluminance() {
  _OV3_DOCUMENT* doc = core_document(view_);
  return doc ? static_cast<float>(doc->rad_max_irradiance) : 0.0f;
}
float COv3RadiosityDisplay::MaxLuminance() {
  _OV3_DOCUMENT* doc = core_document(view_);
  return doc ? static_cast<float>(doc->rad_max_display) : 0.0f;
}

// Only stored; the labels pick it up the next time the legend is rebuilt.
int COv3RadiosityDisplay::SetLegendIlluminanceScale(float s) {
  legend_illuminance_scale_ = s;
  return 1;
}
float COv3RadiosityDisplay::LegendIlluminanceScale() { return legend_illuminance_scale_; }
int COv3RadiosityDisplay::SetLegendLuminanceScale(float s) {
  legend_luminance_scale_ = s;
  return 1;
}
float COv3RadiosityDisplay::LegendLuminanceScale() { return legend_luminance_scale_; }

// Needs a document, a window and a built voxel grid, else it returns 0 with the tone record
// unchanged.
int COv3RadiosityDisplay::Calibrate() {
  _OV3_DOCUMENT* doc = core_document(view_);
  if (!doc || !window_ || !(ov_document_flags(doc) & kVoxelGridBuilt)) return 0;
  view_->PrepViewForRaytracing();
  _OV3_RENDER_VIEW* record = view_->Data();
  RECT client{};
  GetClientRect(window_, &client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  // The core's display rectangle is inclusive: it spans the client area's w x h pixels.
  record->display_rect[0] = client.left;
  record->display_rect[1] = client.top;
  record->display_rect[2] = client.left + w - 1;
  record->display_rect[3] = client.top + h - 1;
  record->width = w;
  record->height = h;
  ov_init_projection(record);
  record->adaptation_luminance = ov_get_world_log_avg_luminance(doc, record);

  _OV3_RAD_TONE& t = *tone_;
  // Clears the range of an earlier false-colour pass; outside mode 2, low and range stay 0.
  std::memset(&t, 0, sizeof t);
  get_tone_operator(record->adaptation_luminance, &t.scale, &t.tone_param, 1.1, 1.0);
  // Held across both update passes; a return added before the unlock would leave the vertices
  // locked.
  ov_lock_rad_vertices();
  if (display_mode_ == 2) {
    t.use_range = 1;
    const bool luminance = pseudocolor_mode_ == 1;
    // This pass still uses the scale and parameter from get_tone_operator. The second pass repeats
    // its flag with bit 4 added, 2 becoming 6 and 0x10 becoming 0x14, using the linear values set
    // in between.
    ov_update_vertices(doc, record, luminance ? 2 : 0x10, 0, &t);
    const double c = luminance ? doc->rad_max_display : doc->rad_max_irradiance;
    t.final_scale = 1.0;
    t.realistic = 0;
    t.min_fraction = min_lighting_;
    t.max_fraction = max_lighting_;
    // With a maximum of 2000 and limits 0.1 and 0.6, low is 200, high 1200, range 1000 and scale
    // 0.0005. A maximum of 0 takes scale 1 to avoid dividing by zero.
    t.low = c * min_lighting_;
    t.high = c * max_lighting_;
    t.range = t.high - t.low;
    t.scale = c != 0.0 ? 1.0 / c : 1.0;
    t.tone_param = 1.0;
    ov_update_vertices(doc, record, luminance ? 6 : 0x14, 0, &t);
  } else {
    t.use_range = 0;
    t.final_scale = 1.0;
    t.realistic = 1;
    ov_update_vertices(doc, record, 6, 0, &t);
  }
  ov_unlock_rad_vertices();
  return 1;
}

// The original objects go back into the DC first, because GDI does not delete a bitmap that is
// still selected. The font is only deselected, not deleted. Fields are cleared so that a rebuild
// or the destructor can call this again.
void COv3RadiosityDisplay::ReleaseLegend() {
  if (legend_dc_) {
    for (HGDIOBJ saved : saved_)
      if (saved) SelectObject(legend_dc_, saved);
    if (saved_font_) SelectObject(legend_dc_, saved_font_);
    DeleteDC(legend_dc_);
  }
  if (legend_bitmap_) DeleteObject(legend_bitmap_);
  if (pen_) DeleteObject(pen_);
  if (brush_) DeleteObject(brush_);
  ov_free(colours_);
  legend_dc_ = nullptr;
  legend_bitmap_ = nullptr;
  pen_ = brush_ = saved_font_ = nullptr;
  saved_[0] = saved_[1] = saved_[2] = nullptr;
  legend_bits_ = nullptr;
  colours_ = nullptr;
}

// The returned DC stays owned by the display and is valid only until the legend is next rebuilt or
// released. Width and height are written only on success.
HDC COv3RadiosityDisplay::DrawLegend(int& width, int& height, int force) {
  RECT client{};
  if (!window_ || !GetClientRect(window_, &client)) return nullptr;
  const int w = client.right - client.left;
  if (w < 10) {
    legend_width_ = 0;
    ReleaseLegend();
    return nullptr;
  }
  if (legend_width_ != w + 1 || force || !legend_dc_) {
    legend_width_ = w + 1;
    ReleaseLegend();
    void* bits = nullptr;
    legend_bitmap_ = ov_make_dib_section(&bits, &legend_line_, &legend_bit_count_, w + 1, kLegendHeight);
    if (!legend_bitmap_) {
      legend_width_ = 0;
      return nullptr;
    }
    legend_bits_ = static_cast<unsigned char*>(bits);
    legend_dc_ = CreateCompatibleDC(nullptr);
    brush_ = GetStockObject(BLACK_BRUSH);
    pen_ = GetStockObject(WHITE_PEN);
    saved_[0] = SelectObject(legend_dc_, legend_bitmap_);
    saved_[1] = SelectObject(legend_dc_, brush_);
    saved_[2] = SelectObject(legend_dc_, pen_);
    SetTextColor(legend_dc_, RGB(255, 255, 255));
    SetBkColor(legend_dc_, RGB(0, 0, 0));
    // A client width of 640 gives a 641-pixel bitmap and a 591-pixel bar; a width of 30 would give
    // -19, so it becomes 0.
    const int bar = std::max(w + 1 - 2 * kMargin, 0);
    colours_ = static_cast<unsigned char*>(ov_malloc(std::max(bar, 1) * 3));
    saved_font_ = SelectObject(legend_dc_, ov_get_window_font());
    SetTextAlign(legend_dc_, TA_BOTTOM | TA_CENTER);
    DrawLegendI(&client, bar);
  }
  width = w + 1;
  height = kLegendHeight;
  return legend_dc_;
}

int COv3RadiosityDisplay::DrawLegendI(RECT* client, int n) {
  HDC dc = legend_dc_;
  Rectangle(dc, 0, 0, client->right, kLegendHeight - 1);
  // GDI may batch the rectangle; without the flush it could land after the direct writes below and
  // cover the bar.
  GdiFlush();
  for (int r = 0; r < n; ++r) {
    // A one-column bar shows the colour of the scale's low end.
    const double t = n > 1 ? double(r) / (n - 1) : 0.0;
    float rgb[3];
    ov_make_pseudocolor(t, rgb);
    for (int c = 0; c < 3; ++c) colours_[3 * r + c] = static_cast<unsigned char>(int(rgb[c] * 255.0f + 0.5f));
  }
  for (int row = 25; row < 50; ++row) {
    unsigned char* line = legend_bits_ + static_cast<size_t>(row) * legend_line_;
    for (int r = 0; r < n; ++r) {
      const unsigned char* c = colours_ + 3 * r;
      const int x = kMargin + r;
      if (legend_bit_count_ == 24) {
        // A 24-bit DIB stores blue, green, red.
        line[3 * x] = c[2];
        line[3 * x + 1] = c[1];
        line[3 * x + 2] = c[0];
      } else if (legend_bit_count_ == 8) {
        line[x] = static_cast<unsigned char>(dither(r, row, c[0], c[1], c[2]));
      } else {
        // Packs five bits per channel, low byte first: 255, 128, 0 becomes 0x7E00, stored as 00
        // 7E.
        const unsigned v = (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3);
        line[2 * x] = static_cast<unsigned char>(v);
        line[2 * x + 1] = static_cast<unsigned char>(v >> 8);
      }
    }
  }
  const float s = pseudocolor_mode_ == 1 ? legend_luminance_scale_ : legend_illuminance_scale_;
  double value = tone_->low;
  // Nine ticks split the range into eighths: low 200 and range 1000 give 200, 325, 450 and so on
  // up to 1200.
  for (int i = 0; i <= 8; ++i) {
    WCHAR text[64];
    char narrow[64];
    std::snprintf(narrow, sizeof narrow, "%.5g", value * s);
    int k = 0;
    for (; narrow[k]; ++k) text[k] = static_cast<WCHAR>(narrow[k]);
    text[k] = 0;
    // The 25 is the margin and the .5 rounds to the nearest pixel; a 400-pixel bar puts ticks at
    // 25, 75, up to 425.
    const int x = static_cast<int>(i * n / 8.0 + 25.5);
    // Odd ticks are longer and their labels sit 20 pixels higher, which keeps neighbouring numbers
    // from running together.
    const int odd = i & 1;
    TextOutW(dc, x, odd ? 20 : 40, text, k);
    MoveToEx(dc, x, 50, nullptr);
    LineTo(dc, x, odd ? 21 : 41);
    value += tone_->range / 8;
  }
  return 1;
}
