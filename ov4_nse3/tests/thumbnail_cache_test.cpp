// The thumbnail cache: names from the keys' CRCs (judged by Python's zlib), pictures served at any
// smaller size, failure markers consumed once, files that are too small, cut or foreign deleted,
// pruning oldest first, and the queue's order.
#include "Settings.h"
#include "ShellFolder.h"
#include "ThumbnailCache.h"
#include "ThumbnailMachine.h"
#include "nse_libraries.h"

#include "ov_test_programs.h"

#include <nkt/bitmap.h>

#include <win32/paths.h>
#include <win32/text.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Checks the thumbnail cache's file names, lookups, failure markers and pruning, and the order of
// the queue, without rendering anything. A path becomes a CThumbnailRequest, which yields the
// cache name under which saving, marking and finding meet. The fixture takes the machine class
// from the shared queue, so requests just wait, and replaces the random and clock sources of
// pruning; TearDown puts the class back. Expected checksums come from Python run as a separate
// program, so the cache's CRC code is not checked against itself.
std::string python_crc(const std::u16string& key) {
  int status = -1;
  // The key travels as UTF-8 and is turned back into UTF-16 little-endian bytes before the CRC.
  // "%X" writes no leading zeros, as the cache's own names have none.
  std::string out = ov_test_exec({"python3", "-c", "import sys,zlib;print('%X'%zlib.crc32(sys.argv[1].encode('utf-16-le')))",
                                  utf16_to_utf8(key)},
                                 &status);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

HBITMAP white(int w, int h) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Rows of a DIB are padded to multiples of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  std::memset(bits, 255, size_t((w * 3 + 3) & ~3) * size_t(h));
  return section;
}

// A random value of 0 lets PruneThumbnailCache go ahead and 200 makes it pass, so no test prunes
// by chance.
int random_zero() { return 0; }
int random_high() { return 200; }
unsigned fixed_clock() { return 7; }

class ThumbnailCache : public ::testing::Test {
 protected:
  void SetUp() override {
    nse_test::write_fixture_libraries();
    nse_test::write_library(u"C:\\Listed\\Trees.plib", {u"English Oak"});
    nse_test::write_library(u"C:\\Listed\\Lamps.llib", {u"Desk"});
    nse_test::write_namespace_strings();
    theApp.ReadLanguageID();
    ASSERT_TRUE(theApp.LoadStringTable());
    theApp.CreateToolkit();
    junction = nse_test::junction_folder();
    // The cache alone: requests wait in the queue with no machine to render them.
    ThumbnailQueue().SetMachineClass(nullptr);
    SetThumbnailPruneSource(random_high, fixed_clock);
    // The installation made the product's folder of the common application data; the cache makes
    // its own folder inside it.
    const std::string cache = host(GetThumbnailCacheFolder());
    // The cache folder's parent alone is made, so the tests also cover the cache creating its own
    // folder.
    std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
  }
  void TearDown() override {
    SetThumbnailPruneSource(nullptr, nullptr);
    // The queue is shared by the whole process, so the machine class taken away in SetUp is put
    // back.
    ThumbnailQueue().SetMachineClass(RUNTIME_CLASS(COV4ContentThumbnailMachine));
    junction->Release();
    theApp.DeleteToolkit();
    theApp.ForgetPidlStem();
  }
  CThumbnailRequest request(const std::u16string& path, int w, int h, int depth = 32, bool quick = false) {
    return nse_test::thumbnail_request(junction, path, w, h, depth, quick);
  }
  // Turns a Windows path into the host's, so that std::filesystem can look at the same file.
  std::string host(const CNKTString& path) { return ovw_host_path(path.Wide()); }

  CMyShellFolder* junction = nullptr;
};

