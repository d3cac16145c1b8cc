// Tone operators, the luminance histogram and its curve, and exposure calibration from an image.
#include "ov3/tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "image/gamma.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/light.h"
#include "ov3/ray.h"

namespace {

// A view on a zeroed document that uses the simple operator until a test asks for the histogram.
struct ToneView {
  std::unique_ptr<_OV3_DOCUMENT> doc = std::make_unique<_OV3_DOCUMENT>();
  std::unique_ptr<_OV3_RENDER_VIEW> view = std::make_unique<_OV3_RENDER_VIEW>();

  ToneView() {
    doc->daylight_tone[0] = doc->daylight_tone[1] = 1.0f;
    view->document = doc.get();
    view->contrast = 0.5f;
    ov_build_gamma_tables();
  }
  ~ToneView() { ov_free_histogram(view->histogram); }

  void reset(int width, int height) {
    const int size[2] = {width, height};
    ASSERT_EQ(1, ov_reset_histogram(view.get(), size));
  }
};

// 1000 samples: 900 at 1 cd/m2 and 100 at 100, with the curve adapted to 10. The range widens by
// 0.01 at each end to -0.01 .. 2.01, so bins are 0.0202 wide; the ceiling is floor(floor(20.2) x 0.2)
// = 4, leaving 4 + 4 samples; with one added to every bin, bins 0 and 99 count 5 and the others 1,
// over a total of 108.
void fill_two_level_histogram(ToneView& t) {
  t.view->tone_operator = OV3_TONE_HISTOGRAM;
  t.reset(512, 512);
  for (int i = 0; i < 900; ++i) ASSERT_EQ(1, ov_histogram_add_sample(t.view.get(), 1.0));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(1, ov_histogram_add_sample(t.view.get(), 100.0));
  ASSERT_EQ(1, ov_build_histogram_curve(t.view.get(), 10.0));
}

double cumulative_of_two_level(int bin) { return bin == 0 ? 0.0 : (4.0 + bin) / 108.0; }


void pack(_OV3_IMAGE_BUFFER* image, int x, int y, float r, float g, float b, bool background = false) {
  _OV3_PIXEL_COMPONENTS c{};
  float* target = background ? c.background : c.surface;
  target[0] = r, target[1] = g, target[2] = b;
  ov_pack_internal_pixel(image, &c, ov_image_buffer_pixel(image, x, y));
}

}  // namespace

TEST(ToneOperator, PowerLawFromLuminance) {
  struct Case {
    double luminance, b, c;
    double scale, exponent;
  };
  const Case cases[] = {
      {100.0, 1.0, 1.0, 0.0028532140, 0.8859128096},
      {100.0, 2.0, 3.0, 3 * 0.0028532140, 2 * 0.8859128096},
      {1.0, 1.0, 1.0, 0.2022088216, 0.6953939258},    // below 10: the scale is damped by 0.9^(1 - e)
      {0.01, 1.0, 1.0, 1.6366239694, 0.5048750420},
  };
  for (const Case& c : cases) {
    double scale = 0, exponent = 0;
    EXPECT_EQ(1, get_tone_operator(c.luminance, &scale, &exponent, c.b, c.c));
    EXPECT_NEAR(c.scale, scale, 1e-9 * c.c) << c.luminance;
    EXPECT_NEAR(c.exponent, exponent, 1e-9) << c.luminance;
  }
  double scale = 7, exponent = 7;
  EXPECT_EQ(0, get_tone_operator(0.0, &scale, &exponent, 1.1, 1.1));
  EXPECT_EQ(1.0, scale);
  EXPECT_EQ(1.0, exponent);
}

