// The glare run over a test host's image: the halo's shape, the runs that must leave the image as
// it was, progress, byte orders, the photometric weight and the preview of a dialog's values.
#include <gtest/gtest.h>
#include <win32/kernel.h>

#include "glare.h"
#include "test_image.h"

#include <algorithm>
#include <cmath>

namespace {

using test_pep::TestHost;
using test_pep::TestImage;

// A manager over the image with the glare bound to it and switched on.
struct Bound {
  explicit Bound(TestImage& image) {
    const size_t before = GetCorePlugInsApp().PlugIns().size();
    manager.Initialize(&image, &host);
    glare = made<COV4GlarePlugIn>(before, false);
    glare->SetOn(true);
  }
  // The effect of this kind the manager made: the module's glare, or the test's plain-loop one.
  template <class Kind>
  static Kind* made(size_t from, bool plain);
  TestHost host;
  COV4PlugInManager manager;
  COV4GlarePlugIn* glare = nullptr;
};

class PlainLoopGlare;

// 64 x 64 black with a white 3 x 3 block at the centre (rows and columns 31..33).
TestImage bright_block(eOV4PepByteOrder order = eOV4PepRGB, int bytes = 3) {
  TestImage image(64, 64, bytes, order);
  for (int y = 31; y <= 33; ++y)
    for (int x = 31; x <= 33; ++x) image.set(x, y, 255, 255, 255);
  return image;
}

TEST(Glare, ABrightBlockBloomsSymmetricallyAndFadesWithDistance) {
  TestImage image = bright_block();
  const std::vector<unsigned char> before = image.bits;
  Bound bound(image);
  ASSERT_TRUE(bound.glare->ProcessImage());
  // Weight 1 at area 1 and gain 1: A = trunc(64 x 0.2) = 12, C = 6, so the halo of each source
  // pixel fills columns and rows x - 6 .. x + 5.
  int changed = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const unsigned char v = image.pixel(x, y)[0];
      EXPECT_EQ(image.pixel(x, y)[1], v);
      EXPECT_EQ(image.pixel(x, y)[2], v);
      if (v == before[size_t(y) * image.lineLength + size_t(x) * 3]) continue;
      ++changed;
      EXPECT_TRUE(x >= 31 - 6 && x <= 33 + 5 && y >= 31 - 6 && y <= 33 + 5) << x << "," << y;
    }
  EXPECT_GT(changed, 100);
  // Mirror symmetry about the block's centre (32, 32) where the square reaches on both sides.
  for (int y = 27; y <= 37; ++y)
    for (int x = 27; x <= 37; ++x) {
      EXPECT_EQ(image.pixel(x, y)[0], image.pixel(64 - x, y)[0]) << x << "," << y;
      EXPECT_EQ(image.pixel(x, y)[0], image.pixel(x, 64 - y)[0]) << x << "," << y;
      EXPECT_EQ(image.pixel(x, y)[0], image.pixel(y, x)[0]) << x << "," << y;
    }
  // Non-increasing outwards from the block along a row and a diagonal.
  for (int x = 34; x < 63; ++x) EXPECT_GE(image.pixel(x, 32)[0], image.pixel(x + 1, 32)[0]) << x;
  for (int d = 2; d < 30; ++d) EXPECT_GE(image.pixel(32 + d, 32 + d)[0], image.pixel(33 + d, 33 + d)[0]) << d;
  // Progress in tenths, never 0, rising.
  ASSERT_FALSE(image.progress.empty());
  float last = 0.0f;
  for (float p : image.progress) {
    EXPECT_GT(p, last);
    EXPECT_NEAR(p * 10.0f, std::round(p * 10.0f), 1e-4f);
    last = p;
  }
  EXPECT_NEAR(last, 1.0f, 1e-6f);
}

// The halo as the effect has always made it: every target of the square, inside the image or not,
// with an exponential for each.
class PlainLoopGlare : public COV4GlarePlugIn {
 public:
  bool ApplyGlareToPixel(POINT target, POINT source, int size, const float* colour) override {
    if (target.x < 0 || target.x >= m_width || target.y < 0 || target.y >= m_height) return false;
    const int d2 = (source.x - target.x) * (source.x - target.x) + (source.y - target.y) * (source.y - target.y);
    const float sigma = float(size) * 0.16666667f;
    const double g = std::exp(-double(d2) / (2.0 * double(sigma) * double(sigma)));
    unsigned char* in = Bits() + size_t(target.y) * m_lineLength + size_t(target.x) * 3;
    unsigned char* out = m_working + size_t(target.y) * m_lineLength + size_t(target.x) * 3;
    float n[3];
    for (int k = 0; k < 3; ++k) n[k] = std::clamp(float(g * m_gain * 255.0 * colour[k] + (1.0 - g) * in[k]), 0.0f, 255.0f);
    for (int k = 0; k < 3; ++k)
      if (colour[k] > n[k]) return false;
    bool raised = false;
    for (int k = 0; k < 3; ++k)
      if (out[k] < n[k]) out[k] = (unsigned char)n[k], raised = true;
    return raised;
  }
  void SpreadGlare(float weight, int x, int y, const float* colour) override {
    const int a = int(float(m_width) * m_area * weight * 0.2f), b = int(float(a) * m_gain), c = int(b * 0.5),
              d = int(float(c) * 0.95f);
    const POINT source{x, y};
    if (!ApplyGlareToPixel({x, y - d}, source, b, colour) && !ApplyGlareToPixel({x, y + d}, source, b, colour) &&
        !ApplyGlareToPixel({x - d, y}, source, b, colour) && !ApplyGlareToPixel({x + d, y}, source, b, colour))
      return;
    for (int tx = x - c; tx < x + c; ++tx)
      for (int ty = y - c; ty < y + c; ++ty) ApplyGlareToPixel({tx, ty}, source, a, colour);
  }
};

