#pragma once
// A toolkit started on the staged installation tree, with content files written into the test's
// sandbox: what the content-object tests start from.
#include <gtest/gtest.h>

#include <string>

#include "core/core_state.h"
#include "ov3/plant.h"
#include "ov3objects/plant.h"
#include "ov3objects/toolkit.h"
#include "ov_test_env.h"
#include "rpc_content_file.h"
#include "win32/text.h"

namespace ov3test {

inline std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }

// Writes a content file into the sandbox and gives its Windows path.
inline std::u16string content(const char* name, const rpc_content::ContentFile& c) {
  const std::string host = std::string(ov_test_sandbox()) + "/" + name;
  EXPECT_TRUE(rpc_content::write_file(host, c));
  return ovw_windows_path(host);
}

// A plant library of one definition (the template of the kind given) in a support folder of the test's
// drive, which the core searches while the object lives.
struct PlantLibrary {
  WCHAR kept[OV3_DIR_CHARS];
  PlantLibrary(const WCHAR* library, const WCHAR* name, int kind) {
    u16cpy(kept, ov_support_dir);
    CreateDirectoryW(u"C:\\Support", nullptr);
    u16cpy(ov_support_dir, u"C:\\Support\\");
    const std::u16string path = std::u16string(u"C:\\Support\\") + library + u".plib";
    HANDLE file = ov_plantfile_open(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    EXPECT_NE(0, COv3PlantDef(kind).Save(name, library, nullptr));
  }
  ~PlantLibrary() { u16cpy(ov_support_dir, kept); }
};

struct ToolkitOnTheTree : ::testing::Test {
  COv3Toolkit* toolkit = new COv3Toolkit();
  void SetUp() override {
    ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
  }
  void TearDown() override { delete toolkit; }
};

}  // namespace ov3test