TEST(ToneOperator, ViewOperatorsTakeTheDocumentsFactors) {
  const double f = static_cast<double>(1.1f);
  struct Case {
    int render_method, daylight;
    double b, c;
  };
  const Case cases[] = {
      {0, 0, f, f}, {1, 1, f, 1.0}, {2, 0, f, 1.0}, {0, 1, 0.7, 1.3}, {0, 0x6, 0.7, 1.3}, {0, 0x2, f, f},
  };
  for (const Case& c : cases) {
    ToneView t;
    t.doc->render_method = c.render_method;
    t.doc->daylight = c.daylight;
    t.doc->daylight_tone[0] = 0.7f;
    t.doc->daylight_tone[1] = 1.3f;
    t.view->adaptation_luminance = 50.0;
    t.view->world_luminance = 200.0;
    EXPECT_EQ(1, ov_get_raytrace_tone_op_from_world_lum(t.view.get()));
    double scale, exponent;
    get_tone_operator(50.0, &scale, &exponent, static_cast<float>(c.b), static_cast<float>(c.c));
    EXPECT_DOUBLE_EQ(scale, t.view->surface_scale) << c.render_method << " " << c.daylight;
    EXPECT_DOUBLE_EQ(exponent, t.view->surface_exponent) << c.render_method << " " << c.daylight;
    get_tone_operator(200.0, &scale, &exponent, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(scale, t.view->background_scale);
    EXPECT_DOUBLE_EQ(exponent, t.view->background_exponent);
  }
  // Uncalibrated: both operators neutral.
  ToneView t;
  t.view->world_luminance = 200.0;
  t.view->surface_scale = t.view->background_exponent = 5.0;
  EXPECT_EQ(1, ov_set_raytrace_tone_operator(t.view.get()));
  EXPECT_EQ(1.0, t.view->surface_scale);
  EXPECT_EQ(1.0, t.view->surface_exponent);
  EXPECT_EQ(1.0, t.view->background_scale);
  EXPECT_EQ(1.0, t.view->background_exponent);
}

TEST(ToneOperator, SimpleMapping) {
  ToneView t;
  struct Case {
    float in[3];
    double exponent, scale;
    float contrast;
    int no_contrast;
    float out[3];
    int result;
  };
  const Case cases[] = {
      // Largest channel clamped to 1 before the display exponent 0.45454545.
      {{2, 1, 0.5f}, 1, 1, 0.5f, 1, {1, 0.72974006f, 0.53252055f}, 1},
      {{0.5f, 0.25f, 0.125f}, 1, 1, 0.5f, 1, {0.72974006f, 0.53252055f, 0.38860157f}, 1},
      // Contrast 0.4 is neutral; 0.5 raises the largest channel to 1.1 and scales the others alike.
      {{0.5f, 0.25f, 0.125f}, 1, 1, 0.4f, 0, {0.72974006f, 0.53252055f, 0.38860157f}, 1},
      {{0.5f, 0.25f, 0.125f}, 1, 1, 0.5f, 0, {0.70710678f, 0.51600414f, 0.37654889f}, 1},
      // Exponent and scale act on the largest channel: 0.25^2 x 4 = 0.25.
      {{0.125f, 0.25f, 0}, 2, 4, 0.5f, 1, {0.38860157f, 0.53252055f, 0}, 1},
      {{0, 0, 1e-11f}, 1, 1, 0.5f, 1, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    t.view->contrast = c.contrast;
    float rgb[3] = {c.in[0], c.in[1], c.in[2]};
    EXPECT_EQ(c.result, ov_tone_map_pixel(t.view.get(), c.exponent, c.scale, rgb, c.no_contrast));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.out[i], rgb[i], 1e-6) << c.in[0] << " channel " << i;
  }

  // The histogram operator before any histogram was made maps through the same power law.
  t.view->tone_operator = OV3_TONE_HISTOGRAM;
  for (const Case& c : cases) {
    t.view->contrast = c.contrast;
    float rgb[3] = {c.in[0], c.in[1], c.in[2]};
    EXPECT_EQ(c.result, ov_tone_map_pixel(t.view.get(), c.exponent, c.scale, rgb, c.no_contrast));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.out[i], rgb[i], 1e-6) << c.in[0] << " channel " << i;
  }

  // Back: the largest channel through the power law, the others keep their share of it.
  float rgb[3] = {0.25f, 1.0f, -0.5f};
  EXPECT_EQ(1, ov_inverse_tone_map_pixel(t.view.get(), 2.0, 0.5, rgb));
  EXPECT_NEAR(0.25 * std::sqrt(2.0), rgb[0], 1e-6);
  EXPECT_NEAR(std::sqrt(2.0), rgb[1], 1e-6);
  EXPECT_EQ(0.0f, rgb[2]);
}

