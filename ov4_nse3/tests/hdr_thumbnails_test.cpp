// The thumbnail handler of Radiance pictures: rendered once through a toolkit view, cached at most
// 500 x 500 under the path's CRC and date (the CRC judged by Python's zlib, the file by
// ImageMagick), served from the cache at any smaller size in a white frame, and nothing taken on
// trust from the shared cache folder.
#include "HDRExtractImage.h"
#include "Registration.h"
#include "Settings.h"
#include "ThumbnailCache.h"
#include "nse_install.h"

#include "ov_test_programs.h"

#include <nkt/bitmap.h>

#include <win32/files.h>
#include <win32/kernel.h>
#include <win32/paths.h>
#include <win32/text.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The two fixed random sources steer CleanUpCache: with 0 it prunes, with 32000 it skips the turn.
// The constant clock keeps the other input repeatable.
int random_zero() { return 0; }
int random_high() { return 32000; }
unsigned fixed_clock() { return 7; }

// An uncompressed Radiance picture of one colour (RGBE bytes).
void write_radiance(const std::u16string& path, int width, int height, const char* header = "#?RADIANCE\n") {
  // The blank line ends the header, and "-Y height +X width" announces rows stored from the top
  // down.
  std::string bytes = std::string(header) + "FORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                      std::to_string(width) + "\n";
  // Exponent 128 scales the mantissas by 1/256, so the colour is about 0.16, 0.35, 0.08: clearly
  // not white, which lets the tests tell picture from frame. Pixels are written flat, without run
  // lengths. Widening to long keeps the product from being computed in int where long is larger.
  for (long i = 0; i < long(width) * height; ++i) bytes += std::string{char(40), char(90), char(20), char(128)};
  const std::string host = ovw_host_path(path);
  fs::create_directories(fs::path(host).parent_path());
  ov_test::save(host, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// A plain copy of a bitmap's pixels, so a test can go on checking them after the bitmap itself is
// deleted.
struct Picture {
  int width = 0, height = 0;
  std::vector<BYTE> rows;  // 24-bit, bottom row first
  // Red, green and blue of (x, y), y counted from the top.
  COLORREF at(int x, int y) const {
    // Rows are padded to four bytes: 95 pixels take 285 bytes and occupy 288. Since the bottom row
    // comes first, y = 0 reads the last row of the buffer. The bytes of a pixel lie in the order
    // blue, green, red.
    const size_t stride = size_t((width * 3 + 3) & ~3);
    const BYTE* p = rows.data() + size_t(height - 1 - y) * stride + size_t(x) * 3;
    return RGB(p[2], p[1], p[0]);
  }
};

// The wrapper only borrows the handle: Detach gives it up again before the wrapper is destroyed,
// and the caller still has to call DeleteObject.
Picture read(HBITMAP bitmap) {
  CNKTBitmap b;
  b.Attach(bitmap);
  Picture p{b.GetWidth(), b.GetHeight(), std::vector<BYTE>(size_t(b.GetImageSize24()))};
  b.GetBits24(p.rows.data());
  b.Detach();
  return p;
}

const COLORREF kWhite = RGB(255, 255, 255);

// Each test starts with the default cache limit and with pruning held back; the handlers it
// creates must be released by the test itself.
class HdrThumbnails : public ::testing::Test {
 protected:
  void SetUp() override {
    nse_test::set_root();
    HKEY settings = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kNseSettingsKey, 0, KEY_WRITE, &settings) == ERROR_SUCCESS) {
      // The pruning test stores a limit of 1 here; removing the value keeps such a setting from
      // shrinking the cache in another test.
      RegDeleteValueW(settings, u"MaxThumbnailCacheMB");
      RegCloseKey(settings);
    }
    // With the high source in place a clean-up leaves the cache alone, so counts of cached files
    // stay predictable until a test switches to random_zero.
    SetThumbnailPruneSource(random_high, fixed_clock);
    folder = ovw_host_path(GetHDRCacheFolder().Wide());
    // Just the parent is created here. The cache folder itself may still be absent, which cached()
    // reports as an empty list.
    fs::create_directories(fs::path(folder).parent_path());
  }
  void TearDown() override { SetThumbnailPruneSource(nullptr, nullptr); }

  // A handler of the path asked for width x height the way the shell asks.
  CHDRExtractImage* handler(const std::u16string& path, int width, int height) {
    // The order matters: Load supplies the path and GetLocation the size and depth that a
    // following Extract works with. Flags of 0 ask for a synchronous answer. The caller receives
    // the handler's one reference and must release it.
    auto* image = new CHDRExtractImage();
    image->Load(path.c_str(), STGM_READ);
    SIZE wanted{width, height};
    DWORD priority = 0, flags = 0;
    image->GetLocation(nullptr, 0, &priority, &wanted, 32, &flags);
    return image;
  }
  std::vector<std::string> cached() {
    std::vector<std::string> names;
    if (fs::exists(folder))
      for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  }

  std::string folder;
};

