/*
 * Checks Matrix numerically against reference matrices built by mathref, which follow the
 * row-vector convention: a point is multiplied as v · M and translation sits in the fourth row.
 * Each test fills a Matrix through a builder or an import, runs an operation that changes it in
 * place, and compares the elements or a transformed point with the reference. A tolerance of 0.0
 * demands exact values; the others allow for float rounding. RigidTransform supplies the input for
 * the inverse tests, and ExpectAngleWithinOneStep compares extracted angles modulo a full turn.
 */
#include "system/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "math_reference.h"
#include "system/calc.h"

namespace {

using mathref::M4;

// Spacing of 1024 equal steps over a full turn, about 0.00614 rad; it bounds the error accepted
// for extracted angles.
constexpr double kTableStep = 2.0 * M_PI / 1024.0;

// Overwrites the four floats at v with v · m, so a caller needs a fresh vector for each transform.
void Transform(const Matrix& m, float* v) { m.MulMatrixVect(v); }

TEST(Matrix, ConstructionCopyAndElementAccess) {
  const Matrix identity;
  mathref::ExpectNear(identity, mathref::Identity(), 0.0);
  // The element storage has to start on a 16-byte boundary, even for a Matrix on the stack.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(identity.GetElement()) % 16, 0u);

  float in[4][4];
  // Element [i][j] holds 4i + j + 1, so every value names its own position: m12 is 4 + 2 + 1 = 7
  // and m30 is 12 + 0 + 1 = 13. A swapped row and column would show at once.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) in[i][j] = static_cast<float>(i * 4 + j + 1);
  Matrix a;
  a.ImportElement(in);
  EXPECT_EQ(a.m.m00, 1.0f);
  EXPECT_EQ(a.m.m12, 7.0f);
  EXPECT_EQ(a.m.m30, 13.0f);
  EXPECT_EQ(a.GetElement()[3][3], 16.0f);

  // The values pass through the copy constructor, the assignment and DuplicateMatrix in turn, so
  // the single comparison at the end covers all three.
  Matrix b(a);
  Matrix c;
  c = b;
  Matrix d;
  d.DuplicateMatrix(&c);
  float out[4][4] = {};
  d.ExportElement(out);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(out[i][j], in[i][j]);

  // Transposition works in place: the 5 imported at [1][0] moves to m01, and the 13 from the start
  // of the last row moves to m03.
  d.TransposeMatrix();
  EXPECT_EQ(d.m.m01, 5.0f);
  EXPECT_EQ(d.m.m10, 2.0f);
  EXPECT_EQ(d.m.m03, 13.0f);
  d.InitMatrix();
  mathref::ExpectNear(d, mathref::Identity(), 0.0);
}

TEST(Matrix, CorrectRotWrapsIntoHalfTurns) {
  struct Case {
    float in;
    double out;
  };
  const Case cases[] = {
      {1.0f, 1.0},
      {7.0f, 7.0 - 2.0 * M_PI},
      {4.0f, 4.0 - 2.0 * M_PI},
      {-4.0f, -4.0 + 2.0 * M_PI},
      {10.0f, 10.0 - 4.0 * M_PI},  // above 2π: one subtraction, then the fold
      {-9.0f, -9.0 + 2.0 * M_PI},
  };
  for (const Case& c : cases) {
    float a = c.in;
    Matrix::CorrectRot(&a);
    EXPECT_NEAR(a, c.out, 3e-6) << c.in;
  }
}

// The builders with Transposed in their name produce the row-vector rotation itself; the plain
// ones produce its transpose, which is the opposite rotation. The angles 7, -7 and 10 lie outside
// half a turn and so also exercise the wrapping.
TEST(Matrix, SingleAxisBuildersRotateRowVectors) {
  const float angles[] = {0.3f, -1.2f, 1.5707964f, 3.0f, 7.0f, -7.0f, 10.0f};
  for (float angle : angles) {
    Matrix m;
    // The same Matrix is reused without InitMatrix, so each builder must write all the elements it
    // does not rotate as well. Pitch terms left behind would make the yaw comparison fail.
    m.CreateTransposedPitchMatrix(angle);
    mathref::ExpectNear(m, mathref::RotX(angle), 1e-6, "pitch");
    m.CreatePitchMatrix(angle);
    mathref::ExpectNear(m, mathref::Transposed(mathref::RotX(angle)), 1e-6, "pitch'");
    m.CreateTransposedYawMatrix(angle);
    mathref::ExpectNear(m, mathref::RotY(angle), 1e-6, "yaw");
    m.CreateYawMatrix(angle);
    mathref::ExpectNear(m, mathref::Transposed(mathref::RotY(angle)), 1e-6, "yaw'");
    m.CreateTransposedRollMatrix(angle);
    mathref::ExpectNear(m, mathref::RotZ(angle), 1e-6, "roll");
    m.CreateRollMatrix(angle);
    mathref::ExpectNear(m, mathref::Transposed(mathref::RotZ(angle)), 1e-6, "roll'");
  }

  Matrix yaw;
  // Fixes the sense of rotation without the reference: a quarter turn about Y takes +X to -Z with
  // the row-vector matrix, and to +Z with the plain one below.
  yaw.CreateTransposedYawMatrix(static_cast<float>(M_PI / 2));
  float p[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  Transform(yaw, p);
  EXPECT_NEAR(p[0], 0.0, 1e-6);
  EXPECT_NEAR(p[1], 0.0, 1e-6);
  EXPECT_NEAR(p[2], -1.0, 1e-6);
  EXPECT_NEAR(p[3], 1.0, 1e-6);
  yaw.CreateYawMatrix(static_cast<float>(M_PI / 2));
  float q[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  Transform(yaw, q);
  EXPECT_NEAR(q[2], 1.0, 1e-6);

  // The angle is wrapped before its sine and cosine are taken.
  Matrix wrapped, direct;
  // Zero tolerance means both calls must reach the same float angle before the sine and cosine;
  // taking them from the unwrapped 7.0 could differ in the last bits.
  wrapped.CreateTransposedPitchMatrix(7.0f);
  direct.CreateTransposedPitchMatrix(7.0f - kTwoPi);
  mathref::ExpectNear(wrapped, mathref::Of(direct), 0.0);
}

TEST(Matrix, TripleAngleBuildersComposeTheAxes) {
  const float rotations[][3] = {{0.5f, 0.25f, 1.0f}, {-1.1f, 2.0f, 0.3f}, {3.0f, -2.5f, -0.7f}, {0, 0, 0}};
  for (const auto& rot : rotations) {
    // With row vectors a product reads left to right, so xyz turns about X first, then Y, then Z.
    // The xzy reference exchanges the last two, which matters as soon as both angles are nonzero.
    const M4 xyz = mathref::Mul(mathref::Mul(mathref::RotX(rot[0]), mathref::RotY(rot[1])), mathref::RotZ(rot[2]));
    const M4 xzy = mathref::Mul(mathref::Mul(mathref::RotX(rot[0]), mathref::RotZ(rot[2])), mathref::RotY(rot[1]));
    Matrix m;
    m.CreateTransposedXYZMatrix(rot);
    mathref::ExpectNear(m, xyz, 1e-6, "XYZ");
    m.CreateXYZMatrix(rot);
    mathref::ExpectNear(m, mathref::Transposed(xyz), 1e-6, "XYZ'");
    m.CreateTransposedXZYMatrix(rot);
    mathref::ExpectNear(m, xzy, 1e-6, "XZY");

    const float scale[3] = {2.0f, -3.0f, 0.5f};
    const float trans[3] = {7.0f, 8.0f, -9.0f};
    const M4 s = mathref::Scale(2.0, -3.0, 0.5);
    const M4 t = mathref::Translate(7.0, 8.0, -9.0);
    // Scale comes first and translation last, so the translation is neither scaled nor rotated.
    // The tolerance is wider here because the entries are larger than those of a pure rotation.
    m.CreateTransposedSXYZTMatrix(scale, rot, trans);
    mathref::ExpectNear(m, mathref::Mul(mathref::Mul(s, xyz), t), 4e-6, "SXYZT");
    m.CreateTransposedSXZYTMatrix(scale, rot, trans);
    mathref::ExpectNear(m, mathref::Mul(mathref::Mul(s, xzy), t), 4e-6, "SXZYT");
  }

  const float scale[3] = {2.0f, 2.0f, 2.0f};
  const float rot[3] = {0.0f, 0.0f, 0.0f};
  const float trans[3] = {1.0f, 2.0f, 3.0f};
  Matrix m;
  // Worked by hand: the origin lands on the translation (1, 2, 3), not on a doubled (2, 4, 6). The
  // point (1, 0, 0) is scaled to (2, 0, 0) and then moved to (3, 2, 3).
  m.CreateTransposedSXYZTMatrix(scale, rot, trans);
  float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  m.MulMatrixVect(origin);
  EXPECT_EQ(origin[0], 1.0f);
  EXPECT_EQ(origin[1], 2.0f);
  EXPECT_EQ(origin[2], 3.0f);
  float x[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  m.MulMatrixVect(x);
  EXPECT_EQ(x[0], 3.0f);
  EXPECT_EQ(x[1], 2.0f);
  EXPECT_EQ(x[2], 3.0f);
  EXPECT_EQ(x[3], 1.0f);
}

TEST(Matrix, ScaleAndTranslateBuilders) {
  // The fourth component, 99, must not reach the matrix: both builders read three components and
  // keep the corner element at 1.
  const float v[4] = {2.0f, 3.0f, 4.0f, 99.0f};
  Matrix m;
  m.CreateScaleMatrix(v);
  mathref::ExpectNear(m, mathref::Scale(2, 3, 4), 0.0);
  m.CreateTransposedTranslateMatrix(v);
  mathref::ExpectNear(m, mathref::Translate(2, 3, 4), 0.0);
}

TEST(Matrix, ProductsApplyTheirOperandsInOrder) {
  const float s[3] = {2.0f, 3.0f, 4.0f};
  const float t[3] = {1.0f, 2.0f, 3.0f};
  Matrix scale, translate;
  scale.CreateScaleMatrix(s);
  translate.CreateTransposedTranslateMatrix(t);

  // MulMatrixMatrix(B): B first. (1,1,1) scaled to (2,3,4), then moved.
  Matrix a = translate;
  // The result is scale · translate, so the operand ends up on the left of the row-vector product.
  a.MulMatrixMatrix(&scale);
  float p[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  a.MulMatrixVect(p);
  EXPECT_EQ(p[0], 3.0f);
  EXPECT_EQ(p[1], 5.0f);
  EXPECT_EQ(p[2], 7.0f);
  EXPECT_EQ(p[3], 1.0f);

  // MulMatrixFromRight(B): this first. (1,1,1) moved to (2,3,4), then scaled.
  Matrix b = translate;
  // Here the operand goes on the right. The transform below uses the ByVu0 variant, which must
  // follow the same convention as MulMatrixVect.
  b.MulMatrixFromRight(&scale);
  float q[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  b.MulMatrixVectByVu0(q);
  EXPECT_EQ(q[0], 4.0f);
  EXPECT_EQ(q[1], 9.0f);
  EXPECT_EQ(q[2], 16.0f);
  EXPECT_EQ(q[3], 1.0f);

  // General operands, and a matrix multiplied by itself.
  M4 ga{}, gb{};
  // Small integers from -3 to 3 and halves from -2 to 2 are exact in float, so the inputs add no
  // rounding. Neither matrix is symmetric, which exposes a transposed or reversed product.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      ga[i][j] = (i * 3 + j * 5) % 7 - 3.0;
      gb[i][j] = (i * 5 + j * 2) % 9 * 0.5 - 2.0;
    }
  Matrix c = mathref::ToMatrix(ga);
  const Matrix d = mathref::ToMatrix(gb);
  c.MulMatrixMatrix(&d);
  mathref::ExpectNear(c, mathref::Mul(gb, ga), 1e-5);
  c = mathref::ToMatrix(ga);
  c.MulMatrixFromRight(&d);
  mathref::ExpectNear(c, mathref::Mul(ga, gb), 1e-5);
  c = mathref::ToMatrix(ga);
  // The operand is also the destination. The product must not read elements it has already
  // overwritten, or the later rows would be computed from results instead of inputs.
  c.MulMatrixMatrix(&c);
  mathref::ExpectNear(c, mathref::Mul(ga, ga), 1e-5);
}

TEST(Matrix, VectorTransformsUseRowsOrColumns) {
  float in[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) in[i][j] = static_cast<float>(i * 4 + j + 1);
  Matrix m;
  m.ImportElement(in);
  // v · M with v = (1, 0, 2, 1): row 0 + 2 · row 2 + row 3.
  float v[4] = {1.0f, 0.0f, 2.0f, 1.0f};
  // Column 0 gives 1 + 2 · 9 + 13 = 32 and column 1 gives 2 + 2 · 10 + 14 = 36.
  m.MulMatrixVect(v);
  EXPECT_EQ(v[0], 32.0f);
  EXPECT_EQ(v[1], 36.0f);
  EXPECT_EQ(v[2], 40.0f);
  EXPECT_EQ(v[3], 44.0f);
  float vu[4] = {1.0f, 0.0f, 2.0f, 1.0f};
  m.MulMatrixVectByVu0(vu);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(vu[i], v[i]);
  // M · v: each row dotted with v.
  float w[4] = {1.0f, 0.0f, 2.0f, 1.0f};
  // MulVectMatrix treats v as a column, despite the order in its name: row 0 gives 1 + 2 · 3 + 4 =
  // 11 and row 1 gives 5 + 2 · 7 + 8 = 27.
  m.MulVectMatrix(w);
  EXPECT_EQ(w[0], 11.0f);
  EXPECT_EQ(w[1], 27.0f);
  EXPECT_EQ(w[2], 43.0f);
  EXPECT_EQ(w[3], 59.0f);
}

// Unit scale keeps the rotation rows orthonormal, the condition under which a transposed rotation
// is also its inverse. Nonzero angles on all three axes and a nonzero translation make every part
// of the inverse count.
Matrix RigidTransform() {
  const float scale[3] = {1.0f, 1.0f, 1.0f};
  const float rot[3] = {0.3f, 0.3f, 0.3f};
  const float trans[3] = {5.0f, -2.0f, 11.0f};
  Matrix m;
  m.CreateTransposedSXYZTMatrix(scale, rot, trans);
  return m;
}

TEST(Matrix, InverseOfMatricesWithUsablePivots) {
  const float s[3] = {2.0f, 4.0f, 8.0f};
  Matrix scale;
  scale.CreateScaleMatrix(s);
  EXPECT_TRUE(scale.InverseMatrix());
  // The reciprocals of 2, 4 and 8 are exact in binary, so the result can be compared without
  // tolerance.
  mathref::ExpectNear(scale, mathref::Scale(0.5, 0.25, 0.125), 0.0);

  const Matrix rigid = RigidTransform();
  Matrix general = rigid;
  EXPECT_TRUE(general.InverseMatrix());
  // On a rigid matrix the two inverses must agree with each other as well as with the reference.
  Matrix byVu0 = rigid;
  byVu0.InverseMatrixByVu0();
  mathref::ExpectNear(general, mathref::Of(byVu0), 2e-6);
  mathref::ExpectNear(general, mathref::Inverse(mathref::Of(rigid)), 2e-6);
  mathref::ExpectNear(byVu0, mathref::Inverse(mathref::Of(rigid)), 2e-6);

  // The fourth column is not (0, 0, 0, 1), so this matrix is not affine and the general inverse
  // has to eliminate all four columns.
  const M4 projectionLike = {{{1.5, 0.2, 0.0, 0.0}, {0.1, -2.0, 0.3, 0.0}, {0.0, 0.4, 1.1, 1.0}, {3.0, -1.0, -4.0, 0.5}}};
  Matrix p = mathref::ToMatrix(projectionLike);
  EXPECT_TRUE(p.InverseMatrix());
  mathref::ExpectNear(p, mathref::Inverse(projectionLike), 1e-5);
}

TEST(Matrix, InverseExchangesRowsOnlyForUnusablePivots) {
  // Pivots that are 0 from the start (a quarter turn about Y, permutations)
  // or become 0 during the elimination.
  const M4 cases[] = {
      {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {4, 5, 6, 1}}},
      {{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}},
      {{{0, 0, 0, 1}, {0, 0, 2, 0}, {0, 3, 0, 0}, {4, 0, 0, 0}}},
      {{{1, 2, 0, 0}, {1, 2, 1, 0}, {0, 1, 1, 0}, {0, 0, 0, 1}}},
      {{{2, 1, 0, 3}, {4, 3, 0, 1}, {0, 0, 0, 5}, {1, 1, 1, 1}}},
  };
  // In the fourth case the first two pivots look usable, but subtracting row 0 from row 1 leaves
  // (0, 0, 1, 0), whose pivot is 0. The next row, (0, 1, 1, 0), has to take its place. The matrix
  // has determinant -1, so an inverse does exist.
  for (const M4& c : cases) {
    Matrix m = mathref::ToMatrix(c);
    ASSERT_TRUE(m.InverseMatrix());
    // Dividing by a zero pivot would leave infinities or NaN; the fatal check stops here before
    // such values reach the comparisons.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) ASSERT_TRUE(std::isfinite(m.m_element[i][j]));
    mathref::ExpectNear(m, mathref::Inverse(c), 1e-5);
    Matrix product = mathref::ToMatrix(c);
    product.MulMatrixFromRight(&m);
    mathref::ExpectNear(product, mathref::Identity(), 1e-5);
  }

  // A quarter turn built by the yaw builder has a tiny, not a zero, pivot:
  // the plain elimination handles it.
  Matrix yaw;
  yaw.CreateTransposedYawMatrix(static_cast<float>(M_PI / 2));
  // InverseMatrix overwrites yaw, so the input is saved first. For a pure rotation the expected
  // inverse is simply its transpose.
  const M4 original = mathref::Of(yaw);
  ASSERT_TRUE(yaw.InverseMatrix());
  mathref::ExpectNear(yaw, mathref::Transposed(original), 1e-6);
}

TEST(Matrix, SingularInverseLeavesTheMatrixAlone) {
  // These are a zero matrix, one whose second row is twice the first, and one with a zero third
  // row. In the second case the dependency appears only after the first column is eliminated, when
  // row 1 becomes all zeros.
  const M4 cases[] = {
      {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {{{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
      {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}},
  };
  for (const M4& c : cases) {
    Matrix m = mathref::ToMatrix(c);
    EXPECT_FALSE(m.InverseMatrix());
    // The exact comparison shows that a failed inversion leaves no partly eliminated rows behind;
    // the caller still holds its input.
    mathref::ExpectNear(m, c, 0.0);
  }
}

TEST(Matrix, InverseByVu0IsForRigidTransforms) {
  const Matrix rigid = RigidTransform();
  Matrix inverse = rigid;
  inverse.InverseMatrixByVu0();
  Matrix product = rigid;
  product.MulMatrixFromRight(&inverse);
  mathref::ExpectNear(product, mathref::Identity(), 2e-6);
  // The fourth column must be exactly (0, 0, 0, 1), not merely close, so that transforming a point
  // keeps its fourth component.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(inverse.m_element[i][3], 0.0f);
  EXPECT_EQ(inverse.m.m33, 1.0f);
}

// Requires the extracted angle in [0, 2π), while the expected one may be negative. Removing the
// nearest whole number of turns makes them comparable: 5.983 against -0.3 differs by 6.283, which
// rounds to one turn and leaves about 0. A NaN fails the range checks.
void ExpectAngleWithinOneStep(float extracted, double expected, const char* which) {
  EXPECT_GE(extracted, 0.0f) << which;
  EXPECT_LT(extracted, kTwoPi) << which;
  double diff = extracted - expected;
  diff -= 2.0 * M_PI * std::round(diff / (2.0 * M_PI));
  EXPECT_LE(std::fabs(diff), kTableStep + 1e-6) << which;
}

// Because scale is applied first, it multiplies the rows, and each row's length is the scale of
// its axis. The scales here are all at least 1 since shorter rows are not normalised.
TEST(Matrix, ExtractMatrixRecoversScaleAnglesAndTranslation) {
  struct Case {
    float scale[3];
    float rot[3];
    float trans[3];
  };
  const Case cases[] = {
      {{2, 3, 4}, {0.5f, 0.25f, 1.0f}, {7, 8, 9}},
      {{1, 1.5f, 10}, {-0.3f, -0.2f, -1.0f}, {-1, 0, 1}},
      {{1, 1, 1}, {2.5f, 1.2f, -2.8f}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Matrix m;
    m.CreateTransposedSXYZTMatrix(c.scale, c.rot, c.trans);
    float scale[3], rot[3], trans[3];
    m.ExtractMatrix(scale, rot, trans);
    for (int i = 0; i < 3; ++i) {
      // The tolerance is relative, 1e-4 for a scale of 10, whereas the translation must come back
      // unchanged.
      EXPECT_NEAR(scale[i], c.scale[i], 1e-5 * c.scale[i]);
      EXPECT_EQ(trans[i], c.trans[i]);
    }
    // The angles of the same rotation, worked out with the double-precision
    // arc functions.
    const M4 r = mathref::Mul(mathref::Mul(mathref::RotX(c.rot[0]), mathref::RotY(c.rot[1])), mathref::RotZ(c.rot[2]));
    // The third column holds -sin y in row 0, and sin x and cos x times cos y in rows 1 and 2. The
    // common factor cancels in atan2 as long as cos y is positive, which holds for the Y angles
    // used here.
    ExpectAngleWithinOneStep(rot[0], std::atan2(r[1][2], r[2][2]), "x");
    ExpectAngleWithinOneStep(rot[1], std::asin(-r[0][2]), "y");
    ExpectAngleWithinOneStep(rot[2], std::atan2(r[0][1], r[0][0]), "z");
    // The rotation rows are left normalised.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m_element[i][j], r[i][j], 2e-6);
  }
}

TEST(Matrix, ExtractMatrixKeepsShortRowsAndSurvivesHugeOrNaNRows) {
  // Scaled by 0.5: rows shorter than 1 are not normalised, so the Y angle
  // comes from the scaled row: asin(0.5 · sin 0.5), not 0.5.
  const float half[3] = {0.5f, 0.5f, 0.5f};
  const float rot[3] = {0.0f, 0.5f, 0.0f};
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  Matrix m;
  m.CreateTransposedSXYZTMatrix(half, rot, zero);
  // ExtractMatrix can modify the matrix it reads, so a copy is kept to show that these short rows
  // stay exactly as they were.
  const Matrix before = m;
  float scale[3], angles[3], trans[3];
  m.ExtractMatrix(scale, angles, trans);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(scale[i], 0.5, 1e-6);
  mathref::ExpectNear(m, mathref::Of(before), 0.0);
  ExpectAngleWithinOneStep(angles[1], std::asin(0.5 * std::sin(0.5)), "scaled y");

  // Exactly unit rows are divided by 1; rows just below are kept.
  const M4 edge = {{{1, 0, 0, 0}, {0, 0.999f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  Matrix e = mathref::ToMatrix(edge);
  e.ExtractMatrix(scale, angles, trans);
  EXPECT_EQ(scale[0], 1.0f);
  EXPECT_EQ(scale[1], 0.999f);
  // Normalising would have turned this element into 1, so 0.999 shows that the row was left alone.
  EXPECT_EQ(e.m.m11, 0.999f);

  // Row lengths of 2^31 and more, infinite and NaN: the length test must
  // not go through an integer conversion.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const M4 wild = {{{3.0e9f, 0, 0, 0}, {0, 0, nan, 0}, {0, inf, 0, 0}, {1, 2, 3, 1}}};
  Matrix w = mathref::ToMatrix(wild);
  w.ExtractMatrix(scale, angles, trans);
  // Neighbouring floats near 3e9 are 256 apart, so the tolerance allows a few steps. The row must
  // still be normalised, which makes m00 exactly 1.
  EXPECT_NEAR(scale[0], 3.0e9, 1e3);
  EXPECT_EQ(w.m.m00, 1.0f);
  EXPECT_TRUE(std::isnan(scale[1]));
  EXPECT_TRUE(std::isnan(w.m.m12));
  EXPECT_EQ(scale[2], inf);
  // Even with NaN and infinity in the rotation rows each angle must be an ordinary number in
  // range; a NaN would fail both comparisons.
  for (float a : angles) {
    EXPECT_GE(a, 0.0f);
    EXPECT_LT(a, kTwoPi);
  }
  EXPECT_EQ(trans[2], 3.0f);
}

TEST(Matrix, ViewPortMapsCanonicalSpaceToTheScreen) {
  struct Case {
    float cx, cy, lux, luy, rdx, rdy;
    int width, height, zBits;
    float m00, m11, m30, m31, minZ;
  };
  const Case cases[] = {
      {320, 224, 0, 0, 639, 447, 640, 448, 24, 320, -224, 2048, 2048, 15938355.0f},
      // 0.95 × 65536 = 62259.2: the integer part is 62259.
      {320, 224, 0, 0, 639, 447, 640, 448, 16, 320, -224, 2048, 2048, 62259.0f},
      {400, 100, 100, 50, 499, 249, 512, 224, 16, 160, -50, 2112, 1986, 62259.0f},
      {320, 224, 0, 0, 639, 447, 640, 224, 32, 320, -112, 2048, 2048, 4080218931.0f},
  };
  // The third case shows the arithmetic. Its window is 400 by 200 including both edges, on a 640
  // by 448 frame scaled to 512 by 224: m00 is 200 · 512 / 640 = 160 and m11 is -100 · 224 / 448 =
  // -50. The centre (400, 100) gives 2048 + 80 · 0.8 = 2112 and 2048 - 124 · 0.5 = 1986.
  for (const Case& c : cases) {
    Matrix m;
    m.CreateViewPortMatrix(c.cx, c.cy, c.lux, c.luy, c.rdx, c.rdy, c.width, c.height, c.zBits);
    EXPECT_FLOAT_EQ(m.m.m00, c.m00);
    EXPECT_FLOAT_EQ(m.m.m11, c.m11);
    EXPECT_FLOAT_EQ(m.m.m30, c.m30);
    EXPECT_FLOAT_EQ(m.m.m31, c.m31);
    EXPECT_EQ(m.m.m32, c.minZ);
    // Depth maps as z · (1 - minZ) + minZ, so canonical 0 lands on minZ and canonical 1 on 1.
    EXPECT_EQ(m.m.m22, 1.0f - c.minZ);
    EXPECT_EQ(m.m.m33, 1.0f);
    // Canonical depth 1 lands on depth 1 (a 32-bit range is too wide for
    // the float sum to keep the 1).
    if (c.zBits < 32) {
      float far[4] = {0.0f, 0.0f, 1.0f, 1.0f};
      m.MulMatrixVect(far);
      EXPECT_EQ(far[2], 1.0f);
    }
  }
}

TEST(Matrix, CanonicalAndScreenMatrices) {
  Matrix canonical;
  // The window edges are inclusive, so 0 to 639 is 640 wide and the X factor is -2 · 500 / 640.
  // The 1 at [2][3] copies z into w for the perspective division, and a point at z = 10 gets depth
  // 0. The null pointer means no extra scale.
  canonical.CreateCanonicalMatrix(500.0f, 10.0f, 0.0f, 0.0f, 639.0f, 447.0f, nullptr);
  M4 expected = mathref::Identity();
  expected[0][0] = -1000.0 / 640.0;
  expected[1][1] = -1000.0 / 448.0;
  expected[2][2] = 65536.0 / 65546.0;
  expected[3][2] = -10.0 * 65536.0 / 65546.0;
  expected[2][3] = 1.0;
  expected[3][3] = 0.0;
  mathref::ExpectNear(canonical, expected, 1e-6);

  // A scale is applied before the projection.
  const POINT3D scale(2.0f, 3.0f, 4.0f);
  Matrix scaled;
  scaled.CreateCanonicalMatrix(500.0f, 10.0f, 0.0f, 0.0f, 639.0f, 447.0f, &scale);
  const M4 scaledExpected = mathref::Mul(mathref::Scale(2, 3, 4), expected);
  mathref::ExpectNear(scaled, scaledExpected, 1e-5);

  Matrix viewPort;
  viewPort.CreateViewPortMatrix(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f, 640, 448, 24);
  Matrix screen;
  // The centre comes before the 10 in this argument list, unlike in CreateCanonicalMatrix. The
  // result must equal scale, projection and viewport multiplied in that order.
  screen.CreateScreenMatrix(500.0f, 320.0f, 224.0f, 10.0f, 0.0f, 0.0f, 639.0f, 447.0f, &scale, 640, 448, 24);
  const M4 vp = mathref::Of(viewPort);
  const M4 screenExpected = mathref::Mul(scaledExpected, vp);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The depth column sums terms of 10^7 that cancel, so the float
      // product is only as good as its largest term.
      double magnitude = 0.0;
      // Sums the absolute terms of the dot product to size the error bound. At [2][2] two terms of
      // about 6.4e7 cancel to roughly 9.7e3, and the bound there comes to about 51.
      for (int k = 0; k < 4; ++k) magnitude += std::fabs(scaledExpected[i][k] * vp[k][j]);
      EXPECT_NEAR(screen.m_element[i][j], screenExpected[i][j], 4e-7 * magnitude + 1e-6) << i << "," << j;
    }
}

}  // namespace
