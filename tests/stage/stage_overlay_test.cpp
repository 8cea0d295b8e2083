// Overlay loading by a stage: the file is read through the file layer into
// its region, checked, initialised (zeroed data, the module's Reset) and
// made resident; a bad or missing file stops the program naming it, and no
// read ever runs past its region.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/placeholders.h"
#include "platform/arena.h"
#include "stage/overlay.h"
#include "stage/overlayregistry.h"
#include "stage/stage/stage.h"
#include "system/disc_fixture.h"
#include "system/heap.h"
#include "system/process.h"

namespace {

using testing_support::DiscFixture;

constexpr uint32_t kStageGroup1 = 0x01D04980;
constexpr uint32_t kStageGroup2 = 0x01D67700;
constexpr uint32_t kStageRegion1 = 404864;

// An overlay file linked for `address`: header, `text` code bytes and
// `data` data bytes of a pattern, `bss` zeroed bytes, and an initialiser
// table of `inits` entries at the start of the data.
tools::Bytes Overlay(int number, uint32_t address, uint32_t text, uint32_t data, uint32_t bss,
                     uint32_t inits = 0) {
  tools::Bytes f(64 + text + data);
  auto put = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(f.data(), "OVL", 3);
  f[3] = 1;
  put(4, static_cast<uint32_t>(number));
  put(8, address);
  put(12, text);
  put(16, data);
  put(20, bss);
  put(24, address + 64 + text);
  put(28, address + 64 + text + 4 * inits);
  std::strncpy(reinterpret_cast<char*>(&f[32]), overlay::FileNameOf(number), 31);
  for (std::size_t i = 64; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 7 + number);
  return f;
}

// A stage that only loads overlays (no engine state of its own).
class LoaderStage : public Stage {
 public:
  LoaderStage() : Stage(TITLE_STAGE, false, false, SM_640x448_RGB32_Z16) {}
  bool Enter() override { return true; }
  bool Leave() override { return true; }
  void SetAlreadyLoaded() { m_bAlreadyLoaded = true; }
};

class StageOverlayTest : public DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    OverlayRegistry::Clear();
    Process::Init();
  }
  void TearDown() override {
    Process::ShutDown();
    Process::Clear();
    Heap::Clear();
    OverlayRegistry::Clear();
    Stage::SetStageNo(UNIONCHUNKLOAD_STAGE);
    DiscFixture::TearDown();
  }

  // The sample archive with some overlays replaced (or removed when empty).
  void InsertOverlays(const std::vector<std::pair<int, tools::Bytes>>& replace) {
    std::vector<tools::BinderFile> files;
    for (int n = 1; n <= 17; ++n) {
      tools::Bytes data = tools::OverlayPlaceholder(n);
      bool keep = true;
      for (const auto& r : replace) {
        if (r.first == n) {
          data = r.second;
          keep = !data.empty();
        }
      }
      if (keep) files.push_back({overlay::FileNameOf(n), data});
    }
    InsertDiscWithArchive(files);
  }

  static void Load(LoaderStage* stage, int n) {
    stage->LoadOverlay(n);
    ASSERT_GE(DriveUntil([&] { return stage->IsOverlayBlockReady(); }), 0) << n;
  }

  static std::byte* At(uint32_t offset) { return platform::Arena::Base() + offset; }
};

