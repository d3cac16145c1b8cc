// The thumbnail machine: its thread renders a material entry through the toolkit's preview into the
// cache while several shell threads ask for it, leaves failure markers that the next ask consumes,
// and ends when stopped; luminaires' pictures come from their metafiles on white.
#include "ExtractImage.h"
#include "MyOv3Toolkit.h"
#include "Settings.h"
#include "ShellFolder.h"
#include "ThumbnailCache.h"
#include "ThumbnailMachine.h"
#include "dwg_preview.h"
#include "nse_libraries.h"

#include <nkt/bitmap.h>

#include <ov3objects/material.h>

#include <win32/gdi.h>
#include <win32/paths.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }

// The pixels of a bitmap as 32-bit rows, and how many are not white.
int non_white(HBITMAP bitmap) {
  CNKTBitmap picture;
  picture.Attach(bitmap);
  void* bits = nullptr;
  HBITMAP copy = picture.CreateDIBCopy32(&bits);
  int count = 0;
  const auto* p = static_cast<const BYTE*>(bits);
  for (int i = 0; p && i < picture.GetWidth() * picture.GetHeight(); ++i)
    count += !(p[4 * i] == 255 && p[4 * i + 1] == 255 && p[4 * i + 2] == 255);
  DeleteObject(copy);
  picture.Detach();
  return count;
}

// Rock.mlib holds the real material Granite\Grey; Wood.mlib's Oak is a record without a material.
class ThumbnailMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    nse_test::write_fixture_libraries();
    nse_test::write_library(u"C:\\Listed\\Rock.mlib", {});
    nse_test::write_namespace_strings();
    theApp.ReadLanguageID();
    ASSERT_TRUE(theApp.LoadStringTable());
    theApp.CreateToolkit();
    ASSERT_EQ(1, theApp.GetToolkit()->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
    COv3Material material;
    ASSERT_GT(material.Save(u"Granite\\Grey", u"Rock", nullptr), 0);
    junction = nse_test::junction_folder();
    SetUserDWORDValue(u"DisableThumbnailMachine", 0);
    std::filesystem::create_directories(std::filesystem::path(ovw_host_path(GetThumbnailCacheFolder().Wide())).parent_path());
  }
  void TearDown() override {
    ThumbnailQueue().StopMachine();
    junction->Release();
    theApp.DeleteToolkit();
    theApp.ForgetPidlStem();
  }
  // The shell's way in: the handler of an entry, located at a square size, extracting.
  HRESULT extract(const std::u16string& parent, const std::u16string& name, int size, HBITMAP* bitmap) {
    IExtractImage2* image = nse_test::entry_thumbnail_handler(junction, parent, name);
    if (!image) return E_NOINTERFACE;
    WCHAR path[MAX_PATH] = {};
    DWORD priority = 0, flags = 0;
    const SIZE wanted{size, size};
    HRESULT hr = image->GetLocation(path, MAX_PATH, &priority, &wanted, 32, &flags);
    if (SUCCEEDED(hr)) hr = image->Extract(bitmap);
    image->Release();
    return hr;
  }
  CThumbnailRequest request(const std::u16string& path, int size) {
    return nse_test::thumbnail_request(junction, path, size, size);
  }

  CMyShellFolder* junction = nullptr;
};

TEST_F(ThumbnailMachine, RendersWhileFourShellThreadsAskAndServesTheSecondAskFromTheCache) {
  HBITMAP got[4] = {};
  HRESULT answers[4] = {E_NOINTERFACE, E_NOINTERFACE, E_NOINTERFACE, E_NOINTERFACE};
  {
    std::vector<std::thread> shell;
    for (int i = 0; i < 4; ++i) shell.emplace_back([&, i] { answers[i] = extract(u"Materials\\Rock\\Granite", u"Grey", 256, &got[i]); });
    for (std::thread& t : shell) t.join();
  }
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(answers[i], S_OK) << i;
    CNKTBitmap picture;
    picture.Attach(got[i]);
    EXPECT_EQ(picture.GetWidth(), 256);
    EXPECT_EQ(picture.GetHeight(), 256);
  }
  // The machine's hidden window, on its own thread.
  HWND window = FindWindowW(nullptr, u"Ov4PreviewWindow");
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_NE(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());

  // The file holds the size of its name, and a second ask reads it without rendering again.
  const CThumbnailRequest shell = request(u"Materials\\Rock\\Granite\\Grey", 256);
  const std::string file = ovw_host_path(shell.GetCachePath().Wide());
  ASSERT_TRUE(std::filesystem::exists(file));
  const auto written = std::filesystem::last_write_time(file);
  SetUserDWORDValue(u"DisableThumbnailMachine", 1);  // a rendering now would leave a failure marker
  HBITMAP again = nullptr;
  ASSERT_EQ(extract(u"Materials\\Rock\\Granite", u"Grey", 256, &again), S_OK);
  EXPECT_GT(non_white(again), 256 * 256 / 4);  // the rendered sphere on its background
  DeleteObject(again);
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
  // A smaller ask is served from the same file.
  ASSERT_EQ(extract(u"Materials\\Rock\\Granite", u"Grey", 64, &again), S_OK);
  DeleteObject(again);
}

