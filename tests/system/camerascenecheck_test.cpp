// The check every camera-scene table passes before it is played: the key
// count against the block size, then every float of every key finite, with
// the reason for a refusal.
#include "system/camerascenecheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "lib/camerascenes.h"
#include "system/bankcamera.h"

namespace {

void PutFloat(tools::Bytes& b, std::size_t at, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  tools::PutU32(b, at, u);
}

TEST(CameraSceneCheck, CountsSizesAndValuesAreCheckedWithTheirReason) {
  const std::vector<tools::CameraSceneKey> keys = tools::SampleCameraSceneKeys();  // 8 keys
  const tools::Bytes fixed = tools::WriteCameraScene(keys, false);
  const tools::Bytes roll = tools::WriteCameraScene(keys, true);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    tools::Bytes block;
    std::size_t size;  // bytes handed to the check
    CAMERASCENE_FORM form;
    CAMERASCENE_CHECK result;
    int32_t keys;
    int32_t badKey;
  };
  auto with = [](tools::Bytes b, std::size_t at, float f) {
    PutFloat(b, at, f);
    return b;
  };
  auto count = [](tools::Bytes b, uint32_t n) {
    tools::PutU32(b, 0, n);
    return b;
  };
  const std::vector<Case> cases = {
      {"fixed keys, exact size", fixed, fixed.size(), CSF_FIXED, CSC_OK, 8, -1},
      {"roll keys, exact size", roll, roll.size(), CSF_ROLL, CSC_OK, 8, -1},
      {"a longer block is fine", roll, roll.size(), CSF_FIXED, CSC_OK, 8, -1},
      {"no keys", count(fixed, 0), 4, CSF_ROLL, CSC_OK, 0, -1},
      {"count cut", fixed, 3, CSF_FIXED, CSC_NO_COUNT, 0, -1},
      {"last key one byte short", fixed, fixed.size() - 1, CSF_FIXED, CSC_PAST_BLOCK, 8, -1},
      {"28-byte keys read as roll keys", fixed, fixed.size(), CSF_ROLL, CSC_PAST_BLOCK, 8, -1},
      {"largest count", count(fixed, 0x7FFFFFFF), fixed.size(), CSF_FIXED, CSC_PAST_BLOCK, 0x7FFFFFFF, -1},
      {"count -1", count(fixed, 0xFFFFFFFF), fixed.size(), CSF_FIXED, CSC_NEGATIVE_COUNT, -1, -1},
      {"most negative count", count(roll, 0x80000000), roll.size(), CSF_ROLL, CSC_NEGATIVE_COUNT,
       std::numeric_limits<int32_t>::min(), -1},
      {"NaN position in key 0", with(fixed, 4, nan), fixed.size(), CSF_FIXED, CSC_NOT_FINITE, 8, 0},
      {"infinite field of view in key 5", with(fixed, 4 + 28 * 5 + 24, inf), fixed.size(), CSF_FIXED,
       CSC_NOT_FINITE, 8, 5},
      {"NaN roll in the last key", with(roll, 4 + 32 * 7 + 28, nan), roll.size(), CSF_ROLL, CSC_NOT_FINITE, 8, 7},
      // Bytes past the keys are not the table's: a NaN there is fine.
      {"NaN after the keys", with(count(fixed, 7), 4 + 28 * 7, nan), fixed.size(), CSF_FIXED, CSC_OK, 7, -1},
  };
  for (const Case& c : cases) {
    const CameraSceneCheck r = CheckCameraScene(c.block.data(), c.size, c.form);
    EXPECT_EQ(r.m_nResult, c.result) << c.what << ": " << CameraSceneCheckText(r.m_nResult);
    EXPECT_EQ(r.m_nKeys, c.keys) << c.what;
    EXPECT_EQ(r.m_nBadKey, c.badKey) << c.what;
    // The players' own checks agree with it.
    const bool ok = c.result == CSC_OK;
    const bool played = c.form == CSF_FIXED ? CameraEx::CheckSceneBin(c.block.data(), c.size)
                                            : BankCamera::CheckSceneZ(c.block.data(), c.size);
    EXPECT_EQ(played, ok) << c.what;
  }
  EXPECT_EQ(CheckCameraScene(nullptr, 100, CSF_FIXED).m_nResult, CSC_NO_TABLE);
  // Every refusal has a reason of its own.
  for (int a = 0; a < CAMERASCENE_CHECK_NUM; ++a) {
    for (int b = a + 1; b < CAMERASCENE_CHECK_NUM; ++b) {
      EXPECT_STRNE(CameraSceneCheckText(static_cast<CAMERASCENE_CHECK>(a)),
                   CameraSceneCheckText(static_cast<CAMERASCENE_CHECK>(b)));
    }
  }
}

}  // namespace
