// The water tank's scene on the whole engine, after the shared data: it
// stays out of sight under the stage's loading screen, then shows its
// water with bubbles rising from the aerator through the dust, against a
// golden picture, and leaves once it has played its pictures. With a catch
// in the home aquarium the fish swims in the tank in the tank's setting,
// and the game camera follows it in its small-fish mode.
#include "stage/watertank/watertanksceneproc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "golden.h"
#include "platform/gs/gs.h"
#include "platform/pads/pads.h"
#include "stage/union/classes/water2.h"
#include "stage/union/process/effect/effectbubbleproc.h"
#include "stage/union/process/effect/effectdustproc.h"
#include "stage/union/process/fishoperatorproc.h"
#include "lib/camerascenes.h"
#include "stage/union/process/camerasceneproc.h"
#include "stage/union/process/gamecameraproc.h"
#include "stage/union/process/loaddispproc.h"
#include "system/cameraex.h"
#include "system/core_engine_test.h"
#include "system/drawsortproc.h"
#include "system/groundbuilder.h"
#include "system_davi/gamework.h"
#include "system_davi/livewell.h"

namespace {

const STAGE_NO kTankTour[] = {UNIONCHUNKLOAD_STAGE, WATERTANK_STAGE, EXITAPP_STAGE};

Process* Child(const char* name) {
  Process* root = Process::GetRootProcess();
  for (Process* p = root != nullptr ? root->GetChild() : nullptr; p != nullptr; p = p->GetNextSibling()) {
    if (p->GetProcessName() != nullptr && std::string(p->GetProcessName()) == name) return p;
  }
  return nullptr;
}

STAGE_NO g_tankRunning = EXITAPP_STAGE;
std::string g_tankReport;
int g_goldenAt = -1;  // the played picture compared with the golden; -1 none
bool g_coveredAndHidden = true;
int g_lastPlayed = 0;
int g_bubblesSeen = 0;
bool g_water = false, g_dust = false;
// The tank holds this catch (0 g: none); its golden picture.
std::uint32_t g_catchGrams = 0;
const char* g_golden = "water/watertank.png";
// The fish seen: how many, in the tank's state, how far the first swam,
// and the game camera's mode and its distance from the fish at the end
// (it follows where the fish was a picture before).
int g_fish = 0, g_fishState = -1, g_cameraMode = -1;
POINT3D g_firstAt;
float g_swam = 0.0f, g_cameraOff = -1.0f;
// The floor's frames (its stones and plants).
unsigned int g_floor = 0;
// The fish the depth sort holds.
unsigned int g_sorted = 0;
// The camera scene, reported when asked: how far behind the fixed eye
// (z 60) the camera stood at most while the tank played, the picture at
// which the scene's track ended, and where the camera stood then.
bool g_reportCamera = false;
float g_camFirstZ = 0.0f;
int g_camEndedAt = -1;
POINT3D g_camEndPos;
bool g_gameCameraPausedAtEnd = false;

// The sort case: three fish, each first by another of the list's sorts;
// square is pressed for the length sort, then triangle for the kind sort,
// and the list's and the camera's first fish are noted after each.
bool g_sortList = false;
constexpr int kSquareAt = 4, kTriangleAt = 12, kSeenAfter = 6;
std::string g_sortReport;

void OnEnterStage(STAGE_NO no, void*) {
  g_tankRunning = no;
  if (no == WATERTANK_STAGE && g_sortList) {
    WaterTankTable& tank = GameWork::Instance()->m_watertankCache;
    tank.Init();
    const struct {
      FISH_KIND kind;
      std::uint32_t grams, mm;
    } fish[] = {{FK_NORTHAN_LARGEMOUTH_DAVI, 2000, 520}, {FK_RAINBOW_TROUT, 1400, 560}, {FK_CHANNEL_CATFISH, 900, 430}};
    for (int i = 0; i < 3; ++i) {
      tank.m_afish[i].m_nFishKind = fish[i].kind;
      tank.m_afish[i].m_weights.SetGram(fish[i].grams);
      tank.m_afish[i].m_lengthesMeasure.SetMiliMeter(fish[i].mm);
    }
    tank.GetFishNum();
    return;
  }
  if (no != WATERTANK_STAGE || g_catchGrams == 0) return;
  WaterTankTable& tank = GameWork::Instance()->m_watertankCache;
  tank.Init();
  FishingResult& r = tank.m_afish[0];
  r.m_nFishKind = FK_NORTHAN_LARGEMOUTH_DAVI;
  r.m_weights.SetGram(g_catchGrams);
  r.m_lengthesMeasure.SetMiliMeter(420);
  tank.GetFishNum();
}

void OnTankFrame(uint32_t, void*) {
  if (g_tankRunning != WATERTANK_STAGE) return;
  auto* tank = static_cast<WaterTankSceneProc*>(Child("WaterTankProc"));
  if (tank == nullptr) return;
  // While the loading screen is up, the tank has made nothing to draw.
  if (Child("LoadDispProc") != nullptr && tank->GetCamera() != nullptr &&
      tank->GetStep() != WaterTankSceneProc::STEP_PLAY) {
    g_coveredAndHidden = false;
  }
  if (tank->GetStep() != WaterTankSceneProc::STEP_PLAY) return;
  g_lastPlayed = tank->GetPicturesPlayed();
  if (g_sortList) {
    const int played = tank->GetPicturesPlayed();
    if (played == kSquareAt + kSeenAfter || played == kTriangleAt + kSeenAfter) {
      const WaterTankTable& list = GameWork::Instance()->m_watertankCache;
      char line[120];
      std::snprintf(line, sizeof line, "list first %d %d %d, camera on %d\n", list.m_afish[0].m_nFishKind,
                    list.m_afish[1].m_nFishKind, list.m_afish[2].m_nFishKind,
                    tank->GetFish(0) != nullptr ? tank->GetFish(0)->GetFishKind() : -1);
      g_sortReport += line;
    }
    // Set now, read two pictures on; one picture held, then released.
    platform::PadInputs in;
    if (played + 2 == kSquareAt) in.buttons |= platform::kPadSquare;
    if (played + 2 == kTriangleAt) in.buttons |= platform::kPadTriangle;
    platform::Pads::Instance().SetInputs(0, 0, in);
  }
  g_water = tank->GetWater() != nullptr;
  g_dust = tank->GetDust() != nullptr;
  g_sorted = tank->GetDepthSort() != nullptr ? tank->GetDepthSort()->m_pSortMeshFrame.size() : 0;
  g_floor = tank->GetGround() != nullptr ? tank->GetGround()->GetNumFrames() : 0;
  int alive = 0;
  for (const auto& b : tank->GetBubbles()->m_BBFObjInfo) alive += b.m_bUse != 0 ? 1 : 0;
  if (alive > g_bubblesSeen) g_bubblesSeen = alive;
  g_fish = tank->GetFishNum();
  if (const CameraEx* cam = tank->GetCamera()) {
    if (cam->t.z > g_camFirstZ) g_camFirstZ = cam->t.z;
    const CameraSceneProc* scene = tank->GetCameraScene();
    if (g_camEndedAt < 0 && scene != nullptr && scene->IsReady() && scene->IsEnded(0)) {
      g_camEndedAt = tank->GetPicturesPlayed();
      g_camEndPos = cam->t;
    }
  }
  if (const GameCameraProc* gc = tank->GetGameCamera()) g_gameCameraPausedAtEnd = gc->IsPaused();
  if (const FishOperatorProc* f = tank->GetFish(0)) {
    const POINT3D at = f->GetFishPosition();
    if (tank->GetPicturesPlayed() <= 1) g_firstAt = at;
    g_swam = std::hypot(at.x - g_firstAt.x, at.y - g_firstAt.y, at.z - g_firstAt.z);
    g_fishState = f->GetFishState();
    if (const GameCameraProc* cam = tank->GetGameCamera()) {
      g_cameraMode = cam->m_nMode;
      g_cameraOff = std::hypot(cam->m_SMPos.x - at.x, cam->m_SMPos.y - at.y, cam->m_SMPos.z - at.z);
    }
  }
  if (tank->GetPicturesPlayed() == g_goldenAt) {
    const ::testing::AssertionResult r = golden::MatchesPicture(platform::gs::TheGs().Display(), g_golden);
    g_tankReport += r ? "picture matches\n" : std::string("picture differs: ") + r.message() + "\n";
  }
}

void OnEnd(STAGE_NO no, void*) {
  if (no != WATERTANK_STAGE) return;
  char line[160];
  std::snprintf(line, sizeof line, "%s water %s dust %s played %d of %d bubbles %s floor %u\n",
                g_coveredAndHidden ? "hidden while covered," : "drawn under the loading screen,",
                g_water ? "yes" : "no", g_dust ? "yes" : "no", g_lastPlayed,
                WaterTankSceneProc::GetPlayPictures(), g_bubblesSeen > 0 ? "rose" : "none", g_floor);
  if (g_catchGrams != 0) {
    char fish[160];
    std::snprintf(fish, sizeof fish, "fish %d state %d swam %s camera mode %d on the fish %s sorted %u\n", g_fish, g_fishState,
                  g_swam > 0.1f ? "yes" : "no", g_cameraMode, g_cameraOff >= 0.0f && g_cameraOff < 1.0f ? "yes" : "no", g_sorted);
    g_tankReport += fish;
  }
  if (g_reportCamera) {
    char cam[200];
    std::snprintf(cam, sizeof cam, "camera from z %.0f, settled after %d pictures at (%.1f, %.1f, %.1f)%s\n",
                  g_camFirstZ, g_camEndedAt, g_camEndPos.x, g_camEndPos.y, g_camEndPos.z,
                  g_gameCameraPausedAtEnd ? ", game camera still waiting" : "");
    g_tankReport += cam;
  }
  std::fprintf(stderr, "%s%s%s<end>\n", g_sortReport.c_str(), g_tankReport.c_str(), line);
  std::fflush(stderr);
  std::_Exit(0);
}

// What a test sets before its run, put back as no test set it: the next
// test's run must not hold another's catch, compare another's picture or
// report the camera or the sort it did not ask for.
class WaterTankDeathTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_catchGrams = 0;
    g_golden = "water/watertank.png";
    g_reportCamera = false;
    g_sortList = false;
  }
};

