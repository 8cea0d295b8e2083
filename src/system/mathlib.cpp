/*
 * Implements component-wise vector arithmetic and fast trigonometry on integer table angles. The
 * forward functions all come down to LutSin, which folds the angle into the first quarter turn,
 * reads the sine table and restores the sign; cosine is a shifted sine and tangent a quotient of
 * the two. The inverse functions go the other way: they search a table for the magnitude, then use
 * the signs of the input to move the index into the right quadrant. Matrix::ExtractMatrix takes
 * its rotation angles from these inverses. Nothing here keeps changing state, so calls may come in
 * any order.
 */
#include "system/mathlib.h"

#include <cmath>

Vector Vector::operator+(const Vector& rhs) const { return Vector(x + rhs.x, y + rhs.y, z + rhs.z, 1.0f); }

// The difference of two points also gets w = 1, not 0, so w cannot tell a direction from a
// position.
Vector Vector::operator-(const Vector& rhs) const { return Vector(x - rhs.x, y - rhs.y, z - rhs.z, 1.0f); }

Vector Vector::operator*(float s) const { return Vector(x * s, y * s, z * s, 1.0f); }

// Leaves w alone, unlike operator+, so a += b and a = a + b differ when a.w is not 1.
Vector& Vector::operator+=(const Vector& rhs) {
  x += rhs.x;
  y += rhs.y;
  z += rhs.z;
  return *this;
}

