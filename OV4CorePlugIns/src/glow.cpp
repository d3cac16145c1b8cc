// The glow effect: identity, colour list and state text, the per-pixel weight and the preview of a
// dialog's values. The run itself is the glare's.
#include "glow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Makes pixels glow by their closeness to a list of chosen colours instead of by their brightness.
// The glare's ProcessImage calls the virtual PixelWeight for each sampled pixel and spreads a halo
// where the weight exceeds 0.01, so this code supplies the weight, the colour list and its state
// text. WriteState and ReadState must agree on the keys. The identifier differs from the glare's
// in its last byte only.
const GUID OV4PepGlowGUID = {0xABA92E95, 0xA35B, 0x4ADA, {0xBB, 0x39, 0xFF, 0x5B, 0x37, 0x33, 0xE9, 0x15}};

namespace {

constexpr int kNameString = 4000;
// 1 / 441.7, 441.7 being about the RGB distance from black to white (255 √3).
constexpr double kDistanceScale = 0.002263980076975323;

// Ten white entries, all disabled, so a glow with default settings gives every pixel the weight 0.
std::vector<OV4GlowColor> default_colors() { return std::vector<OV4GlowColor>(10, OV4GlowColor{RGB(255, 255, 255), 0.01, 0}); }

// Builds the key of one list entry: "red_color" and 3 give "red_color_3".
std::string suffixed(const char* key, size_t i) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "_%d", int(i));
  return std::string(key) + suffix;
}

}  // namespace

COV4GlowPlugIn::COV4GlowPlugIn() {
  // The glare's constructor ran its own SetToDefault, as virtual calls do not reach a derived
  // class during construction. This call fills the colour list.
  SetToDefault();
  m_bytesPerPixel = 3;
  m_working = nullptr;
  // Listed once more: the glare's destructor takes one entry out, this one's the other.
  GetCorePlugInsApp().AddPlugIn(this);
}

COV4GlowPlugIn::~COV4GlowPlugIn() { GetCorePlugInsApp().RemovePlugIn(this); }

void COV4GlowPlugIn::SetToDefault() {
  COV4GlarePlugIn::SetToDefault();
  m_whitePoint = 0.1f;
  m_colors = default_colors();
}

bool COV4GlowPlugIn::GetName(WCHAR* buffer, ULONG capacity) { return CopyEffectName(kNameString, buffer, capacity); }

bool COV4GlowPlugIn::GetGUID(GUID& id) {
  id = OV4PepGlowGUID;
  return true;
}

bool COV4GlowPlugIn::WriteState(void* buffer, ULONG& length) {
  std::string text;
  // The inherited m_whitePoint is stored under "sensitivity"; PixelWeight uses each entry's own
  // sensitivity instead.
  if (!AppendStateFloat(text, "sensitivity", m_whitePoint) || !AppendStateFloat(text, "area_value", m_area) ||
      !AppendStateFloat(text, "gain", m_gain) || !AppendStateInt(text, "color", 0) ||
      !AppendStateInt(text, "color_list_count", int(m_colors.size())))
    return false;
  for (size_t i = 0; i < m_colors.size(); ++i) {
    const OV4GlowColor& c = m_colors[i];
    if (!AppendStateInt(text, suffixed("red_color", i).c_str(), GetRValue(c.color)) ||
        !AppendStateInt(text, suffixed("green_color", i).c_str(), GetGValue(c.color)) ||
        !AppendStateInt(text, suffixed("blue_color", i).c_str(), GetBValue(c.color)) ||
        !AppendStateInt(text, suffixed("enabled", i).c_str(), c.enabled) ||
        !AppendStateDouble(text, suffixed("sensitivity", i).c_str(), c.sensitivity))
      return false;
  }
  return CopyStateText(text, buffer, length);
}