TEST_F(StageOverlayTest, LoadsIntoItsRegionAndMakesItsModuleResident) {
  InsertOverlays({});
  LoaderStage stage;
  const uint32_t resets = OverlayRegistry::ResetCount(13);
  stage.LoadOverlay(13);
  EXPECT_FALSE(stage.IsOverlayBlockReady());  // the read takes polls of the drive
  ASSERT_GE(DriveUntil([&] { return stage.IsOverlayBlockReady(); }), 0);

  const tools::Bytes file = tools::OverlayPlaceholder(13);
  EXPECT_EQ(std::memcmp(At(kStageGroup1), file.data(), file.size()), 0);
  EXPECT_TRUE(OverlayRegistry::IsResident(13));
  EXPECT_EQ(OverlayRegistry::ResetCount(13), resets + 1);
  EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 0u);

  // One overlay per region: the second region's load leaves the first.
  Load(&stage, 17);
  EXPECT_TRUE(OverlayRegistry::IsResident(13));
  EXPECT_TRUE(OverlayRegistry::IsResident(17));

  Process* root = OverlayRegistry::CreateRootProcess(13);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->GetProcessName(), "UnionChunkLoadProc");
  delete root;

  // A load into the first region evicts the overlay that was there.
  Load(&stage, 1);
  EXPECT_FALSE(OverlayRegistry::IsResident(13));
  EXPECT_EQ(OverlayRegistry::Resident(1), 1);
  EXPECT_EQ(OverlayRegistry::Resident(2), 17);
}

TEST_F(StageOverlayTest, ZeroesItsDataAndReinitialisesWhenAlreadyLoaded) {
  InsertOverlays(
      {{15, Overlay(15, kStageGroup2, 1000, 200, 300, 2)}, {13, Overlay(13, kStageGroup1, 16, 0, 0)}});
  std::memset(At(kStageGroup2 + 64 + 1200), 0xEE, 300);
  std::memset(At(kStageGroup2 + 4096), 0xEE, 16);
  LoaderStage stage;
  Load(&stage, 15);
  const tools::Bytes file = Overlay(15, kStageGroup2, 1000, 200, 300, 2);
  EXPECT_EQ(std::memcmp(At(kStageGroup2), file.data(), file.size()), 0);
  for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(At(kStageGroup2 + 1264)[i], std::byte{0}) << i;
  // Only the zeroed data is cleared (and the read wrote whole sectors),
  // nothing after it.
  EXPECT_EQ(At(kStageGroup2 + 4096)[0], std::byte{0xEE});

  // The overlay is still in memory: only its initialisation runs again.
  std::memset(At(kStageGroup2 + 1264), 0x55, 300);
  const uint32_t resets = OverlayRegistry::ResetCount(15);
  stage.SetAlreadyLoaded();
  EXPECT_TRUE(stage.IsOverlayBlockReady());
  EXPECT_EQ(OverlayRegistry::ResetCount(15), resets + 1);
  EXPECT_EQ(At(kStageGroup2 + 1264)[299], std::byte{0});

  // An overlay with no zeroed data clears nothing past its read.
  std::memset(At(kStageGroup1 + 2048), 0x77, 16);
  Load(&stage, 13);
  EXPECT_EQ(At(kStageGroup1 + 2048)[0], std::byte{0x77});
}

TEST_F(StageOverlayTest, AWholeSectorReadNeverRunsPastTheRegion) {
  // 404,000 bytes fit the first region (404,864 with the zeroed data), but
  // as whole sectors they are 405,504 bytes: read in place, the last sector
  // would run 640 bytes into the second region.
  const tools::Bytes big = Overlay(12, kStageGroup1, 400000, 3936, kStageRegion1 - 404000, 1);
  ASSERT_EQ(big.size(), 404000u);
  InsertOverlays({{12, big}});
  std::memset(At(kStageGroup2), 0xA5, 2048);
  LoaderStage stage;
  const std::size_t heapBefore = Heap::InUse();
  Load(&stage, 12);
  EXPECT_EQ(std::memcmp(At(kStageGroup1), big.data(), big.size()), 0);
  for (uint32_t i = 0; i < 2048; ++i) ASSERT_EQ(At(kStageGroup2)[i], std::byte{0xA5}) << i;
  EXPECT_TRUE(OverlayRegistry::IsResident(12));
  // The staging block went back to the heap.
  EXPECT_EQ(Heap::InUse(), heapBefore);
}

