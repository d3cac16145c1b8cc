#pragma once
// An image and a host for the effects' tests: settable bits and byte order, photometric channels
// when given, a row on which the host asks to stop, and a record of what the effect told it.
#include <OV4PostProcessPlugIn.h>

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
    return !photometric.empty() || !(same_guid(channel, OV4PepChannelPhotometricRed) ||
                                     same_guid(channel, OV4PepChannelPhotometricGreen) ||
                                     same_guid(channel, OV4PepChannelPhotometricBlue));
  }
  bool GetMinMaxValuesFromChannel(const GUID&, float&, float&) override { return false; }
  bool GetDIBPixel(int, int, float&, float&, float&) override { return false; }
  bool GetChannelValue(const GUID&, int, int, float&) override { return false; }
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
  bool PickPointOnImage(int&, int&, HICON) override { return false; }
  bool PickRectangleOnImage(RECT&, HICON) override { return false; }
  bool UpdateImage() override {
    ++updates;
    return onUpdate ? onUpdate() : true;
  }
  bool IsPickPointOnImageImplemented() override { return false; }
  bool IsPickRectangleOnImageImplemented() override { return false; }

  int width, height, bytesPerPixel;
  eOV4PepByteOrder order;
  ULONG lineLength;
  std::vector<unsigned char> bits;
  std::vector<float> photometric;  // R, G, B per pixel, rows from the top; empty: none
  std::vector<float> progress;
  int interruptRow = -1;  // the host asks to stop at the check of this row (-1: never)
  int interruptChecks = 0;
  int updates = 0;
  int channelReads = 0;
  std::function<bool()> onUpdate;
};

class TestHost : public IOV4PostProcessHost {
 public:
  bool IsColorPickerImplemented() override { return false; }
  bool ColorPickerUI(HWND, float*) override { return false; }
  double ParseNumber(const WCHAR*) override { return 0.0; }
  bool FormatNumber(double, WCHAR*, ULONG) override { return false; }
  bool GetLocalizedString(WCHAR*, ULONG, UINT) override { return false; }
  int GetHostLocale() override { return locale; }
  bool ProvideHelp(const WCHAR* topic) override {
    help.push_back(topic);
    return true;
  }
  int locale = 1033;
  std::vector<std::u16string> help;
};

}  // namespace test_pep
