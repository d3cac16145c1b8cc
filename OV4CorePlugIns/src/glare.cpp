// The glare effect: identity, settings and state text, the run over the host's image, and the
// preview of a dialog's values.
#include "glare.h"

#include <win32/user.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

const GUID OV4PepGlareGUID = {0xABA92E95, 0xA35B, 0x4ADA, {0xBB, 0x39, 0xFF, 0x5B, 0x37, 0x33, 0xE9, 0x14}};

namespace {

constexpr int kNameString = 3500;

// A state text may hold any area or gain: the halo's sizes stop at the ends of int.
int trunc_int(double v) { return TruncToInt(v); }

}  // namespace

COV4GlarePlugIn::COV4GlarePlugIn() {
  SetToDefault();
  GetCorePlugInsApp().AddPlugIn(this);
}

COV4GlarePlugIn::~COV4GlarePlugIn() { GetCorePlugInsApp().RemovePlugIn(this); }

void COV4GlarePlugIn::SetToDefault() {
  m_whitePoint = 0.99f;
  m_area = 1.0f;
  m_gain = 1.0f;
  m_photometric = false;
  m_samples = 1;
  m_logScale = false;
}

bool COV4GlarePlugIn::GetName(WCHAR* buffer, ULONG capacity) { return CopyEffectName(kNameString, buffer, capacity); }

bool COV4GlarePlugIn::GetGUID(GUID& id) {
  id = OV4PepGlareGUID;
  return true;
}

bool COV4GlarePlugIn::WriteState(void* buffer, ULONG& length) {
  std::string text;
  if (!AppendStateFloat(text, "white_point_bound", m_whitePoint) || !AppendStateFloat(text, "area_value", m_area) ||
      !AppendStateInt(text, "use_photometric_info", m_photometric ? 1 : 0) ||
      !AppendStateInt(text, "samples", m_samples) || !AppendStateInt(text, "use_log_scale", m_logScale ? 1 : 0) ||
      !AppendStateFloat(text, "gain", m_gain))
    return false;
  return CopyStateText(text, buffer, length);
}

bool COV4GlarePlugIn::ReadState(const void* data, ULONG) {
  const char* text = static_cast<const char*>(data);
  if (!text || !*text) return false;
  if (!ReadStateFloat(text, "white_point_bound", m_whitePoint) || !ReadStateFloat(text, "area_value", m_area) ||
      !ReadStateBool(text, "use_photometric_info", m_photometric) || !ReadStateInt(text, "samples", m_samples))
    return false;
  // A step below 1 would never move the loops on: it reads as every pixel.
  if (m_samples < 1) m_samples = 1;
  return ReadStateBool(text, "use_log_scale", m_logScale) && ReadStateFloat(text, "gain", m_gain);
}

bool COV4GlarePlugIn::PreviewSettings(COV4GlareSettingsDlg* dialog) {
  const float whitePoint = m_whitePoint, area = m_area, gain = m_gain;
  const bool photometric = m_photometric, on = On();
  SetOn(true);
  m_whitePoint = float(dialog->m_whitePoint);
  m_area = float(dialog->m_area);
  m_photometric = dialog->m_photometric;
  m_gain = float(dialog->m_gain);
  const bool updated = UpdateImage();
  m_whitePoint = whitePoint;
  m_area = area;
  m_gain = gain;
  m_photometric = photometric;
  SetOn(on);
  return updated;
}

void COV4GlarePlugIn::GetChannelOffsets() { ChannelOffsets(ByteOrder(), m_red, m_green, m_blue); }

void COV4GlarePlugIn::PrepareLuminanceRange() {
  if (m_photometric) {
    const double m = MaxPhotometricLuminance(this);
    m_photometricLow = m * m_whitePoint;
    m_photometricHigh = m;
    m_low = m_high = 1.0f;
  } else {
    m_photometricLow = m_photometricHigh = 0.0;
    m_low = m_whitePoint;
    m_high = 1.0f;
  }
}

