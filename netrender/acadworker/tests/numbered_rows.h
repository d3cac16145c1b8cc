#pragma once
// The saved render buffer of the tests: row r from the top has the colour (r, 255 - r, 7), so that
// the rows a slice was taken from can be read back.
#include <gtest/gtest.h>
#include <nkt/bitmap.h>
#include <nkt/image_io.h>
#include <win32/gdi.h>
#include <win32/paths.h>
#include <win32/text.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

inline void write_numbered_rows(const std::string& host, int width, int height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = NKTCreateBitmapInfo24(width, height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bitmap && bits);
  const int stride = (width * 3 + 3) & ~3;
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(bits) + size_t(height - 1 - y) * stride;  // bottom-up
    for (int x = 0; x < width; ++x) {
      row[x * 3] = 7;
      row[x * 3 + 1] = uint8_t(255 - y);
      row[x * 3 + 2] = uint8_t(y);
    }
  }
  ASSERT_TRUE(CNKT_BMPImageWriter(bitmap, nullptr).Write(CNKTString(utf16_to_ansi(ovw_windows_path(host)).c_str()), 24));
  DeleteObject(bitmap);
}


inline std::string run_command(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

// What an outside reader makes of the slice: "width height", then the red of each named row.
inline std::string identify(const std::string& host, std::initializer_list<int> rows) {
  std::string format = "%w %h";
  for (int r : rows) format += " %[fx:round(255*p{0," + std::to_string(r) + "}.r)]";
  return run_command("identify -format '" + format + "' '" + host + "' 2>&1");
}

