#pragma once
// A toolkit started on the staged installation tree, with content files written into the test's
// sandbox: what the content-object tests start from.
#include <gtest/gtest.h>

#include <string>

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

struct ToolkitOnTheTree : ::testing::Test {
  COv3Toolkit* toolkit = new COv3Toolkit();
  void SetUp() override {
    ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
  }
  void TearDown() override { delete toolkit; }
};

}  // namespace ov3test
