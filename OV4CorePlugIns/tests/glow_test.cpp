// The glow: its weight by colour distance, the run that leaves unmatched images alone, its state
// text and the preview of a dialog's values.
#include <gtest/gtest.h>

#include "glow.h"
#include "test_image.h"
#include "effect_probe.h"

#include <string>

namespace {

using test_pep::BoundEffect;
using test_pep::TestImage;

// The weight of one pixel of an image, as a run over it asks for it.
class GlowWeights : public COV4GlowPlugIn {
 public:
  float at(TestImage& image, int x, int y) {
    m_bits = image.Bits();
    m_lineLength = image.lineLength;
    m_bytesPerPixel = image.bytesPerPixel;
    m_red = 0, m_green = 1, m_blue = 2;
    float colour[3];
    return PixelWeight(x, y, colour);
  }
};

std::string state_of(COV4PostEffectPlugIn& effect) {
  ULONG length = 0;
  EXPECT_TRUE(effect.WriteState(nullptr, length));
  std::string text(length, '\0');
  EXPECT_TRUE(effect.WriteState(text.data(), length));
  return text.c_str();
}

TEST(Glow, WeightFallsLinearlyWithColourDistanceAndTakesTheBestEntry) {
  TestImage image(4, 1);
  image.set(0, 0, 255, 0, 0);
  image.set(1, 0, 255, 66, 0);   // 66 / 441.7 = 0.1494 from red
  image.set(2, 0, 255, 133, 0);  // 0.3011 from red: past the sensitivity
  image.set(3, 0, 0, 0, 255);
  GlowWeights glow;
  glow.m_colors = {{RGB(255, 0, 0), 0.3, 1}};
  EXPECT_FLOAT_EQ(glow.at(image, 0, 0), 1.0f);
  EXPECT_NEAR(glow.at(image, 1, 0), 1.0 - 66.0 * 0.002263980076975323 / 0.3, 1e-6);
  EXPECT_NEAR(glow.at(image, 1, 0), 0.5, 0.005);
  EXPECT_FLOAT_EQ(glow.at(image, 2, 0), 0.0f);
  // A second entry matching pixel 1 better wins; weights never add.
  glow.m_colors.push_back({RGB(255, 66, 0), 0.1, 1});
  EXPECT_FLOAT_EQ(glow.at(image, 1, 0), 1.0f);
  EXPECT_FLOAT_EQ(glow.at(image, 0, 0), 1.0f);
  glow.m_colors[1].color = RGB(255, 33, 0);  // 0.0747 from pixel 1: 0.253 against red's 0.502
  EXPECT_NEAR(glow.at(image, 1, 0), 1.0 - 66.0 * 0.002263980076975323 / 0.3, 1e-6);
  glow.m_colors[1].sensitivity = 0.3;  // now 0.751 against 0.502
  EXPECT_NEAR(glow.at(image, 1, 0), 1.0 - 33.0 * 0.002263980076975323 / 0.3, 1e-6);
  // Disabled entries and those without sensitivity count for nothing.
  glow.m_colors = {{RGB(0, 0, 255), 0.3, 0}, {RGB(0, 0, 255), 0.0, 1}, {RGB(0, 0, 255), -1.0, 1}};
  EXPECT_FLOAT_EQ(glow.at(image, 3, 0), 0.0f);
}

TEST(Glow, TheDefaultListLeavesTheImageAndAnEnabledColourGlows) {
  TestImage image(64, 64);
  for (int y = 28; y < 36; ++y)
    for (int x = 28; x < 36; ++x) image.set(x, y, 255, 255, 255);
  image.set(10, 10, 255, 0, 0);
  const std::vector<unsigned char> before = image.bits;
  BoundEffect<COV4GlowPlugIn> bound(image);
  ASSERT_TRUE(bound.effect);
  ASSERT_TRUE(bound.effect->ProcessImage());
  EXPECT_EQ(image.bits, before);
  bound.effect->m_colors[0].enabled = 1;  // white
  ASSERT_TRUE(bound.effect->ProcessImage());
  EXPECT_NE(image.bits, before);
  EXPECT_GT(image.pixel(26, 32)[0], 0);
  EXPECT_EQ(image.pixel(10, 10)[1], 0);  // the red pixel matched nothing and got no halo of its own
}

TEST(Glow, StateKeepsTheListAndRefusesIncompleteTexts) {
  TestImage image(4, 4);
  BoundEffect<COV4GlowPlugIn> bound(image);
  ASSERT_TRUE(bound.effect);
  COV4GlowPlugIn& glow = *bound.effect;
  const std::string defaults = state_of(glow);
  EXPECT_EQ(defaults.rfind("<sensitivity = 0.100000><area_value = 1.000000><gain = 1.000000><color = 0>"
                           "<color_list_count = 10><red_color_0 = 255><green_color_0 = 255><blue_color_0 = 255>"
                           "<enabled_0 = 0><sensitivity_0 = 0.01>",
                           0),
            0u);
  EXPECT_NE(defaults.find("<sensitivity_9 = 0.01>"), std::string::npos);
  glow.m_colors.clear();
  ASSERT_TRUE(glow.ReadState(defaults.c_str(), ULONG(defaults.size())));
  ASSERT_EQ(glow.m_colors.size(), 10u);
  for (const OV4GlowColor& c : glow.m_colors) {
    EXPECT_EQ(c.color, RGB(255, 255, 255));
    EXPECT_DOUBLE_EQ(c.sensitivity, 0.01);
    EXPECT_EQ(c.enabled, 0);
  }
  // Each colour byte is taken modulo 256.
  const std::string one = "<sensitivity = 0.2><area_value = 2><gain = 3><color = 0><color_list_count = 1>"
                          "<red_color_0 = 257><green_color_0 = 2><blue_color_0 = 3><enabled_0 = 1><sensitivity_0 = 0.25>";
  ASSERT_TRUE(glow.ReadState(one.c_str(), 0));
  ASSERT_EQ(glow.m_colors.size(), 1u);
  EXPECT_EQ(glow.m_colors[0].color, RGB(1, 2, 3));
  EXPECT_FLOAT_EQ(glow.m_area, 2.0f);
  // A count above the entries: false, with the entries read so far.
  const std::string short_list = "<sensitivity = 0.1><area_value = 1><gain = 1><color = 0><color_list_count = 3>"
                                 "<red_color_0 = 1><green_color_0 = 1><blue_color_0 = 1><enabled_0 = 1><sensitivity_0 = 0.1>"
                                 "<red_color_1 = 2><green_color_1 = 2><blue_color_1 = 2><enabled_1 = 0><sensitivity_1 = 0.2>";
  EXPECT_FALSE(glow.ReadState(short_list.c_str(), 0));
  ASSERT_EQ(glow.m_colors.size(), 2u);
  EXPECT_EQ(glow.m_colors[1].color, RGB(2, 2, 2));
  // Without the "color" item the text is refused.
  EXPECT_FALSE(glow.ReadState("<sensitivity = 0.1><area_value = 1><gain = 1><color_list_count = 0>", 0));
  // Null and empty texts leave the list as it is.
  glow.m_colors = {{RGB(9, 9, 9), 0.2, 1}};
  EXPECT_FALSE(glow.ReadState(nullptr, 0));
  EXPECT_FALSE(glow.ReadState("", 0));
  ASSERT_EQ(glow.m_colors.size(), 1u);
  glow.SetToDefault();
  EXPECT_EQ(state_of(glow), defaults);
}

TEST(Glow, APreviewRunsTheHostWithTheDialogsValuesAndKeepsTheSettings) {
  TestImage image(8, 8);
  BoundEffect<COV4GlowPlugIn> bound(image);
  ASSERT_TRUE(bound.effect);
  COV4GlowPlugIn& glow = *bound.effect;
  glow.SetOn(false);
  const std::string before = state_of(glow);
  COV4GlowSettingsDlg dialog(&glow, nullptr);
  dialog.m_area = 3.0, dialog.m_gain = 2.0, dialog.m_colors = {{RGB(1, 2, 3), 0.2, 1}};
  std::string seen;
  bool seenOn = false;
  image.onUpdate = [&] {
    seen = state_of(glow);
    seenOn = glow.On();
    return false;
  };
  EXPECT_FALSE(glow.PreviewGlowSettings(&dialog));
  EXPECT_EQ(image.updates, 1);
  EXPECT_TRUE(seenOn);
  EXPECT_NE(seen.find("<area_value = 3.000000><gain = 2.000000><color = 0><color_list_count = 1><red_color_0 = 1>"),
            std::string::npos);
  EXPECT_EQ(state_of(glow), before);
  EXPECT_FALSE(glow.On());
}

}  // namespace
