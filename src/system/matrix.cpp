#include "system/matrix.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "system/calc.h"
#include "system/graphsetting.h"
#include "system/mathlib.h"

namespace {

constexpr float kIdentity[4][4] = {
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
};

// The sixteen elements. The sanitizing build copies them as one block
// (never between overlapping arrays: every caller copies through a local or
// between two matrices), the same bytes, with the two ranges checked once
// instead of sixteen loads and stores each with its pointer checks: the
// joints of every pose go through here. Other builds keep the element loop
// (g++ 12 misreads the block copy's destination size in the inlined
// callers and refuses it).
void Copy(const float (*from)[4], float (*to)[4]) {
#if defined(ENGINE_ASAN)
  std::memcpy(to, from, sizeof(float[4][4]));
#else
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      to[i][j] = from[i][j];
    }
  }
#endif
}

void Transpose(float (*e)[4]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      const float t = e[i][j];
      e[i][j] = e[j][i];
      e[j][i] = t;
    }
  }
}

// The cosine and sine of a single-axis builder's angle, taken after the wrap.
void WrappedCosSin(float angle, float* c, float* s) {
  Matrix::CorrectRot(&angle);
  *c = std::cos(angle);
  *s = std::sin(angle);
}

// A table angle reduced to one turn, in radians: [0, 2π).
float TableAngleToRadians(int angle) {
  return static_cast<float>(static_cast<unsigned int>(angle) & 0x3FFu) * kTwoPi / 1024.0f;
}

bool UsablePivot(float v) { return v != 0.0f && std::isfinite(v); }

}  // namespace

Matrix::Matrix() { SetIdentity(); }

Matrix::Matrix(const Matrix& other) { Copy(other.m_element, m_element); }

Matrix& Matrix::operator=(const Matrix& other) {
  if (this != &other) {
    Copy(other.m_element, m_element);
  }
  return *this;
}

Matrix::~Matrix() = default;

void Matrix::SetIdentity() { Copy(kIdentity, m_element); }

void Matrix::InitMatrix() { SetIdentity(); }

void Matrix::ImportElement(const float (*lpMtx)[4]) {
  // Through a copy: lpMtx may be this matrix's own element array.
  float t[4][4];
  Copy(lpMtx, t);
  Copy(t, m_element);
}

void Matrix::ExportElement(float (*lpMtx)[4]) const {
  float t[4][4];
  Copy(m_element, t);
  Copy(t, lpMtx);
}

void Matrix::DuplicateMatrix(const Matrix* lpMtx) { ImportElement(lpMtx->m_element); }

void Matrix::TransposeMatrix() { Transpose(m_element); }

void Matrix::Product(const float (*a)[4], const float (*b)[4], float (*out)[4]) {
  // On local copies: the same sums in the same order, but the element
  // addresses are known at compile time, so the sanitizers' pointer checks
  // (and their tracing) fall away instead of running 48 times a product.
  float x[4][4], y[4][4], r[4][4];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j] + x[i][2] * y[2][j] + x[i][3] * y[3][j];
    }
  }
  std::memcpy(out, r, sizeof r);
}

void Matrix::CreateScaleMatrix(const float* v) {
  SetIdentity();
  m_element[0][0] = v[0];
  m_element[1][1] = v[1];
  m_element[2][2] = v[2];
}

void Matrix::CreateTransposedTranslateMatrix(const float* v) {
  SetIdentity();
  m_element[3][0] = v[0];
  m_element[3][1] = v[1];
  m_element[3][2] = v[2];
}

void Matrix::CreateTransposedPitchMatrix(float fPitchRad) {
  float c, s;
  WrappedCosSin(fPitchRad, &c, &s);
  SetIdentity();
  m_element[1][1] = c;
  m_element[1][2] = s;
  m_element[2][1] = -s;
  m_element[2][2] = c;
}

void Matrix::CreateTransposedYawMatrix(float fYawRad) {
  float c, s;
  WrappedCosSin(fYawRad, &c, &s);
  SetIdentity();
  m_element[0][0] = c;
  m_element[0][2] = -s;
  m_element[2][0] = s;
  m_element[2][2] = c;
}

void Matrix::CreateTransposedRollMatrix(float fRollRad) {
  float c, s;
  WrappedCosSin(fRollRad, &c, &s);
  SetIdentity();
  m_element[0][0] = c;
  m_element[0][1] = s;
  m_element[1][0] = -s;
  m_element[1][1] = c;
}

void Matrix::CreatePitchMatrix(float fPitchRad) {
  CreateTransposedPitchMatrix(fPitchRad);
  Transpose(m_element);
}