[[noreturn]] void RunTank(const std::vector<tools::DiscFile>& files, int pictures, int goldenAt) {
  testing_support::PowerOn(files, pictures);
  g_goldenAt = goldenAt;
  Tour::SelectList(kTankTour, 3);
  SetFrameHook(OnTankFrame, nullptr);
  StageManager::Instance()->SetEnterHook(OnEnterStage, nullptr);
  StageManager::Instance()->SetEndHook(OnEnd, nullptr);
  RunEngine();
  std::_Exit(1);
}

TEST_F(WaterTankDeathTest, ShowsItsWaterBubblesAndDustOnceTheLoadingScreenHasGone) {
#if defined(ENGINE_ASAN)
  // Shorter under the sanitizer: 10 pictures a stand-in, the tank's 20,
  // and no picture compared.
  EXPECT_EXIT(RunTank(tools::SampleDiscFiles(), 10, -1), ::testing::ExitedWithCode(0),
              "^hidden while covered, water yes dust yes played 20 of 20 bubbles rose floor 4\n<end>");
#else
  // 30 pictures a stand-in: the tank plays 60; by the 56th the first
  // bursts have reached the surface.
  EXPECT_EXIT(RunTank(tools::SampleDiscFiles(), 30, 56), ::testing::ExitedWithCode(0),
              "^picture matches\nhidden while covered, water yes dust yes played 60 of 60 bubbles rose floor 4\n<end>");
#endif
}

