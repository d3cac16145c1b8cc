// Display types, the false-colour legend and cursor read-out of the lighting analysis, and the
// measurement of a view's world luminance that the tone operators start from.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/core_state.h"
#include "display/display_thread_state.h"
#include "ov3/background.h"
#include "ov3/camera.h"
#include "ov3/colour.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/ray.h"
#include "ov3/render_view.h"
#include "ov3/shading.h"
#include "ov3/tone.h"
#include "view/view_locks.h"

namespace {

// Measures the average luminance of a view by tracing a sparse grid of camera rays, and builds the
// false-colour scale that the legend and cursor read-out share. Switching to type 7 or 8 through
// ov_change_display_type runs colour_analysis, which writes the scale and the vertex tone into
// OvDisplayState before the redraw. Legend labels and cursor values are then computed from that
// same scale, so they follow the latest analysis. On a logarithmic scale its bounds are base-10
// exponents, and both readers convert them back before applying the units.
constexpr int kLegendHeight = 100;

// A null view counts as linear. When this holds, the scale bounds in OvDisplayState are exponents,
// not values.
bool logarithmic(const _OV3_RENDER_VIEW* view) { return view && view->analysis_scale == 2; }

// Sums base-10 logarithms of positive luminances only, so 10^(sum / count) is their geometric
// mean: samples of 1 and 100 give sum 2, count 2 and a mean luminance of 10. A count of 0 means
// there is nothing to average.
struct LuminanceSum {
  double sum = 0.0;
  int count = 0;
};

// Traces camera rays through the centres of every 16th pixel of a width x height area.
LuminanceSum sample_luminance(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, int width, int height) {
  LuminanceSum s;
  // With height 100 the samples lie on rows 0.5, 16.5, 32.5, 48.5 and 64.5. A side of 32 pixels or
  // fewer yields no sample at all, which measure handles as a count of 0.
  for (int j = 0; 16 * j + 16 < height - 16; ++j) {
    for (int i = 0; 16 * i + 16 < width - 16; ++i) {
      _OV3_RAY ray{};
      const double position[2] = {0.5 + 16 * i, 0.5 + 16 * j};
      ov_trace_sample(document, view, &ray, 0, position, 0, ov_shade_background);
      double sum[3];
      for (int c = 0; c < 3; ++c) sum[c] = ray.color[c] + ray.background_color[c];
      // The weights add up to 1, so a grey of (2, 2, 2) keeps the luminance 2.
      const double l = 0.3 * sum[0] + 0.6 * sum[1] + 0.1 * sum[2];
      // Black samples have no logarithm and stay out of both the sum and the count.
      if (l > 0.0) {
        s.sum += std::log10(l);
        ++s.count;
        // The histogram takes the brightest channel, not the weighted luminance: (1, 0.2, 0.1)
        // enters the average as 0.43 but the histogram as 1.
        ov_histogram_add_sample(view, std::max({sum[0], sum[1], sum[2]}));
      } else if (view->tone_operator == OV3_TONE_HISTOGRAM) {
        ov_histogram_add_sample(view, 0.001);
      }
    }
  }
  return s;
}

// Measures a width x height area with the given bounce counts; the document's ray-trace flags are
// off for the duration.
double measure(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, int width, int height, int reflections,
               int refractions) {
  if (!view->document) view->document = document;
  // These settings belong to the document, so they are put back right after the trace and before
  // either return below.
  const int flags = document->raytrace_flags;
  const int saved_reflections = document->reflection_bounces;
  const int saved_refractions = document->refraction_bounces;
  document->raytrace_flags = 0;
  document->reflection_bounces = reflections;
  document->refraction_bounces = refractions;
  ov_init_projection(view);
  const LuminanceSum s = sample_luminance(document, view, width, height);
  document->raytrace_flags = flags;
  document->reflection_bounces = saved_reflections;
  document->refraction_bounces = saved_refractions;
  // Without a lit sample the curve and tone operator are left alone and the measured bit is not
  // set here, so the next query traces again.
  if (s.count == 0) {
    view->world_luminance = 0.0;
    view->adaptation_luminance = 0.0;
    return 0.0;
  }
  const double mean = s.sum / s.count;
  view->world_luminance = std::pow(10.0, mean);
  // Brightness is subtracted in the logarithm, so one unit divides the luminance by 10: a mean of
  // 1 with brightness 0.5 gives a world luminance of 10 and an adaptation luminance of about 3.16.
  view->adaptation_luminance = std::pow(10.0, mean - view->brightness);
  ov_build_histogram_curve(view, view->world_luminance);
  ov_update_view_tone_operator(view);
  // Set last, once both luminances are stored, because ov_get_world_log_avg_luminance returns the
  // stored value whenever this bit is on.
  view->status |= OV3_VIEW_LUMINANCE_MEASURED;
  return view->adaptation_luminance;
}

// The point is the centre of the text on its baseline, which relies on the text alignment
// ov_draw_legend selects beforehand.
void draw_label(HDC dc, int x, int baseline, const WCHAR* text) {
  TextOutW(dc, x, baseline, text, lstrlenW(text));
}

}  // namespace

