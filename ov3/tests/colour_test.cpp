// RGB and HSV, the false-colour scale, the colour-bleed limit and the 15/16-bit and 24-bit dithers.
// (The palette dither needs start-up's tables and is exercised with start-up.)
#include "ov3/colour.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Checks colour conversions and dithers against tables of expected numbers. The tests share no
// state: each fills a local array, calls the function under test and compares the result.
// expect_rgb compares three floats by absolute tolerance and serves HSV triples as well as RGB
// ones, so the tolerance has to suit the scale of the largest component. luminance gives the
// weighted sum that the bleed test expects to be preserved.
void expect_rgb(float r, float g, float b, const float* got, const char* what, float tolerance = 1e-5f) {
  EXPECT_NEAR(r, got[0], tolerance) << what;
  EXPECT_NEAR(g, got[1], tolerance) << what;
  EXPECT_NEAR(b, got[2], tolerance) << what;
}

float luminance(const float* c) { return 0.3f * c[0] + 0.6f * c[1] + 0.1f * c[2]; }

}  // namespace

TEST(Colour, HsvToRgbCoversEverySector) {
  struct Case {
    float h, s, v;
    float r, g, b;
  };
  // A partly saturated colour lifts the lowest channel to v * (1 - s): {240, 0.5, 1} gives 0.5 in
  // red and green. With s = 0 the hue has no effect, as the row with hue 200 shows.
  const Case cases[] = {
      {0, 1, 1, 1, 0, 0},        {30, 1, 1, 1, 0.5f, 0},   {60, 1, 1, 1, 1, 0},
      {90, 1, 1, 0.5f, 1, 0},    {120, 1, 1, 0, 1, 0},     {150, 1, 1, 0, 1, 0.5f},
      {210, 1, 1, 0, 0.5f, 1},   {240, 0.5f, 1, 0.5f, 0.5f, 1}, {270, 1, 1, 0.5f, 0, 1},
      {330, 1, 1, 1, 0, 0.5f},   {360, 1, 1, 1, 0, 0},     {200, 0, 0.3f, 0.3f, 0.3f, 0.3f},
  };
  for (const Case& c : cases) {
    const float hsv[3] = {c.h, c.s, c.v};
    // No expected colour holds -1, so a channel that is never written fails the comparison.
    float rgb[3] = {-1, -1, -1};
    EXPECT_EQ(1, HSVtoRGB(hsv, rgb));
    expect_rgb(c.r, c.g, c.b, rgb, std::to_string(c.h).c_str());
  }
  // A hue off the circle leaves the output as it was.
  for (float hue : {-10.0f, 400.0f}) {
    const float hsv[3] = {hue, 1, 1};
    float rgb[3] = {0.25f, 0.5f, 0.75f};
    HSVtoRGB(hsv, rgb);
    // Zero tolerance: the array must come back exactly as it went in, not merely close.
    expect_rgb(0.25f, 0.5f, 0.75f, rgb, "off the circle", 0.0f);
  }
}

TEST(Colour, RgbToHsvAndBack) {
  struct Case {
    float r, g, b;
    float h, s, v;
  };
  // For {0.25, 0.5, 1} the maximum is 1 and the minimum 0.25, so s = 0.75 and the hue is 240 - 60
  // * (0.5 - 0.25) / 0.75 = 220. Greys have no hue and report 0.
  const Case cases[] = {
      {1, 0, 0, 0, 1, 1},     {0, 0, 1, 240, 1, 1},         {0.2f, 0.2f, 0.2f, 0, 0, 0.2f},
      {1, 0, 0.5f, 330, 1, 1}, {0, 0, 0, 0, 0, 0},          {0.5f, 1, 0, 90, 1, 1},
      {0.25f, 0.5f, 1, 220, 0.75f, 1},
  };
  for (const Case& c : cases) {
    const float rgb[3] = {c.r, c.g, c.b};
    float hsv[3];
    EXPECT_EQ(1, RGBtoHSV(rgb, hsv));
    // Looser than the default because floats near 330 lie about 3e-5 apart, more than the default
    // tolerance.
    expect_rgb(c.h, c.s, c.v, hsv, "hsv", 1e-4f);
    float back[3];
    HSVtoRGB(hsv, back);
    expect_rgb(c.r, c.g, c.b, back, "round trip");
  }
  // Hues just below 360 stay below it.
  const float pinkish[3] = {1, 0, 1e-7f};
  float hsv[3];
  RGBtoHSV(pinkish, hsv);
  EXPECT_LE(hsv[0], 359.9999f);

  const float blue[3] = {0, 0, 1};
  RGBtoHSVNormalized(blue, hsv);
  EXPECT_NEAR(240.0 / 360.0, hsv[0], 1e-6);
  // One third of the circle is 120 degrees, pure green.
  const float third[3] = {1.0f / 3.0f, 1, 1};
  float rgb[3];
  HSVtoRGBNormalized(third, rgb);
  expect_rgb(0, 1, 0, rgb, "normalized green", 1e-4f);
}