void Matrix::CreateYawMatrix(float fYawRad) {
  CreateTransposedYawMatrix(fYawRad);
  Transpose(m_element);
}

void Matrix::CreateRollMatrix(float fRollRad) {
  CreateTransposedRollMatrix(fRollRad);
  Transpose(m_element);
}

void Matrix::CreateTransposedXYZMatrix(const float* rot) {
  const float cX = std::cos(rot[0]), sX = std::sin(rot[0]);
  const float cY = std::cos(rot[1]), sY = std::sin(rot[1]);
  const float cZ = std::cos(rot[2]), sZ = std::sin(rot[2]);
  float (*e)[4] = m_element;
  e[0][0] = cY * cZ;
  e[0][1] = cY * sZ;
  e[0][2] = -sY;
  e[0][3] = 0.0f;
  e[1][0] = sX * sY * cZ - cX * sZ;
  e[1][1] = sX * sY * sZ + cX * cZ;
  e[1][2] = sX * cY;
  e[1][3] = 0.0f;
  e[2][0] = cX * sY * cZ + sX * sZ;
  e[2][1] = cX * sY * sZ - sX * cZ;
  e[2][2] = cX * cY;
  e[2][3] = 0.0f;
  e[3][0] = 0.0f;
  e[3][1] = 0.0f;
  e[3][2] = 0.0f;
  e[3][3] = 1.0f;
}

void Matrix::CreateTransposedXZYMatrix(const float* rot) {
  const float cX = std::cos(rot[0]), sX = std::sin(rot[0]);
  const float cY = std::cos(rot[1]), sY = std::sin(rot[1]);
  const float cZ = std::cos(rot[2]), sZ = std::sin(rot[2]);
  float (*e)[4] = m_element;
  e[0][0] = cZ * cY;
  e[0][1] = sZ;
  e[0][2] = -cZ * sY;
  e[0][3] = 0.0f;
  e[1][0] = sX * sY - cX * sZ * cY;
  e[1][1] = cX * cZ;
  e[1][2] = cX * sZ * sY + sX * cY;
  e[1][3] = 0.0f;
  e[2][0] = sX * sZ * cY + cX * sY;
  e[2][1] = -sX * cZ;
  e[2][2] = cX * cY - sX * sZ * sY;
  e[2][3] = 0.0f;
  e[3][0] = 0.0f;
  e[3][1] = 0.0f;
  e[3][2] = 0.0f;
  e[3][3] = 1.0f;
}

void Matrix::CreateXYZMatrix(const float* rot) {
  CreateTransposedXYZMatrix(rot);
  Transpose(m_element);
}

namespace {
void ScaleRowsAndTranslate(float (*e)[4], const float* scale, const float* trans) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      e[i][j] *= scale[i];
    }
  }
  e[3][0] = trans[0];
  e[3][1] = trans[1];
  e[3][2] = trans[2];
  e[3][3] = 1.0f;
}
}  // namespace

void Matrix::CreateTransposedSXYZTMatrix(const float* scale, const float* rot, const float* trans) {
  CreateTransposedXYZMatrix(rot);
  ScaleRowsAndTranslate(m_element, scale, trans);
}

void Matrix::CreateTransposedSXZYTMatrix(const float* scale, const float* rot, const float* trans) {
  CreateTransposedXZYMatrix(rot);
  ScaleRowsAndTranslate(m_element, scale, trans);
}

void Matrix::CreateViewPortMatrix(float fProjCenterX, float fProjCenterY, float fLUX, float fLUY, float fRDX,
                                  float fRDY, int nScreenWidth, int nScreenHeight, int nZBits) {
  const float fWidthRate = static_cast<float>(nScreenWidth) / 640.0f;
  const float fHeightRate = static_cast<float>(nScreenHeight) / 448.0f;
  // 0.95 of the depth range: 15938355 for 24 bits, 62259 for 16. Below 2^32
  // for every bit count up to 32, so the conversion is always in range.
  const int bits = nZBits < 0 ? 0 : (nZBits > 32 ? 32 : nZBits);
  const float depthRange = static_cast<float>(uint64_t{1} << bits);
  const uint32_t nMinZ = static_cast<uint32_t>(0.95f * depthRange);
  const float fMinZ = static_cast<float>(nMinZ);

  SetIdentity();
  m_element[0][0] = 0.5f * (fRDX - fLUX + 1.0f) * fWidthRate;
  m_element[1][1] = -0.5f * (fRDY - fLUY + 1.0f) * fHeightRate;
  m_element[2][2] = 1.0f - fMinZ;
  m_element[3][2] = fMinZ;
  m_element[3][0] = 2048.0f + (fProjCenterX - 320.0f) * fWidthRate;
  m_element[3][1] = 2048.0f + (fProjCenterY - 224.0f) * fHeightRate;
}