Vector& Vector::operator*=(float s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

// Both tables were generated once from the double-precision sine and
// tangent, rounded as their comments say, and are kept as literal data so
// that every build reads the very same values.
const float fSinLookUpTable[256] = {
    0.000000f, 0.006136f, 0.012272f, 0.018407f, 0.024541f, 0.030675f, 0.036807f, 0.042938f,
    0.049068f, 0.055195f, 0.061321f, 0.067444f, 0.073565f, 0.079682f, 0.085797f, 0.091909f,
    0.098017f, 0.104122f, 0.110222f, 0.116319f, 0.122411f, 0.128498f, 0.134581f, 0.140658f,
    0.146730f, 0.152797f, 0.158858f, 0.164913f, 0.170962f, 0.177004f, 0.183040f, 0.189069f,
    0.195090f, 0.201105f, 0.207111f, 0.213110f, 0.219101f, 0.225084f, 0.231058f, 0.237024f,
    0.242980f, 0.248928f, 0.254866f, 0.260794f, 0.266713f, 0.272621f, 0.278520f, 0.284408f,
    0.290285f, 0.296151f, 0.302006f, 0.307850f, 0.313682f, 0.319502f, 0.325310f, 0.331106f,
    0.336890f, 0.342661f, 0.348419f, 0.354164f, 0.359895f, 0.365613f, 0.371317f, 0.377007f,
    0.382683f, 0.388345f, 0.393992f, 0.399624f, 0.405241f, 0.410843f, 0.416430f, 0.422000f,
    0.427555f, 0.433094f, 0.438616f, 0.444122f, 0.449611f, 0.455084f, 0.460539f, 0.465976f,
    0.471397f, 0.476799f, 0.482184f, 0.487550f, 0.492898f, 0.498228f, 0.503538f, 0.508830f,
    0.514103f, 0.519356f, 0.524590f, 0.529804f, 0.534998f, 0.540171f, 0.545325f, 0.550458f,
    0.555570f, 0.560662f, 0.565732f, 0.570781f, 0.575808f, 0.580814f, 0.585798f, 0.590760f,
    0.595699f, 0.600616f, 0.605511f, 0.610383f, 0.615232f, 0.620057f, 0.624859f, 0.629638f,
    0.634393f, 0.639124f, 0.643832f, 0.648514f, 0.653173f, 0.657807f, 0.662416f, 0.667000f,
    0.671559f, 0.676093f, 0.680601f, 0.685084f, 0.689541f, 0.693971f, 0.698376f, 0.702755f,
    0.707107f, 0.711432f, 0.715731f, 0.720003f, 0.724247f, 0.728464f, 0.732654f, 0.736817f,
    0.740951f, 0.745058f, 0.749136f, 0.753187f, 0.757209f, 0.761202f, 0.765167f, 0.769103f,
    0.773010f, 0.776888f, 0.780737f, 0.784557f, 0.788346f, 0.792107f, 0.795837f, 0.799537f,
    0.803208f, 0.806848f, 0.810457f, 0.814036f, 0.817585f, 0.821103f, 0.824589f, 0.828045f,
    0.831470f, 0.834863f, 0.838225f, 0.841555f, 0.844854f, 0.848120f, 0.851355f, 0.854558f,
    0.857729f, 0.860867f, 0.863973f, 0.867046f, 0.870087f, 0.873095f, 0.876070f, 0.879012f,
    0.881921f, 0.884797f, 0.887640f, 0.890449f, 0.893224f, 0.895966f, 0.898674f, 0.901349f,
    0.903989f, 0.906596f, 0.909168f, 0.911706f, 0.914210f, 0.916679f, 0.919114f, 0.921514f,
    0.923880f, 0.926210f, 0.928506f, 0.930767f, 0.932993f, 0.935184f, 0.937339f, 0.939459f,
    0.941544f, 0.943593f, 0.945607f, 0.947586f, 0.949528f, 0.951435f, 0.953306f, 0.955141f,
    0.956940f, 0.958703f, 0.960431f, 0.962121f, 0.963776f, 0.965394f, 0.966976f, 0.968522f,
    0.970031f, 0.971504f, 0.972940f, 0.974339f, 0.975702f, 0.977028f, 0.978317f, 0.979570f,
    0.980785f, 0.981964f, 0.983105f, 0.984210f, 0.985278f, 0.986308f, 0.987301f, 0.988258f,
    0.989177f, 0.990058f, 0.990903f, 0.991710f, 0.992480f, 0.993212f, 0.993907f, 0.994565f,
    0.995185f, 0.995767f, 0.996313f, 0.996820f, 0.997290f, 0.997723f, 0.998118f, 0.998476f,
    0.998795f, 0.999078f, 0.999322f, 0.999529f, 0.999699f, 0.999831f, 0.999925f, 0.999981f,
};

// The entries must stay in ascending order, because FirstEntryAtLeast stops at the first match.
// The right angle itself has no entry, its tangent being infinite; ratios above the last entry
// give 255.
const float fTanLookUpTable[256] = {
    0.0f, 0.006136f, 0.0122725f, 0.0184098f, 0.0245486f, 0.0306892f, 0.0368322f, 0.0429779f,
    0.0491268f, 0.0552795f, 0.0614364f, 0.0675978f, 0.0737644f, 0.0799366f, 0.0861149f, 0.0922996f,
    0.0984914f, 0.104691f, 0.110898f, 0.117114f, 0.123338f, 0.129572f, 0.135816f, 0.142071f,
    0.148336f, 0.154613f, 0.160901f, 0.167202f, 0.173516f, 0.179844f, 0.186185f, 0.192541f,
    0.198912f, 0.205299f, 0.211702f, 0.218121f, 0.224558f, 0.231012f, 0.237484f, 0.243976f,
    0.250487f, 0.257018f, 0.26357f, 0.270143f, 0.276737f, 0.283354f, 0.289995f, 0.296659f,
    0.303347f, 0.31006f, 0.316799f, 0.323563f, 0.330355f, 0.337175f, 0.344023f, 0.350899f,
    0.357806f, 0.364743f, 0.37171f, 0.37871f, 0.385743f, 0.392808f, 0.399908f, 0.407043f,
    0.414214f, 0.421421f, 0.428665f, 0.435948f, 0.44327f, 0.450631f, 0.458034f, 0.465478f,
    0.472965f, 0.480495f, 0.48807f, 0.495691f, 0.503358f, 0.511072f, 0.518835f, 0.526648f,
    0.534511f, 0.542426f, 0.550394f, 0.558416f, 0.566493f, 0.574626f, 0.582817f, 0.591067f,
    0.599377f, 0.607748f, 0.616182f, 0.62468f, 0.633243f, 0.641873f, 0.650571f, 0.659339f,
    0.668179f, 0.677091f, 0.686077f, 0.695139f, 0.704279f, 0.713499f, 0.722799f, 0.732183f,
    0.741651f, 0.751205f, 0.760848f, 0.770582f, 0.780408f, 0.790328f, 0.800345f, 0.810462f,
    0.820679f, 0.830999f, 0.841426f, 0.851961f, 0.862606f, 0.873365f, 0.884239f, 0.895232f,
    0.906347f, 0.917586f, 0.928952f, 0.940449f, 0.952079f, 0.963846f, 0.975753f, 0.987803f,
    1.0f, 1.01235f, 1.02485f, 1.03751f, 1.05033f, 1.06332f, 1.07648f, 1.08982f,
    1.10333f, 1.11703f, 1.13092f, 1.145f, 1.15928f, 1.17376f, 1.18846f, 1.20337f,
    1.2185f, 1.23386f, 1.24946f, 1.2653f, 1.28138f, 1.29772f, 1.31432f, 1.33119f,
    1.34834f, 1.36578f, 1.38351f, 1.40154f, 1.41989f, 1.43856f, 1.45756f, 1.47691f,
    1.49661f, 1.51667f, 1.53711f, 1.55794f, 1.57917f, 1.60082f, 1.6229f, 1.64542f,
    1.6684f, 1.69186f, 1.7158f, 1.74026f, 1.76525f, 1.79078f, 1.81688f, 1.84357f,
    1.87087f, 1.8988f, 1.92739f, 1.95667f, 1.98666f, 2.01739f, 2.04889f, 2.08119f,
    2.11432f, 2.14833f, 2.18325f, 2.21911f, 2.25596f, 2.29385f, 2.33282f, 2.37293f,
    2.41421f, 2.45674f, 2.50057f, 2.54577f, 2.5924f, 2.64054f, 2.69027f, 2.74166f,
    2.79481f, 2.84982f, 2.90679f, 2.96582f, 3.02704f, 3.09058f, 3.15658f, 3.22518f,
    3.29656f, 3.37088f, 3.44834f, 3.52915f, 3.61354f, 3.70175f, 3.79406f, 3.89078f,
    3.99222f, 4.09876f, 4.2108f, 4.32878f, 4.4532f, 4.58461f, 4.72363f, 4.87095f,
    5.02734f, 5.19369f, 5.37099f, 5.56038f, 5.76314f, 5.98077f, 6.21499f, 6.46777f,
    6.74145f, 7.03875f, 7.36289f, 7.7177f, 8.10779f, 8.53872f, 9.0173f, 9.55195f,
    10.1532f, 10.8343f, 11.6124f, 12.5099f, 13.5567f, 14.7934f, 16.277f, 18.0899f,
    20.3555f, 23.2678f, 27.1502f, 32.5847f, 40.7355f, 54.3188f, 81.4832f, 162.973f,
};

namespace {
// Masking also wraps negative angles converted to unsigned, since 2^32 is a multiple of 1024: -1
// becomes 1023.
constexpr unsigned int kAngleMask = 0x3FF;
constexpr unsigned int kQuarter = 256;
constexpr unsigned int kHalf = 512;
constexpr unsigned int kThreeQuarters = 768;
constexpr unsigned int kTurn = 1024;
// An absolute limit, not one relative to the other component: LutArcTan2F(0.00005, 0.00005) gives
// 0, not 128.
constexpr float kArcTanEpsilon = 0.0001f;

// First index whose entry is >= v, or 255 when none is (v above the last
// entry, or NaN).
unsigned int FirstEntryAtLeast(const float* table, float v) {
  // A linear scan that rounds up, not to the nearest entry: 0.5 lies between sine entries 85
  // (0.498228) and 86 (0.503538) and gives 86.
  for (unsigned int i = 0; i < 256; ++i) {
    if (table[i] >= v) {
      return i;
    }
  }
  return 255;
}
}  // namespace

float LutSin(unsigned int a) {
  a &= kAngleMask;
  if (a < kQuarter) {
    return fSinLookUpTable[a];
  }
  // The second quadrant reads the table backwards: 300 uses entry 212. The peak at 256 would need
  // entry 256, one past the end, so it is returned directly.
  if (a < kHalf) {
    return a == kQuarter ? 1.0f : fSinLookUpTable[kHalf - a];
  }
  if (a < kThreeQuarters) {
    return -fSinLookUpTable[a - kHalf];
  }
  // The fourth quadrant is mirrored and negated, so 1023 gives minus entry 1. As at 256, the index
  // for 768 would run past the table.
  return a == kThreeQuarters ? -1.0f : -fSinLookUpTable[kTurn - a];
}

// The sum may wrap around in unsigned arithmetic without harm, as LutSin masks it anyway.
float LutCos(unsigned int a) { return LutSin(a + kQuarter); }

// Divides two sine table reads and does not use fTanLookUpTable. The cosine is -0 at 256 and +0 at
// 768, so both angles give negative infinity.
float LutTan(unsigned int a) { return LutSin(a) / LutCos(a); }

int LutArcSin(float v) {
  // Without this test a NaN would fail every comparison below and come out as 255.
  if (std::isnan(v)) {
    return 0;
  }
  const bool negative = v < 0.0f;
  const float magnitude = std::fabs(v);
  // Magnitudes above 1, infinity included, also end here and are clamped to a right angle. What
  // remains is below 0.9999, so the search always finds an entry, 254 at most.
  if (static_cast<double>(magnitude) + 0.0001 >= 1.0) {
    return negative ? static_cast<int>(kThreeQuarters) : static_cast<int>(kQuarter);
  }
  const unsigned int i = FirstEntryAtLeast(fSinLookUpTable, magnitude);
  // Negative values are mirrored into the fourth quadrant: -0.5 gives 1024 - 86 = 938. Rounding
  // therefore moves away from zero for both signs.
  return static_cast<int>(negative ? (kTurn - i) & kAngleMask : i);
}

// Uses acos(v) = asin(-v) + a quarter turn: -0.5 gives 86 + 256 = 342. A NaN comes out as 256,
// because LutArcSin returns 0 for it.
int LutArcCos(float v) { return LutArcSin(-v) + static_cast<int>(kQuarter); }

int LutArcTan2F(float y, float x) {
  if (std::isnan(y) || std::isnan(x)) {
    return 0;
  }
  const float ay = std::fabs(y);
  const float ax = std::fabs(x);
  if (ay < kArcTanEpsilon && ax < kArcTanEpsilon) {
    return 0;
  }
  // Keeps a zero x out of the division below. Here |y| is at least the epsilon, so its sign is
  // meaningful.
  if (ax < kArcTanEpsilon) {
    return y > 0.0f ? static_cast<int>(kQuarter) : static_cast<int>(kThreeQuarters);
  }
  // Without this case a tiny nonzero y would be rounded up to entry 1 instead of lying on the x
  // axis.
  if (ay < kArcTanEpsilon) {
    return x > 0.0f ? 0 : static_cast<int>(kHalf);
  }
  // Both infinite gives NaN here, which finds no entry: 255, a near-right
  // angle in the right quadrant.
  const int n = static_cast<int>(FirstEntryAtLeast(fTanLookUpTable, ay / ax));
  // Right half-plane: (y, x) = (1, 1) gives n = 128, and (-1, 1) gives 1024 - 128 = 896.
  if (x > 0.0f) {
    // n is 0 only for an infinite x; keep that angle inside one turn.
    return y > 0.0f ? n : static_cast<int>((kTurn - static_cast<unsigned int>(n)) & kAngleMask);
  }
  // The left half-plane measures n from the half turn: (1, -1) gives 512 - 128 = 384 and (-1, -1)
  // gives 640. With n at most 255 the result stays within 257 to 767, so no mask is needed.
  return y > 0.0f ? static_cast<int>(kHalf) - n : static_cast<int>(kHalf) + n;
}
