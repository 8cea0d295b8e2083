#pragma once
// The vector unit 0 micro program used for water-surface normals. Vector
// unit 0 has no stand-in of its own: its one program is computed here, and
// loading it only records that it is loaded.
class Vu0Micro {
 public:
  enum : unsigned char { kLoadNone = 0, kLoadNormal4OP = 2 };

  static void Init();
  static void Exit();
  static void LoadMicroCode(unsigned int* packet);
  static void LoadNormal4OP();
  // n.xyz = normalise(v00 x v01 + v10 x v11 + v20 x v21 + v30 x v31); a zero
  // sum stays zero. n's w is left as it was.
  static void Normal4OP(float* n, float* v00, float* v01, float* v10, float* v11, float* v20,
                        float* v21, float* v30, float* v31);

  static unsigned char GetLoadType() { return m_nLoadType; }

 private:
  static unsigned char m_nLoadType;
  static int m_pDmaChanVif0;
};