void Matrix::CreateCanonicalMatrix(float fScrDist, float fNearZ, float fLUX, float fLUY, float fRDX, float fRDY,
                                   const POINT3D* lpScale) {
  SetIdentity();
  const float W = 1.0f + (fRDX - fLUX);
  const float H = 1.0f + (fRDY - fLUY);
  m_element[0][0] = -2.0f * fScrDist / (H * (W / H));
  m_element[1][1] = -2.0f * fScrDist / H;
  m_element[2][2] = -65536.0f / (-65536.0f - fNearZ);
  m_element[3][2] = -fNearZ * m_element[2][2];
  m_element[2][3] = 1.0f;
  m_element[3][3] = 0.0f;
  if (lpScale != nullptr) {
    const float v[3] = {lpScale->x, lpScale->y, lpScale->z};
    Matrix scale;
    scale.CreateScaleMatrix(v);
    MulMatrixMatrix(&scale);
  }
}

void Matrix::CreateScreenMatrix(float fScrDist, float fProjCenterX, float fProjCenterY, float fNearZ, float fLUX,
                                float fLUY, float fRDX, float fRDY, const POINT3D* lpScale, int nScreenWidth,
                                int nScreenHeight, int nZBits) {
  CreateCanonicalMatrix(fScrDist, fNearZ, fLUX, fLUY, fRDX, fRDY, lpScale);
  Matrix viewPort;
  viewPort.CreateViewPortMatrix(fProjCenterX, fProjCenterY, fLUX, fLUY, fRDX, fRDY, nScreenWidth, nScreenHeight,
                                nZBits);
  MulMatrixFromRight(&viewPort);
}

void Matrix::CreateViewPortMatrix(float fProjCenterX, float fProjCenterY, float fLUX, float fLUY, float fRDX,
                                  float fRDY) {
  const int32_t* metrics = systemMetrics.m_nMetrics;
  CreateViewPortMatrix(fProjCenterX, fProjCenterY, fLUX, fLUY, fRDX, fRDY, metrics[SystemMetrics::kWidth],
                       metrics[SystemMetrics::kHeight], metrics[SystemMetrics::kZBits]);
}

void Matrix::CreateScreenMatrix(float fScrDist, float fProjCenterX, float fProjCenterY, float fNearZ, float fLUX,
                                float fLUY, float fRDX, float fRDY, const POINT3D* lpScale) {
  const int32_t* metrics = systemMetrics.m_nMetrics;
  CreateScreenMatrix(fScrDist, fProjCenterX, fProjCenterY, fNearZ, fLUX, fLUY, fRDX, fRDY, lpScale,
                     metrics[SystemMetrics::kWidth], metrics[SystemMetrics::kHeight],
                     metrics[SystemMetrics::kZBits]);
}

void Matrix::MulMatrixMatrix(const Matrix* B) {
  float t[4][4];
  Product(B->m_element, m_element, t);
  Copy(t, m_element);
}

void Matrix::MulMatrixFromRight(const Matrix* B) {
  float t[4][4];
  Product(m_element, B->m_element, t);
  Copy(t, m_element);
}

void Matrix::MulMatrixVect(float* v) const {
  const float in[4] = {v[0], v[1], v[2], v[3]};
  for (int j = 0; j < 4; ++j) {
    v[j] = m_element[0][j] * in[0] + m_element[1][j] * in[1] + m_element[2][j] * in[2] + m_element[3][j] * in[3];
  }
}

void Matrix::MulMatrixVectByVu0(float* v) const { MulMatrixVect(v); }

void Matrix::MulVectMatrix(float* v) const {
  const float in[4] = {v[0], v[1], v[2], v[3]};
  for (int i = 0; i < 4; ++i) {
    v[i] = m_element[i][0] * in[0] + m_element[i][1] * in[1] + m_element[i][2] * in[2] + m_element[i][3] * in[3];
  }
}