TEST(ToneHistogram, CapacityKeepingAndFullness) {
  ToneView t;
  t.reset(100, 50);
  _OV3_HISTOGRAM* h = t.view->histogram;
  EXPECT_EQ(116 * 66 / 256, h->capacity);
  EXPECT_TRUE(t.view->status & OV3_VIEW_LUMINANCE_MEASURED);
  EXPECT_EQ(1e12f, h->min_log);
  EXPECT_EQ(0.0f, h->max_log);

  EXPECT_EQ(1, ov_histogram_add_sample(t.view.get(), 1e-11));  // stored as log 0
  EXPECT_EQ(1, ov_histogram_add_sample(t.view.get(), 0.01));
  EXPECT_EQ(0.0f, h->samples[0]);
  EXPECT_NEAR(-2.0f, h->samples[1], 1e-6);
  EXPECT_NEAR(-2.0f, h->min_log, 1e-6);
  EXPECT_EQ(0.0f, h->max_log);
  EXPECT_NEAR(1e-11f, h->min_luminance, 1e-17);
  EXPECT_NEAR(0.01f, h->max_luminance, 1e-9);
  while (h->count < h->capacity) ASSERT_EQ(1, ov_histogram_add_sample(t.view.get(), 5.0));
  EXPECT_EQ(0, ov_histogram_add_sample(t.view.get(), 5.0));

  // A kept exposure with samples refuses every change; without samples it is released on reset.
  t.view->tone_flags = OV3_TONE_KEEP_EXPOSURE;
  EXPECT_EQ(1, ov_view_exposure_kept(t.view.get()));
  const int size[2] = {100, 50};
  EXPECT_EQ(-1, ov_reset_histogram(t.view.get(), size));
  EXPECT_EQ(-1, ov_histogram_add_sample(t.view.get(), 5.0));
  EXPECT_EQ(-1, ov_build_histogram_curve(t.view.get(), 1.0));
  EXPECT_EQ(h, t.view->histogram);
  h->count = 0;
  EXPECT_EQ(1, ov_reset_histogram(t.view.get(), size));
  EXPECT_EQ(0, t.view->tone_flags & OV3_TONE_KEEP_EXPOSURE);
  EXPECT_EQ(0, ov_build_histogram_curve(t.view.get(), 1.0));  // no samples yet

  t.view->status = 0;
  t.view->tone_flags = OV3_TONE_KEEP_EXPOSURE;
  EXPECT_EQ(0, ov_view_exposure_kept(t.view.get()));
}

TEST(ToneHistogram, CurveIsTheCappedCumulativeShare) {
  ToneView t;
  fill_two_level_histogram(t);
  const _OV3_HISTOGRAM* h = t.view->histogram;
  EXPECT_NEAR(-0.01f, h->min_log, 1e-6);
  EXPECT_NEAR(2.01f, h->max_log, 1e-6);
  EXPECT_NEAR(0.0202f, h->bin_width, 1e-7);
  EXPECT_EQ(1.0f, h->exponent);
  EXPECT_EQ(5, h->bins[0].count);
  EXPECT_EQ(1, h->bins[50].count);
  EXPECT_EQ(5, h->bins[99].count);
  for (int k : {0, 1, 50, 51, 99}) {
    EXPECT_NEAR(-0.01 + k * 0.0202, h->bins[k].log_start, 1e-5) << k;
    EXPECT_NEAR(cumulative_of_two_level(k), h->bins[k].unadjusted, 1e-6) << k;
  }
  // Neutral brightness and contrast: the adjusted curve differs only in the bins below log 1, which
  // are darkened by (log start + 3) / 4.
  for (int k = 1; k < OV3_HISTOGRAM_BINS; ++k) {
    const _OV3_HISTOGRAM_BIN& bin = h->bins[k];
    const double dark = bin.log_start < 1.0f ? (bin.log_start + 3.0) * 0.25 : 1.0;
    EXPECT_NEAR(bin.unadjusted * dark, bin.value, 1e-6) << k;
  }
  EXPECT_EQ(1.0f, h->dark_factor);

  // Brightness 1 lowers the exponent to 0.5; contrast 0.7 bends the curve through the gain 0.3.
  t.view->brightness = 1.0f;
  t.view->contrast = 0.7f;
  EXPECT_EQ(1, ov_modify_histogram(t.view.get()));
  const double u = cumulative_of_two_level(80);
  const double d = (1.0 - 2.0 * u) * (1.0 / 0.3 - 2.0);
  const double gained = u >= 0.5 ? (d - u) / (d - 1.0) : u / (d + 1.0);
  EXPECT_NEAR(std::sqrt(gained), h->bins[80].value, 1e-5);
  EXPECT_NEAR(u, h->bins[80].unadjusted, 1e-6);
}

