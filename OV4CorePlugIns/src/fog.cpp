// The fog effect: identity, settings and state text, the noise, the rectangle factor and the run
// over the host's image.
#include "fog.h"

#include <win32/user.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Blends a fog colour into the host's image, pixel by pixel. ProcessImage multiplies an amount
// derived from the pixel's distance by RectangleFactor, lowers it by noise and mixes the colour in
// by the result. The settings are members that SetToDefault, ReadState and TakeDialogValues fill;
// PreviewSettings swaps the dialog's values in for one update and then restores the old ones. A
// run works in place and keeps the original rows, so that an interrupted one can be undone.
const GUID OV4PepFogGUID = {0x9E6336E4, 0xD961, 0x48BE, {0x93, 0x35, 0x24, 0xFC, 0x1D, 0x6C, 0xB3, 0xDE}};

namespace {

constexpr int kNameString = 3000;

}  // namespace

// ---- Noise ---------------------------------------------------------------------------------------

COV4PepNoise::COV4PepNoise(int range) : m_range(range) {
  for (int& source : m_sources) source = Draw();
}

int COV4PepNoise::Draw() {
  // The runtime's linear congruential sequence (15 bits a draw), kept here.
  m_seed = m_seed * 214013u + 2531011u;
  const int value = int((m_seed >> 16) & 0x7FFF);
  // A range of 128 gives a span of 25, so each draw is 0 to 24 and the sum of five at most 120. A
  // range below 5 gives 0 and must not reach the modulo.
  const int span = m_range / 5;
  return span > 0 ? value % span : 0;
}

int COV4PepNoise::Next() {
  const int old = m_counter;
  m_counter = m_counter >= m_largest ? 0 : m_counter + 1;
  int sum = 0;
  for (int k = 0; k < 5; ++k) {
    // Low bits change often and high bits rarely, which mixes fast and slow noise. Going from 3 to
    // 4 changes bits 0, 1 and 2 and redraws three sources; the wrap from 31 to 0 redraws all five.
    if (((old ^ m_counter) >> k) & 1) m_sources[k] = Draw();
    sum += m_sources[k];
  }
  return sum;
}

// ---- The effect ----------------------------------------------------------------------------------

COV4FogPlugIn::COV4FogPlugIn() {
  // The settings have no initial values of their own, so they are set before the application
  // learns of the effect.
  SetToDefault();
  GetCorePlugInsApp().AddPlugIn(this);
}

COV4FogPlugIn::~COV4FogPlugIn() { GetCorePlugInsApp().RemovePlugIn(this); }

void COV4FogPlugIn::SetToDefault() {
  m_fogBackground = 1;
  m_strength = 0.5;
  m_distance = 10.0;
  m_startingDistance = 0.0;
  m_color[0] = m_color[1] = m_color[2] = 217.0f;
  m_left = 0.0f, m_top = 0.0f, m_right = 1.0f, m_bottom = 1.0f;
  m_feathering = 0.1f;
  m_noiseAmount = 0.1f;
}

bool COV4FogPlugIn::GetName(WCHAR* buffer, ULONG capacity) { return CopyEffectName(kNameString, buffer, capacity); }

bool COV4FogPlugIn::GetGUID(GUID& id) {
  id = OV4PepFogGUID;
  return true;
}

bool COV4FogPlugIn::EnabledForCurrentImage() { return ChannelInformationAvailable(OV4PepChannelDistance); }

bool COV4FogPlugIn::WriteState(void* buffer, ULONG& length) {
  std::string text;
  // The names must match those in ReadState. The first failed append ends the chain and nothing is
  // copied out.
  if (!AppendStateInt(text, "fogbackground", m_fogBackground) || !AppendStateDouble(text, "distance", m_distance) ||
      !AppendStateDouble(text, "starting_distance", m_startingDistance) ||
      !AppendStateDouble(text, "strength", m_strength) || !AppendStateFloat(text, "fog_color_red", m_color[0]) ||
      !AppendStateFloat(text, "fog_color_green", m_color[1]) || !AppendStateFloat(text, "fog_color_blue", m_color[2]) ||
      !AppendStateFloat(text, "rect_left", m_left) || !AppendStateFloat(text, "rect_top", m_top) ||
      !AppendStateFloat(text, "rect_right", m_right) || !AppendStateFloat(text, "rect_bottom", m_bottom) ||
      !AppendStateFloat(text, "feathering", m_feathering) || !AppendStateFloat(text, "noise", m_noiseAmount))
    return false;
  return CopyStateText(text, buffer, length);
}

