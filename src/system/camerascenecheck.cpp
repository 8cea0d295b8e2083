/*
 * Decides whether a block of camera keys can be played. The tests go from the count to the block
 * size to the floats, each relying on the one before, and the first failure sets the result and
 * ends the check.
 */
#include "camerascenecheck.h"

#include <cmath>
#include <cstring>

namespace {

// Built byte by byte, so neither the block's alignment nor the host's byte order matters.
uint32_t LoadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

CameraSceneCheck CheckCameraScene(const void* lpTable, std::size_t nBytes, CAMERASCENE_FORM nForm) {
  CameraSceneCheck c;
  if (lpTable == nullptr) return c;
  const auto* b = static_cast<const uint8_t*>(lpTable);
  if (nBytes < 4) {
    c.m_nResult = CSC_NO_COUNT;
    return c;
  }
  c.m_nKeys = static_cast<int32_t>(LoadU32(b));
  if (c.m_nKeys < 0) {
    c.m_nResult = CSC_NEGATIVE_COUNT;
    return c;
  }
  const uint64_t keyBytes = nForm == CSF_ROLL ? 32 : 28;
  // Summed in 64 bits so a huge count cannot wrap; two 28-byte keys need 60 bytes, and a longer
  // block passes.
  if (4 + keyBytes * static_cast<uint64_t>(c.m_nKeys) > nBytes) {
    c.m_nResult = CSC_PAST_BLOCK;
    return c;
  }
  for (int32_t k = 0; k < c.m_nKeys; ++k) {
    for (uint64_t at = 4 + keyBytes * static_cast<uint64_t>(k), end = at + keyBytes; at < end; at += 4) {
      const uint32_t u = LoadU32(b + at);
      float f;
      std::memcpy(&f, &u, 4);
      if (!std::isfinite(f)) {
        c.m_nResult = CSC_NOT_FINITE;
        c.m_nBadKey = k;
        return c;
      }
    }
  }
  c.m_nResult = CSC_OK;
  return c;
}

const char* CameraSceneCheckText(CAMERASCENE_CHECK nResult) {
  switch (nResult) {
    case CSC_OK:
      return "ok";
    case CSC_NO_TABLE:
      return "no table";
    case CSC_NO_COUNT:
      return "shorter than its key count";
    case CSC_NEGATIVE_COUNT:
      return "negative key count";
    case CSC_PAST_BLOCK:
      return "keys run past the block";
    case CSC_NOT_FINITE:
      return "a key is not finite";
    default:
      return "unknown fault";
  }
}
