// The depth-of-field effect: identity, settings and state text, the distance table and the run
// over the host's image.
#include "depth_of_field.h"

#include <win32/user.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Blurs the host's image in one gathering pass. ProcessImage has BuildDistanceTable read the
// distance channel into m_table and derive a blur scale from the largest distance, then chooses a
// distance for each pixel and lets BlurPixel average the pixels around it. Results collect in
// m_output and reach the host's bits only after the last row, so samples come from unblurred
// input. Size, channel offsets, table and scale are members set at the start of a run, and the
// helpers depend on them. PreviewSettings lends the dialog's values to the same settings fields
// for one update.
const GUID OV4PepDepthOfFieldGUID = {0x5F824142, 0x021A, 0x452D, {0xBE, 0x37, 0x87, 0x4F, 0x80, 0x7E, 0x9D, 0x01}};

namespace {

constexpr int kNameString = 2500;

}  // namespace

// The application object keeps this raw pointer and asks the first listed plug-in for the host's
// locale, so the destructor has to take it off the list again.
COV4DepthOfFieldPlugIn::COV4DepthOfFieldPlugIn() { GetCorePlugInsApp().AddPlugIn(this); }

COV4DepthOfFieldPlugIn::~COV4DepthOfFieldPlugIn() { GetCorePlugInsApp().RemovePlugIn(this); }

bool COV4DepthOfFieldPlugIn::Init() {
  SetToDefault();
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<unsigned char>().swap(m_output);
  return true;
}

void COV4DepthOfFieldPlugIn::SetToDefault() {
  m_blurAmount = 10.0f;
  m_focalDistance = 20.0f;
  m_maxBlurring = 8;
  m_blurBackground = true;
}

bool COV4DepthOfFieldPlugIn::GetName(WCHAR* buffer, ULONG capacity) { return CopyEffectName(kNameString, buffer, capacity); }

bool COV4DepthOfFieldPlugIn::GetGUID(GUID& id) {
  id = OV4PepDepthOfFieldGUID;
  return true;
}

bool COV4DepthOfFieldPlugIn::EnabledForCurrentImage() { return ChannelInformationAvailable(OV4PepChannelDistance); }

bool COV4DepthOfFieldPlugIn::WriteState(void* buffer, ULONG& length) {
  std::string text;
  if (!AppendStateInt(text, "blur_background", m_blurBackground ? 1 : 0) ||
      !AppendStateDouble(text, "focal_distance", m_focalDistance) ||
      !AppendStateDouble(text, "blur_amount", m_blurAmount) || !AppendStateInt(text, "max_blurring", m_maxBlurring))
    return false;
  return CopyStateText(text, buffer, length);
}

// All four items have to be present, but they are looked up by key, so their order does not
// matter. The text is read up to its zero byte, which CopyStateText supplies.
bool COV4DepthOfFieldPlugIn::ReadState(const void* data, ULONG) {
  const char* text = static_cast<const char*>(data);
  if (!text || !*text) return false;
  double focal = 0.0, amount = 0.0;
  if (!ReadStateBool(text, "blur_background", m_blurBackground) || !ReadStateDouble(text, "focal_distance", focal) ||
      !ReadStateDouble(text, "blur_amount", amount) || !ReadStateInt(text, "max_blurring", m_maxBlurring))
    return false;
  m_focalDistance = float(focal);
  m_blurAmount = float(amount);
  return true;
}

bool COV4DepthOfFieldPlugIn::PreviewSettings(COV4DepthOfFieldSettingsDlg* dialog) {
  const bool on = On(), background = m_blurBackground;
  const float amount = m_blurAmount, focal = m_focalDistance;
  const int maxBlurring = m_maxBlurring;
  // A run declines while the effect is off, so it is switched on for the update. The old switch
  // and settings return afterwards whether or not the update succeeded, and a cancelled dialog
  // leaves nothing behind.
  SetOn(true);
  m_blurBackground = dialog->m_blurBackground != 0;
  m_focalDistance = float(dialog->m_focalDistance);
  m_maxBlurring = dialog->m_maxBlurring;
  m_blurAmount = float(dialog->m_blurAmount);
  const bool updated = UpdateImage();
  m_blurBackground = background;
  m_focalDistance = focal;
  m_maxBlurring = maxBlurring;
  m_blurAmount = amount;
  SetOn(on);
  return updated;
}