// ---- World luminance ----------------------------------------------------------------------------------

OV3_API double ov_get_world_log_avg_luminance(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view) {
  if (!view->document) view->document = document;
  if (view->status & OV3_VIEW_LUMINANCE_MEASURED) return view->adaptation_luminance;
  int width, height;
  ov_view_display_size(view, &width, &height);
  const bool histogram = view->tone_operator == OV3_TONE_HISTOGRAM;
  // The pass traces on the first worker's slot, whose shadow caches may still hold occluders of a
  // drawing rendered and closed before this one.
  ov_prepare_thread_lighting(document, 1);
  // The histogram operator is measured with fixed counts of 1 and 2; the other operators use the
  // document's own bounce counts.
  return measure(document, view, width, height, histogram ? 1 : document->reflection_bounces,
                 histogram ? 2 : document->refraction_bounces);
}

// Measures again whether or not the view is already marked as measured, and over the view's full
// width and height instead of its displayed rectangle. The result is left in the view; the return
// value is 1 even if no sample was lit.
OV3_API int ov_set_rt_world_log_avg_luminance(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view) {
  ov_prepare_thread_lighting(document, 1);
  measure(document, view, view->width, view->height, document->reflection_bounces, document->refraction_bounces);
  return 1;
}

// ---- Lighting analysis settings ------------------------------------------------------------------------

OV3_API int ov_set_vertex_scale_domain(double minimum, double maximum) {
  // The domain holds fractions of the maximum, and colour_analysis applies them, so a new domain
  // shows only after the next analysis.
  ov_display_state().domain[0] = minimum;
  ov_display_state().domain[1] = maximum;
  return 1;
}

OV3_API int ov_get_vertex_scale_domain(double* minimum, double* maximum) {
  *minimum = ov_display_state().domain[0];
  *maximum = ov_display_state().domain[1];
  return 1;
}

// The factor multiplies only the numbers printed by the legend and the cursor read-out; the scale
// and the vertex colours do not depend on it.
OV3_API int ov_set_lighting_analysis_units(double factor) {
  ov_display_state().units = factor;
  return 1;
}

OV3_API int ov_get_lighting_analysis_units(double* factor) {
  *factor = ov_display_state().units;
  return 1;
}

namespace {

// The false-colour analyses: 7 the luminance, 8 the illuminance of the radiosity vertices.
void colour_analysis(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, int type, int previous) {
  OvDisplayState& s = ov_display_state();
  // No tone is passed yet, since it depends on the maximum read next; the vertices are updated
  // again with the finished tone at the end.
  if (document) ov_update_vertices(document, view, type == 7 ? 2 : 0x10, 0, nullptr);
  double c = document ? (type == 7 ? document->rad_max_display : document->rad_max_irradiance) : 0.0;
  // Going from 7 to 8 must not overwrite the saved record with an analysis tone, so it is taken
  // only when coming from another type.
  if (previous != 7 && previous != 8) {
    s.saved_tone = s.vertex_tone;
    s.tone_saved = true;
  }
  _OV3_RAD_TONE& t = s.vertex_tone;
  const bool log_scale = logarithmic(view);
  if (log_scale) c = c > 0.0 ? std::log10(c) : 0.0;
  t.tone_param = log_scale ? -1.0 : 1.0;
  // Nothing lit yet maps everything to the scale's bottom.
  t.scale = c != 0.0 ? 1.0 / c : 0.0;
  t.use_range = 0;
  t.realistic = 0;
  t.final_scale = 1.0;
  // With a linear maximum of 400 and a domain of 0.25 to 0.75 the scale runs from 100 to 300. On a
  // logarithmic scale the fractions apply to the exponent: a maximum of 1000 gives c = 3, and a
  // domain of 0 to 1 gives bounds 0 and 3.
  s.scale_minimum = c * s.domain[0];
  s.scale_maximum = c * s.domain[1];
  s.scale_range = s.scale_maximum - s.scale_minimum;
  t.low = s.scale_minimum;
  t.high = s.scale_maximum;
  t.range = s.scale_range;
  if (document) ov_update_vertices(document, view, type == 7 ? 6 : 0x14, 0, &t);
}

}  // namespace

