/*
 * Checks that a handle resolves only while its object is in the table and only as the kind it was
 * stored with, and that a reused slot gives a different handle value.
 */
#include "handles.h"

#include <gtest/gtest.h>

namespace {
struct Thing : ovw::Object {
  Thing() : Object(ovw::ObjKind::Other) {}
};
}  // namespace

TEST(HandleTable, ClosedAndReusedHandlesNoLongerResolve) {
  auto h1 = ovw::handle_insert(std::make_shared<Thing>());
  ASSERT_NE(h1, 0u);
  // Handle values are multiples of 4, so the 3 tried below can never be one.
  EXPECT_EQ(h1 % 4, 0u);
  EXPECT_TRUE(ovw::handle_lookup(h1));
  EXPECT_FALSE(ovw::handle_get<Thing>(reinterpret_cast<void*>(h1), ovw::ObjKind::Event));
  EXPECT_TRUE(ovw::handle_remove(h1));
  EXPECT_FALSE(ovw::handle_remove(h1));
  EXPECT_FALSE(ovw::handle_lookup(h1));
  auto h2 = ovw::handle_insert(std::make_shared<Thing>());  // same slot, new generation
  EXPECT_NE(h1, h2);
  EXPECT_FALSE(ovw::handle_lookup(h1));
  EXPECT_TRUE(ovw::handle_get<Thing>(reinterpret_cast<void*>(h2), ovw::ObjKind::Other));
  for (uintptr_t bad : {uintptr_t(0), uintptr_t(-1), uintptr_t(3), uintptr_t(0x12345678)})
    EXPECT_FALSE(ovw::handle_lookup(bad)) << bad;
}