class PlainLoopFactory : public COV4PostEffectPlugInFactory {
 public:
  COV4PostEffectPlugIn* Create() override { return new PlainLoopGlare; }
};
PlainLoopFactory g_plainLoop;  // each manager's chain has both glares

template <class Kind>
Kind* Bound::made(size_t from, bool plain) {
  const auto& live = GetCorePlugInsApp().PlugIns();
  for (size_t i = from; i < live.size(); ++i)
    if ((dynamic_cast<PlainLoopGlare*>(live[i]) != nullptr) == plain) return static_cast<Kind*>(live[i]);
  return nullptr;
}

TEST(Glare, TheClippedHaloGivesThePlainLoopsBytes) {
  // Bright pixels of several colours scattered over the image, some on its edges and corners.
  TestImage scattered(120, 68);
  unsigned seed = 7;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < 300; ++i) scattered.set(int(next() % 120), int(next() % 68), 200 + next() % 56, 255, next() % 256);
  scattered.set(0, 0, 255, 255, 255), scattered.set(119, 67, 255, 255, 255), scattered.set(119, 0, 255, 250, 240);
  for (float area : {1.0f, 5.0f}) {
    for (float gain : {1.0f, 2.5f}) {
      SCOPED_TRACE(testing::Message() << "area " << area << " gain " << gain);
      TestImage clipped = scattered, plain = scattered;
      TestHost host1, host2;
      COV4PlugInManager m1, m2;
      const size_t first = GetCorePlugInsApp().PlugIns().size();
      m1.Initialize(&clipped, &host1);
      const size_t second = GetCorePlugInsApp().PlugIns().size();
      m2.Initialize(&plain, &host2);
      auto* ours = Bound::made<COV4GlarePlugIn>(first, false);
      auto* theirs = Bound::made<COV4GlarePlugIn>(second, true);
      ASSERT_TRUE(ours && theirs);
      for (COV4GlarePlugIn* g : {ours, theirs}) {
        g->SetOn(true);
        g->m_area = area, g->m_gain = gain, g->m_whitePoint = 0.7f;
      }
      ASSERT_TRUE(ours->ProcessImage());
      ASSERT_TRUE(theirs->ProcessImage());
      EXPECT_NE(clipped.bits, scattered.bits);
      EXPECT_EQ(clipped.bits, plain.bits);
    }
  }
}

