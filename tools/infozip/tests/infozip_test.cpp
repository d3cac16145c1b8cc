// The zip wrapper as the worker plug-in and the system report use it: 8-bit names, both sides bound
// in either order, a pack that falls short, and an extraction that neither escapes its folder nor
// moves the process's current folder under other threads.
#include <infozip/InfoZip.h>
#include <win32/files.h>
#include <win32/messagebox.h>
#include <zip.h>

#include <gtest/gtest.h>

#include "ov_test_files.h"
#include "ov_test_programs.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using ov_test::host;

namespace {

void write_file(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// The zip side binds after the unzip side was bound first, and the other way round; finalising
// one side leaves the other bound.
TEST(InfoZipSides, EitherOrderBindsBoth) {
  CInfoZip zip;
  ASSERT_TRUE(zip.InitializeUnzip());
  EXPECT_FALSE(zip.GetInitializedZip());
  ASSERT_TRUE(zip.InitializeZip());
  EXPECT_TRUE(zip.GetInitialized());
  EXPECT_NE(zip.GetZipDllVersion(), 0u);
  EXPECT_TRUE(zip.FinalizeUnzip());
  EXPECT_TRUE(zip.GetInitializedZip());
  EXPECT_FALSE(zip.GetInitializedUnzip());
  EXPECT_EQ(zip.GetUnzipDllVersion(), 0u);
  EXPECT_EQ(zip.GetLastError(), DWORD(CInfoZip::kNotReady));

  CInfoZip other;
  ASSERT_TRUE(other.InitializeZip());
  ASSERT_TRUE(other.InitializeUnzip());
  EXPECT_TRUE(other.GetInitialized());
}

// Three 8-bit names in one call are three entries the unzip program lists; three names of which
// the module can pack only two make the call FALSE, with the two packed all the same.
TEST(InfoZipPacking, AllOrFalse) {
  write_file(host("data/wood.bmp"), "BM wood");
  write_file(host("data/tree.rpc"), std::string(3000, 't'));
  write_file(host("data/sky light.hdr"), "#?RADIANCE");
  fs::create_directories(host("out"));
  ovw::msgbox_clear();
  CInfoZip zip;
  ASSERT_TRUE(zip.InitializeZip());

  const char* three[] = {"C:\\data\\wood.bmp", "C:\\data\\tree.rpc", "C:\\data\\sky light.hdr"};
  EXPECT_TRUE(zip.AddFiles("C:\\out\\three.zip", three, 3));
  int status = -1;
  std::string listing = ov_test_run("unzip -l '" + host("out/three.zip") + "'", &status);
  ASSERT_EQ(status, 0) << listing;
  for (const char* name : {"wood.bmp", "tree.rpc", "sky light.hdr"}) EXPECT_NE(listing.find(name), std::string::npos) << name;
  EXPECT_NE(listing.find("3 files"), std::string::npos) << listing;
  EXPECT_TRUE(ovw::msgbox_log().empty());

  const char* twoOfThree[] = {"C:\\data\\wood.bmp", "C:\\data\\missing.bmp", "C:\\data\\tree.rpc"};
  EXPECT_FALSE(zip.AddFiles("C:\\out\\short.zip", twoOfThree, 3));
  listing = ov_test_run("unzip -l '" + host("out/short.zip") + "'", &status);
  ASSERT_EQ(status, 0) << listing;
  EXPECT_NE(listing.find("2 files"), std::string::npos) << listing;
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_NE(ovw::msgbox_log()[0].text.find(u"missing.bmp"), std::u16string::npos);
}

// Entries named "../x" and "/x" are skipped, the rest lands in the folder, and a thread reading the
// current folder all the while never sees it change.
TEST(InfoZipExtraction, StaysInItsFolderAndLeavesTheCurrentFolderAlone) {
  const std::string archive = host("in/job.zip");
  fs::create_directories(host("in"));
  int err = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_TRUE(z);
  const std::string absolute = "/" + host("absolute-x.txt").substr(1);
  const std::string names[] = {"scene.dwg", "maps/wood.bmp", "../x", absolute};  // read at zip_close
  for (const std::string& name : names) {
    zip_source_t* s = zip_source_buffer(z, name.c_str(), name.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), s, 0), 0) << name;
  }
  ASSERT_EQ(zip_close(z), 0);
  fs::create_directories(host("work"));
  fs::create_directories(host("jobs/target"));
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work"));

  std::atomic<bool> done{false}, moved{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    WCHAR current[MAX_PATH];
    while (!done.load() || reads.load() == 0) {
      GetCurrentDirectoryW(MAX_PATH, current);
      if (std::u16string(current) != u"C:\\work") moved = true;
      ++reads;
    }
  });
  ovw::msgbox_clear();
  CInfoZip zip;
  ASSERT_TRUE(zip.InitializeUnzip());
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(zip.ExtractAll("C:\\in\\job.zip", "C:\\jobs\\target"));
  done = true;
  reader.join();
  EXPECT_FALSE(moved.load());

  EXPECT_TRUE(fs::exists(host("jobs/target/scene.dwg")));
  EXPECT_TRUE(fs::exists(host("jobs/target/maps/wood.bmp")));
  EXPECT_FALSE(fs::exists(host("jobs/x")));
  EXPECT_FALSE(fs::exists(host("absolute-x.txt")));
  EXPECT_EQ(fs::directory_iterator(host("work")), fs::directory_iterator());
  ASSERT_GE(ovw::msgbox_log().size(), 2u);
  EXPECT_NE(ovw::msgbox_log()[0].text.find(u"Zip error 100:"), std::u16string::npos);

  // A folder that is not there: nothing extracted anywhere, and the module says why.
  ovw::msgbox_clear();
  EXPECT_TRUE(zip.ExtractAll("C:\\in\\job.zip", "C:\\jobs\\nowhere"));
  EXPECT_FALSE(fs::exists(host("work/scene.dwg")));
  EXPECT_FALSE(fs::exists(host("jobs/nowhere")));
  EXPECT_EQ(ovw::msgbox_log().size(), 1u);
}