OV3_API int ov_display_radiosity_solution(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view) {
  // A host that follows the solution itself redraws on this report.
  int answer = 0;
  if (ov_try_host_progress(&answer, 2, document, view, 1001, 0.0f)) return 1;
  if (!view) return 1;
  {
    // The lock covers only this write; the trace and the waiting redraw below run without it.
    OvViewLockGuard guard(ov_view_lock());
    view->display_type = 5;
  }
  view->adaptation_luminance = ov_get_world_log_avg_luminance(document, view);
  _OV3_RAD_TONE& t = ov_display_state().vertex_tone;
  get_tone_operator(view->adaptation_luminance, &t.scale, &t.tone_param, 1.1, 1.0);
  t.final_scale = 1.0;
  t.realistic = 1;
  t.use_range = 0;
  ov_update_vertices(document, view, 6, 0, &t);
  send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 3, OV3_SEND_WAIT);
  return 1;
}

OV3_API int ov_change_display_type(int, int type) {
  // Sent along with the redraw message. Unknown types return 0 here, before any state has changed.
  int argument;
  switch (type) {
    case 1: argument = 9; break;
    case 2: argument = 35; break;
    case 5:
    case 6:
    case 7:
    case 8: argument = 1; break;
    default: return 0;
  }
  _OV3_RENDER_VIEW* view;
  int previous;
  {
    OvViewLockGuard guard(ov_view_lock());
    view = ov_display_mailbox()->view;
    if (!view) return 0;
    previous = view->display_type;
    // Types 7 and 8 are stored only after colour_analysis, so the view is not marked as an
    // analysis before its scale and vertices are ready.
    if (type != 7 && type != 8) view->display_type = type;
  }
  OvDisplayState& s = ov_display_state();
  // Clearing the flag makes the restore happen once, so a later change to type 1 or 6 does not
  // bring back an outdated tone.
  if ((type == 1 || type == 6) && s.tone_saved) {
    s.vertex_tone = s.saved_tone;
    s.tone_saved = false;
  }
  if (type == 7 || type == 8) {
    colour_analysis(ov_display_mailbox()->document, view, type, previous);
    OvViewLockGuard guard(ov_view_lock());
    view->display_type = type;
  }
  ov_host_change_cursor(ov_display_state().wait_cursor);
  send_display_msg(OV3_DISPLAY_REDRAW_MODEL, argument, OV3_SEND_WAIT);
  ov_host_change_cursor(LoadCursorW(nullptr, IDC_ARROW));
  return 1;
}

// ---- Legend and cursor read-out -----------------------------------------------------------------------

int ov_legend_label(const _OV3_RENDER_VIEW* view, int k, WCHAR* text, int chars) {
  const OvDisplayState& s = ov_display_state();
  // Labels split the range into eight equal steps: bounds 100 and 300 give 200 at k = 4. On a
  // logarithmic scale with bounds 0 and 3, k = 4 gives the exponent 1.5 and prints 31.623 when the
  // units are 1.
  double value = s.scale_minimum + k * s.scale_range / 8.0;
  if (logarithmic(view) && value > 0.0 && s.scale_maximum > 1e-6) value = std::pow(10.0, value);
  return u16snprintf(text, static_cast<size_t>(chars), u"%.5g", value * s.units);
}