bool Matrix::InverseMatrix() {
  // Worked on a copy so that a singular matrix can be left as it was.
  float e[4][4];
  Copy(m_element, e);
  int exchangedWith[4];

  for (int k = 0; k < 4; ++k) {
    exchangedWith[k] = k;
    if (!UsablePivot(e[k][k])) {
      // A zero pivot (a quarter turn about Y already has one) or an
      // overflowed one: bring up the largest usable entry below it.
      int best = -1;
      float bestMagnitude = 0.0f;
      for (int r = k + 1; r < 4; ++r) {
        if (UsablePivot(e[r][k]) && std::fabs(e[r][k]) > bestMagnitude) {
          best = r;
          bestMagnitude = std::fabs(e[r][k]);
        }
      }
      if (best < 0) {
        return false;
      }
      for (int j = 0; j < 4; ++j) {
        const float t = e[k][j];
        e[k][j] = e[best][j];
        e[best][j] = t;
      }
      exchangedWith[k] = best;
    }

    const float u = e[k][k];
    for (int j = 0; j < 4; ++j) {
      e[k][j] = e[k][j] / u;
    }
    e[k][k] = 1.0f / u;
    for (int i = 0; i < 4; ++i) {
      if (i == k) {
        continue;
      }
      const float t = e[i][k];
      for (int j = 0; j < 4; ++j) {
        if (j != k) {
          e[i][j] = e[i][j] - e[k][j] * t;
        }
      }
      e[i][k] = -t / u;
    }
  }

  // Exchanging rows of the input exchanges columns of its inverse: undo
  // them in reverse order.
  for (int k = 3; k >= 0; --k) {
    const int r = exchangedWith[k];
    if (r != k) {
      for (int i = 0; i < 4; ++i) {
        const float t = e[i][k];
        e[i][k] = e[i][r];
        e[i][r] = t;
      }
    }
  }
  Copy(e, m_element);
  return true;
}

void Matrix::InverseMatrixByVu0() {
  const float t0 = m_element[3][0], t1 = m_element[3][1], t2 = m_element[3][2];
  float r[4][4];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = m_element[j][i];
    }
    r[i][3] = 0.0f;
  }
  for (int j = 0; j < 3; ++j) {
    r[3][j] = -(t0 * r[0][j] + t1 * r[1][j] + t2 * r[2][j]);
  }
  r[3][3] = m_element[3][3];
  Copy(r, m_element);
}

void Matrix::ExtractMatrix(float* scale, float* rot, float* trans) {
  float (*e)[4] = m_element;
  for (int i = 0; i < 3; ++i) {
    scale[i] = std::sqrt(e[i][0] * e[i][0] + e[i][1] * e[i][1] + e[i][2] * e[i][2]);
  }
  for (int i = 0; i < 3; ++i) {
    // Rows shorter than 1 keep their values. Tested as a float comparison:
    // converting the length to an integer is undefined for NaN or huge rows.
    if (scale[i] >= 1.0f) {
      e[i][0] = e[i][0] / scale[i];
      e[i][1] = e[i][1] / scale[i];
      e[i][2] = e[i][2] / scale[i];
    }
  }
  rot[0] = TableAngleToRadians(LutArcTan2F(e[1][2], e[2][2]));
  rot[1] = TableAngleToRadians(LutArcSin(-e[0][2]));
  rot[2] = TableAngleToRadians(LutArcTan2F(e[0][1], e[0][0]));
  trans[0] = e[3][0];
  trans[1] = e[3][1];
  trans[2] = e[3][2];
}

void Matrix::CorrectRot(float* lpfRot) {
  if (*lpfRot > kTwoPi) {
    *lpfRot -= kTwoPi;
  }
  if (*lpfRot > kPi) {
    *lpfRot -= kTwoPi;
  } else if (*lpfRot < -kPi) {
    *lpfRot += kTwoPi;
  }
}

void Vu0UnitMatrix(float (*out)[4]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out[i][j] = i == j ? 1.0f : 0.0f;
    }
  }
}

namespace {
// m = m · R for a rotation R that mixes the columns a and b only:
// column a' = c·a − s·b, column b' = s·a + c·b.
void TurnColumns(float (*m)[4], int a, int b, float c, float s) {
  for (int i = 0; i < 4; ++i) {
    const float va = m[i][a];
    const float vb = m[i][b];
    m[i][a] = c * va - s * vb;
    m[i][b] = s * va + c * vb;
  }
}
}  // namespace

void Vu0RotMatrix(float (*out)[4], const float (*in)[4], const float* rot) {
  float m[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      m[i][j] = in[i][j];
    }
  }
  // Rz rows (c, s, 0), (−s, c, 0): x turns toward y.
  TurnColumns(m, 0, 1, std::cos(rot[2]), std::sin(rot[2]));
  // Ry rows (c, 0, −s), (0, 1, 0), (s, 0, c): z turns toward x.
  TurnColumns(m, 2, 0, std::cos(rot[1]), std::sin(rot[1]));
  // Rx rows (1, 0, 0), (0, c, s), (0, −s, c): y turns toward z.
  TurnColumns(m, 1, 2, std::cos(rot[0]), std::sin(rot[0]));
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out[i][j] = m[i][j];
    }
  }
}
