#pragma once
// The 32-bit entity colour: the colour method in the top byte, below it the colour index (low
// 16 bits) or red, green and blue. The index colours map to red, green and blue through the
// platform's fixed 256-entry palette.
#include "adesk.h"

#include <cstdint>

class AcCmEntityColor {
 public:
  enum ColorMethod : uint8_t {
    kByLayer = 0xC0,
    kByBlock = 0xC1,
    kByColor = 0xC2,  // red, green and blue of its own
    kByACI = 0xC3,    // an index colour
    kByPen = 0xC4,
    kForeground = 0xC5,
    kLayerOff = 0xC6,
    kLayerFrozen = 0xC7,
    kNone = 0xC8,
  };
  AcCmEntityColor() = default;
  explicit AcCmEntityColor(ColorMethod m) : m_value(uint32_t(m) << 24) {}
  AcCmEntityColor(uint8_t r, uint8_t g, uint8_t b) { setRGB(r, g, b); }

  ColorMethod colorMethod() const { return ColorMethod(m_value >> 24); }
  void setColorMethod(ColorMethod m) { m_value = (m_value & 0xFFFFFF) | (uint32_t(m) << 24); }
  // 0 by block, 256 by layer, 1-255 index colours, 7 the foreground; -1 for a colour of its own.
  Adesk::Int16 colorIndex() const;
  // Index 0 makes a by-block colour, 256 by layer, 7 the foreground, others an index colour.
  void setColorIndex(Adesk::Int16 index);
  void setRGB(uint8_t r, uint8_t g, uint8_t b) { m_value = (uint32_t(kByColor) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b; }
  uint8_t red() const;
  uint8_t green() const;
  uint8_t blue() const;
  bool isByLayer() const { return colorMethod() == kByLayer || (colorMethod() == kByACI && colorIndex() == 256); }
  bool isByBlock() const { return colorMethod() == kByBlock || (colorMethod() == kByACI && colorIndex() == 0); }
  // The method an index colour stands for: by block for 0, by layer for 256, else itself.
  ColorMethod effectiveMethod() const;
  // Red, green and blue as 0x00RRGGBB (the palette's for index colours; 0 for by layer or block).
  uint32_t trueColor() const;
  uint32_t color() const { return m_value; }
  void setColor(uint32_t v) { m_value = v; }
  bool operator==(const AcCmEntityColor& o) const { return m_value == o.m_value; }

  // The palette: 0x00RRGGBB of an index colour (index 0 and 256 answer white).
  static uint32_t lookUpRGB(int index);
  // The index colour (1-255) nearest to red, green and blue.
  static Adesk::UInt8 lookUpACI(Adesk::UInt8 red, Adesk::UInt8 green, Adesk::UInt8 blue);

 private:
  uint32_t m_value = uint32_t(kByColor) << 24;
};

// The palette's colour of an index 0-255 as the window system's colour value (red in the low
// byte, then green, then blue); index 0 is black, anything outside 0-255 answers 0.
unsigned long acedGetRGB(int color);
