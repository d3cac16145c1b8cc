// The image-support module as the bitmap class binds it: loaded by path, its four functions found
// by name, and every file it writes judged by the image tools outside the system.
#include "ov_test_files.h"
#include "ov_test_programs.h"

#include <windows.h>
#include <win32/paths.h>
#include <win32/text.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using ReadFn = int (*)(const char*, HBITMAP*);
using WriteFn = int (*)(const char*, HBITMAP);
using ScaleFn = HBITMAP (*)(HBITMAP, int, int);

// Looks an export up by name and gives it the function type asked for. The type is not checked, so
// F must match the export's real signature; a missing name gives null, which the tests assert
// before they call.
template <typename F>
F bound(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Members are initialised in the order they are declared, so module has to stay first: the four
// lookups below it use the handle. The function pointers are good only while the object lives, as
// the destructor unloads the module.
struct Support {
  HMODULE module = LoadLibraryW(ovw_windows_path(IMAGE_SUPPORT_MODULE).c_str());
  ReadFn read = bound<ReadFn>(module, "ReadFromFile");
  WriteFn write = bound<WriteFn>(module, "WriteToFile");
  ScaleFn resample = bound<ScaleFn>(module, "GetResampledImage");
  ScaleFn rescale = bound<ScaleFn>(module, "GetRescaledImage");
  ~Support() { FreeLibrary(module); }
};

// A 24-bit DIB section of a diagonal gradient.
HBITMAP gradient(int w, int h) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // DIB rows are padded to a multiple of 4 bytes. A width of 37 gives 888 bits, which rounds up to
  // 28 groups of 32, so 112 bytes for 111 bytes of pixels.
  const size_t stride = ((size_t(w) * 24 + 31) / 32) * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* px = static_cast<BYTE*>(bits) + stride * size_t(y) + size_t(x) * 3;
      // The bytes of a 24-bit pixel lie in the order blue, green, red. At the largest size used
      // here, 100 by 50, the peaks are 198, 196 and 148, so no channel wraps round.
      px[0] = BYTE(x * 2), px[1] = BYTE(y * 4), px[2] = BYTE(x + y);
    }
  return section;
}

// Copies the bitmap's rows with their padding and sets w and h from the bitmap. It expects a DIB
// section, whose bits can be read directly. When the object cannot be queried the result is empty
// and w and h keep their old values, which is why callers start them at 0.
std::vector<BYTE> pixels_of(HBITMAP bitmap, int& w, int& h) {
  DIBSECTION ds{};
  if (!GetObjectW(bitmap, sizeof ds, &ds)) return {};
  w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight;
  const BYTE* bits = static_cast<const BYTE*>(ds.dsBm.bmBits);
  return std::vector<BYTE>(bits, bits + size_t(ds.dsBm.bmWidthBytes) * size_t(h));
}

// Writes one picture in six formats, has a separate program confirm format and size, then reads
// the file back through the module. Only the size is compared after reading, since JPEG does not
// keep pixels exactly.
TEST(ImageSupport, EachFormatIsWrittenAtItsSizeAndReadBack) {
  Support s;
  ASSERT_TRUE(s.module && s.read && s.write && s.resample && s.rescale);
  HBITMAP picture = gradient(37, 21);
  struct Case {
    const char* name;
    std::vector<std::string> judge;  // the program and its arguments before the file
    std::string says;                // what its answer holds
  };
  const Case cases[] = {
      {"p.jpg", {"identify", "-format", "%m %w %h"}, "JPEG 37 21"},
      {"p.png", {"identify", "-format", "%m %w %h"}, "PNG 37 21"},
      {"p.bmp", {"identify", "-format", "%m %w %h"}, "BMP3 37 21"},
      {"p.tga", {"identify", "-format", "%m %w %h"}, "TGA 37 21"},
      {"p.tif", {"tiffinfo"}, "Image Width: 37 Image Length: 21"},
      {"p.jp2", {"identify", "-format", "%m %w %h"}, "JP2 37 21"},
  };
  std::filesystem::create_directories(ov_test::host("out"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string windows = std::string("C:\\out\\") + c.name;
    ASSERT_EQ(s.write(windows.c_str(), picture), 1);
    std::vector<std::string> args = c.judge;
    args.push_back(ov_test::host(std::string("out/") + c.name));
    int status = -1;
    const std::string said = ov_test_exec(args, &status);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(status, 0);
    // A non-null start value shows that read really sets the handle; the failing read further down
    // uses it to prove that the handle is turned to null.
    HBITMAP back = reinterpret_cast<HBITMAP>(1);
    ASSERT_EQ(s.read(windows.c_str(), &back), 1);
    int w = 0, h = 0;
    pixels_of(back, w, h);
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 21);
    DeleteObject(back);
  }
  DeleteObject(picture);
  HBITMAP none = reinterpret_cast<HBITMAP>(1);
  EXPECT_EQ(s.read("C:\\out\\missing.png", &none), 0);
  EXPECT_EQ(none, nullptr);
  // The format is chosen from the file name, so an extension that names none must make the write
  // fail.
  EXPECT_EQ(s.write("C:\\out\\p.unknown", gradient(2, 2)), 0);
}

// Both scaling functions must return a separate bitmap of exactly the size asked for and leave the
// source as it was.
TEST(ImageSupport, ScaledCopiesAreNewAndTheBitmapPassedInStaysAsItWas) {
  Support s;
  ASSERT_TRUE(s.resample && s.rescale);
  HBITMAP picture = gradient(100, 50);
  int w = 0, h = 0;
  const std::vector<BYTE> before = pixels_of(picture, w, h);
  for (ScaleFn scale : {s.resample, s.rescale}) {
    HBITMAP copy = scale(picture, 40, 20);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, picture);
    int cw = 0, ch = 0;
    pixels_of(copy, cw, ch);
    EXPECT_EQ(cw, 40);
    EXPECT_EQ(ch, 20);
    // The copy is deleted before the source is compared, so a copy that shared the source's pixels
    // would show up here as well. The comparison covers all 15000 bytes, 50 rows of 300.
    EXPECT_TRUE(DeleteObject(copy));
    EXPECT_EQ(pixels_of(picture, w, h), before);
  }
  EXPECT_TRUE(DeleteObject(picture));
}

}  // namespace