TEST_F(StageOverlayTest, AStageEndedMidLoadStopsItsReadBeforeFreeingItsBuffer) {
  const tools::Bytes big = Overlay(12, kStageGroup1, 400000, 3936, kStageRegion1 - 404000, 1);
  InsertOverlays({{12, big}});
  const std::size_t heapBefore = Heap::InUse();
  {
    LoaderStage stage;
    stage.LoadOverlay(12);
    // The open ends at once (the archive knows the file); the first poll
    // asks for the read into the staging block, which the drive takes a few
    // steps later and fills over several polls.
    EXPECT_FALSE(stage.IsOverlayBlockReady());
    ASSERT_GE(DriveUntil([] { return platform::Disc::Instance().IsReading(); }, 100), 0);
    EXPECT_GT(Heap::InUse(), heapBefore);
    EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 1u);
  }
  EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 0u);
  EXPECT_EQ(Heap::InUse(), heapBefore);
  // Nothing is written any more (a write into the freed block would be
  // caught by the sanitizer build's poisoning).
  for (int i = 0; i < 1000; ++i) CdvdFile::Drive();
  EXPECT_FALSE(platform::Disc::Instance().IsReading());
}

using StageOverlayDeathTest = StageOverlayTest;

TEST_F(StageOverlayDeathTest, ABadOrMissingFileStopsNamingIt) {
  struct Case {
    const char* what;
    int number;
    tools::Bytes file;  // empty: not in the archive
    const char* message;
  };
  const Case cases[] = {
      {"linked for the other region", 13, Overlay(13, kStageGroup2, 0, 0, 0),
       "overlay file UNICL.OVL: the image is not linked for its overlay region"},
      {"larger than its region", 13, Overlay(13, kStageGroup1, kStageRegion1, 0, 0),
       "overlay file UNICL.OVL: the file is larger than its overlay region"},
      {"zeroed data past the region", 17, Overlay(17, kStageGroup2, 0, 0, 0x7FFFFFFF),
       "overlay file UNION2D.OVL: header, code, data and zeroed data are larger"},
      {"initialiser table outside", 10, Overlay(10, kStageGroup1, 8, 0, 0, 3),
       "overlay file TITLE.OVL: the initialiser table lies outside"},
      {"shorter than a header", 8, tools::Bytes(40, 1),
       "overlay file LOGO.OVL: the file is shorter than the 64-byte"},
      {"missing", 10, {}, "overlay file TITLE.OVL: not found on the disc"},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          InsertOverlays({{c.number, c.file}});
          LoaderStage stage;
          stage.LoadOverlay(c.number);
          for (int i = 0; i < 100000 && !stage.IsOverlayBlockReady(); ++i) CdvdFile::Drive();
          std::fprintf(stderr, "loaded\n");
        },
        c.message)
        << c.what;
  }
}

TEST_F(StageOverlayDeathTest, UsingAModuleThatIsNotResidentStops) {
  EXPECT_DEATH(OverlayRegistry::CreateRootProcess(10),
               "overlay TITLE.OVL is not in memory \\(its region holds nothing\\)");
  InsertOverlays({});
  LoaderStage stage;
  EXPECT_DEATH(
      {
        Load(&stage, 14);
        OverlayRegistry::CreateRootProcess(10);
      },
      "overlay TITLE.OVL is not in memory \\(its region holds WTANK.OVL\\)");
  EXPECT_DEATH(
      {
        Load(&stage, 1);
        OverlayRegistry::CreateRootProcess(1);
      },
      "overlay FISHING.OVL holds no scene root process");
  EXPECT_DEATH(stage.LoadOverlay(0), "overlay number 0 is not one of 1..17");
  EXPECT_DEATH(stage.LoadOverlay(18), "overlay number 18 is not one of 1..17");
  EXPECT_DEATH(stage.IsOverlayBlockReady(), "waits for an overlay it never started to load");
}

}  // namespace
