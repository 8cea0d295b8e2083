#pragma once
// The small value types every part of the program passes around. Their
// member order (and the vtables of the point types) is part of the interface
// the scene overlays are built against, so keep the layouts as they are.
#include <cstdint>

// A point (w = 1) or a direction. Most helpers ignore w.
struct POINT3D {
  POINT3D() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  POINT3D(float fx, float fy, float fz, float fw = 1.0f) : x(fx), y(fy), z(fz), w(fw) {}
  POINT3D(const POINT3D&) = default;
  POINT3D& operator=(const POINT3D&) = default;
  virtual ~POINT3D() = default;

  float x;
  float y;
  float z;
  float w;
};

struct POINT2D {
  POINT2D() : x(0.0f), y(0.0f) {}
  POINT2D(float fx, float fy) : x(fx), y(fy) {}
  POINT2D(const POINT2D&) = default;
  POINT2D& operator=(const POINT2D&) = default;
  virtual ~POINT2D() = default;

  float x;
  float y;
};

// Integer screen or grid position. Zeroed on construction so that nothing
// reads an indeterminate value.
struct POINT2DI {
  POINT2DI() : x(0), y(0) {}
  POINT2DI(int32_t nx, int32_t ny) : x(nx), y(ny) {}
  POINT2DI(const POINT2DI&) = default;
  POINT2DI& operator=(const POINT2DI&) = default;
  virtual ~POINT2DI() = default;

  int32_t x;
  int32_t y;
};

// Integer grid counts along x, y and z. Zeroed on construction.
struct POINT3DI {
  POINT3DI() : x(0), y(0), z(0) {}
  POINT3DI(int32_t nx, int32_t ny, int32_t nz) : x(nx), y(ny), z(nz) {}
  POINT3DI(const POINT3DI&) = default;
  POINT3DI& operator=(const POINT3DI&) = default;
  virtual ~POINT3DI() = default;

  int32_t x;
  int32_t y;
  int32_t z;
};

// Rotation angles about X, Y and Z, in radians.
struct FANGLE {
  FANGLE() : x(0.0f), y(0.0f), z(0.0f) {}
  FANGLE(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

  float x;
  float y;
  float z;
};

// A colour as the graphics chip takes it: 128 (0x80) is full intensity and
// full opacity.
struct COLOR {
  COLOR() : r(0), g(0), b(0), a(0) {}
  COLOR(uint8_t nr, uint8_t ng, uint8_t nb, uint8_t na) : r(nr), g(ng), b(nb), a(na) {}

  uint8_t r;
  uint8_t g;
  uint8_t b;
  uint8_t a;
};

static_assert(sizeof(FANGLE) == 12, "FANGLE is three floats");
static_assert(sizeof(COLOR) == 4, "COLOR is four bytes");
