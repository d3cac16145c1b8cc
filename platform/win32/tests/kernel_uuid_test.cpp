// UUID comparison: field by field, as the RPC runtime orders UUIDs.
#include "win32/rpc.h"

#include <gtest/gtest.h>

TEST(Uuid, ComparesFieldByField) {
  UUID a = {0x10000000, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};
  struct Case {
    UUID b;
    int order;
  };
  // Data1 decides before Data2 whatever the bytes' order in memory (little-endian here).
  const Case cases[] = {
      {a, 0},
      {{0x10000001, 0x0000, 0x0000, {0}}, -1},
      {{0x0FFFFFFF, 0xFFFF, 0xFFFF, {255}}, 1},
      {{0x10000000, 0x0100, 0x0000, {0}}, -1},
      {{0x10000000, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 9}}, -1},
      {{0x10000000, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 7}}, 1},
  };
  for (const Case& c : cases) {
    UUID b = c.b;
    RPC_STATUS status = -1;
    EXPECT_EQ(c.order, UuidCompare(&a, &b, &status)) << std::hex << b.Data1;
    EXPECT_EQ(RPC_S_OK, status);
    EXPECT_EQ(-c.order, UuidCompare(&b, &a, &status));
  }
  UUID nil = {};
  EXPECT_EQ(0, UuidCompare(nullptr, &nil, nullptr));
  EXPECT_EQ(-1, UuidCompare(nullptr, &a, nullptr));
}