TEST(ToneHistogram, DimScenesGetASteeperCurve) {
  struct Case {
    double adaptation;
    float exponent;
  };
  for (const Case& c : {Case{1e-5, 1.5f}, Case{1e-4, 1.5f}, Case{0.1, 1.2f}, Case{10.0, 1.0f}, Case{1e4, 1.0f}}) {
    ToneView t;
    t.reset(64, 64);
    ov_histogram_add_sample(t.view.get(), 1.0);
    ov_histogram_add_sample(t.view.get(), 2.0);
    ASSERT_EQ(1, ov_build_histogram_curve(t.view.get(), c.adaptation));
    EXPECT_NEAR(c.exponent, t.view->histogram->exponent, 1e-6) << c.adaptation;
  }
}

TEST(ToneHistogram, MappingThroughTheCurveAndBack) {
  ToneView t;
  fill_two_level_histogram(t);
  const double bright = std::pow(10.0, 1.5);  // 74.75 bins above the minimum
  const float t_bright = static_cast<float>((78.0 + 0.7524752) / 108.0);
  struct Case {
    float in[3];
    int no_contrast;
    float out[3];
    int result;
  };
  const float b = static_cast<float>(bright);
  const float half = static_cast<float>(std::pow(0.5, 1 / 2.2));
  const float dim = static_cast<float>(std::pow(10.0, 0.5));  // a darkened bin: 25.25 bins up
  const float t_dim = static_cast<float>((29.0 + 0.2475248) / 108.0);
  const float dark25 = static_cast<float>((-0.01 + 25 * 0.0202 + 3) * 0.25);
  const float dark26 = static_cast<float>((-0.01 + 26 * 0.0202 + 3) * 0.25);
  const float t_dim_adjusted =
      static_cast<float>(29.0 / 108.0 * dark25 + 0.2475248 * (30.0 / 108.0 * dark26 - 29.0 / 108.0 * dark25));
  const Case cases[] = {
      {{b, b, b}, 0, {t_bright, t_bright, t_bright}, 1},
      {{b, b / 2, 0}, 0, {t_bright, t_bright * half, 0}, 1},
      {{dim, dim, dim}, 1, {t_dim, t_dim, t_dim}, 1},
      {{dim, dim, dim}, 0, {t_dim_adjusted, t_dim_adjusted, t_dim_adjusted}, 1},
      {{1000, 1000, 1000}, 0, {1, 1, 1}, 1},  // above the range: the dark factor
      {{0.5f, 0.5f, 0.5f}, 0, {0, 0, 0}, 0},  // below the range
      {{0, 0, 0}, 0, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    float rgb[3] = {c.in[0], c.in[1], c.in[2]};
    EXPECT_EQ(c.result, ov_tone_map_pixel(t.view.get(), 1.0, 1.0, rgb, c.no_contrast)) << c.in[0];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.out[i], rgb[i], 2e-3) << c.in[0] << " channel " << i;
  }

  // The top of the curve: a white background lies just inside the histogram's range; a colour too dim
  // for the curve's first bin comes back from its foot.
  float white[3] = {1, 1, 1};
  EXPECT_EQ(1, ov_inverse_tone_map_pixel(t.view.get(), 1.0, 1.0, white));
  for (float v : white) EXPECT_NEAR(std::pow(10.0, 2.01 - 0.001 * 0.0202), v, 1e-3);
  float faint[3] = {1e-9f, 1e-9f, 1e-9f};
  EXPECT_EQ(1, ov_inverse_tone_map_pixel(t.view.get(), 1.0, 1.0, faint));
  EXPECT_NEAR(std::pow(10.0, -0.01), faint[0], 1e-3);

  float black[3] = {0, 0, 0};
  EXPECT_EQ(0, ov_inverse_tone_map_pixel(t.view.get(), 1.0, 1.0, black));
  ov_free_histogram(t.view->histogram);
  t.view->histogram = nullptr;
  // Without its histogram the view goes back through the power law, as it maps forward.
  float none[3] = {0.5f, 0.5f, 0.5f}, simple[3] = {0.5f, 0.5f, 0.5f};
  EXPECT_EQ(1, ov_inverse_tone_map_pixel(t.view.get(), 1.0, 1.0, none));
  t.view->tone_operator = 0;
  EXPECT_EQ(1, ov_inverse_tone_map_pixel(t.view.get(), 1.0, 1.0, simple));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(simple[i], none[i]);
}

