// The luminance histogram of a view and the tone curve made from its capped cumulative distribution.
#include <algorithm>
#include <cmath>

#include "image/tone_internal.h"
#include "ov3/memory.h"
#include "ov3/noise.h"
#include "ov3/tone.h"

using ov_tone::log10_of;

namespace {

// A histogram without samples counts as none, so a reset may replace it and a curve build refuses
// it.
bool holds_samples(const _OV3_RENDER_VIEW* view) { return view->histogram && view->histogram->count > 0; }

}  // namespace

OV3_API int ov_view_exposure_kept(const _OV3_RENDER_VIEW* view) {
  return (view->tone_flags & OV3_TONE_KEEP_EXPOSURE) && (view->status & OV3_VIEW_LUMINANCE_MEASURED) ? 1 : 0;
}

OV3_API int ov_free_histogram(_OV3_HISTOGRAM* histogram) {
  if (histogram) {
    ov_free(histogram->samples);
    ov_free(histogram);
  }
  return 1;
}

OV3_API int ov_destroy_histogram(_OV3_HISTOGRAM* histogram) { return ov_free_histogram(histogram); }

OV3_API int ov_reset_histogram(_OV3_RENDER_VIEW* view, const int* size) {
  if (ov_view_exposure_kept(view) && holds_samples(view)) return -1;
  // Left set, this flag and the measured status set below would make ov_view_exposure_kept true,
  // and the sampling and curve building that follow would return -1.
  view->tone_flags &= ~OV3_TONE_KEEP_EXPOSURE;
  ov_free_histogram(view->histogram);
  // Cleared before the allocations, so that a failure leaves the view with no histogram and not
  // with a pointer to freed memory.
  view->histogram = nullptr;

  // One sample per 16 x 16 pixels, with room for the partial tiles at the edges.
  const long long capacity = (static_cast<long long>(size[0]) + 16) * (static_cast<long long>(size[1]) + 16) / 256;
  // A 640 x 480 view has 656 * 496 / 256 = 1271 slots, enough for the 40 * 30 = 1200 samples of a
  // walk in steps of 16.
  auto* h = static_cast<_OV3_HISTOGRAM*>(ov_calloc(1, sizeof(_OV3_HISTOGRAM)));
  if (!h) return 0;
  h->samples = capacity > 0 ? static_cast<float*>(ov_calloc(static_cast<int>(capacity), sizeof(float))) : nullptr;
  if (capacity > 0 && !h->samples) {
    ov_free(h);
    return 0;
  }
  h->capacity = h->samples ? static_cast<int>(capacity) : 0;
  h->min_log = 1e12f;
  h->max_log = 0.0f;
  h->min_luminance = 1e12f;
  h->max_luminance = 0.0f;
  h->exponent = 1.0f;
  h->dark_factor = 1.0f;
  view->histogram = h;
  view->status |= OV3_VIEW_LUMINANCE_MEASURED;
  return 1;
}

OV3_API int ov_histogram_add_sample(_OV3_RENDER_VIEW* view, double value) {
  if (ov_view_exposure_kept(view)) return -1;
  _OV3_HISTOGRAM* h = view->histogram;
  if (!h || h->count >= h->capacity) return 0;
  const float log_value = value > 1e-10 ? static_cast<float>(log10_of(value)) : 0.0f;
  h->samples[h->count++] = log_value;
  const float v = static_cast<float>(value);
  h->min_log = std::min(h->min_log, log_value);
  h->max_log = std::max(h->max_log, log_value);
  h->min_luminance = std::min(h->min_luminance, v);
  h->max_luminance = std::max(h->max_luminance, v);
  return 1;
}

