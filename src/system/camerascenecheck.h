#pragma once
// The check a camera-scene table passes before anything plays it. The
// tables come from disc data (chunk blocks), so a count, a size or a float
// can be anything: a table is played only when its key count is not
// negative, its keys lie wholly inside the block (4 + N × key bytes) and
// every float of every key is finite. A refused table gets a result that
// says why, for the one warning line the scene prints before it goes on
// with its fixed camera.
#include <cstddef>
#include <cstdint>

enum CAMERASCENE_CHECK : uint8_t {
  CSC_OK = 0,
  CSC_NO_TABLE,        // no block at all (null)
  CSC_NO_COUNT,        // fewer than the 4 bytes of the key count
  CSC_NEGATIVE_COUNT,  // the key count is below 0
  CSC_PAST_BLOCK,      // the keys run past the end of the block
  CSC_NOT_FINITE,      // a key holds an infinite or NaN value
  CAMERASCENE_CHECK_NUM,
};

enum CAMERASCENE_FORM : uint8_t {
  CSF_FIXED = 0,  // 28-byte keys (CameraEx::PlaySceneBin)
  CSF_ROLL = 1,   // 32-byte keys with roll (BankCamera::PlaySceneZ)
};

struct CameraSceneCheck {
  CAMERASCENE_CHECK m_nResult = CSC_NO_TABLE;
  // The key count read (0 when there was none to read).
  int32_t m_nKeys = 0;
  // The first key holding a non-finite value (CSC_NOT_FINITE), else -1.
  int32_t m_nBadKey = -1;
  bool Ok() const { return m_nResult == CSC_OK; }
};

// Checks nBytes at lpTable as a scene of the given form.
CameraSceneCheck CheckCameraScene(const void* lpTable, std::size_t nBytes, CAMERASCENE_FORM nForm);
// A short English reason for a result ("keys run past the block"...).
const char* CameraSceneCheckText(CAMERASCENE_CHECK nResult);
