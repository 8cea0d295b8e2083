// The scenes' camera-path chunk as the generator writes it: every scene's
// table is found and passes the check in its own form, and each damaged
// variant loses exactly the table it damages, with one warning line naming
// it, while the other tables stay playable.
#include "stage/union/classes/camerascenechunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/camerascenes.h"
#include "lib/chunkinmemory.h"
#include "system/mesh_testutil.h"

namespace {

using meshtest::ArenaBlock;

int CountLines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n' ? 1 : 0;
  return n;
}

TEST(CameraSceneChunk, EveryScenesPathIsFoundInItsForm) {
  ArenaBlock file(tools::CameraSceneChunkFile());
  tools::ChunkLoadInMemory load(file.data(), static_cast<uint32_t>(file.size()), camerascene::kLabels,
                                camerascene::kNumLabels);
  for (int s = 0; s < camerascene::kNumLabels; ++s) {
    const char* name = camerascene::kLabels[s].m_lpszLabelName;
    testing::internal::CaptureStderr();
    CameraSceneCheck check;
    const void* table = camerascene::FindCameraScene(load, s, &check);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
    ASSERT_NE(table, nullptr) << name;
    EXPECT_GE(check.m_nKeys, 2) << name << ": a path moves";
    // The other form's key size does not fit a table written in this one.
    const CAMERASCENE_FORM other = camerascene::kForms[s] == CSF_ROLL ? CSF_FIXED : CSF_ROLL;
    const uint32_t size = load.GetChunkDataSize(static_cast<uint32_t>(s));
    if (other == CSF_ROLL) {
      EXPECT_FALSE(CheckCameraScene(table, size, other).Ok()) << name;
    }
    // Fields of view in degrees, as the players read them.
    for (const tools::CameraSceneKey& k : tools::CameraScenePathKeys(s)) {
      EXPECT_GT(k.fovy, 10.0f) << name;
      EXPECT_LT(k.fovy, 90.0f) << name;
    }
  }
  // No scene past the list.
  testing::internal::CaptureStderr();
  EXPECT_EQ(camerascene::FindCameraScene(load, camerascene::kNumLabels), nullptr);
  EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
}

TEST(CameraSceneChunk, ADamagedTableIsRefusedWithOneWarningAndTheOthersStillPlay) {
  struct Case {
    const char* variant;
    int scene;  // the damaged scene; -1: all of them
    CAMERASCENE_CHECK result;
  };
  const Case cases[] = {
      {"count_past_block", camerascene::MENU, CSC_PAST_BLOCK},
      {"negative_count", camerascene::RANKING, CSC_NEGATIVE_COUNT},
      {"nan_roll", camerascene::HOME_ROLL, CSC_NOT_FINITE},
      {"no_count", camerascene::TANK, CSC_NO_COUNT},
      {"tank_missing", camerascene::TANK, CSC_NO_TABLE},
      {"cut", -1, CSC_NO_TABLE},
  };
  const std::vector<tools::BrokenCameraSceneChunk> broken = tools::BrokenCameraSceneChunks();
  ASSERT_EQ(broken.size(), std::size(cases));
  for (const Case& c : cases) {
    const tools::BrokenCameraSceneChunk* variant = nullptr;
    for (const auto& b : broken) variant = b.name == c.variant ? &b : variant;
    ASSERT_NE(variant, nullptr) << c.variant;
    ArenaBlock file(variant->file);
    tools::ChunkLoadInMemory load(file.data(), static_cast<uint32_t>(file.size()), camerascene::kLabels,
                                  camerascene::kNumLabels);
    for (int s = 0; s < camerascene::kNumLabels; ++s) {
      const bool damaged = c.scene < 0 || c.scene == s;
      testing::internal::CaptureStderr();
      CameraSceneCheck check;
      const void* table = camerascene::FindCameraScene(load, s, &check);
      const std::string err = testing::internal::GetCapturedStderr();
      if (damaged) {
        EXPECT_EQ(table, nullptr) << c.variant << " " << s;
        EXPECT_EQ(check.m_nResult, c.result) << c.variant << " " << s;
        EXPECT_EQ(CountLines(err), 1) << err;
        EXPECT_NE(err.find(camerascene::kLabels[s].m_lpszLabelName), std::string::npos) << err;
        EXPECT_NE(err.find(CameraSceneCheckText(c.result)), std::string::npos) << err;
      } else {
        EXPECT_NE(table, nullptr) << c.variant << " " << s;
        EXPECT_EQ(err, "") << c.variant << " " << s;
      }
    }
  }
}

}  // namespace