float COV4GlarePlugIn::WeightInRange(double lum, double low, double high) const {
  // An empty (or reversed) range has no pixel above its white point; dividing by it would give
  // NaN or weights for every pixel.
  if (!(high > low)) return 0.0f;
  double w = (lum - low) / (high - low);
  w = w < 0.0 ? 0.0 : w > 1.0 ? 1.0 : w;
  if (m_logScale) w = std::log(1.0 + 9.0 * w);
  return float(w);
}

float COV4GlarePlugIn::PixelWeight(int x, int y, float* colour) {
  const unsigned char* pixel = m_bits + size_t(y) * m_lineLength + size_t(x) * size_t(m_bytesPerPixel);
  constexpr float kByte = 1.0f / 255.0f;
  colour[0] = pixel[m_red] * kByte;
  colour[1] = pixel[m_green] * kByte;
  colour[2] = pixel[m_blue] * kByte;
  const float lum = 0.3f * colour[0] + 0.59f * colour[1] + 0.11f * colour[2];
  if (!(m_high > m_low)) return 0.0f;
  float w = (lum - m_low) / (m_high - m_low);
  w = w < 0.0f ? 0.0f : w > 1.0f ? 1.0f : w;
  if (m_logScale) w = std::log(1.0f + 9.0f * w);
  return w;
}

float COV4GlarePlugIn::PhotometricPixelWeight(int x, int y, float* colour) {
  const float kept = PixelWeight(x, y, colour);
  static const GUID channels[3] = {OV4PepChannelPhotometricRed, OV4PepChannelPhotometricGreen,
                                   OV4PepChannelPhotometricBlue};
  float v[3];
  // The channels are read at the pixel's own row, as the host numbers them for every effect.
  if (!GetChannelValues(channels, x, y, v, 3)) return kept;
  return WeightInRange(0.3f * v[0] + 0.59f * v[1] + 0.11f * v[2], m_photometricLow, m_photometricHigh);
}

