// The random-vector table under the lattice noise.
#include "materials/random_vectors.h"

#include <gtest/gtest.h>

#include <win32/crt.h>

#include <vector>

TEST(RandomVectors, TableFollowsTheFixedSeedAndTheLatticeHash) {
  ASSERT_EQ(1, ov_init_noise_table());

  // Seed 101 of the platform's generator: the first draws are 368, 11964, 23279, taken as x, y, z.
  double first[3];
  ov_integer_noise(0, 0, 0, first);
  EXPECT_FLOAT_EQ(368.0f / 32767.0f - 0.5f, static_cast<float>(first[0]));
  EXPECT_FLOAT_EQ(11964.0f / 32767.0f - 0.5f, static_cast<float>(first[1]));
  EXPECT_FLOAT_EQ(23279.0f / 32767.0f - 0.5f, static_cast<float>(first[2]));

  // The whole table in draw order, to check where the lattice hash lands.
  crt_srand(101);
  std::vector<float> draws(OV3_NOISE_TABLE_SIZE * 3);
  for (float& d : draws) d = static_cast<float>(crt_rand()) / 32767.0f - 0.5f;

  struct Case {
    int i, j, k;
    int vector;  // (59 i + 103 j + 79 k) & 4095
  };
  const Case cases[] = {
      {1, 0, 0, 59},   {0, 1, 0, 103},      {0, 0, 1, 79},       {1, 1, 1, 241},
      {-1, 0, 0, 4037}, {70, 0, 0, 34},     {0, -40, 0, 4072},
      {2147483647, 0, 0, static_cast<int>((2147483647u * 59u) & 4095u)},
  };
  for (const Case& c : cases) {
    double out[3];
    ASSERT_EQ(1, ov_integer_noise(c.i, c.j, c.k, out));
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_EQ(draws[c.vector * 3 + axis], static_cast<float>(out[axis])) << c.i << "," << c.j << "," << c.k;
  }
  for (float d : draws) {
    ASSERT_GE(d, -0.5f);
    ASSERT_LE(d, 0.5f);
  }
  EXPECT_EQ(1, ov_free_noise_table());
}
