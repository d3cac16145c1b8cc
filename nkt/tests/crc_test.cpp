/*
 * Checks NKTCrc32 against zlib and a known check value, then that string hashes and the piecewise
 * accumulator agree with it.
 */
#include "nkt/wide_string.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

TEST(Crc32, AgreesWithZlibOnRandomBuffers) {
  // The fixed seed repeats the same buffers, so a reported index can be reproduced. Lengths run
  // from 0 to 699.
  crt_srand(7);
  for (int i = 0; i < 1000; ++i) {
    std::vector<unsigned char> data(size_t(crt_rand() % 700));
    for (auto& b : data) b = static_cast<unsigned char>(crt_rand() & 0xFF);
    const uLong want = crc32(crc32(0, nullptr, 0), data.data(), uInt(data.size()));
    ASSERT_EQ(NKTCrc32(data.data(), unsigned(data.size())), unsigned(want)) << "buffer " << i;
  }
  EXPECT_EQ(NKTCrc32("123456789", 9), 0xCBF43926u);
}

TEST(Crc32, StringHashAndAccumulator) {
  EXPECT_EQ(CNKTString().Hash(), 0x1234u);
  const char16_t ab[] = u"AB";
  EXPECT_EQ(CNKTString(u"AB").Hash(), NKTCrc32(ab, 4));  // UTF-16 bytes, no terminator

  CNKTCrcAccumulator acc;
  acc.Append("12345", 5);
  acc.Append(static_cast<const WCHAR*>(nullptr));  // one zero byte
  acc.Append(u"6");
  acc.Append("7");
  // Ten bytes: five, one, two and two.
  const unsigned char all[] = {'1', '2', '3', '4', '5', 0, '6', 0, '7', 0};
  EXPECT_EQ(acc.Crc(), NKTCrc32(all, sizeof all));
}