OV3_API int ov_build_histogram_curve(_OV3_RENDER_VIEW* view, double adaptation) {
  if (ov_view_exposure_kept(view)) return -1;
  _OV3_HISTOGRAM* h = view->histogram;
  if (!holds_samples(view)) return 0;

  // Dim scenes get a steeper curve: 1.5 at 0.0001 cd/m2 and below, falling to 1 at 10.
  h->adaptation = static_cast<float>(adaptation);
  h->log_adaptation = static_cast<float>(log10_of(adaptation));
  h->exponent = 1.0f;
  h->dark_factor = 1.0f;
  if (adaptation < 10.0) {
    // An adaptation of 0.1 has log -1, so c is 3 and the exponent (5 - 3) * 0.1 + 1 = 1.2. The
    // lower bound also catches an adaptation of 0, whose log is minus infinity.
    const double c = std::max(log10_of(adaptation) + 4.0, 0.0);
    h->exponent = static_cast<float>((5.0 - c) * 0.1 + 1.0);
  }

  // A single-valued range still gets bins of some width.
  float w = (h->max_log - h->min_log) * 0.005f;
  if (w == 0.0f) w = 0.00005f;
  h->max_log += w;
  h->min_log -= w;
  float width = (h->max_log - h->min_log) * 0.01f;
  if (width == 0.0f) width = 0.0001f;
  h->bin_width = width;
  h->inverse_bin_width = 1.0f / width;
  for (int k = 0; k < OV3_HISTOGRAM_BINS; ++k) {
    h->bins[k].log_start = h->min_log + k * width;
    h->bins[k].count = 0;
  }

  for (int i = 0; i < h->count; ++i) {
    const double position = std::floor((h->samples[i] - h->min_log) / width);
    h->bins[static_cast<int>(std::clamp(position, 0.0, OV3_HISTOGRAM_BINS - 1.0))].count++;
  }

  // Capping the bins keeps large uniform areas from stretching the contrast beyond what the eye sees.
  int n = h->count;
  // The cap grows with the bin width, so it limits the samples per unit of log luminance: 1000
  // samples in bins 0.0625 wide give floor(62.5) = 62, then floor(12.4) = 12.
  const int limit = std::max(static_cast<int>(std::floor(std::floor(n * width) * 0.2)), 2);
  for (_OV3_HISTOGRAM_BIN& bin : h->bins) {
    if (bin.count > limit) {
      n -= bin.count - limit;
      bin.count = limit;
    }
  }

  if (n > 0) {
    // The extra count, matched by the 100 in the total, makes the cumulative share rise across
    // empty bins too. Each bin stores the share below it, so the first holds 0.
    for (_OV3_HISTOGRAM_BIN& bin : h->bins) bin.count++;
    const double total = n + 100.0;
    double below = 0.0;
    for (_OV3_HISTOGRAM_BIN& bin : h->bins) {
      bin.cumulative = static_cast<float>(below / total);
      below += bin.count;
    }
  }
  return ov_rebuild_histogram_curve(view);
}

// Starts from the stored cumulative shares and writes each value afresh, so it can be repeated
// after a change of brightness or contrast without new samples and without the darkening adding
// up. A kept exposure does not stop it.
OV3_API int ov_rebuild_histogram_curve(_OV3_RENDER_VIEW* view) {
  _OV3_HISTOGRAM* h = view->histogram;
  if (!h) return 0;
  const double brightness = view->brightness;
  const bool adjust = view->brightness != 0.0f || view->contrast != 0.5f;
  // Brightness -1 gives an exponent of 2, which darkens values between 0 and 1; brightness 1 gives
  // 0.5, which lightens them.
  const double brightness_exponent = brightness < 0.0 ? 1.0 - brightness : std::max(1.0 - brightness * 0.5, 0.0);
  for (_OV3_HISTOGRAM_BIN& bin : h->bins) {
    const double value = std::pow(static_cast<double>(bin.cumulative), static_cast<double>(h->exponent));
    bin.unadjusted = static_cast<float>(value);
    bin.value = adjust ? static_cast<float>(std::pow(ov_gain(value, 1.0 - view->contrast), brightness_exponent))
                       : static_cast<float>(value);
  }
  // Below 10 cd/m2 (log 1) the eye loses sensitivity: darken those bins progressively.
  for (int k = 1; k < OV3_HISTOGRAM_BINS; ++k) {
    if (h->bins[k].log_start >= 1.0f) {
      h->dark_factor = 1.0f;
      break;
    }
    // A bin starting at log -1 gets (-1 + 3) * 0.25 = 0.5, and one at -3 or below gets 0. The last
    // factor stays in the histogram, where histogram_map uses it as the display value above the
    // sampled range.
    h->dark_factor = static_cast<float>(std::max(h->bins[k].log_start + 3.0, 0.0) * 0.25);
    h->bins[k].value *= h->dark_factor;
  }
  return 1;
}

OV3_API int ov_modify_histogram(_OV3_RENDER_VIEW* view) { return ov_rebuild_histogram_curve(view); }
