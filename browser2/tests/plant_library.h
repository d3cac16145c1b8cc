#pragma once
// A plant library of the user's for the tests: "C:\libs\user\<library>.plib", listed among the
// user's libraries, holding the core's standard tree under the plant's name.
#include <nkt/registry.h>

#include "core/core_state.h"
#include "ov3/plant.h"
#include "ov4_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ov4test {

inline void stage_user_plant_library(const WCHAR* library, const WCHAR* plant) {
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths",
                             u"UserLibraries", u"C:\\libs\\user");
  std::filesystem::create_directories(host(u"C:\\libs\\user"));
  const std::u16string path = std::u16string(u"C:\\libs\\user\\") + library + u".plib";
  HANDLE file = ov_plantfile_open(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  _OV3_PLANT* tree = pl_standard_tree_template();
  ov_plantfile_add_record(file, plant, tree);
  ov_free_plant(tree);
  CloseHandle(file);
}

}  // namespace ov4test