// What the background shader hands back through the inverse shows again, through the forward map of
// background pixels, as the display colour it was: within one level of 255, under either operator.
TEST(ToneOperator, BackgroundColoursSurviveTheRoundTrip) {
  const int levels[][3] = {{200, 60, 40}, {50, 180, 90}, {70, 90, 210}, {230, 220, 60},
                           {128, 128, 128}, {255, 250, 245}, {12, 9, 3}, {255, 0, 0}};
  ToneView t;
  fill_two_level_histogram(t);
  // The background operator of a scene whose log-average is 120 cd/m2: exponent 0.92, scale 0.0025.
  t.view->adaptation_luminance = t.view->world_luminance = 120.0;
  ASSERT_EQ(1, ov_update_view_tone_operator(t.view.get()));
  const double exponent = t.view->background_exponent, scale = t.view->background_scale;
  ASSERT_NE(1.0, exponent);
  for (int kind : {0, OV3_TONE_HISTOGRAM}) {
    t.view->tone_operator = kind;
    for (const auto& level : levels) {
      float rgb[3];
      for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(std::pow(level[i] / 255.0, 2.2));
      ASSERT_EQ(1, ov_inverse_tone_map_pixel(t.view.get(), exponent, scale, rgb));
      ov_tone_map_pixel(t.view.get(), exponent, scale, rgb, 1);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(level[i], rgb[i] * 255.0f, 1.0f) << "kind " << kind << ": " << level[0] << "," << level[1] << ","
                                                     << level[2] << " channel " << i;
    }
  }
}

