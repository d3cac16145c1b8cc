// The record of module loads, and the module names stood in for by a module of ours.
#include "win32/modules.h"
#include "win32/module_record.h"
#include "win32/paths.h"
#include "win32/text.h"

#include "ov_test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Every load is recorded in order with the name as given and whether it came back; clearing
// starts the record again.
TEST(ModuleRecord, ListsEveryLoadInOrder) {
  ovw::module_load_record_clear();
  HMODULE a = LoadLibraryW(u"ovtestmod.dll");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LoadLibraryW(u"C:\\nowhere\\missing.dll"), nullptr);
  HMODULE b = LoadLibraryExW(u"OVTESTMOD", nullptr, 0);
  const std::vector<ovw::ModuleLoad> record = ovw::module_load_record();
  ASSERT_EQ(record.size(), 3u);
  EXPECT_EQ(record[0].name, u"ovtestmod.dll");
  EXPECT_TRUE(record[0].loaded);
  EXPECT_EQ(record[1].name, u"C:\\nowhere\\missing.dll");
  EXPECT_FALSE(record[1].loaded);
  EXPECT_EQ(record[2].name, u"OVTESTMOD");
  EXPECT_TRUE(record[2].loaded);
  FreeLibrary(a);
  FreeLibrary(b);
  ovw::module_load_record_clear();
  EXPECT_TRUE(ovw::module_load_record().empty());
}

// The debug-help library is the window layer itself; the content vendor's JPEG and filter-host
// libraries are its decompression library, in the folder they are named in.
TEST(ModuleRecord, StoodInNamesResolveToOurModules) {
  const std::string win32 = ovw::module_resolve(u"dbghelp.dll");
  EXPECT_EQ(fs::path(win32).filename(), "libovwin32.so") << win32;
  const std::string folder = std::string(ov_test_sandbox()) + "/drives/C/RPC";
  fs::create_directories(folder);
  std::ofstream(folder + "/libRPCdcmp.so") << "x";
  EXPECT_EQ(ovw::module_resolve(u"C:\\RPC\\RPCJPeg.dll"), folder + "/libRPCdcmp.so");
  EXPECT_EQ(ovw::module_resolve(u"C:\\RPC\\rpcfilterhost.dll"), folder + "/libRPCdcmp.so");
}
