// The collision outline: points fixed to a body, swept from the previous
// step to this one; and the vector library's rotation from angles it takes
// its orientation from.
#include "system/collision/outline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lib/testoutline.h"
#include "system/matrix.h"
#include "topography_fixture.h"

namespace {

void ExpectPoint(const POINT3D& p, float x, float y, float z) {
  EXPECT_NEAR(p.x, x, 1e-5f);
  EXPECT_NEAR(p.y, y, 1e-5f);
  EXPECT_NEAR(p.z, z, 1e-5f);
}

// v · m for a row vector (x, y, z, 0).
POINT3D Turn(const float (*m)[4], float x, float y, float z) {
  return POINT3D(x * m[0][0] + y * m[1][0] + z * m[2][0], x * m[0][1] + y * m[1][1] + z * m[2][1],
                 x * m[0][2] + y * m[1][2] + z * m[2][2]);
}

TEST(Vu0RotMatrixTest, TurnsAboutZThenYThenX) {
  const float kHalfPi = 1.5707964f;
  float unit[4][4], m[4][4];
  Vu0UnitMatrix(unit);
  // X and Y a quarter turn each. Z, then Y, then X: (0, 0, 1) → Y → (1, 0, 0)
  // → X → (1, 0, 0); (0, 1, 0) → Y → (0, 1, 0) → X → (0, 0, 1). (Turning
  // about X first would send (0, 0, 1) to (0, −1, 0).)
  const float xy[3] = {kHalfPi, kHalfPi, 0.0f};
  Vu0RotMatrix(m, unit, xy);
  ExpectPoint(Turn(m, 0, 0, 1), 1, 0, 0);
  ExpectPoint(Turn(m, 0, 1, 0), 0, 0, 1);
  // Single axes agree with the engine's single-axis rotations.
  struct Case {
    float rot[3];
    void (Matrix::*make)(float);
    float angle;
  } cases[] = {{{0.7f, 0, 0}, &Matrix::CreateTransposedPitchMatrix, 0.7f},
               {{0, -1.2f, 0}, &Matrix::CreateTransposedYawMatrix, -1.2f},
               {{0, 0, 2.5f}, &Matrix::CreateTransposedRollMatrix, 2.5f}};
  for (const Case& k : cases) {
    Matrix expect;
    (expect.*k.make)(k.angle);
    Vu0RotMatrix(m, unit, k.rot);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[i][j], expect.m_element[i][j], 1e-6f) << i << j;
  }
  // The product of the three: Roll · Yaw · Pitch in row-vector order, and
  // applied onto `in` after it (in place).
  const float rot[3] = {0.3f, -0.8f, 1.1f};
  Matrix pitch, yaw, roll, product;
  pitch.CreateTransposedPitchMatrix(rot[0]);
  yaw.CreateTransposedYawMatrix(rot[1]);
  roll.CreateTransposedRollMatrix(rot[2]);
  product.CreateTransposedTranslateMatrix(rot);  // a translation row to carry
  product.MulMatrixFromRight(&roll);
  product.MulMatrixFromRight(&yaw);
  product.MulMatrixFromRight(&pitch);
  float in[4][4];
  Vu0UnitMatrix(in);
  in[3][0] = rot[0];
  in[3][1] = rot[1];
  in[3][2] = rot[2];
  Vu0RotMatrix(in, in, rot);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(in[i][j], product.m_element[i][j], 1e-5f) << i << j;
}

class OutlineTest : public topo_test::HeapTest {
 protected:
  tools::TwoPointOutline o{POINT3D(2, 0, 0), POINT3D(-2, 1, 0), POINT3D(0, -1, 0)};
};