TEST(ToneCalibration, MeasuresEvery16thPixel) {
  struct Case {
    int tone_operator, clear;
  };
  for (const Case& c : {Case{OV3_TONE_HISTOGRAM, 1}, Case{0, 0}}) {
    ToneView t;
    t.view->tone_operator = c.tone_operator;
    t.view->brightness = 0.5f;
    _OV3_IMAGE_BUFFER* image = ov_new_image_buffer(28, 28, OV3_IMAGE_PACKED);  // traced 32 x 32
    pack(image, 0, 0, 1, 1, 1);
    pack(image, 16, 0, 200, 0, 0);       // luminance 60; the histogram takes its largest channel
    pack(image, 0, 16, 10, 10, 10, true);  // background light counts too
    // (16, 16) stays black.
    pack(image, 3, 5, 5, 5, 5);          // off the grid
    ov_store_u32_le(ov_image_buffer_pixel(image, 17, 0), 1234);  // the hit word beside a sample

    EXPECT_EQ(1, ov_calibrate_view_exposure(t.doc.get(), t.view.get(), image, 32, 32, nullptr, c.clear));
    const double mean = (std::log10(1.0) + std::log10(60.0) + 1.0) / 3.0;
    EXPECT_NEAR(mean, std::log10(t.view->world_luminance), 3e-3);
    EXPECT_NEAR(mean - 0.5, std::log10(t.view->adaptation_luminance), 3e-3);
    EXPECT_NEAR(1.0, ov_sample_luminance_min, 1e-2);
    EXPECT_NEAR(60.0, ov_sample_luminance_max, 0.5);
    EXPECT_TRUE(t.view->status & OV3_VIEW_LUMINANCE_MEASURED);

    double scale, exponent;
    get_tone_operator(t.view->adaptation_luminance, &scale, &exponent, 1.1f, 1.1f);
    EXPECT_DOUBLE_EQ(scale, t.view->surface_scale);
    get_tone_operator(t.view->world_luminance, &scale, &exponent, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(exponent, t.view->background_exponent);

    const _OV3_HISTOGRAM* h = t.view->histogram;
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(c.tone_operator == OV3_TONE_HISTOGRAM ? 4 : 3, h->count);  // black counts as 0.001
    EXPECT_NEAR(200.0f, h->max_luminance, 1.0f);
    EXPECT_NEAR(c.tone_operator == OV3_TONE_HISTOGRAM ? 0.001f : 1.0f, h->min_luminance, 1e-2f);

    const BYTE* sample = ov_image_buffer_pixel(image, 16, 0);
    EXPECT_EQ(c.clear ? 0 : 1, sample[0] != 0) << "sample kept";
    EXPECT_EQ(c.clear ? 0 : 1234 & 0xff, sample[5]) << "hit word";
    EXPECT_NE(0, ov_image_buffer_pixel(image, 3, 5)[0]) << "off-grid pixel untouched";

    // A traced size beyond the buffer reads only what the buffer holds.
    if (!c.clear) {
      const double world = t.view->world_luminance;
      ov_calibrate_view_exposure(t.doc.get(), t.view.get(), image, 4000, 4000, nullptr, 0);
      EXPECT_DOUBLE_EQ(world, t.view->world_luminance);
      t.view->world_luminance = 0;
      EXPECT_EQ(1, ov_get_raytrace_tone_op(t.view.get(), image));
      EXPECT_DOUBLE_EQ(world, t.view->world_luminance);
    }
    ov_destroy_image_buffer(image);
  }
}

TEST(ToneCalibration, BlackImageAndKeptExposure) {
  ToneView t;
  t.view->adaptation_luminance = t.view->world_luminance = 3.0;
  _OV3_IMAGE_BUFFER* image = ov_new_image_buffer(60, 20, OV3_IMAGE_PACKED);
  EXPECT_EQ(1, ov_calibrate_view_exposure(t.doc.get(), t.view.get(), image, 64, 24, nullptr, 1));
  EXPECT_EQ(0.0, t.view->adaptation_luminance);
  EXPECT_EQ(0.0, t.view->world_luminance);
  EXPECT_EQ(1.0, t.view->surface_scale);
  EXPECT_EQ(1.0, t.view->background_exponent);
  EXPECT_TRUE(t.view->status & OV3_VIEW_LUMINANCE_MEASURED);

  // Kept: a brighter image changes nothing, and its pre-pass samples are not cleared.
  pack(image, 0, 0, 8, 8, 8);
  ov_histogram_add_sample(t.view.get(), 8.0);
  t.view->tone_flags = OV3_TONE_KEEP_EXPOSURE;
  EXPECT_EQ(0, ov_calibrate_view_exposure(t.doc.get(), t.view.get(), image, 64, 24, nullptr, 1));
  EXPECT_EQ(0.0, t.view->world_luminance);
  EXPECT_NE(0, ov_image_buffer_pixel(image, 0, 0)[0]);
  ov_destroy_image_buffer(image);
}

TEST(ToneCalibration, BackgroundSeesTheSkyUnderTheSun) {
  struct Case {
    int daylight;
    float added;
  };
  for (const Case& c : {Case{0x1, 3.0f}, Case{0x4, 3.0f}, Case{0x2, 0.0f}, Case{0, 0.0f}}) {
    ToneView t;
    _OV3_SUNSKY sky{};
    sky.computed_sky_intensity = 5.0;
    t.doc->sunsky = &sky;
    t.doc->daylight = c.daylight;
    _OV3_RAY ray{};
    ray.weights[0] = 1.0;
    ray.weights[1] = 0.5;
    ray.display_color[0] = ray.display_color[1] = ray.display_color[2] = 0.1f;
    EXPECT_EQ(1, ov_calibration_background(t.doc.get(), &ray));
    EXPECT_NEAR(0.1f + c.added, ray.display_color[0], 1e-6) << c.daylight;
    EXPECT_NEAR(0.1f + c.added / 2, ray.display_color[1], 1e-6) << c.daylight;
    EXPECT_NEAR(0.1f, ray.display_color[2], 1e-6) << c.daylight;
  }
}
