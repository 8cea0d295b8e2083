#pragma once
// The blend modes shared by materials and sprites, in one place so that both
// headers can sit in one translation unit (and the values cannot drift):
// (Cs - Cd) x a + Cd, Cs x a + Cd, Cd - Cs x a.

#include <cstdint>

enum ALPHA : uint8_t {
  ALPHA_MUL = 0,
  ALPHA_ADD = 1,
  ALPHA_SUB = 2,
};