bool COV4FogPlugIn::ReadState(const void* data, ULONG) {
  // The length is not used, so the text has to end in a zero. Reading stops at the first entry
  // that fails, and the settings read before it keep their new values.
  const char* text = static_cast<const char*>(data);
  if (!text || !*text) return false;
  return ReadStateInt(text, "fogbackground", m_fogBackground) && ReadStateDouble(text, "distance", m_distance) &&
         ReadStateDouble(text, "starting_distance", m_startingDistance) &&
         ReadStateDouble(text, "strength", m_strength) && ReadStateFloat(text, "fog_color_red", m_color[0]) &&
         ReadStateFloat(text, "fog_color_green", m_color[1]) && ReadStateFloat(text, "fog_color_blue", m_color[2]) &&
         ReadStateFloat(text, "rect_left", m_left) && ReadStateFloat(text, "rect_top", m_top) &&
         ReadStateFloat(text, "rect_right", m_right) && ReadStateFloat(text, "rect_bottom", m_bottom) &&
         ReadStateFloat(text, "feathering", m_feathering) && ReadStateFloat(text, "noise", m_noiseAmount);
}

void COV4FogPlugIn::TakeDialogValues(const COV4FogSettingsDlg& dialog) {
  m_fogBackground = dialog.m_fogBackground;
  m_strength = dialog.m_strength;
  m_distance = dialog.m_distance;
  m_startingDistance = dialog.m_startingDistance;
  // The dialog holds colour parts as 0..1, the effect as 0..255.
  for (int k = 0; k < 3; ++k) m_color[k] = dialog.m_color[k] * 255.0f;
  m_left = dialog.m_left, m_top = dialog.m_top, m_right = dialog.m_right, m_bottom = dialog.m_bottom;
  m_feathering = float(dialog.m_feathering);
  m_noiseAmount = float(dialog.m_noise);
}

bool COV4FogPlugIn::PreviewSettings(COV4FogSettingsDlg* dialog) {
  const bool on = On();
  const int fogBackground = m_fogBackground;
  const double strength = m_strength, distance = m_distance, starting = m_startingDistance;
  const float color[3] = {m_color[0], m_color[1], m_color[2]};
  const float left = m_left, top = m_top, right = m_right, bottom = m_bottom;
  const float feathering = m_feathering, noise = m_noiseAmount;
  // The effect is switched on for the preview because ProcessImage refuses to run while it is off.
  SetOn(true);
  TakeDialogValues(*dialog);
  const bool updated = UpdateImage();
  m_fogBackground = fogBackground ? 1 : 0;
  m_strength = strength, m_distance = distance, m_startingDistance = starting;
  for (int k = 0; k < 3; ++k) m_color[k] = color[k];
  m_left = left, m_top = top, m_right = right, m_bottom = bottom;
  m_feathering = feathering, m_noiseAmount = noise;
  SetOn(on);
  return updated;
}

float COV4FogPlugIn::RectangleFactor(int x, int y) {
  const float u = float(x) / float(Width()), v = float(y) / float(Height());
  const float L = m_left, R = m_right, T = m_top, B = m_bottom;
  // The edges are taken as stored: a rectangle whose top lies below its bottom has no inside.
  float distance;
  auto corner = [&](float cu, float cv) { return std::sqrt((u - cu) * (u - cu) + (v - cv) * (v - cv)); };
  // Beyond two edges the distance is taken to the corner they share, beyond one edge straight to
  // that edge. This rounds the soft border at the corners.
  if (u > R) {
    distance = v > B ? corner(R, B) : v < T ? corner(R, T) : std::fabs(R - u);
  } else if (u < L) {
    distance = v > B ? corner(L, B) : v < T ? corner(L, T) : std::fabs(L - u);
  } else if (v > B) {
    distance = std::fabs(B - v);
  } else if (v < T) {
    distance = std::fabs(T - v);
  } else {
    return 1.0f;
  }
  // Feathering 0.1 gives 1 up to a distance of 0.1 and 0.5 at 0.2. With feathering 0 the rectangle
  // has a hard edge.
  float f = m_feathering / distance;
  if (!(f <= 1.0f)) f = f != f ? 0.0f : 1.0f;
  return f < 0.0f ? 0.0f : f;
}