bool COV4GlowPlugIn::ReadState(const void* data, ULONG) {
  const char* text = static_cast<const char*>(data);
  // An empty text is refused as a null one is: the list stays as it was.
  if (!text || !*text) return false;
  // Entries are appended below, so the old list goes first. A read that fails after this point
  // returns false with only the entries read so far.
  m_colors.clear();
  int ignored = 0, count = 0;
  if (!ReadStateFloat(text, "sensitivity", m_whitePoint) || !ReadStateFloat(text, "area_value", m_area) ||
      !ReadStateFloat(text, "gain", m_gain) || !ReadStateInt(text, "color", ignored) ||
      !ReadStateInt(text, "color_list_count", count))
    return false;
  // A count of zero or less leaves the list empty, and no pixel glows.
  for (int i = 0; i < count; ++i) {
    int r = 0, g = 0, b = 0, enabled = 0;
    double sensitivity = 0.0;
    if (!ReadStateInt(text, suffixed("red_color", size_t(i)).c_str(), r) ||
        !ReadStateInt(text, suffixed("green_color", size_t(i)).c_str(), g) ||
        !ReadStateInt(text, suffixed("blue_color", size_t(i)).c_str(), b) ||
        !ReadStateInt(text, suffixed("enabled", size_t(i)).c_str(), enabled) ||
        !ReadStateDouble(text, suffixed("sensitivity", size_t(i)).c_str(), sensitivity))
      return false;
    // Packs blue, green and red from high byte to low, each reduced to 0..255: 300 becomes 44 and
    // -1 becomes 255. Red 255, green 128 and blue 0 give 33023.
    const COLORREF colour = COLORREF((unsigned(b) % 256u) * 65536u + (unsigned(g) % 256u) * 256u + unsigned(r) % 256u);
    m_colors.push_back({colour, sensitivity, enabled});
  }
  return true;
}

float COV4GlowPlugIn::PixelWeight(int x, int y, float* colour) {
  const unsigned char* pixel = m_bits + size_t(y) * m_lineLength + size_t(x) * size_t(m_bytesPerPixel);
  constexpr float kByte = 1.0f / 255.0f;
  const int r = pixel[m_red], g = pixel[m_green], b = pixel[m_blue];
  colour[0] = r * kByte;
  colour[1] = g * kByte;
  colour[2] = b * kByte;
  float weight = 0.0f;
  for (const OV4GlowColor& entry : m_colors) {
    double h = 1.0;
    // A disabled entry, or one without positive sensitivity, keeps h at 1 and adds nothing; the
    // test also prevents a division by zero.
    if (entry.sensitivity > 0.0 && entry.enabled) {
      const int dr = r - GetRValue(entry.color), dg = g - GetGValue(entry.color), db = b - GetBValue(entry.color);
      const double d = std::sqrt(double(dr * dr + dg * dg + db * db)) * kDistanceScale;
      // For white with sensitivity 0.1, a pixel of 240, 240, 240 lies about 0.059 away, so h is
      // about 0.59 and the weight about 0.41.
      h = d < entry.sensitivity ? d / entry.sensitivity : 1.0;
    }
    // The closest match wins; weights of several entries are not added, so the result stays within
    // 0..1.
    if (1.0 - h > weight) weight = float(1.0 - h);
  }
  return weight;
}

bool COV4GlowPlugIn::PreviewGlowSettings(COV4GlowSettingsDlg* dialog) {
  const bool on = On();
  const float area = m_area, gain = m_gain;
  const std::vector<OV4GlowColor> colors = m_colors;
  // ProcessImage returns false while the effect is off, so it is switched on for the preview and
  // put back afterwards.
  SetOn(true);
  m_area = float(dialog->m_area);
  m_gain = float(dialog->m_gain);
  m_colors = dialog->m_colors;
  const bool updated = UpdateImage();
  // Restored only after UpdateImage, so that the update sees the dialog's values.
  m_area = area;
  m_gain = gain;
  m_colors = colors;
  SetOn(on);
  return updated;
}