int ov_draw_legend(_OV3_RENDER_VIEW* view, HWND window) {
  RECT client;
  if (!GetClientRect(window, &client)) return 0;
  const int width = client.right - client.left + 1;
  // Leaves a margin of 25 pixels at each side. At least two columns are needed because the colour
  // loop divides by n - 1.
  const int n = width - 50;
  if (n < 2) return 0;
  void* bits_pointer = nullptr;
  int row_length = 0, depth = 0;
  HBITMAP strip = ov_make_dib_section(&bits_pointer, &row_length, &depth, width, kLegendHeight);
  if (!strip || !bits_pointer) {
    if (strip) DeleteObject(strip);
    return 0;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old_bitmap = SelectObject(dc, strip);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(WHITE_PEN));
  Rectangle(dc, 0, 0, width, kLegendHeight);
  // GDI may batch its calls, so the rectangle has to be finished before the colour bar is written
  // straight into the bitmap's memory.
  GdiFlush();

  // The colour bar, rows 25 to 49 of the strip (the DIB's rows run from the bottom).
  BYTE* bits = static_cast<BYTE*>(bits_pointer);
  std::vector<BYTE> row(static_cast<size_t>(3) * n);
  for (int i = 0; i < n; ++i) {
    float rgb[3];
    ov_pseudocolor_rgb(static_cast<double>(i) / (n - 1), rgb);
    for (int c = 0; c < 3; ++c) row[3 * i + c] = static_cast<BYTE>(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f + 0.5f);
  }
  for (int y = 25; y <= 49; ++y) {
    // Strip row 25 is therefore memory row 74, and row 49 is memory row 50.
    BYTE* line = bits + static_cast<ptrdiff_t>(kLegendHeight - 1 - y) * row_length;
    for (int i = 0; i < n; ++i) {
      const BYTE* c = &row[3 * i];
      if (depth <= 8) {
        line[25 + i] = static_cast<BYTE>(dither(25 + i, y, c[0], c[1], c[2]));
      } else {
        BYTE* p = line + 3 * (25 + i);
        // A 24-bit DIB stores its channels as blue, green, red.
        p[0] = c[2];
        p[1] = c[1];
        p[2] = c[0];
      }
    }
  }

  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  for (int k = 0; k <= 8; ++k) {
    const int x = static_cast<int>(k * n / 8.0 + 25.5);
    // Odd labels sit above the bar and even ones inside it, which gives neighbouring numbers twice
    // the width before they collide.
    const int baseline = k & 1 ? 20 : 40;
    WCHAR text[64];
    ov_legend_label(view, k, text, 64);
    draw_label(dc, x, baseline, text);
    MoveToEx(dc, x, baseline + 1, nullptr);
    // LineTo leaves out its end point, so the tick stops on row 49, the last row of the bar.
    LineTo(dc, x, 50);
  }

  HDC target = GetDC(window);
  if (target) {
    BitBlt(target, 0, client.bottom - kLegendHeight, width, kLegendHeight, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, target);
  }
  // The original objects go back first, because a bitmap cannot be deleted while it is selected
  // into a device context.
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_bitmap);
  DeleteDC(dc);
  DeleteObject(strip);
  return 1;
}

OV3_API int ov_display_get_cursor_value(int, HWND text_window, HWND render_window, int x, int y) {
  if (!text_window || ov_display_pending_get()) return 0;
  RECT client;
  GetClientRect(render_window, &client);
  float rgb[3] = {0.0f, 0.0f, 0.0f};
  // Rows are counted from the bottom for the read: in a client area 600 high, y = 100 becomes 500.
  // The message carries the address of these locals, so the send must wait until the pixel has
  // been delivered.
  intptr_t words[5] = {x, client.bottom - y, 1, 1, reinterpret_cast<intptr_t>(rgb)};
  send_display_msg(OV3_DISPLAY_GL_READ_PIXEL, reinterpret_cast<intptr_t>(words), OV3_SEND_WAIT);
  float hsv[3];
  RGBtoHSV(rgb, hsv);
  const OvDisplayState& s = ov_display_state();
  // Inverts the colour scale through the hue: 0 is the maximum and 260 the minimum. With bounds
  // 100 and 300, a hue of 130 gives 200.
  double value = (1.0 - hsv[0] / 260.0) * s.scale_range + s.scale_minimum;
  _OV3_RENDER_VIEW* view;
  {
    OvViewLockGuard guard(ov_view_lock());
    view = ov_display_mailbox()->view;
  }
  if (logarithmic(view)) value = std::pow(10.0, value);
  WCHAR text[64];
  u16snprintf(text, 64, u"%#10.5g", value * s.units);
  SetWindowTextW(text_window, text);
  return 1;
}
