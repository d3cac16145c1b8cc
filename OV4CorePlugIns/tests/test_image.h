#pragma once
// An image and a host for the effects' tests: settable bits and byte order, photometric channels
// when given, a row on which the host asks to stop, and a record of what the effect told it.
#include <OV4PostProcessPlugIn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace test_pep {

inline bool same_guid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

class TestImage : public IOV4PostProcessImage {
 public:
  TestImage(int width, int height, int bytesPerPixel = 3, eOV4PepByteOrder order = eOV4PepRGB)
      : width(width), height(height), bytesPerPixel(bytesPerPixel), order(order),
        lineLength(ULONG((width * bytesPerPixel + 3) & ~3)), bits(size_t(lineLength) * size_t(height), 0) {}

  unsigned char* pixel(int x, int y) { return &bits[size_t(y) * lineLength + size_t(x) * size_t(bytesPerPixel)]; }
  void set(int x, int y, unsigned char r, unsigned char g, unsigned char b) {
    unsigned char* p = pixel(x, y);
    const int red = order == eOV4PepBGR || order == eOV4PepBGRA ? 2 : order == eOV4PepABGR ? 3 : 0;
    const int green = order == eOV4PepABGR ? 2 : 1;
    const int blue = order == eOV4PepBGR || order == eOV4PepBGRA ? 0 : order == eOV4PepABGR ? 1 : 2;
    p[red] = r, p[green] = g, p[blue] = b;
  }

  bool ChannelInformationAvailable(const GUID& channel) override {
    if (same_guid(channel, OV4PepChannelDistance)) return !distance.empty();
    if (same_guid(channel, OV4PepChannelAlpha)) return !alpha.empty();
    return !photometric.empty() || !(same_guid(channel, OV4PepChannelPhotometricRed) ||
                                     same_guid(channel, OV4PepChannelPhotometricGreen) ||
                                     same_guid(channel, OV4PepChannelPhotometricBlue));
  }
  bool GetMinMaxValuesFromChannel(const GUID&, float&, float&) override { return false; }
  bool GetDIBPixel(int, int, float&, float&, float&) override { return false; }
  // Distance and alpha from their tables at (x, y); a NaN in a table is a value the host cannot read.
  bool GetChannelValue(const GUID& channel, int x, int y, float& value) override {
    const std::vector<float>* table = same_guid(channel, OV4PepChannelDistance) ? &distance
                                      : same_guid(channel, OV4PepChannelAlpha)  ? &alpha
                                                                                : nullptr;
    if (!table || table->empty() || x < 0 || y < 0 || x >= width || y >= height) return false;
    const float v = (*table)[size_t(y) * size_t(width) + size_t(x)];
    if (v != v) return false;
    value = v;
    return true;
  }
  // Displayed colours from the bits (0..1); photometric values from the table, at (x, y).
  bool GetChannelValues(const GUID* channels, int x, int y, float* values, int count) override {
    if (x < 0 || y < 0 || x >= width || y >= height || count != 3) return false;
    ++channelReads;
    if (same_guid(channels[0], OV4PepChannelPhotometricRed)) {
      if (photometric.empty()) return false;
      const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
      for (int k = 0; k < 3; ++k) values[k] = photometric[at + size_t(k)];
      return true;
    }
    const unsigned char* p = pixel(x, y);
    const int red = order == eOV4PepBGR || order == eOV4PepBGRA ? 2 : order == eOV4PepABGR ? 3 : 0;
    const int blue = order == eOV4PepBGR || order == eOV4PepBGRA ? 0 : order == eOV4PepABGR ? 1 : 2;
    const int green = order == eOV4PepABGR ? 2 : 1;
    values[0] = p[red] / 255.0f, values[1] = p[green] / 255.0f, values[2] = p[blue] / 255.0f;
    return true;
  }
  unsigned char* Bits() override { return bits.empty() ? nullptr : bits.data(); }
  ULONG Width() override { return ULONG(width); }
  ULONG Height() override { return ULONG(height); }
  ULONG LineLength() override { return lineLength; }
  ULONG BitsPerPixel() override { return ULONG(bytesPerPixel * 8); }
  bool Inverted() override { return false; }
  eOV4PepByteOrder ByteOrder() override { return order; }
  void OnBeginProcessImage(const WCHAR*) override {}
  void OnEndProcessImage(const WCHAR*) override {}
  void OnProcessImageProgress(const WCHAR*, float fraction) override { progress.push_back(fraction); }
  bool IsProcessInterrupted() override { return interruptRow >= 0 && interruptChecks++ >= interruptRow; }
  bool PickPointOnImage(int& x, int& y, HICON) override {
    ++picks;
    if (!pickPoint) return false;
    x = pickAt.x, y = pickAt.y;
    return true;
  }
  bool PickRectangleOnImage(RECT& rect, HICON) override {
    ++picks;
    handedRect = rect;
    if (!pickRect) return false;
    rect = pickedRect;
    return true;
  }
  bool UpdateImage() override {
    ++updates;
    return onUpdate ? onUpdate() : true;
  }
  bool IsPickPointOnImageImplemented() override { return pickPoint; }
  bool IsPickRectangleOnImageImplemented() override { return pickRect; }

  int width, height, bytesPerPixel;
  eOV4PepByteOrder order;
  ULONG lineLength;
  std::vector<unsigned char> bits;
  std::vector<float> photometric;  // R, G, B per pixel, rows from the top; empty: none
  std::vector<float> distance;     // per pixel, rows from the top; empty: no distance channel
  std::vector<float> alpha;        // per pixel; empty: no alpha channel
  bool pickPoint = false, pickRect = false;  // which picks the host offers (and always answers)
  POINT pickAt{0, 0};
  RECT pickedRect{}, handedRect{};
  int picks = 0;
  std::vector<float> progress;
  int interruptRow = -1;  // the host asks to stop at the check of this row (-1: never)
  int interruptChecks = 0;
  int updates = 0;
  int channelReads = 0;
  std::function<bool()> onUpdate;
};

class TestHost : public IOV4PostProcessHost {
 public:
  bool IsColorPickerImplemented() override { return !chosenColour.empty(); }
  // The colour the user chooses (0..1), or none: the picker is then cancelled.
  bool ColorPickerUI(HWND, float* colour) override {
    if (chosenColour.size() != 3) return false;
    for (int k = 0; k < 3; ++k) colour[k] = chosenColour[size_t(k)];
    return true;
  }
  // Numbers in a notation of the host's own: a decimal comma and a unit.
  double ParseNumber(const WCHAR* text) override {
    std::string ansi;
    for (const WCHAR* c = text; c && *c; ++c) ansi.push_back(*c == u',' ? '.' : char(*c));
    return std::atof(ansi.c_str());
  }
  bool FormatNumber(double value, WCHAR* buffer, ULONG capacity) override {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f m", value);
    ULONG i = 0;
    for (; text[i] && i + 1 < capacity; ++i) buffer[i] = text[i] == '.' ? u',' : WCHAR(text[i]);
    if (capacity) buffer[i] = 0;
    return true;
  }
  bool GetLocalizedString(WCHAR*, ULONG, UINT) override { return false; }
  int GetHostLocale() override { return locale; }
  bool ProvideHelp(const WCHAR* topic) override {
    help.push_back(topic);
    return true;
  }
  int locale = 1033;
  std::vector<std::u16string> help;
  std::vector<float> chosenColour;
};

}  // namespace test_pep
