// The vector unit 0 normal program: the normalised sum of four cross
// products, zero for a zero sum.
#include <gtest/gtest.h>

#include <cmath>

#include "vu0micro.h"

namespace {

TEST(Vu0Micro, NormalOfFourCrossProducts) {
  Vu0Micro::Init();
  EXPECT_EQ(Vu0Micro::GetLoadType(), 0);
  Vu0Micro::LoadNormal4OP();
  EXPECT_EQ(Vu0Micro::GetLoadType(), 2);

  // x cross y = z (twice), y cross z = x, and a parallel pair adds nothing:
  // (1, 0, 2) / sqrt(5).
  float x[4] = {1, 0, 0, 0}, y[4] = {0, 1, 0, 0}, z[4] = {0, 0, 1, 0};
  float n[4] = {9, 9, 9, 7};
  Vu0Micro::Normal4OP(n, x, y, x, y, y, z, x, x);
  EXPECT_FLOAT_EQ(n[0], 1.0f / std::sqrt(5.0f));
  EXPECT_FLOAT_EQ(n[1], 0.0f);
  EXPECT_FLOAT_EQ(n[2], 2.0f / std::sqrt(5.0f));
  EXPECT_EQ(n[3], 7.0f) << "w is left alone";

  // Opposite pairs cancel: the normal stays zero instead of NaN.
  Vu0Micro::Normal4OP(n, x, y, y, x, z, x, x, z);
  EXPECT_EQ(n[0], 0.0f);
  EXPECT_EQ(n[1], 0.0f);
  EXPECT_EQ(n[2], 0.0f);
  Vu0Micro::Exit();
  EXPECT_EQ(Vu0Micro::GetLoadType(), 0);
}

}  // namespace