TEST(Colour, PseudocolourRunsFromVioletToRed) {
  struct Case {
    double v;
    float hue;
  };
  for (const Case& c : {Case{0.0, 260.0f}, Case{0.5, 130.00005f}, Case{1.0, 0.0001f}}) {
    float rgb[3], hsv[3];
    EXPECT_EQ(1, ov_make_pseudocolor(c.v, rgb));
    RGBtoHSV(rgb, hsv);
    EXPECT_NEAR(c.hue, hsv[0], 2e-3) << c.v;
    EXPECT_NEAR(0.8f, hsv[1], 1e-5) << c.v;
    EXPECT_NEAR(0.9f, hsv[2], 1e-5) << c.v;
  }
  float rgb[3];
  ov_pseudocolor_rgb(0.5, rgb);
  // Hue 130 at s = 0.8 and v = 0.9: the lowest channel is 0.9 * 0.2 = 0.18, green is 0.9, and blue
  // is 0.18 + 0.72 * 10 / 60 = 0.3.
  expect_rgb(0.18f, 0.9f, 0.3f, rgb, "v = 0.5");
}

TEST(Colour, ColourBleedKeepsLuminance) {
  struct Case {
    float in[3];
    double limit;
    float out[3];
  };
  // The expected numbers are the channels raised to the limit, then scaled back to the old
  // luminance. In the first row 0.5 to the power 0.25 is 0.8409, the luminance becomes 0.8045, and
  // 0.6 / 0.8045 = 0.7458 scales red.
  const Case cases[] = {
      {{1, 0.5f, 0}, 0.25, {0.74576976f, 0.62711512f, 0}},
      {{0.2f, 0.8f, 0.4f}, 0.0, {0.57478598f, 0.58280969f, 0.57878393f}},  // clamped to 0.01
      {{0.2f, 0.8f, 0.4f}, 1.0, {0.2f, 0.8f, 0.4f}},
      {{3, 2, 1}, 7.0, {3, 2, 1}},                                        // clamped to 1
      {{1e-11f, 0, 0}, 0.25, {1e-11f, 0, 0}},                             // too dark to have a hue
  };
  for (const Case& c : cases) {
    float rgb[3] = {c.in[0], c.in[1], c.in[2]};
    EXPECT_EQ(1, ov_apply_color_bleed(rgb, c.limit));
    expect_rgb(c.out[0], c.out[1], c.out[2], rgb, "bleed", 1e-5f);
    EXPECT_NEAR(luminance(c.in), luminance(rgb), 1e-5) << c.limit;
  }
}

TEST(Colour, Dither16And24RoundByTheMatrix) {
  int r, g, b;
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 4; ++y) {
      // 255 is 8 * 31 + 7, so rounding up would give 32: the result must stop at 31. Likewise 2047
      // must stop at 255 below.
      EXPECT_EQ(31, dither16(x, y, 255, 255, 255, &r, &g, &b));
      EXPECT_EQ(31, r);
      EXPECT_EQ(1, dither16(x, y, 0, 0, 8, &r, &g, &b));
      EXPECT_EQ(0, r);
      EXPECT_EQ(255, dither24(x, y, 2047, 2047, 2047, &r, &g, &b));
      EXPECT_EQ(255, g);
    }
  }
  // Low bits 3 round up only where the matrix entry is below 3.
  struct Case {
    int x, y, level;
  };
  for (const Case& c : {Case{0, 0, 1}, Case{0, 1, 0}, Case{1, 0, 0}, Case{1, 1, 0}, Case{2, 1, 1}, Case{6, 7, 1}}) {
    // 3 and 11 are 0 and 1 whole steps of 8, both with low bits 3, so the two channels round
    // together and stay one level apart.
    dither16(c.x, c.y, 3, 11, 0, &r, &g, &b);
    EXPECT_EQ(c.level, r) << c.x << "," << c.y;
    EXPECT_EQ(c.level + 1, g) << c.x << "," << c.y;
    EXPECT_EQ(0, b);
    EXPECT_EQ(c.level + 100, dither24(c.x, c.y, 803, 0, 803, &r, &g, &b)) << c.x << "," << c.y;
    EXPECT_EQ(c.level + 100, r);
  }
}

TEST(Colour, DisplayAndLinearColoursRoundTripInPlaceAndIntoACopy) {
  const float half[3] = {0.5f, 0.5f, 0.5f};
  float copy[3], linear[3];
  RGB_to_CC(half, copy);
  EXPECT_NEAR(std::pow(0.5, 0.454545454), copy[0], 1e-6);
  CC_to_RGB(copy, linear);
  float in_place[3] = {0.5f, 0.5f, 0.5f};
  RGB_to_CC(in_place, in_place);
  // Exact equality: working in place must do the same arithmetic as writing to a copy.
  EXPECT_EQ(copy[1], in_place[1]);
  CC_to_RGB(in_place, in_place);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(0.5f, linear[i], 1e-6f);
    EXPECT_EQ(linear[i], in_place[i]);
  }
  // The ends stay where they are; a negative channel has no display value.
  const float ends[3] = {0.0f, 1.0f, -0.25f};
  float out[3];
  CC_to_RGB(ends, out);
  EXPECT_EQ(0.0f, out[0]);
  EXPECT_EQ(1.0f, out[1]);
  EXPECT_EQ(0.0f, out[2]);
  RGB_to_CC(ends, out);
  EXPECT_EQ(0.0f, out[2]);
  EXPECT_EQ(1.0f, out[1]);
}