void COV4GlarePlugIn::SpreadGlare(float weight, int x, int y, const float* colour) {
  const int a = trunc_int(float(m_width) * m_area * weight * 0.2f);
  const int b = trunc_int(float(a) * m_gain);
  const int c = trunc_int(b * 0.5);
  const int d = trunc_int(float(c) * 0.95f);
  const POINT source{x, y};
  // Coordinates in 64 bits: a halo from a state's huge area reaches past the range of int.
  auto point = [](long long px, long long py) {
    auto clamp = [](long long v) { return LONG(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
    return POINT{clamp(px), clamp(py)};
  };
  const POINT probes[4] = {point(x, (long long)y - d), point(x, (long long)y + d), point((long long)x - d, y),
                           point((long long)x + d, y)};
  bool changed = false;
  for (const POINT& probe : probes)
    if (ApplyGlareToPixel(probe, source, b, colour)) {
      changed = true;
      break;
    }
  if (!changed) return;
  // Targets outside the image change nothing: the square is visited only where it meets the image.
  const long long x0 = std::max<long long>((long long)x - c, 0), x1 = std::min<long long>((long long)x + c, m_width);
  const long long y0 = std::max<long long>((long long)y - c, 0), y1 = std::min<long long>((long long)y + c, m_height);
  // Each target of the square takes its value from the untouched input alone, so the square is
  // walked row by row, along the image's memory.
  for (long long ty = y0; ty < y1; ++ty) {
    const long long dy = y - ty;
    const size_t row = size_t(ty) * m_lineLength;
    for (long long tx = x0; tx < x1; ++tx) {
      const long long dx = x - tx;
      Blend(row + size_t(tx) * size_t(m_bytesPerPixel), Falloff(a, dx * dx + dy * dy), colour);
    }
  }
}

double COV4GlarePlugIn::Falloff(int size, long long d2) {
  const float sigma = float(size) * 0.16666667f;
  // Squared distances inside the image only: the table is never larger than the image.
  const long long limit = (long long)m_width * m_width + (long long)m_height * m_height;
  if (d2 < 0 || d2 > limit) return std::exp(-double(d2) / (2.0 * double(sigma) * double(sigma)));
  if (size != m_falloffSize) {
    m_falloffSize = size;
    std::fill(m_falloffKnown.begin(), m_falloffKnown.end(), 0);
  }
  if (size_t(d2) >= m_falloff.size()) {
    m_falloff.resize(size_t(d2) + 1);
    m_falloffKnown.resize(size_t(d2) + 1, 0);
  }
  if (!m_falloffKnown[size_t(d2)]) {
    m_falloff[size_t(d2)] = std::exp(-double(d2) / (2.0 * double(sigma) * double(sigma)));
    m_falloffKnown[size_t(d2)] = 1;
  }
  return m_falloff[size_t(d2)];
}

bool COV4GlarePlugIn::Blend(size_t at, double g, const float* colour) {
  // Locals: the stores into the working copy could otherwise alias every member read after them.
  const unsigned char* __restrict in = m_bits + at;
  unsigned char* __restrict out = m_working + at;
  const int offsets[3] = {m_red, m_green, m_blue};
  const double halo = g * m_gain * 255.0, keep = 1.0 - g;
  float blended[3];
  for (int k = 0; k < 3; ++k) {
    const float original = in[offsets[k]];
    float n = float(halo * colour[k] + keep * original);
    // A halo of size 0 blends 0/0 at its own source: no value, no change.
    if (!(n == n)) return false;
    blended[k] = n < 0.0f ? 0.0f : n > 255.0f ? 255.0f : n;
    if (colour[k] > blended[k]) return false;
  }
  bool raised = false;
  for (int k = 0; k < 3; ++k) {
    unsigned char& o = out[offsets[k]];
    if (o < blended[k]) {
      o = (unsigned char)blended[k];
      raised = true;
    }
  }
  return raised;
}

bool COV4GlarePlugIn::ApplyGlareToPixel(POINT target, POINT source, int size, const float* colour) {
  if (target.x < 0 || target.x >= m_width || target.y < 0 || target.y >= m_height) return false;
  const long long dx = (long long)source.x - target.x, dy = (long long)source.y - target.y;
  return Blend(size_t(target.y) * m_lineLength + size_t(target.x) * size_t(m_bytesPerPixel), Falloff(size, dx * dx + dy * dy),
               colour);
}

bool COV4GlarePlugIn::ProcessImage() {
  CNKTElapsedTimer timer("Glare: Process Image", new CNKTDebugOutputSink, true);
  if (!On()) return false;
  m_width = int(std::min<ULONG>(Width(), INT32_MAX));
  m_height = int(std::min<ULONG>(Height(), INT32_MAX));
  m_lineLength = LineLength();
  GetChannelOffsets();
  CResourceHandleScope moduleState(COV4CorePlugInsApp::OwnModule());
  CWaitCursorScope wait;
  PrepareLuminanceRange();
  m_bytesPerPixel = int(double(BitsPerPixel()) * 0.125);
  if (m_bytesPerPixel < 3) return false;
  m_bits = Bits();
  if (!m_bits) return false;
  const size_t imageBytes = m_lineLength * size_t(m_height);
  m_working = new (std::nothrow) unsigned char[imageBytes + 6];
  if (!m_working) return false;
  std::memcpy(m_working, m_bits, imageBytes);
  auto drop = [this] {
    delete[] m_working;
    m_working = nullptr;
    m_falloffSize = -1;
    std::vector<double>().swap(m_falloff);
    std::vector<unsigned char>().swap(m_falloffKnown);
  };
  if (m_width <= 0 || m_height <= 0) {
    drop();
    return false;
  }
  const int step = std::max(m_samples, 1);
  const bool inverted = Inverted();
  double reported = 0.0;
  float colour[3];
  for (long long y = 0; y < m_height; y += step) {
    const int row = inverted ? m_height - 1 - int(y) : int(y);
    if (IsProcessInterrupted()) {
      drop();
      return false;
    }
    for (long long x = 0; x < m_width; x += step) {
      const float w = m_photometric ? PhotometricPixelWeight(int(x), int(y), colour) : PixelWeight(int(x), row, colour);
      if (w > 0.01f) SpreadGlare(w, int(x), row, colour);
    }
    if (m_height > 1) {
      const double p = int(double(y) / double(m_height - 1) * 10.0) * 0.1;
      if (p > reported) {
        OnProcessImageProgress(float(p));
        reported = p;
      }
    }
  }
  std::memcpy(m_bits, m_working, imageBytes);
  drop();
  return true;
}
