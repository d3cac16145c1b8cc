// The thumbnail handler of library entries as the shell drives it: the location step fixes entry,
// size and flags; the extraction takes the picture from the cache the machine fills.
#include "ExtractImage.h"
#include "Settings.h"
#include "ShellFolder.h"
#include "ThumbnailCache.h"
#include "ThumbnailMachine.h"
#include "nse_libraries.h"

#include <nkt/bitmap.h>

#include <win32/paths.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class EntryThumbnails : public ::testing::Test {
 protected:
  void SetUp() override {
    nse_test::write_fixture_libraries();
    nse_test::write_library(u"C:\\Listed\\Trees.plib", {u"English Oak"});
    nse_test::write_namespace_strings();
    theApp.ReadLanguageID();
    ASSERT_TRUE(theApp.LoadStringTable());
    theApp.CreateToolkit();
    junction = nse_test::junction_folder();
    // The pictures are put in the cache by the test, as the machine would.
    ThumbnailQueue().SetMachineClass(nullptr);
    std::filesystem::create_directories(std::filesystem::path(ovw_host_path(GetThumbnailCacheFolder().Wide())).parent_path());
  }
  void TearDown() override {
    ThumbnailQueue().SetMachineClass(RUNTIME_CLASS(COV4ContentThumbnailMachine));
    junction->Release();
    theApp.DeleteToolkit();
    theApp.ForgetPidlStem();
  }
  // The handler the folder of the item's parent hands out for it.
  IExtractImage2* handler(const std::u16string& parent, const std::u16string& name) {
    return nse_test::entry_thumbnail_handler(junction, parent, name);
  }
  CMyShellFolder* junction = nullptr;
};

TEST_F(EntryThumbnails, TheLocationFixesTheSquareSizeTheKeyAndTheFlags) {
  IExtractImage2* oak = handler(u"Materials\\Wood", u"Oak");
  ASSERT_NE(oak, nullptr);
  WCHAR path[64] = {};
  DWORD priority = 0, flags = IEIFLAG_ASYNC | kNseQuickThumbnailFlag;
  SIZE wanted{96, 64};
  EXPECT_EQ(oak->GetLocation(path, 64, &priority, &wanted, 32, &flags), E_PENDING);
  EXPECT_EQ(priority, 1u);
  EXPECT_EQ(std::u16string(path), u"Oak");
  EXPECT_EQ(flags, DWORD(IEIFLAG_ASYNC | IEIFLAG_CACHE));  // the quick flag cleared for materials
  EXPECT_EQ(static_cast<CMyExtractImage*>(oak)->GetWidth(), 64);
  EXPECT_EQ(static_cast<CMyExtractImage*>(oak)->GetHeight(), 64);
  FILETIME stamp{};
  EXPECT_EQ(oak->GetDateStamp(&stamp), S_OK);
  oak->Release();

  IExtractImage2* plant = handler(u"Plants\\Trees", u"English Oak");
  ASSERT_NE(plant, nullptr);
  flags = kNseQuickThumbnailFlag;
  EXPECT_EQ(plant->GetLocation(path, 64, &priority, &wanted, 32, &flags), S_OK);
  EXPECT_EQ(flags, DWORD(kNseQuickThumbnailFlag | IEIFLAG_CACHE));
  plant->Release();

  // Root folders, libraries and the primitive light sources have no picture.
  for (auto [parent, name] : {std::pair{u"", u"Materials"}, {u"Materials", u"Wood"}, {u"Lights", u"Sun"}}) {
    IExtractImage2* none = handler(parent, name);
    ASSERT_NE(none, nullptr);
    flags = 0;
    EXPECT_EQ(none->GetLocation(path, 64, &priority, &wanted, 32, &flags), E_NOTIMPL) << utf16_to_utf8(name);
    none->Release();
  }
  auto* bare = new CMyExtractImage();
  EXPECT_EQ(bare->GetDateStamp(&stamp), E_NOTIMPL);
  EXPECT_EQ(bare->IsDirty(), E_NOTIMPL);
  bare->Release();
}

TEST_F(EntryThumbnails, TheExtractionServesTheCachedPictureOrReportsTheFailure) {
  IExtractImage2* oak = handler(u"Materials\\Wood", u"Oak");
  ASSERT_NE(oak, nullptr);
  WCHAR path[64] = {};
  DWORD priority = 0, flags = 0;
  SIZE wanted{64, 64};
  ASSERT_EQ(oak->GetLocation(path, 64, &priority, &wanted, 32, &flags), S_OK);

  // The request the handler makes, as the machine would have rendered it.
  const CThumbnailRequest request = nse_test::thumbnail_request(junction, u"Materials\\Wood\\Oak", 64, 64);
  ASSERT_TRUE(request.valid);

  ASSERT_TRUE(MarkThumbnailFailed(request));
  HBITMAP bitmap = nullptr;
  EXPECT_EQ(oak->Extract(&bitmap), E_FAIL);
  EXPECT_EQ(bitmap, nullptr);

  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 96, 96, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP rendered = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  CThumbnailRequest larger = request;
  larger.width = larger.height = 96;
  ASSERT_TRUE(SaveThumbnailToCache(larger, rendered));
  DeleteObject(rendered);
  ASSERT_EQ(oak->Extract(&bitmap), S_OK);
  CNKTBitmap served;
  served.Attach(bitmap);
  EXPECT_EQ(served.GetWidth(), 64);
  EXPECT_EQ(served.GetHeight(), 64);

  // A depth of 16 bits is never queued.
  flags = 0;
  ASSERT_EQ(oak->GetLocation(path, 64, &priority, &wanted, 16, &flags), S_OK);
  EXPECT_EQ(oak->Extract(&bitmap), E_NOTIMPL);
  oak->Release();
}

}  // namespace
