// What the vendor's libraries offer by name, as the system's dynamic-symbol reader lists it.
#include <gtest/gtest.h>

#include "ov_test_programs.h"

#include <set>
#include <sstream>
#include <string>

namespace {

// The functions a shared library defines for others (nm's "T" entries).
std::set<std::string> defined_functions(const std::string& library) {
  int status = 0;
  const std::string out = ov_test_exec({"nm", "-D", "--defined-only", library}, &status);
  if (status != 0) return {"nm failed"};
  std::set<std::string> names;
  std::istringstream lines(out);
  std::string address, kind, name;
  while (lines >> address >> kind >> name)
    if (kind == "T") names.insert(name);
  return names;
}

TEST(RpcVendorExports, TheObjectModelLibraryOffersOnlyItsEntry) {
  EXPECT_EQ(std::set<std::string>{"RPCgetAPI"}, defined_functions(std::string(OV_RPC_BIN) + "/librpcapi3.so"));
  EXPECT_EQ(std::set<std::string>{}, defined_functions(std::string(OV_RPC_BIN) + "/libRPCdcmp.so"));
  const std::set<std::string> flat = defined_functions(std::string(OV_RPC_BIN) + "/libRPCAPI.so");
  EXPECT_EQ(15u, flat.size());
  EXPECT_TRUE(flat.count("GetImageDataMemory"));
}

}  // namespace
