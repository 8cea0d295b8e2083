// The tournament's fishing scene on the whole engine, from the sample disc:
// what it builds before it plays, the lure's road under player 1's pad at
// exact pictures (cast, touchdown, reeling, rod action, back in hand), two
// of its pictures against golden files, that nothing it shared outlives its
// stage, and how it fails on a broken lake.
#include "stage/tournament/process/fishingsceneproc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "golden.h"
#include "lib/binderwriter.h"
#include "lib/chunkwriter.h"
#include "lib/lakemodel.h"
#include "lib/topographywriter.h"
#include "lib/watersamples.h"
#include "platform/gs/gs.h"
#include "platform/pads/pads.h"
#include "stage/stage/tour.h"
#include "stage/union/classes/fishcreator.h"
#include "stage/union/classes/water2.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/fishparticularmindproc.h"
#include "stage/union/process/gamecameraproc.h"
#include "stage/union/process/weatherproc.h"
#include "system/core_engine_test.h"
#include "system_davi/gamework.h"

namespace {

// Play pictures at which the hook presses: circle (cast) for one picture,
// square (reel) held from kReelFrom on, cross (rod action) once.
constexpr int kCastAt = 5;
constexpr int kReelFrom = 60;
constexpr int kActionAt = 70;
// Pictures the scene plays: enough for the lure to come back to hand.
constexpr int kPlay = 280;
// The two pictures held by golden files: the angler before the cast, the
// lure's water before the reel.
constexpr int kAnglerPicture = 4;
constexpr int kWaterPicture = 58;

std::string g_report;
bool g_built = false;

FishingSceneProc* Scene() {
  Process* root = Process::GetRootProcess();
  for (Process* p = root != nullptr ? root->GetChild() : nullptr; p != nullptr; p = p->GetNextSibling()) {
    if (auto* s = dynamic_cast<FishingSceneProc*>(p)) return s;
  }
  return nullptr;
}

void Line(const std::string& s) { g_report += s + "\n"; }

// What the scene built, once, in its first playing picture.
void ReportBuilt(FishingSceneProc* s) {
  int active = 0, minds = 0;
  for (int i = 0; i < FishingSceneProc::kFishNum; ++i) {
    if (s->GetFish(i) != nullptr && s->GetFish(i)->m_bFishFreezeFlag == 0) ++active;
    if (s->GetMind(i) != nullptr) ++minds;
  }
  const GameWork* gw = GameWork::Instance();
  char line[200];
  std::snprintf(line, sizeof line,
                "built lake %d bed %d fish %d minds %d angler %d rod %d weather %d water %d line %d camera logic %d "
                "mode %d lake %d weather %d month %d",
                s->GetLake() != nullptr, s->GetBedMesh() != nullptr, active, minds, s->GetAngler() != nullptr,
                s->GetAngler() != nullptr && s->GetAngler()->m_pRod != nullptr, s->GetWeather() != nullptr,
                s->GetWater() != nullptr, s->GetLineUpdate() != nullptr,
                s->GetGameCamera() != nullptr ? s->GetGameCamera()->m_nMainLogicNo : -1, gw->m_nGameMode,
                gw->m_nLake, gw->m_nWeather, gw->m_nMonth);
  Line(line);
}

void Picture(const char* golden) {
  const ::testing::AssertionResult r = golden::MatchesPicture(platform::gs::TheGs().Display(), golden);
  Line(std::string(golden) + (r ? " matches" : std::string(" differs: ") + r.message()));
}

void OnFrame(uint32_t, void*) {
  FishingSceneProc* s = Scene();
  if (s == nullptr || s->GetStep() != FishingSceneProc::STEP_PLAY) return;
  if (!g_built) {
    ReportBuilt(s);
    g_built = true;
  }
  // The picture that has just been handed over. The inputs set now are
  // sampled on the next blanks and read in the picture after the next.
  const int played = s->GetPicturesPlayed();
  if (played == kAnglerPicture) Picture("stage/fishing_angler.png");
  if (played == kWaterPicture) Picture("stage/fishing_water.png");
  platform::PadInputs in;
  if (played + 2 == kCastAt) in.buttons |= platform::kPadCircle;
  if (played + 2 >= kReelFrom) in.buttons |= platform::kPadSquare;
  if (played + 2 == kActionAt) in.buttons |= platform::kPadCross;
  platform::Pads::Instance().SetInputs(0, 0, in);
}

void OnEnd(STAGE_NO no, void*) {
  if (no != TOURNAMENT_STAGE) return;
  // Nothing the scene shared outlives it.
  char line[160];
  std::snprintf(line, sizeof line, "after fish creator %d body copy %d angler loader %d lake lookup %d",
                FishCreator::GetFishCreator() != nullptr, FishOperatorProc::s_FishCreator != nullptr,
                GetHumanChunkLoader() != nullptr, GameCameraProc::s_pfnLakeBedLookup != nullptr);
  Line(line);
}

void OnEndOfPlay(FishingSceneProc* s) {
  const FishingSceneProc::Milestones& m = s->GetMilestones();
  char line[160];
  std::snprintf(line, sizeof line, "road cast %d touchdown %d notice %d retrieve %d action %d in hand %d", m.cast,
                m.touchdown, m.notice, m.retrieve, m.action, m.inHand);
  Line(line);
}

void OnLastFrame(uint32_t frame, void* ctx) {
  FishingSceneProc* s = Scene();
  if (s != nullptr && s->GetStep() == FishingSceneProc::STEP_LEFT && g_report.find("road ") == std::string::npos) {
    OnEndOfPlay(s);
  }
  OnFrame(frame, ctx);
}

[[noreturn]] void RunTournament(const std::vector<tools::DiscFile>& files, int pictures = kPlay) {
  testing_support::PowerOn(files, 2);
  static const STAGE_NO tour[] = {TOURNAMENT_STAGE, EXITAPP_STAGE};
  Tour::SelectList(tour, 2);
  Stage::SetStageNo(TOURNAMENT_STAGE);
  FishingSceneProc::SetPictures(pictures);
  SetFrameHook(OnLastFrame, nullptr);
  StageManager::Instance()->SetEndHook(OnEnd, nullptr);
  RunEngine();
  std::fprintf(stderr, "%snext %s\n<end>\n", g_report.c_str(), StageName(Stage::GetStageNo()));
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(FishingSceneDeathTest, BuildsTheLakeWorldAndTheLureRunsItsRoadUnderThePad) {
  // Cast read in play picture 5, 30 pictures of flight, the reel from 60,
  // cross at 70. A fish ahead of the lure sees it in the walk of the
  // touchdown picture, after the scene's own step, which reads the notice in
  // the next. The rod holds its blank raised, its tip (477.4, 625.4) 75
  // ahead of the boat: the lure lands 228.0 across the water from it; square
  // reels 1 a picture and the rod action adds 3, so it is within 30 of the
  // tip after 195 pictures of reeling: at 254.
  EXPECT_EXIT(RunTournament(tools::SampleDiscFiles()), ::testing::ExitedWithCode(0),
              "built lake 1 bed 1 fish 4 minds 4 angler 1 rod 1 weather 1 water 1 line 1 camera logic 3 "
              "mode 1 lake 0 weather 0 month 5\n"
              "stage/fishing_angler.png matches\n"
              "stage/fishing_water.png matches\n"
              "road cast 5 touchdown 35 notice 36 retrieve 60 action 70 in hand 254\n"
              "after fish creator 0 body copy 0 angler loader 0 lake lookup 0\n"
              "next EXITAPP\n<end>");
}

// The sample disc with one archived file replaced.
std::vector<tools::DiscFile> WithArchived(const std::string& name, const tools::Bytes& bytes) {
  std::vector<tools::BinderFile> archived = tools::SampleArchiveFiles();
  for (tools::BinderFile& f : archived) {
    if (f.name == name) f.data = bytes;
  }
  std::vector<tools::DiscFile> files = tools::SampleDiscFiles();
  for (tools::DiscFile& f : files) {
    if (f.path == "\\PIKRA\\DAVI.FBD") f.data = tools::WriteBinder(archived);
  }
  return files;
}

// A lake whose pieces cannot be used: the scene says so and leaves, and a
// lake model without its bed or water: the scene plays without them.
TEST(FishingSceneDeathTest, ABrokenLakeIsReportedNotRead) {
  struct Case {
    const char* name;
    std::string file;
    tools::Bytes bytes;
    const char* expect;
  };
  tools::Bytes brokenTopo = tools::SampleLakeBlock();
  brokenTopo.resize(brokenTopo.size() / 3);
  const std::vector<Case> cases = {
      {"collision set cut short", "LAKETOPO.CHK", tools::ChunkWriter().Add("LAKETOPO", brokenTopo).Build(),
       "the lake's collision set could not be built"},
      {"no bed, no water", lakemodel::kChunkFile, tools::ChunkWriter().Add("OTHER", tools::Bytes(64, 1)).Build(),
       "the lake bed's mesh is missing or broken(.|\n)*no water surface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The messages come before the scene plays: two pictures of play do.
    EXPECT_EXIT(RunTournament(WithArchived(c.file, c.bytes), 2), ::testing::ExitedWithCode(0), c.expect);
  }
}

}  // namespace