bool COV4FogPlugIn::ProcessImage() {
  if (!On()) return false;
  int red = 0, green = 1, blue = 2;
  ChannelOffsets(ByteOrder(), red, green, blue);
  const size_t lineLength = LineLength();
  const long long width = Width(), height = Height();
  unsigned char* bits = Bits();
  const int bytesPerPixel = int(double(BitsPerPixel()) * 0.125);
  if (bytesPerPixel < 3 || !bits || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
  CResourceHandleScope moduleState(COV4CorePlugInsApp::OwnModule());
  CWaitCursorScope wait;
  const bool inverted = Inverted();
  // The rows as they were before this run changed them: a run the host stops puts them back, so
  // that a refused run always leaves the image as it found it.
  std::vector<unsigned char> saved;
  double reported = 0.0;
  for (long long i = 0; i < height; ++i) {
    // Index i runs from the top of the image down, while an inverted image stores its top row
    // last.
    const long long row = inverted ? height - 1 - i : i;
    unsigned char* line = bits + size_t(row) * lineLength;
    if (IsProcessInterrupted()) {
      for (long long done = 0; done < i; ++done) {
        // The saved rows lie in the order they were processed, so they are read by done, while the
        // target row is mirrored as in the main loop.
        const long long back = inverted ? height - 1 - done : done;
        std::memcpy(bits + size_t(back) * lineLength, saved.data() + size_t(done) * lineLength, lineLength);
      }
      return false;
    }
    saved.insert(saved.end(), line, line + lineLength);
    for (long long x = 0; x < width; ++x) {
      // RectangleFactor counts rows from the bottom: the top row passes height, the last one 1.
      const float f = RectangleFactor(int(x), int(height - i));
      // Leaves pixels with under one percent of the fog untouched and draws no noise for them.
      if (f < 0.01f) continue;
      float d = -1.0f;
      // A pixel whose distance cannot be read counts as background.
      if (!GetChannelValue(OV4PepChannelDistance, int(x), int(i), d)) d = -1.0f;
      unsigned char* p = line + size_t(x) * size_t(bytesPerPixel);
      double a;
      // With strength 0.5, start 0 and full distance 10, a surface at 4 gets 0.2. The division is
      // reached only for a distance strictly between the two limits, so its divisor is above zero.
      if (m_fogBackground && d < 0.0f)
        a = m_strength;
      else if (d <= m_startingDistance)
        a = 0.0;
      else if (d >= m_distance)
        a = m_strength;
      else
        a = (d - m_startingDistance) / (m_distance - m_startingDistance) * m_strength;
      a *= f;
      // Noise can only thin the fog. The factor is 1/128, so the largest sum of 120 takes away
      // 0.9375 of the noise amount: at amount 0.1, a value of 0.2 drops to 0.18125 at the lowest.
      if (m_noiseAmount > 0.0f) a -= a * m_noiseAmount * m_noise.Next() * 0.0078125;
      a = a != a ? 0.0 : std::clamp(a, 0.0, 1.0);
      const int offsets[3] = {red, green, blue};
      for (int k = 0; k < 3; ++k) {
        // With a at 0.2, fog 217 over a byte of 100 gives 43.4 + 80 = 123.4, stored as 123.
        const double v = m_color[k] * a + p[offsets[k]] * (1.0 - a);
        // A fog colour from a state text may lie anywhere: the byte stays within its range.
        p[offsets[k]] = (unsigned char)(v != v ? 0.0 : std::clamp(v, 0.0, 255.0));
      }
    }
    if (height > 1) {
      // Progress moves in tenths and is reported once per step. In an image of 101 rows, row 50
      // reports 0.5. A single row would divide by zero and is left out.
      const double progress = int(double(i) / double(height - 1) * 10.0) * 0.1;
      if (progress > reported) {
        OnProcessImageProgress(float(progress));
        reported = progress;
      }
    }
  }
  return true;
}
