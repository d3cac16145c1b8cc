// The converter as the render view runs it: a Targa in, the target's format by its extension, read
// back by ImageMagick's identify; failures exit non-zero and leave no partial file and no target.
#include "ov_test_env.h"
#include "ov_test_programs.h"

#include <win32/paths.h>
#include <win32/text.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// An uncompressed Targa, bottom row first: red top-left, blue bottom-right, green elsewhere, alpha
// 128 on the top row when it has alpha.
std::string targa(int w, int h, bool alpha) {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = char(w), t[13] = char(w >> 8), t[14] = char(h), t[15] = char(h >> 8);
  t[16] = char(alpha ? 32 : 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool topLeft = y == h - 1 && x == 0, bottomRight = y == 0 && x == w - 1;
      const unsigned char r = topLeft ? 255 : 0, g = topLeft || bottomRight ? 0 : 255, b = bottomRight ? 255 : 0;
      t += char(b), t += char(g), t += char(r);
      if (alpha) t += char(y == h - 1 ? 128 : 255);
    }
  return t;
}

std::string dir() { return std::string(ov_test_sandbox()) + "/a folder"; }

void put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The converter given the two paths in the platform's form; its exit status.
int convert(const std::string& in, const std::string& out) {
  int status = -1;
  ov_test_run(std::string(OV4IFCONVERT) + " '" + utf16_to_utf8(ovw_windows_path(in)) + "' '" +
                  utf16_to_utf8(ovw_windows_path(out)) + "'",
              &status);
  return status;
}

std::string identify(const std::string& path, const std::string& format) {
  int status = -1;
  return ov_test_run("identify -format '" + format + "' '" + path + "' 2>&1", &status);
}

bool partial_left() {
  for (const auto& e : fs::directory_iterator(dir()))
    if (e.path().filename().string().find(".partial") != std::string::npos) return true;
  return false;
}

}  // namespace

// Every extension writes its format at the picture's size; the lossless ones keep the pixels
// (red top-left, blue bottom-right), and alpha goes into the formats that keep it.
TEST(ImageConverter, WritesEachFormatByItsExtension) {
  const std::string in = dir() + "/render.tga", in32 = dir() + "/render32.tga";
  put(in, targa(7, 5, false));
  put(in32, targa(7, 5, true));
  struct Case {
    const char* ext;
    const char* magick;
    bool lossless;
    bool alpha;
  } cases[] = {{"jpg", "JPEG", false, false}, {"JPEG", "JPEG", false, false}, {"bmp", "BMP3", true, false},
               {"tif", "TIFF", true, true},   {"tiff", "TIFF", true, true},    {"tga", "TGA", true, true},
               {"png", "PNG", true, true},    {"jp2", "JP2", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    const std::string out = dir() + "/out." + c.ext;
    ASSERT_EQ(convert(in, out), 0);
    EXPECT_EQ(identify(out, "%m %w %h"), std::string(c.magick) + " 7 5");
    const std::string out32 = dir() + "/out32." + c.ext;
    ASSERT_EQ(convert(in32, out32), 0);
    EXPECT_EQ(identify(out32, "%w %h %A"), std::string("7 5 ") + (c.alpha ? "True" : "False"));
    // identify takes a Targa's rows the other way up, so a Targa is judged by the converter's own
    // reading of it into a PNG.
    std::string judged = out, judged32 = out32;
    if (std::string(c.magick) == "TGA") {
      judged = dir() + "/from-tga.png", judged32 = dir() + "/from-tga32.png";
      ASSERT_EQ(convert(out, judged), 0);
      ASSERT_EQ(convert(out32, judged32), 0);
    }
    if (c.lossless)
      EXPECT_EQ(identify(judged, "%[pixel:p{0,0}] %[pixel:p{6,4}] %[pixel:p{3,2}]"), "srgb(255,0,0) srgb(0,0,255) srgb(0,255,0)");
    if (c.alpha) EXPECT_EQ(identify(judged32, "%[fx:int(p{0,0}.a*255+0.5)] %[fx:int(p{0,4}.a*255+0.5)]"), "128 255");
  }
  EXPECT_FALSE(partial_left());
}

// An unknown extension, a file that is no true-colour Targa, a cut Targa and a target folder that
// does not exist end with a non-zero status; the target is neither made nor touched.
TEST(ImageConverter, FailuresExitNonZeroAndLeaveTheTargetAlone) {
  const std::string in = dir() + "/render.tga", out = dir() + "/kept.png";
  put(in, targa(4, 4, false));
  put(out, "an earlier save");
  EXPECT_EQ(convert(in, dir() + "/out.gif"), 2);
  EXPECT_EQ(convert(in, dir() + "/noextension"), 2);
  EXPECT_FALSE(fs::exists(dir() + "/out.gif"));
  put(dir() + "/cut.tga", targa(4, 4, false).substr(0, 40));
  EXPECT_EQ(convert(dir() + "/cut.tga", out), 3);
  put(dir() + "/grey.tga", std::string("\0\0\3\0\0\0\0\0\0\0\0\0\1\0\1\0\x08\0\x7f", 19));
  EXPECT_EQ(convert(dir() + "/grey.tga", out), 3);
  EXPECT_EQ(convert(dir() + "/missing.tga", out), 3);
  EXPECT_EQ(convert(in, dir() + "/no such folder/x.png"), 4);
  std::ifstream f(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "an earlier save");
  EXPECT_FALSE(partial_left());
  int status = -1;
  ov_test_run(std::string(OV4IFCONVERT) + " only-one", &status);
  EXPECT_EQ(status, 1);
}

// A target whose path is far longer than 260 characters is written all the same.
TEST(ImageConverter, LongPathsAreNotCut) {
  std::string deep = dir();
  while (deep.size() < 400) deep += "/a long folder name of the renderings";
  const std::string in = deep + "/render.tga", out = deep + "/render.png";
  put(in, targa(3, 2, false));
  ASSERT_EQ(convert(in, out), 0);
  EXPECT_EQ(identify(out, "%m %w %h"), "PNG 3 2");
}