// A largemouth of 1250 g in the home aquarium: one fish in the tank's
// state (FISH_STATE_WATERTANK), swimming, the game camera in its small-fish
// mode (3) on it; the picture shows it.
TEST_F(WaterTankDeathTest, ShowsTheAquariumsFishSwimmingUnderTheSmallFishCamera) {
  g_catchGrams = 1250;
  g_golden = "water/watertank_catch.png";
  const std::string fish = "fish 1 state " + std::to_string(FishOperatorProc::FISH_STATE_WATERTANK) +
                           " swam yes camera mode 3 on the fish yes sorted 1\n";
#if defined(ENGINE_ASAN)
  EXPECT_EXIT(RunTank(tools::SampleDiscFiles(), 10, -1), ::testing::ExitedWithCode(0),
              "^" + fish + "hidden while covered, water yes dust yes played 20 of 20 bubbles rose floor 4\n<end>");
#else
  EXPECT_EXIT(RunTank(tools::SampleDiscFiles(), 30, 56), ::testing::ExitedWithCode(0),
              "^picture matches\n" + fish +
                  "hidden while covered, water yes dust yes played 60 of 60 bubbles rose floor 4\n<end>");
#endif
}

// The camera scene: the tank's operator pushes in from well behind the
// fixed eye, settles exactly on it (0, -24, 60) through its animated move,
// and only then lets the game camera steer. With the path damaged or its
// file missing, the camera stands at the fixed eye from the start, the
// tank plays as before, and one warning line says why.
TEST_F(WaterTankDeathTest, TheCameraPushesInThenSettlesAndADamagedPathKeepsTheFixedView) {
  g_reportCamera = true;
  g_catchGrams = 1250;
  const std::string pushed = "camera from z 1[0-9][0-9], settled after [2-4][0-9] pictures at \\(0.0, -24.0, 60.0\\)\n";
  EXPECT_EXIT(RunTank(tools::SampleDiscFiles(), 30, -1), ::testing::ExitedWithCode(0), pushed);
  g_catchGrams = 0;
  struct Broken {
    const char* what;
    std::vector<tools::BinderFile> archive;
    const char* warning;
  };
  std::vector<tools::BinderFile> missing, damaged;
  for (const tools::BinderFile& f : tools::SampleArchiveFiles()) {
    if (f.name == "CAMSCENE.CHK") {
      for (const tools::BrokenCameraSceneChunk& b : tools::BrokenCameraSceneChunks()) {
        if (b.name == "no_count") damaged.push_back({f.name, b.file});
      }
      continue;
    }
    missing.push_back(f);
    damaged.push_back(f);
  }
  const Broken cases[] = {
      {"file missing", missing, "camera scenes: [^\n]*CAMSCENE.CHK[^\n]*; the scenes keep their fixed cameras\n"},
      {"tank's table cut", damaged, "camera scene CSTANK: shorter than its key count; the scene keeps its fixed camera\n"},
  };
  for (const Broken& b : cases) {
    EXPECT_EXIT(RunTank(tools::SampleDiscFilesWithArchive(b.archive), 30, -1), ::testing::ExitedWithCode(0),
                std::string(b.warning) + "(.|\n)*camera from z 60, settled after [0-9]+ pictures at \\(0.0, -24.0, 60.0\\)\n")
        << b.what;
  }
}

// Three fish in the home aquarium, heaviest first: a largemouth, a trout
// (the longest) and a catfish (the first kind: the species sort puts the
// catfish first and the largemouth last). Square sorts the list by length,
// triangle by kind; each time the bodies follow the list and the camera
// follows its new first fish. The species sort ranks an empty place as a
// bluegill, ahead of the bass: the list still keeps its fish together at
// the front.
TEST_F(WaterTankDeathTest, SortsItsListByLengthAndKindAndTheCameraFollowsTheFirst) {
  g_sortList = true;
  char expect[200];
  std::snprintf(expect, sizeof expect, "^list first %d %d %d, camera on %d\nlist first %d %d %d, camera on %d\n",
                FK_RAINBOW_TROUT, FK_NORTHAN_LARGEMOUTH_DAVI, FK_CHANNEL_CATFISH, FK_RAINBOW_TROUT, FK_CHANNEL_CATFISH,
                FK_RAINBOW_TROUT, FK_NORTHAN_LARGEMOUTH_DAVI, FK_CHANNEL_CATFISH);
  EXPECT_EXIT(RunTank(tools::SampleDiscFiles(), 10, -1), ::testing::ExitedWithCode(0), expect);
}

}  // namespace