// Goes through the class map and the COM interfaces instead of constructing the handler directly,
// so registration and QueryInterface are tested too.
TEST_F(HdrThumbnails, TheClassMapHandsOutTheHandlerAndItsLocationKeepsTheSizeAsAsked) {
  const CLSID hdr = {0x903ED93D, 0xB30B, 0x44D1, {0x99, 0x31, 0x18, 0x9B, 0xC5, 0x3D, 0xE4, 0x0C}};
  const _ATL_OBJMAP_ENTRY* entry = NseObjectMap();
  while (entry->pclsid && *entry->pclsid != hdr) ++entry;
  // The search also stops at the end entry, whose class pointer is null; its creator is null as
  // well, so an unregistered class fails here instead of being called.
  ASSERT_NE(entry->pfnCreateInstance, nullptr);
  IExtractImage2* image = nullptr;
  ASSERT_EQ(entry->pfnCreateInstance(nullptr, IID_IExtractImage2, reinterpret_cast<void**>(&image)), S_OK);
  IRunnableTask* task = nullptr;
  ASSERT_EQ(image->QueryInterface(IID_IRunnableTask, reinterpret_cast<void**>(&task)), S_OK);
  EXPECT_EQ(task->Run(), E_NOTIMPL);
  task->Release();

  // The buffer starts with text so that the later check for an empty string proves that
  // GetLocation wrote to it.
  WCHAR path[16] = u"left over";
  DWORD priority = 0, flags = IEIFLAG_ASYNC;
  SIZE wanted{96, 64};
  // The async flag decides the result: E_PENDING with it, S_OK without it in the second call,
  // which also passes no priority pointer.
  EXPECT_EQ(image->GetLocation(path, 16, &priority, &wanted, 32, &flags), E_PENDING);
  EXPECT_EQ(priority, 1u);
  EXPECT_EQ(flags, DWORD(IEIFLAG_ASYNC | IEIFLAG_CACHE));
  EXPECT_EQ(path[0], 0);
  flags = 0;
  EXPECT_EQ(image->GetLocation(path, 16, nullptr, &wanted, 32, &flags), S_OK);
  // The size stays 96 x 64, whereas the handler of library entries turns the same request into a
  // 64 x 64 square.
  EXPECT_EQ(static_cast<CHDRExtractImage*>(image)->GetWidth(), 96);
  EXPECT_EQ(static_cast<CHDRExtractImage*>(image)->GetHeight(), 64);
  EXPECT_EQ(image->Extract(nullptr), E_FAIL);

  // The date stamp is the file's last write in local time, left alone for a missing file.
  IPersistFile* file = nullptr;
  ASSERT_EQ(image->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  file->Load(u"C:\\Pictures\\Missing.hdr", STGM_READ);
  // The values 1 and 2 are markers: a missing file still gives S_OK, and the unchanged low part
  // shows that the stamp was not touched.
  FILETIME stamp{1, 2};
  EXPECT_EQ(image->GetDateStamp(&stamp), S_OK);
  EXPECT_EQ(stamp.dwLowDateTime, 1u);
  write_radiance(u"C:\\Pictures\\Dated.hdr", 4, 4);
  file->Load(u"C:\\Pictures\\Dated.hdr", STGM_READ);
  EXPECT_EQ(image->GetDateStamp(&stamp), S_OK);
  WIN32_FIND_DATAW found{};
  // The search handle can be closed at once because the data, including the last write time, has
  // already been copied into found.
  FindClose(FindFirstFileW(u"C:\\Pictures\\Dated.hdr", &found));
  FILETIME local{};
  FileTimeToLocalFileTime(&found.ftLastWriteTime, &local);
  EXPECT_EQ(stamp.dwLowDateTime, local.dwLowDateTime);
  EXPECT_EQ(stamp.dwHighDateTime, local.dwHighDateTime);
  file->Release();
  image->Release();
}

// Follows one picture through two scalings: 2000 x 1000 is cached as 500 x 250, then fitted to 96
// x 48. The margin is (96 - 48) / 2 = 24, so rows 24 to 71 show the picture and rows 23 and 72 are
// frame.
TEST_F(HdrThumbnails, ALargePictureIsCachedAt500AndLaterRequestsAreFramedFromTheCache) {
  const std::u16string path = u"C:\\Pictures\\Wide.hdr";
  write_radiance(path, 2000, 1000);
  CHDRExtractImage* first = handler(path, 96, 96);
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(first->Extract(&bitmap), S_OK);
  Picture shown = read(bitmap);
  DeleteObject(bitmap);
  // 96 x 48 centred in a white 96 x 96 frame.
  ASSERT_EQ(shown.width, 96);
  ASSERT_EQ(shown.height, 96);
  EXPECT_EQ(shown.at(50, 23), kWhite);
  EXPECT_NE(shown.at(50, 24), kWhite);
  EXPECT_NE(shown.at(50, 71), kWhite);
  EXPECT_EQ(shown.at(50, 72), kWhite);
  const COLORREF inside = shown.at(50, 48);

  const std::vector<std::string> files = cached();
  ASSERT_EQ(files.size(), 1u);
  int status = -1;
  // The checksum covers the path's UTF-16 little-endian bytes, without a terminator, and is
  // printed as upper-case hexadecimal without leading zeros. The line end that Python prints is
  // cut off before the comparison.
  std::string crc = ov_test_exec({"python3", "-c", "import sys,zlib;print('%X'%zlib.crc32(sys.argv[1].encode('utf-16-le')))",
                                  utf16_to_utf8(path)},
                                 &status);
  crc.erase(crc.find_last_not_of("\r\n") + 1);
  EXPECT_EQ(files[0].rfind("HDRFile_" + crc + "_", 0), 0u) << files[0];
  // The name ends in the cached size as three hexadecimal digits each: 1F4 is 500 and 0FA is 250.
  EXPECT_EQ(files[0].substr(files[0].size() - 11), "_1F40FA.tga");
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h", folder + "/" + files[0]}, &status), "500 250");
  first->Release();

  // The file changes its content but not its date: a later request reads the cache, not the file.
  const auto written = fs::last_write_time(ovw_host_path(path));
  ov_test::save(ovw_host_path(path), {'n', 'o', 'n', 'e'});
  // The date is part of the cache name, so without restoring it the request would look for a
  // different file. As the content is now unreadable, a successful Extract can come only from the
  // cache.
  fs::last_write_time(ovw_host_path(path), written);
  CHDRExtractImage* later = handler(path, 96, 96);
  ASSERT_EQ(later->Extract(&bitmap), S_OK);
  Picture again = read(bitmap);
  DeleteObject(bitmap);
  ASSERT_EQ(again.width, 96);
  EXPECT_EQ(again.at(50, 23), kWhite);
  EXPECT_EQ(again.at(50, 24), inside);
  EXPECT_EQ(again.at(50, 72), kWhite);
  later->Release();
  // Any shape within the cached picture is served from it.
  CHDRExtractImage* tall = handler(path, 400, 250);
  ASSERT_EQ(tall->Extract(&bitmap), S_OK);
  Picture framed = read(bitmap);
  DeleteObject(bitmap);
  ASSERT_EQ(framed.width, 400);
  ASSERT_EQ(framed.height, 250);
  EXPECT_EQ(framed.at(200, 24), kWhite);
  EXPECT_EQ(framed.at(200, 25), inside);
  EXPECT_EQ(framed.at(0, 224), inside);
  EXPECT_EQ(framed.at(200, 225), kWhite);
  tall->Release();
  // Asked larger than the cache holds, the file is dropped and the (now unreadable) file fails.
  CHDRExtractImage* larger = handler(path, 600, 600);
  EXPECT_EQ(larger->Extract(&bitmap), E_FAIL);
  EXPECT_TRUE(cached().empty());
  larger->Release();
}

// The 96 x 48 picture becomes 95 x 47 in the frame. The offsets are (96 - 95) / 2 = 0 and (96 -
// 47) / 2 = 24 in whole numbers, so columns 0 to 94 and rows 24 to 70 are picture.
TEST_F(HdrThumbnails, APictureOfTheRequestedWidthShrinksByOnePixelBeforeFraming) {
  const std::u16string path = u"C:\\Pictures\\Small.HDR";
  write_radiance(path, 96, 48);
  CHDRExtractImage* image = handler(path, 96, 96);
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(image->Extract(&bitmap), S_OK);
  Picture shown = read(bitmap);
  DeleteObject(bitmap);
  // 95 x 47 at (0, 24).
  EXPECT_NE(shown.at(0, 24), kWhite);
  EXPECT_NE(shown.at(94, 70), kWhite);
  EXPECT_EQ(shown.at(95, 40), kWhite);
  EXPECT_EQ(shown.at(40, 71), kWhite);
  EXPECT_EQ(shown.at(40, 23), kWhite);
  const std::vector<std::string> files = cached();
  ASSERT_EQ(files.size(), 1u);
  // 060 and 030 are 96 and 48: the cache keeps the picture at its own size, neither enlarged to
  // 500 nor reduced by the pixel lost in framing.
  EXPECT_EQ(files[0].substr(files[0].size() - 11), "_060030.tga");
  image->Release();
}

TEST_F(HdrThumbnails, FilesThatCannotBeRenderedGiveNoThumbnail) {
  // Three different failures: a wrong signature line before otherwise valid data, a file of just
  // six bytes, and no file at all.
  write_radiance(u"C:\\Pictures\\Plain.hdr", 8, 8, "#?OTHER\n");
  ov_test::save(ovw_host_path(u"C:\\Pictures\\Broken.ovi"), {'O', 'V', '_', 'I', 'M', 'G'});
  for (const char16_t* path : {u"C:\\Pictures\\Plain.hdr", u"C:\\Pictures\\Broken.ovi", u"C:\\Pictures\\Missing.hdr"}) {
    CHDRExtractImage* image = handler(path, 64, 64);
    // The invalid starting handle proves that a failing Extract resets the output to null, so a
    // caller is not left with a stale value.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    EXPECT_EQ(image->Extract(&bitmap), E_FAIL) << utf16_to_utf8(path);
    EXPECT_EQ(bitmap, nullptr);
    image->Release();
  }
  EXPECT_TRUE(cached().empty());
}

TEST_F(HdrThumbnails, PlantedOrCutCacheFilesAreDeletedNotServed) {
  const std::u16string path = u"C:\\Pictures\\Sky.hdr";
  write_radiance(path, 40, 20);
  CHDRExtractImage* image = handler(path, 32, 16);
  CNKTString base;
  // The base lacks the size suffix; each case appends its own, which makes the file a candidate
  // for this very picture and date.
  ASSERT_TRUE(image->GetCacheImagePath(base));
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 10, 5, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP tiny = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  fs::create_directories(folder);
  struct Case {
    const char16_t* name;
    bool picture;  // a real 10 x 5 Targa, else a cut header
  };
  // The request is 32 x 16. 01E00F says 30 x 15, too small; 1F40FA says 500 x 250 while the file
  // holds 10 x 5 or just five bytes, less than a Targa header; zz is not hexadecimal.
  for (Case c : {Case{u"_01E00F.tga", true},    // smaller than asked, as its name says
                 Case{u"_1F40FA.tga", true},    // a name that promises more than its picture holds
                 Case{u"_1F40FA.tga", false},   // a cut file
                 Case{u"_zz00FA.tga", true}}) {  // a name of another form
    const CNKTString file = base + c.name;
    if (c.picture) ASSERT_TRUE(CNKTBitmap::WriteToFile(tiny, file, FALSE, -1, nullptr));
    else ov_test::save(ovw_host_path(file.Wide()), {0, 0, 2, 0, 0});
    HBITMAP out = nullptr;
    // The cache step is called directly because Sky.hdr is readable, and a full Extract could
    // render it anew and hide the rejection. Deletion also matters to the loop, as a leftover file
    // would still be there for the next case.
    EXPECT_FALSE(image->ExtractBitmapFromCache(&out)) << utf16_to_utf8(c.name);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(fs::exists(ovw_host_path(file.Wide()))) << utf16_to_utf8(c.name);
  }
  DeleteObject(tiny);
  image->Release();
}

TEST_F(HdrThumbnails, TheCacheIsPrunedOldestFirstDownToTwoMegabytes) {
  fs::create_directories(folder);
  const std::string other = ovw_host_path(GetThumbnailCacheFolder().Wide());
  fs::create_directories(other);
  ov_test::save(other + "/old.tga", std::vector<unsigned char>(1 << 20, 1));
  fs::last_write_time(other + "/old.tga", fs::file_time_type::clock::now() - std::chrono::hours(20));
  const char* names[] = {"b.tga", "a.tga", "c.tga", "d.bmp"};
  // The ages run from 10 hours for b.tga down to 7 for d.bmp. As b is older than a, the test tells
  // removal by age from removal by name.
  for (int i = 0; i < 4; ++i) {
    ov_test::save(folder + "/" + names[i], std::vector<unsigned char>(800 * 1024, 7));
    fs::last_write_time(folder + "/" + names[i], fs::file_time_type::clock::now() - std::chrono::hours(10 - i));
  }
  CHDRExtractImage::CleanUpCache();  // the random source says not this time
  EXPECT_TRUE(fs::exists(folder + "/b.tga"));
  SetThumbnailPruneSource(random_zero, fixed_clock);
  CHDRExtractImage::CleanUpCache();
  // Three Targa files make 2400 KB, over the 2048 KB limit; without b.tga 1600 KB remain, so a.tga
  // stays. Counting d.bmp or the older file in the other folder would have cost a.tga as well.
  EXPECT_FALSE(fs::exists(folder + "/b.tga"));
  EXPECT_TRUE(fs::exists(folder + "/a.tga"));
  EXPECT_TRUE(fs::exists(folder + "/c.tga"));
  EXPECT_TRUE(fs::exists(folder + "/d.bmp"));
  EXPECT_TRUE(fs::exists(other + "/old.tga"));
  // With the limit at 1024 KB the remaining 1600 KB are too much; removing a.tga leaves 800 KB,
  // and c.tga survives.
  SetUserDWORDValue(u"MaxThumbnailCacheMB", 1);
  CHDRExtractImage::CleanUpCache();
  EXPECT_FALSE(fs::exists(folder + "/a.tga"));
  EXPECT_TRUE(fs::exists(folder + "/c.tga"));
}

// The longer side becomes 500 and the other follows in proportion. For 1001 x 3 the height is 3 *
// 500 / 1001, about 1.498, which gives 1 whether it is cut or rounded.
TEST(HdrFraming, FitIntoSquareKeepsTheShape) {
  struct Case {
    int w, h;
    SIZE fitted;
  };
  for (Case c : {Case{2000, 1000, {500, 250}}, Case{1000, 2000, {250, 500}}, Case{600, 600, {500, 500}},
                 Case{1001, 3, {500, 1}}}) {
    const SIZE s = CHDRExtractImage::FitIntoSquare(c.w, c.h, 500);
    EXPECT_EQ(s.cx, c.fitted.cx) << c.w << "x" << c.h;
    EXPECT_EQ(s.cy, c.fitted.cy) << c.w << "x" << c.h;
  }
}

}  // namespace