TEST_F(ThumbnailMachine, FailuresLeaveAMarkerThatTheNextAskConsumes) {
  HBITMAP got = nullptr;
  // A record without a material renders nothing.
  EXPECT_EQ(extract(u"Materials\\Wood", u"Oak", 64, &got), E_FAIL);
  EXPECT_EQ(got, nullptr);
  // Switched off: every request fails, once; switched on again it renders.
  SetUserDWORDValue(u"DisableThumbnailMachine", 1);
  EXPECT_EQ(extract(u"Materials\\Rock\\Granite", u"Grey", 96, &got), E_FAIL);
  const CThumbnailRequest grey = request(u"Materials\\Rock\\Granite\\Grey", 96);
  CNKTString path;
  EXPECT_FALSE(grey.FindCachedFile(path)) << "the marker was consumed by the ask that failed";
  SetUserDWORDValue(u"DisableThumbnailMachine", 0);
  ASSERT_EQ(extract(u"Materials\\Rock\\Granite", u"Grey", 96, &got), S_OK);
  DeleteObject(got);
}

TEST_F(ThumbnailMachine, StoppingEndsTheThreadAndTheNextRequestStartsAnother) {
  HBITMAP got = nullptr;
  ASSERT_EQ(extract(u"Materials\\Rock\\Granite", u"Grey", 48, &got), S_OK);
  DeleteObject(got);
  ASSERT_NE(FindWindowW(nullptr, u"Ov4PreviewWindow"), nullptr);
  ThumbnailQueue().StopMachine();
  EXPECT_EQ(FindWindowW(nullptr, u"Ov4PreviewWindow"), nullptr);
  ThumbnailQueue().StopMachine();  // none runs: nothing to wait for
  // Larger than the picture there: rendered by a new machine.
  ASSERT_EQ(extract(u"Materials\\Rock\\Granite", u"Grey", 64, &got), S_OK);
  DeleteObject(got);
  EXPECT_NE(FindWindowW(nullptr, u"Ov4PreviewWindow"), nullptr);
  // A stop that comes before a new machine has started still ends it.
  ASSERT_EQ(extract(u"Materials\\Rock\\Granite", u"Grey", 32, &got), S_OK);  // served from the cache
  DeleteObject(got);
  ThumbnailQueue().StopMachine();
  ThumbnailQueue().StartMachine();
  ThumbnailQueue().StopMachine();
  EXPECT_EQ(FindWindowW(nullptr, u"Ov4PreviewWindow"), nullptr);
}

TEST_F(ThumbnailMachine, LuminairePicturesComeFromTheirMetafilesOrModelsOnWhite) {
  // A metafile beside the installation's lights, found by its bare name.
  std::filesystem::create_directories(ovw_host_path(u"C:\\Orvista\\Libraries\\Lights"));
  HDC recorder = CreateEnhMetaFileW(nullptr, u"C:\\Orvista\\Libraries\\Lights\\Lamp.emf", nullptr, nullptr);
  ASSERT_NE(recorder, nullptr);
  SelectObject(recorder, GetStockObject(BLACK_BRUSH));
  Rectangle(recorder, 0, 0, 100, 100);
  DeleteEnhMetaFile(CloseEnhMetaFile(recorder));

  CNKTString found;
  EXPECT_TRUE(FindSupportFile(u"Lamp.emf", found));
  EXPECT_EQ(found, CNKTString(u"C:\\Orvista\\Libraries\\Lights\\Lamp.emf"));
  EXPECT_TRUE(FindSupportFile(u"C:\\Orvista\\Libraries\\Lights\\Lamp.emf", found));
  EXPECT_FALSE(FindSupportFile(u"Missing.emf", found));

  HBITMAP drawn = GetPreviewFromEMF(u"Lamp", 40);
  ASSERT_NE(drawn, nullptr);
  EXPECT_GT(non_white(drawn), 40 * 40 / 2);
  DeleteObject(drawn);
  HBITMAP blank = GetPreviewFromEMF(u"Missing", 40);
  ASSERT_NE(blank, nullptr);
  BITMAP info{};
  GetObjectW(blank, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 40);
  EXPECT_EQ(non_white(blank), 0);
  DeleteObject(blank);
  EXPECT_EQ(GetPreviewFromDWG(u"Missing", 40), nullptr);
  // A luminaire's model drawing: its stored preview stretched over white.
  ov_test::save(ovw_host_path(u"C:\\Orvista\\Libraries\\Lights\\Desk.dwg"), dwg_test::drawing(false));
  HBITMAP model = GetPreviewFromDWG(u"Desk", 40);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(non_white(model), 40 * 40);  // black and red halves, no white left
  DeleteObject(model);
}

}  // namespace