TEST(Glare, RunsThatMustNotChangeTheImageLeaveItByteForByte) {
  struct Case {
    const char* what;
    int bytes;
    int interruptRow;
    float whitePoint;
    bool on;
    bool result;
  } cases[] = {
      {"white point 1", 3, -1, 1.0f, true, true},
      {"effect off", 3, -1, 0.99f, false, false},
      {"2 bytes a pixel", 2, -1, 0.99f, true, false},
      {"stopped on row 0", 3, 0, 0.99f, true, false},
      {"stopped later", 3, 33, 0.99f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestImage image = bright_block(eOV4PepRGB, c.bytes);
    image.interruptRow = c.interruptRow;
    const std::vector<unsigned char> before = image.bits;
    Bound bound(image);
    bound.glare->m_whitePoint = c.whitePoint;
    bound.glare->SetOn(c.on);
    EXPECT_EQ(bound.glare->ProcessImage(), c.result);
    EXPECT_EQ(image.bits, before);
  }
}

TEST(Glare, ByteOrdersGiveTheSameHalo) {
  TestImage rgb = bright_block();
  Bound a(rgb);
  ASSERT_TRUE(a.glare->ProcessImage());
  for (eOV4PepByteOrder order : {eOV4PepBGR, eOV4PepBGRA, eOV4PepABGR}) {
    SCOPED_TRACE(int(order));
    const int bytes = order == eOV4PepBGR ? 3 : 4;
    TestImage other = bright_block(order, bytes);
    Bound b(other);
    ASSERT_TRUE(b.glare->ProcessImage());
    const int red = order == eOV4PepABGR ? 3 : 2;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(other.pixel(x, y)[red], rgb.pixel(x, y)[0]) << x << "," << y;
  }
}

TEST(Glare, StatesWithAnyNumbersFinish) {
  // A step of 0, a huge area or gain: the run ends, and its halos stay inside the image.
  for (const char* state :
       {"<white_point_bound = 0.5><area_value = 1><use_photometric_info = 0><samples = 0><use_log_scale = 1><gain = 1>",
        "<white_point_bound = 0.5><area_value = 1e30><use_photometric_info = 0><samples = 1><use_log_scale = 0><gain = 1>",
        "<white_point_bound = 0.5><area_value = 1><use_photometric_info = 0><samples = 1><use_log_scale = 0><gain = 1e39>",
        "<white_point_bound = 2><area_value = -3><use_photometric_info = 0><samples = 7><use_log_scale = 0><gain = -1>"}) {
    SCOPED_TRACE(state);
    TestImage image = bright_block();
    Bound bound(image);
    ASSERT_TRUE(bound.glare->ReadState(state, 0));
    EXPECT_TRUE(bound.glare->ProcessImage());
  }
}

TEST(Glare, PhotometricBrightnessIsReadAtThePixelsOwnRow) {
  // The brightest light sits on the top row; the 8-bit picture is white there too.
  TestImage image(16, 16);
  image.photometric.assign(16 * 16 * 3, 0.1f);
  for (int x = 6; x <= 9; ++x) {
    image.set(x, 0, 255, 255, 255);
    for (int k = 0; k < 3; ++k) image.photometric[size_t(x) * 3 + size_t(k)] = 500.0f;
  }
  const std::vector<unsigned char> before = image.bits;
  Bound bound(image);
  bound.glare->m_photometric = true;
  bound.glare->m_area = 5.0f;
  ASSERT_TRUE(bound.glare->ProcessImage());
  EXPECT_NE(image.bits, before);
  EXPECT_GT(image.pixel(7, 2)[0], 0);
  // Without photometric channels nothing glares in photometric mode.
  image.photometric.clear();
  image.bits = before;
  ASSERT_TRUE(bound.glare->ProcessImage());
  EXPECT_EQ(image.bits, before);
  EXPECT_EQ(MaxPhotometricLuminance(bound.glare), 0.0);
  EXPECT_EQ(MaxPhotometricLuminance(nullptr), 0.0);
}

TEST(Glare, APreviewRunsTheHostWithTheDialogsValuesAndKeepsTheSettings) {
  TestImage image = bright_block();
  Bound bound(image);
  bound.glare->SetOn(false);
  COV4GlareSettingsDlg dialog(bound.glare, false, nullptr);
  dialog.m_whitePoint = 0.5, dialog.m_area = 2.0, dialog.m_gain = 3.0, dialog.m_photometric = true;
  float seenWhite = 0, seenArea = 0, seenGain = 0;
  bool seenOn = false, seenPhotometric = false;
  image.onUpdate = [&] {
    seenWhite = bound.glare->m_whitePoint, seenArea = bound.glare->m_area, seenGain = bound.glare->m_gain;
    seenOn = bound.glare->On(), seenPhotometric = bound.glare->m_photometric;
    return true;
  };
  EXPECT_TRUE(bound.glare->PreviewSettings(&dialog));
  EXPECT_EQ(image.updates, 1);
  EXPECT_FLOAT_EQ(seenWhite, 0.5f);
  EXPECT_FLOAT_EQ(seenArea, 2.0f);
  EXPECT_FLOAT_EQ(seenGain, 3.0f);
  EXPECT_TRUE(seenOn);
  EXPECT_TRUE(seenPhotometric);
  EXPECT_FLOAT_EQ(bound.glare->m_whitePoint, 0.99f);
  EXPECT_FLOAT_EQ(bound.glare->m_area, 1.0f);
  EXPECT_FALSE(bound.glare->m_photometric);
  EXPECT_FALSE(bound.glare->On());
}

TEST(Glare, EachRunReportsItsTimeOnce) {
  ovw::debug_output_clear();
  TestImage image = bright_block();
  Bound bound(image);
  bound.glare->SetOn(false);
  EXPECT_FALSE(bound.glare->ProcessImage());  // an early end reports too
  const auto lines = ovw::debug_output();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind(u"Glare: Process Image: ", 0), 0u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 9), u" seconds\n");
  EXPECT_EQ(lines[1], u"\n");
}

TEST(ElapsedTimer, ReportsOnceWhetherAskedOrDestroyed) {
  ovw::debug_output_clear();
  { CNKTElapsedTimer timer("quiet", new CNKTDebugOutputSink, true); }
  {
    CNKTElapsedTimer timer("asked", new CNKTDebugOutputSink, false);
    timer.Start();
    timer.Report();
  }
  { CNKTElapsedTimer silent("no sink", nullptr, true); }
  const auto lines = ovw::debug_output();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind(u"quiet: ", 0), 0u);
  EXPECT_EQ(lines[2].rfind(u"asked: ", 0), 0u);
}

}  // namespace
