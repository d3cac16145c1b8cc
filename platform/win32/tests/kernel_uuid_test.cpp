// UUIDs: made at random, and compared field by field as the RPC runtime orders them.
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

// New UUIDs differ from each other and carry the random version (4) and the standard variant in
// the fields where the platform's text shows them: "xxxxxxxx-xxxx-4xxx-[89ab]xxx-...".
TEST(Uuid, CreatesRandomVersionFourUuids) {
  UUID first{}, second{};
  ASSERT_EQ(RPC_S_OK, UuidCreate(&first));
  ASSERT_EQ(RPC_S_OK, UuidCreate(&second));
  EXPECT_NE(0, UuidCompare(&first, &second, nullptr));
  for (const UUID& id : {first, second}) {
    EXPECT_EQ(0x4000, id.Data3 & 0xF000) << std::hex << id.Data3;
    EXPECT_EQ(0x80, id.Data4[0] & 0xC0) << std::hex << int(id.Data4[0]);
  }
  EXPECT_EQ(RPC_S_INVALID_ARG, UuidCreate(nullptr));
}