// The value -1 marks a pixel without a distance and is kept out of the smallest and largest. With
// a largest distance of 100 and a blur amount of 10, m_scale becomes 0.1 and m_far, the distance
// given to the background, 150.
bool COV4DepthOfFieldPlugIn::BuildDistanceTable() {
  m_smallest = 1e10f;
  m_largest = 0.0f;
  m_table.assign(size_t(m_width) * size_t(m_height), -1.0f);
  for (int x = 0; x < m_width; ++x)
    for (int y = 0; y < m_height; ++y) {
      float d = -1.0f;
      // A pixel whose distance cannot be read has none.
      if (!GetChannelValue(OV4PepChannelDistance, x, y, d)) d = -1.0f;
      m_table[size_t(x) + size_t(y) * size_t(m_width)] = d;
      if (d != -1.0f) {
        if (d < m_smallest) m_smallest = d;
        if (d > m_largest) m_largest = d;
      }
    }
  m_reciprocal = 1.0 / double(m_largest);
  m_far = 1.5 * double(m_largest);
  m_scale = double(m_blurAmount) * m_reciprocal;
  // Without a pixel at a positive distance there is no scale for a blur.
  return m_largest > 0.0f && std::isfinite(m_scale);
}

// With focal distance 20, scale 0.1 and m_far 150, a distance of 60 gives 4 and a pixel without
// one gives 13.
double COV4DepthOfFieldPlugIn::BlurAmountAt(float d) const {
  const double at = d < 0.0f ? m_far : double(d);
  return std::fabs(at - double(m_focalDistance)) * m_scale;
}

bool COV4DepthOfFieldPlugIn::IsNextToBackground(int x, int y) const {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      if (!dx && !dy) continue;
      const int nx = x + dx, ny = y + dy;
      // Neighbours outside the image are skipped, so the picture's border does not count as
      // background.
      if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height) continue;
      if (m_table[size_t(nx) + size_t(ny) * size_t(m_width)] == -1.0f) return true;
    }
  return false;
}

void COV4DepthOfFieldPlugIn::BlurPixel(const unsigned char* bits, size_t lineLength, int x, int y, int* out,
                                       double blur) const {
  const unsigned char* own = bits + size_t(y) * lineLength + size_t(x) * size_t(m_bytesPerPixel);
  // The pixel's own colour is stored first, so each early return below leaves it unchanged.
  out[0] = own[m_red], out[1] = own[m_green], out[2] = own[m_blue];
  const double size = 2.0 * blur + 1.0;
  // The reach k grows with the blur up to max blurring. A blur of 2 gives k = 5 and sigma 2; a
  // blur of 4 would give 9, so with a maximum of 8 it becomes k = 8 and sigma 7/3. The comparison
  // with the int limit keeps a huge blur from overflowing the conversion.
  long long k = size >= 2147483647.0 ? INT32_MAX : (long long)size;
  float sigma = float(blur);
  if (k > m_maxBlurring) {
    k = m_maxBlurring;
    sigma = float(m_maxBlurring - 1) * 0.33333334f;
  }
  // A kernel without width (max blurring 1 with a blur past 0.5) has no weights: the pixel keeps
  // its own bytes.
  if (!(sigma > 0.0f)) return;
  const long long x0 = std::max<long long>(0, x - k), x1 = std::min<long long>(m_width, x + k);
  const long long y0 = std::max<long long>(0, y - k), y1 = std::min<long long>(m_height, y + k);
  const float norm = 2.5066283f / sigma;
  const float c = 1.0f / (2.0f * sigma * sigma);
  double sum = 0.0, sums[3] = {0.0, 0.0, 0.0};
  for (long long sx = x0; sx < x1; ++sx)
    for (long long sy = y0; sy < y1; ++sy) {
      const float d2 = float((x - sx) * (x - sx) + (y - sy) * (y - sy));
      // A sample weighs by its own blur as well as by its nearness, so one exactly at the focal
      // distance adds nothing and sharp objects do not bleed into blurred surroundings. The factor
      // norm is common to all samples and cancels in the mean.
      const double w = BlurAmountAt(m_table[size_t(sx) + size_t(sy) * size_t(m_width)]) * double(std::exp(-d2 * c) * norm);
      const unsigned char* s = bits + size_t(sy) * lineLength + size_t(sx) * size_t(m_bytesPerPixel);
      sum += w;
      sums[0] += w * s[m_red];
      sums[1] += w * s[m_green];
      sums[2] += w * s[m_blue];
    }
  // The sum is zero when all samples are in focus, and dividing by it would give no usable colour.
  if (sum == 0.0 || !std::isfinite(sum)) return;
  for (int ch = 0; ch < 3; ++ch) {
    // The weighted mean; one a hair below a whole value (rounding in the sums) counts as it, so
    // that a region of one colour keeps that colour.
    const double mean = sums[ch] / sum + 1e-6;
    out[ch] = int(std::clamp(mean, 0.0, 255.0));
  }
}