TEST_F(ThumbnailCache, NamesAreTheKeysCrcsWithTheSizeInHexadecimal) {
  EXPECT_EQ(std::string(NKTFormatPlain(u"%X", ThumbnailKeyCrc(u"")).Ansi()), "D202EF8D");  // zlib.crc32(b"\0")
  struct Case {
    const char16_t* path;
    bool quick;
    const char16_t* prefix;
    const char16_t* library;
    const char16_t* key;
  };
  const Case cases[] = {
      {u"Materials\\Wood\\Oak", false, u"mat:", u"Wood", u"Oak"},
      {u"Materials\\Wood\\Oak", true, u"mat:", u"Wood", u"Oak"},  // quick changes nothing for materials
      {u"Plants\\Trees\\English Oak", false, u"pla:", u"Trees", u"English Oak"},
      {u"Plants\\Trees\\English Oak", true, u"pla:", u"Trees", u"English Oak"},
      {u"Lights\\Lamps\\Desk", true, u"lig:", u"Lamps", u"Desk"},  // quick changes nothing for luminaires
  };
  for (const Case& c : cases) {
    // Width and height differ so that swapping them in the name would show: 256 and 96 are 100 and
    // 60 in hexadecimal, hence "_10060".
    const CThumbnailRequest r = request(c.path, 256, 96, 32, c.quick);
    ASSERT_TRUE(r.valid) << utf16_to_utf8(c.path);
    EXPECT_EQ(r.library, c.library);
    EXPECT_EQ(r.entry, c.key);
    // The second key is the entry's date, with "Quick" added for plants, the kind numbered 1 here.
    const std::u16string key2 = r.date + (c.quick && r.kind == 1 ? u"Quick" : u"");
    const std::string expected = python_crc(std::u16string(c.prefix) + c.library + u"\\" + c.key) + "_" +
                                 (key2.empty() ? std::string("D202EF8D") : python_crc(key2)) + "_10060";
    EXPECT_EQ(std::string(r.GetCacheName().Ansi()), expected) << utf16_to_utf8(c.path);
  }
  EXPECT_NE(std::string(request(u"Plants\\Trees\\English Oak", 64, 64, 32, true).GetCacheName().Ansi()),
            std::string(request(u"Plants\\Trees\\English Oak", 64, 64, 32, false).GetCacheName().Ansi()));
  // A depth of 16 makes a request invalid, and so does a path that stops at a library; the latter
  // has an empty cache name.
  EXPECT_FALSE(request(u"Materials\\Wood\\Oak", 64, 64, 16).valid);
  EXPECT_FALSE(request(u"Materials\\Wood", 64, 64).valid);
  EXPECT_TRUE(request(u"Materials\\Wood", 64, 64).GetCacheName().IsEmpty());
}

TEST_F(ThumbnailCache, LargerPicturesServeSmallerRequestsAndEverySizeIsFound) {
  const CThumbnailRequest large = request(u"Materials\\Wood\\Oak", 96, 96);
  HBITMAP picture = white(96, 96);
  ASSERT_TRUE(SaveThumbnailToCache(large, picture));
  DeleteObject(picture);
  const CThumbnailRequest small = request(u"Materials\\Wood\\Oak", 64, 64);
  HBITMAP got = ThumbnailQueue().GetCachedThumbnail(small);
  ASSERT_NE(got, nullptr);
  // kThumbnailFailed is a marker value and not a bitmap, so it must be ruled out before the handle
  // is used.
  ASSERT_NE(got, kThumbnailFailed);
  CNKTBitmap served;
  served.Attach(got);
  EXPECT_EQ(served.GetWidth(), 64);
  EXPECT_EQ(served.GetHeight(), 64);
  // The saved picture has 24 bits per pixel; what is served has the depth of the request.
  EXPECT_EQ(served.GetBitsPerPixel(), 32);

  // A request larger than the cached picture deletes it: the entry is rendered again.
  const CThumbnailRequest larger = request(u"Materials\\Wood\\Oak", 128, 128);
  CNKTString path;
  EXPECT_FALSE(larger.FindCachedFile(path));
  // The lookup asked for 128 x 128 but removed the 96 x 96 file, which has a different name.
  EXPECT_FALSE(std::filesystem::exists(host(large.GetCachePath())));

  // 256 x 256, whose name has six digits of size, is found once written.
  const CThumbnailRequest shell = request(u"Plants\\Trees\\English Oak", 256, 256);
  // Nothing is cached for this plant yet: a miss is null, unlike a recorded failure.
  EXPECT_EQ(ThumbnailQueue().GetCachedThumbnail(shell), nullptr);
  picture = white(256, 256);
  ASSERT_TRUE(SaveThumbnailToCache(shell, picture));
  DeleteObject(picture);
  ASSERT_TRUE(shell.FindCachedFile(path));
  EXPECT_EQ(path, shell.GetCachePath());
  got = ThumbnailQueue().GetCachedThumbnail(shell);
  ASSERT_NE(got, nullptr);
  DeleteObject(got);
}

