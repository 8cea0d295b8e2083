// The tournament introduction's lake on the whole engine, from the sample
// disc: what it builds (the lake world, the bed in a background multi-mesh
// frame, the shore as copies, the weather shown, fogged), that it spends
// none of the outing's time, a picture of the lake with the medal over it
// against a golden file, and how it fails on a broken lake.
#include "stage/tnmintro/process/tnmintrolakeproc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "golden.h"
#include "lib/binderwriter.h"
#include "lib/chunkwriter.h"
#include "lib/topographywriter.h"
#include "platform/gs/gs.h"
#include "stage/stage/tour.h"
#include "stage/union/classes/fogvalue.h"
#include "stage/union/classes/lakescenery.h"
#include "stage/union/classes/multigroundbuilder.h"
#include "system/bankcamera.h"
#include "system/bgmultimeshframe.h"
#include "system/core_engine_test.h"
#include "system/fogmesh.h"
#include "system/meshframe.h"
#include "system_davi/gamework.h"

namespace {

const STAGE_NO kIntroTour[] = {UNIONCHUNKLOAD_STAGE, TNMINTRO_STAGE, EXITAPP_STAGE};

int g_introReportAt = 0;
const char* g_introGolden = nullptr;
std::string g_introReport;
GameTime g_introTimeAtEnter;
STAGE_NO g_introRunning = EXITAPP_STAGE;

TnmIntroLakeProc* FindIntroLake(Process* p) {
  for (; p != nullptr; p = p->GetNextSibling()) {
    if (p->GetProcessName() != nullptr && std::string(p->GetProcessName()) == "TnmIntroLakeProc") {
      return static_cast<TnmIntroLakeProc*>(p);
    }
    if (TnmIntroLakeProc* s = FindIntroLake(p->GetChild())) return s;
  }
  return nullptr;
}

void OnIntroEnter(STAGE_NO no, void*) {
  g_introRunning = no;
  if (no == TNMINTRO_STAGE) g_introTimeAtEnter = GameWork::Instance()->m_gametime;
  if (no == TOURNAMENT_STAGE) {
    g_introReport += "next TOURNAMENT\n";
    StageManager::Instance()->RequestExit();
  }
}

void ReportIntro(TnmIntroLakeProc* s) {
  const LakeWorld& w = s->GetWorld();
  MeshFrame* bed = w.GetBedFrame();
  const LakeScenery* shore = w.GetShore();
  unsigned int copies = 0;
  bool shoreFogged = shore != nullptr;
  FOGVALUE fog{};
  const bool hasFog = w.GetGroundFog(&fog);
  for (unsigned int m = 0; shore != nullptr && m < lakescenery::kMaxModels; ++m) {
    MultiGroundBuilder* c = shore->GetCopies(m);
    if (c == nullptr) continue;
    copies += c->m_nModelNum;
    FogMesh* f = shore->GetMesh(m) != nullptr ? shore->GetMesh(m)->GetFogMesh() : nullptr;
    if (f == nullptr || !hasFog || f->m_fFogFar != fog.m_fFar || f->m_color.g != fog.m_g) shoreFogged = false;
  }
  FogMesh* bedFog = w.GetBedMesh() != nullptr ? w.GetBedMesh()->GetFogMesh() : nullptr;
  const GameTime& t = GameWork::Instance()->m_gametime;
  const bool sameTime = t.m_byHour == g_introTimeAtEnter.m_byHour && t.m_byMin == g_introTimeAtEnter.m_byMin &&
                        t.m_bySec == g_introTimeAtEnter.m_bySec;
  const POINT3D eye = TnmIntroLakeProc::SweepEye(s->GetPicturesPlayed());
  const Camera* cam = w.GetMainCamera();
  char line[240];
  std::snprintf(line, sizeof line,
                "lake %d bed in background frame %d shore copies %s bed fogged %d shore fogged %d weather shown %d "
                "same time %d camera on the sweep %d",
                w.GetLake() != nullptr, bed != nullptr && bed->GetBGMultiMeshFrame() != nullptr,
                copies > 0 ? "many" : "none",
                bedFog != nullptr && hasFog && bedFog->m_fFogNear == fog.m_fNear && bedFog->m_color.r == fog.m_r,
                shoreFogged, w.IsWeatherShown(), sameTime, cam->t.x == eye.x && cam->t.z == eye.z);
  g_introReport += std::string(line) + "\n";
  if (g_introGolden != nullptr) {
    const ::testing::AssertionResult r = golden::MatchesPicture(platform::gs::TheGs().Display(), g_introGolden);
    g_introReport += r ? "picture matches\n" : std::string("picture: ") + r.message() + "\n";
  }
}

void OnIntroFrame(std::uint32_t, void*) {
  if (g_introRunning != TNMINTRO_STAGE || g_introReportAt == 0) return;
  TnmIntroLakeProc* s = FindIntroLake(Process::GetRootProcess());
  if (s == nullptr || s->GetStep() != TnmIntroLakeProc::STEP_PLAY || s->GetPicturesPlayed() != g_introReportAt) return;
  ReportIntro(s);
  StageManager::Instance()->RequestExit();
}

[[noreturn]] void RunIntro(const std::vector<tools::DiscFile>& files, int reportAt, const char* goldenPath) {
  testing_support::PowerOn(files, 60);
  Tour::SelectList(kIntroTour, 3);
  g_introReportAt = reportAt;
  g_introGolden = goldenPath;
  SetFrameHook(OnIntroFrame, nullptr);
  StageManager::Instance()->SetEnterHook(OnIntroEnter, nullptr);
  RunEngine();
  std::fprintf(stderr, "%s<end>\n", g_introReport.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

std::vector<tools::DiscFile> IntroWithArchived(const std::string& name, const tools::Bytes& bytes) {
  std::vector<tools::BinderFile> archived = tools::SampleArchiveFiles();
  for (tools::BinderFile& f : archived) {
    if (f.name == name) f.data = bytes;
  }
  return tools::SampleDiscFilesWithArchive(archived);
}

}  // namespace

// The lake behind the medal: built whole, bed and shore fogged by the
// weather, the clock untouched, the camera where the sweep puts it; the
// picture shows the medal over the lake.
TEST(TnmIntroDeathTest, TheMedalFliesOverTheTournamentsLake) {
#if defined(ENGINE_ASAN)
  const char* golden = nullptr;
  const char* picture = "";
#else
  const char* golden = "stage/tnmintro_lake.png";
  const char* picture = "picture matches\n";
#endif
  EXPECT_EXIT(RunIntro(tools::SampleDiscFiles(), 12, golden), ::testing::ExitedWithCode(0),
              std::string("^lake 1 bed in background frame 1 shore copies many bed fogged 1 shore fogged 1 weather "
                          "shown 1 same time 1 camera on the sweep 1\n") +
                  picture + "<end>");
}

// A collision set that cannot be built: the scene says so, plays its 2D
// and hands over to the tournament.
TEST(TnmIntroDeathTest, ABrokenLakeIsReportedAndTheSceneGoesOn) {
  tools::Bytes brokenTopo = tools::SampleLakeBlock();
  brokenTopo.resize(brokenTopo.size() / 3);
  EXPECT_EXIT(RunIntro(IntroWithArchived("LAKETOPO.CHK", tools::ChunkWriter().Add("LAKETOPO", brokenTopo).Build()), 0,
                       nullptr),
              ::testing::ExitedWithCode(0),
              "tournament introduction: the lake's collision set could not be built(.|\n)*next TOURNAMENT\n<end>");
}
