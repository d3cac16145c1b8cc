// Gamma tables and their lookups.
#include "image/gamma.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

void expect_near3(const float* expected, const float* actual, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(expected[i], actual[i], 1e-5) << what << " channel " << i;
}

}  // namespace

TEST(Gamma, LookupsAtDefaultGamma) {
  ASSERT_EQ(1, ov_build_gamma_tables());
  EXPECT_EQ(2.2, ov_simple_rt_gamma());

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 0.5 reads entry 1023 of the 2048-entry tables; 1 and more saturate; negative and NaN read entry 0.
  struct Case {
    float in;
    int bytes;        // ov_gamma_lookup_color_bytes and, at gamma 2.2, ov_display_gamma_bytes
    float encoded;    // x^(1/2.2)
    float decoded;    // x^2.2
    float display;    // x^(gamma/2.2): the identity at 2.2
  };
  const Case cases[] = {
      {0.5f, 186, 0.7295780f, 0.2174038f, 1023.0f / 2047.0f},
      {1.0f, 255, 1.0f, 1.0f, 1.0f},
      {3.0f, 255, 1.0f, 1.0f, 1.0f},
      {0.0f, 0, 0.0f, 0.0f, 0.0f},
      {-0.25f, 0, 0.0f, 0.0f, 0.0f},
      {nan, 0, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const float in[3] = {c.in, c.in, c.in};
    BYTE bytes[3], display_bytes[3];
    float encoded[3], decoded[3], display[3] = {c.in, c.in, c.in};
    ov_gamma_lookup_color_bytes(in, bytes);
    ov_display_gamma_bytes(in, display_bytes);
    ov_gamma_encode_color(in, encoded);
    ov_gamma_decode_color(in, decoded);
    ov_gamma_lookup_color(display);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(c.bytes, bytes[i]) << c.in;
      EXPECT_EQ(c.bytes, display_bytes[i]) << c.in;
      EXPECT_NEAR(c.encoded, encoded[i], 1e-6) << c.in;
      EXPECT_NEAR(c.decoded, decoded[i], 1e-6) << c.in;
      EXPECT_NEAR(c.display, display[i], 1e-6) << c.in;
    }
  }

  // The byte tables round: 128/255 and 1/255 encode to 186 and 21.
  EXPECT_EQ(186, ov_gamma_encode_256_bytes[128]);
  EXPECT_EQ(21, ov_gamma_encode_256_bytes[1]);
  EXPECT_NEAR(0.7310, ov_gamma_encode_256[128], 1e-4);

  const BYTE bytes[3] = {255, 0, 128};
  float linear[3];
  ov_display_gamma_inverse(bytes, linear);
  const float expected[3] = {1.0f, 0.0f, 0.2195197f};
  expect_near3(expected, linear, "inverse");
}

TEST(Gamma, ChangingTheDisplayGammaRebuildsItsTables) {
  ASSERT_EQ(1, ov_build_gamma_tables());
  // The display gamma is the process's: the tests after this one expect it as start-up left it.
  struct Restore {
    double gamma = ov_simple_rt_gamma();
    ~Restore() { ov_change_simple_rt_gamma(gamma); }
  } restore;
  const float half[3] = {0.5f, 0.5f, 0.5f};
  const BYTE mid[3] = {128, 128, 128};
  struct Case {
    double gamma;
    double stored;     // never below 1
    int display_byte;  // ov_display_gamma_bytes of 0.5
    float lookup;      // ov_gamma_lookup_color of 0.5: exponent gamma / 2.2 with the gamma as given
    float inverse;     // ov_display_gamma_inverse of 128: exponent = the stored gamma
  };
  const Case cases[] = {
      {1.0, 1.0, 127, 0.7295780f, 128.0f / 255.0f},
      {0.5, 1.0, 127, 0.8541534f, 128.0f / 255.0f},
      {2.2, 2.2, 186, 1023.0f / 2047.0f, 0.2195197f},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(1, ov_change_simple_rt_gamma(c.gamma));
    EXPECT_EQ(c.stored, ov_simple_rt_gamma()) << c.gamma;
    BYTE out[3];
    ov_display_gamma_bytes(half, out);
    EXPECT_EQ(c.display_byte, out[0]) << c.gamma;
    float lookup[3] = {0.5f, 0.5f, 0.5f};
    ov_gamma_lookup_color(lookup);
    EXPECT_NEAR(c.lookup, lookup[0], 1e-6) << c.gamma;
    float inverse[3];
    ov_display_gamma_inverse(mid, inverse);
    EXPECT_NEAR(c.inverse, inverse[0], 1e-6) << c.gamma;
  }
  // The material tables never follow the display gamma.
  BYTE bytes[3];
  ov_change_simple_rt_gamma(1.0);
  ov_gamma_lookup_color_bytes(half, bytes);
  EXPECT_EQ(186, bytes[0]);
}