TEST_F(ThumbnailCache, FailureMarkersAreConsumedOnceAndBrokenFilesGo) {
  const CThumbnailRequest r = request(u"Materials\\Wood\\Oak", 64, 64);
  ASSERT_TRUE(MarkThumbnailFailed(r));
  EXPECT_EQ(ThumbnailQueue().GetCachedThumbnail(r), kThumbnailFailed);
  // The first call used up the marker, so now the entry counts as not cached and can be tried
  // again.
  EXPECT_EQ(ThumbnailQueue().GetCachedThumbnail(r), nullptr);

  // A planted file that is no Targa, and a Targa cut after its header.
  const std::string folder = host(GetThumbnailCacheFolder());
  const std::string planted = host(r.GetCachePath());
  // Three bytes cannot hold the 18-byte header of a Targa; looking for the file is enough to
  // delete it.
  ov_test::save(planted, {1, 2, 3});
  CNKTString path;
  EXPECT_FALSE(r.FindCachedFile(path));
  EXPECT_FALSE(std::filesystem::exists(planted));
  HBITMAP picture = white(64, 64);
  ASSERT_TRUE(SaveThumbnailToCache(r, picture));
  DeleteObject(picture);
  // Keeps the 18-byte header and 100 bytes after it, so the file still starts like a Targa. It is
  // rejected when the picture is loaded.
  std::filesystem::resize_file(planted, 18 + 100);
  EXPECT_EQ(ThumbnailQueue().GetCachedThumbnail(r), nullptr);
  EXPECT_FALSE(std::filesystem::exists(planted));
  (void)folder;
}

TEST_F(ThumbnailCache, PruningDeletesTheOldestFilesDownToTheLimit) {
  const std::string folder = host(GetThumbnailCacheFolder());
  std::filesystem::create_directories(folder);
  // The names are not in order of age, so deleting by name instead of by time would take a.jpg
  // first.
  const char* names[] = {"b.tga", "a.jpg", "c.bmp", "keep.err"};
  for (int i = 0; i < 4; ++i) {
    ov_test::save(folder + "/" + names[i], std::vector<unsigned char>(600 * 1024, 7));
    // b is the oldest, then a, then c.
    std::filesystem::last_write_time(folder + "/" + names[i],
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(10 - i));
  }
  SetUserDWORDValue(u"MaxThumbnailCacheMB", 1);
  PruneThumbnailCache();  // the random source says not this time
  EXPECT_TRUE(std::filesystem::exists(folder + "/b.tga"));
  SetThumbnailPruneSource(random_zero, fixed_clock);
  SetUserDWORDValue(u"MaxThumbnailCacheMB", 0);
  PruneThumbnailCache();  // never with a limit of 0
  EXPECT_TRUE(std::filesystem::exists(folder + "/b.tga"));
  SetUserDWORDValue(u"MaxThumbnailCacheMB", 1);
  // Three pictures of 600 KB make 1800 KB against a limit of 1024. Without b 1200 KB remain,
  // without a 600, so c stays. The .err file is neither deleted nor counted: with it 1200 KB would
  // be left, and c would go too.
  PruneThumbnailCache();
  EXPECT_FALSE(std::filesystem::exists(folder + "/b.tga"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/a.jpg"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/c.bmp"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/keep.err"));
}

TEST_F(ThumbnailCache, RenderSizesAndTheQueuesOrder) {
  CThumbnailRequest r = request(u"Materials\\Wood\\Oak", 96, 96);
  // Details from 1 to 20 give 50 pixels a step, so 1 is 50 and 20 is 1000. Values outside that
  // range, 0 and 21 among them, fall back to 150.
  for (auto [detail, size] : {std::pair{0u, 150}, {1u, 50}, {3u, 150}, {20u, 1000}, {21u, 150}, {0xFFFFFFFFu, 150}}) {
    SetUserDWORDValue(u"ThumbnailDetail", detail);
    EXPECT_EQ(r.GetRenderSize(), size) << detail;
  }
  r.quality = 1;
  // With quality 1 the size no longer follows the setting: it is 192, twice the 96 requested.
  EXPECT_EQ(r.GetRenderSize(), 192);

  COV4ContentThumbnailQueue queue;
  queue.SetMachineClass(nullptr);
  // The widths 32, 40 and 48 serve as labels to recognise the requests when they are taken out.
  CThumbnailRequest first = request(u"Materials\\Wood\\Oak", 32, 32), quick = request(u"Plants\\Trees\\English Oak", 40, 40, 32, true),
                    newest = request(u"Materials\\Wood\\Oak", 48, 48);
  // An invalid request is refused and not queued, so three widths come out below.
  EXPECT_FALSE(queue.AddRequest(request(u"Materials\\Wood\\Oak", 32, 32, 16)));
  for (const CThumbnailRequest* q : {&first, &quick, &newest}) EXPECT_TRUE(queue.AddRequest(*q));
  CThumbnailRequest taken;
  std::vector<int> order;
  while (queue.TakeNextRequest(taken)) order.push_back(taken.width);
  // The quick request goes first although it was added second; the others follow newest first, 48
  // before 32.
  EXPECT_EQ(order, (std::vector<int>{40, 48, 32}));
}

}  // namespace