bool COV4DepthOfFieldPlugIn::ProcessImage() {
  if (!On()) return false;
  // The table lives for this run only, however the run ends.
  struct TableRelease {
    std::vector<float>& table;
    ~TableRelease() { std::vector<float>().swap(table); }
  } release{m_table};
  m_width = int(std::min<ULONG>(Width(), INT32_MAX));
  m_height = int(std::min<ULONG>(Height(), INT32_MAX));
  const bool alpha = ChannelInformationAvailable(OV4PepChannelAlpha);
  ChannelOffsets(ByteOrder(), m_red, m_green, m_blue);
  const size_t lineLength = LineLength();
  if (m_width <= 0 || m_height <= 0) return false;
  m_bytesPerPixel = int(BitsPerPixel() / 8);
  if (m_bytesPerPixel < 3) return false;
  unsigned char* bits = Bits();
  if (!bits) return false;
  const bool distances = BuildDistanceTable();
  // No pixel at a distance: nothing to measure a blur against, the image stays as it is.
  if (!distances) return true;
  const size_t imageBytes = lineLength * size_t(m_height);
  // Every byte starts as the image's, so that padding and a fourth byte come back as they were.
  m_output.assign(bits, bits + imageBytes);
  CResourceHandleScope moduleState(COV4CorePlugInsApp::OwnModule());
  CWaitCursorScope wait;
  const bool inverted = Inverted();
  double reported = 0.0;
  for (int i = 0; i < m_height; ++i) {
    if (IsProcessInterrupted()) return false;
    const int row = inverted ? m_height - 1 - i : i;
    for (int x = 0; x < m_width; ++x) {
      const float d = m_table[size_t(x) + size_t(i) * size_t(m_width)];
      double h;
      float coverage = 1.0f;
      // Background pixels use m_far, or the focal distance and so a blur of 0 when the background
      // is to stay sharp. Pixels that touch the background or are only partly covered also take
      // m_far, which softens outlines.
      if (d < 0.0f)
        h = m_blurBackground ? m_far : double(m_focalDistance);
      else if (IsNextToBackground(x, i))
        h = m_far;
      else if (alpha && GetChannelValue(OV4PepChannelAlpha, x, i, coverage) && coverage < 1.0f)
        h = m_far;
      else
        h = d;
      const double blur = std::fabs(h - double(m_focalDistance)) * m_scale;
      int out[3];
      if (blur > 0.3) {
        BlurPixel(bits, lineLength, x, row, out, blur);
      } else {
        const unsigned char* own = bits + size_t(row) * lineLength + size_t(x) * size_t(m_bytesPerPixel);
        out[0] = own[m_red], out[1] = own[m_green], out[2] = own[m_blue];
      }
      unsigned char* target = m_output.data() + size_t(row) * lineLength + size_t(x) * size_t(m_bytesPerPixel);
      target[m_red] = (unsigned char)out[0];
      target[m_green] = (unsigned char)out[1];
      target[m_blue] = (unsigned char)out[2];
    }
    if (m_height > 1) {
      // Rounds down to steps of 0.05, so the host hears of at most 20 advances. For 101 rows, row
      // 12 gives 2.4, then 2, then 0.1. The height check above avoids a division by zero.
      const double progress = int(double(i) / double(m_height - 1) * 20.0) * 0.05;
      if (progress > reported) {
        OnProcessImageProgress(float(progress));
        reported = progress;
      }
    }
  }
  std::memcpy(bits, m_output.data(), imageBytes);
  return true;
}