TEST_F(OutlineTest, ConstructionAndZeroAngleGiveCentrePlusOffset) {
  ExpectPoint(o.m_CenterPos, 0, 0, 0);
  ExpectPoint(o.m_OutlinePoint[0].GetGlobalPos(), 0, 0, 0);
  EXPECT_TRUE(o.m_FootPoint.m_IsFoot);
  EXPECT_FALSE(o.m_OutlinePoint[1].m_IsFoot);
  EXPECT_FALSE(OutlinePoint().m_IsFoot);
  o.SetAngle(FANGLE(0, 0, 0));
  // Row 3 of the matrix never enters a point.
  o.m_RotateMatrix[3][0] = 50.0f;
  o.m_RotateMatrix[3][1] = 60.0f;
  o.SetGlobalPos(POINT3D(10, 20, 30));
  ExpectPoint(o.m_OutlinePoint[0].GetGlobalPos(), 12, 20, 30);
  ExpectPoint(o.m_OutlinePoint[1].GetGlobalPos(), 8, 21, 30);
  ExpectPoint(o.m_FootPoint.GetGlobalPos(), 10, 19, 30);
  ExpectPoint(o.m_OutlinePoint[0].GetGlobalPrePos(), 0, 0, 0);  // not touched
}

TEST_F(OutlineTest, AngleTurnsThePointsAtTheNextSetGlobalPos) {
  o.SetGlobalPos(POINT3D(0, 0, 0));
  o.SetAngle(FANGLE(0, 1.5707964f, 0));  // a quarter turn about Y: x → −z
  ExpectPoint(o.m_OutlinePoint[0].GetGlobalPos(), 2, 0, 0);
  o.SetGlobalPos(POINT3D(0, 0, 0));
  ExpectPoint(o.m_OutlinePoint[0].GetGlobalPos(), 0, 0, -2);
}

TEST_F(OutlineTest, SetGlobalPosWithoutPassSweepsFromTheStepBefore) {
  o.SetGlobalPos(POINT3D(0, 10, 0));
  o.Pass();
  o.SetGlobalPos(POINT3D(0, 5, 0));
  o.SetGlobalPos(POINT3D(0, -10, 0));  // no Pass: the previous step stays
  ExpectPoint(o.m_OutlinePoint[0].GetGlobalPrePos(), 2, 10, 0);
  ExpectPoint(o.m_OutlinePoint[0].GetGlobalPos(), 2, -10, 0);
  ExpectPoint(o.m_CenterPrePos, 0, 10, 0);

  // So a floor at y = 7 (between the step before and the last step given)
  // is hit.
  tools::TopoPiece p = topo_test::Box(-10, -20, -10, 10, 20, 10);
  topo_test::AddQuad(p, -10, -10, 10, 10, 7, true, 1);
  topo_test::LonePiece floor(p);
  floor.piece.CheckCollision(&o);
  const std::vector<Colobstacle> hits = topo_test::ReadHits(&floor.piece);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_FLOAT_EQ(hits[0].m_fDistance, 3.0f);  // the front point starts at 10
  EXPECT_FLOAT_EQ(hits[1].m_fDistance, 4.0f);  // the back point at 11

  // Pass then the same centre: no movement.
  o.Pass();
  o.SetGlobalPos(POINT3D(0, -10, 0));
  ExpectPoint(o.m_FootPoint.GetGlobalPrePos(), 0, -11, 0);
  ExpectPoint(o.m_FootPoint.GetGlobalPos(), 0, -11, 0);
}

TEST_F(OutlineTest, OneCounterServesBothWalks) {
  o.BeginIterator();
  EXPECT_EQ(o.GetNextOutlinePoint(), &o.m_OutlinePoint[0]);
  EXPECT_EQ(o.GetNextOutlinePoint(), &o.m_OutlinePoint[1]);
  EXPECT_EQ(o.GetNextOutlinePoint(), nullptr);
  EXPECT_EQ(o.GetNextFootOutlinePoint(), nullptr);  // the sweeping walk used the counter
  o.BeginIterator();
  EXPECT_EQ(o.GetNextFootOutlinePoint(), &o.m_FootPoint);
  EXPECT_EQ(o.GetNextFootOutlinePoint(), nullptr);
}

}  // namespace
