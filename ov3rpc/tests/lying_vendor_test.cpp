// The bridge copied with the flat library into a folder of its own, with or without an object-model
// library that lies beside it: what it loads, and what it refuses to hand on.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include "bridge_loader.h"
#include "ov_test_env.h"
#include "rpc_content_file.h"

namespace {

namespace fs = std::filesystem;

class LyingVendor : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ov_test_case_folder() + "/bin";
    fs::create_directories(folder_);
    for (const char* lib : {"libov3rpc.so", "libRPCAPI.so"})
      fs::copy_file(std::string(OV3RPC_BIN) + "/" + lib, folder_ + "/" + lib);
    ASSERT_TRUE(rpc.load(folder_));
  }
  void install_vendor() { fs::copy_file(LYING_VENDOR, folder_ + "/librpcapi3.so"); }

  // A well-formed version-5 file; its name tells the lying vendor what to lie about.
  static std::string file(const char* name) {
    const std::string host = ov_test_case_folder() + "/" + name + ".rpc";
    EXPECT_TRUE(rpc_content::write_file(host, rpc_content::make_fixture(5)));
    const std::u16string w = ovw_windows_path(host);
    return std::string(w.begin(), w.end());
  }

  int textures_of(const std::string& f) {
    const double eye[3] = {0, -10, 0};
    _OV3_RPCTEXTURES* tex = nullptr;
    const int r = rpc.getRenderMesh(f.c_str(), eye, nullptr, &tex, nullptr, 0, 0);
    if (r == 0) EXPECT_EQ(nullptr, tex);
    rpc.destroyRenderMesh(nullptr, tex);
    return r;
  }

  std::string folder_;
  BridgeExports rpc;
};

TEST_F(LyingVendor, ALibraryOfTheSameNameElsewhereIsNeverLoadedAndAMissingOneIsTriedAgain) {
  // The genuine library lies beside the test program; the bridge looks only in its own folder.
  const std::string f = file("honest");
  _OV3_RPCINFO info;
  EXPECT_EQ(0, rpc.getInfo(f.c_str(), &info));
  EXPECT_EQ(5, info.file_version);
  EXPECT_EQ(nullptr, GetModuleHandleW(u"rpcapi3.dll"));
  install_vendor();
  EXPECT_EQ(1, rpc.getInfo(f.c_str(), &info));
  EXPECT_EQ(1, textures_of(f));
}

TEST_F(LyingVendor, SizesThatDisagreeAreRefused) {
  install_vendor();
  EXPECT_EQ(1, textures_of(file("honest")));
  for (const char* lie : {"short-colour", "opacity-size", "bad-uv"}) EXPECT_EQ(0, textures_of(file(lie))) << lie;
  int w = 0, h = 0;
  uint8_t* preview = rpc.getPreviewImage(file("honest").c_str(), &w, &h);
  EXPECT_NE(nullptr, preview);
  rpc.destroyPreviewImage(preview);
  EXPECT_EQ(nullptr, rpc.getPreviewImage(file("short-preview").c_str(), &w, &h));
}

TEST_F(LyingVendor, ALibraryThatIsNotReadyIsNotAskedAgain) {
  install_vendor();
  setenv("LYING_VENDOR_NOT_READY", "1", 1);
  const std::string f = file("honest");
  _OV3_RPCINFO info;
  EXPECT_EQ(0, rpc.getInfo(f.c_str(), &info));
  unsetenv("LYING_VENDOR_NOT_READY");
  EXPECT_EQ(0, rpc.getInfo(f.c_str(), &info));
  EXPECT_EQ(0, textures_of(f));
  // The older road goes on working.
  EXPECT_EQ(5, rpc.getFileVersion(f.c_str()));
}

}  // namespace
