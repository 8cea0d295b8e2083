// The opening demo's scene on the whole engine, from the sample disc: what
// it builds, the 32 demo paths in table order under its picture count, a
// path played to its own end, two of its pictures against golden files
// (the first picture of a tournament start over the lake at dawn, the end
// of the small landing), the clock set to dawn and given back, the
// second pad's camera switches, that nothing it shared outlives its stage,
// and how it fails on a broken lake.
#include "stage/openingdemo/process/openingdemoproc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "golden.h"
#include "lib/binderwriter.h"
#include "lib/chunkwriter.h"
#include "lib/lakemodel.h"
#include "lib/meshwriter.h"
#include "lib/texwriter.h"
#include "lib/topographywriter.h"
#include "lib/watersamples.h"
#include "platform/gs/gs.h"
#include "platform/pads/pads.h"
#include "stage/stage/tour.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/process/cloudproc.h"
#include "stage/union/process/gamecameraproc.h"
#include "stage/union/process/loaddispproc.h"
#include "stage/union/process/weatherproc.h"
#include "stage/union/classes/lakemodelchunk.h"
#include "system/bankcamera.h"
#include "system/bankcameraoperatorproc.h"
#include "system/bgmultimeshframe.h"
#include "system/uprogrampacket.h"
#include "system_davi/lakebottomfogmesh.h"
#include "system_davi/lakemultitexfogmesh.h"
#include "system/material.h"
#include "system/texture.h"
#include "system/core_engine_test.h"
#include "system_davi/gamework.h"

namespace {

std::string g_report;
bool g_built = false;
int g_lastPath = -1;
// Path whose pictures go to golden files: its first and its last.
struct Shot {
  int path;
  bool last;
  const char* golden;
};
std::vector<Shot> g_shots;
// Stop the run once this path starts (−1: play on).
int g_stopAt = -1;
// Second-pad presses: the play picture count at which each is pressed.
struct Press {
  int picture;
  uint32_t buttons;
};
std::vector<Press> g_presses;
int g_pictures = 0;
// The camera's mode and logic each time they change: " mode/logic at N".
std::string g_switches;
int g_mode = -1, g_logic = -1;
// The play picture after which the bed is reported (0: never).
int g_bedAt = 0;

OpeningDemoProc* Scene() {
  Process* root = Process::GetRootProcess();
  for (Process* p = root != nullptr ? root->GetChild() : nullptr; p != nullptr; p = p->GetNextSibling()) {
    if (auto* s = dynamic_cast<OpeningDemoProc*>(p)) return s;
  }
  return nullptr;
}

void Line(const std::string& s) { g_report += s + "\n"; }

void ReportBuilt(OpeningDemoProc* s) {
  const LakeWorld& w = s->GetWorld();
  const GameCameraProc* c = s->GetGameCamera();
  const GameWork* gw = GameWork::Instance();
  const CloudProc* clouds = w.GetWeather() != nullptr ? w.GetWeather()->m_lpCloudProc : nullptr;
  char line[240];
  std::snprintf(line, sizeof line,
                "built lake %d bed %d water %d weather %d shown %d clouds at %.0f angler %d rod %d camera mode %d "
                "logic %d base yaw %.0f mode %d",
                w.GetLake() != nullptr, w.GetBedMesh() != nullptr, w.GetWater() != nullptr,
                w.GetWeather() != nullptr, w.IsWeatherShown(),
                clouds != nullptr && clouds->m_smpCloudMeshFrame[0].get() != nullptr
                    ? clouds->m_smpCloudMeshFrame[0]->t.y
                    : -1.0f,
                s->GetAngler() != nullptr, s->GetAngler() != nullptr && s->GetAngler()->m_pRod != nullptr,
                c->m_nMode, c->m_nMainLogicNo, c->m_fBaseRot_Y, gw->m_nGameMode);
  Line(line);
}

// What the lake bed is once a picture has been drawn: its frame's kind,
// its mesh's kind, program and scrolling image, whether the lake-bottom
// fog's camera position is the lake camera's (x and z), and whether its
// fog is the weather's ground fog.
void ReportBed(OpeningDemoProc* s) {
  const LakeWorld& w = s->GetWorld();
  MeshFrame* frame = w.GetBedFrame();
  Mesh* mesh = w.GetBedMesh();
  const BGMultiMeshFrame* bg = frame != nullptr ? frame->GetBGMultiMeshFrame() : nullptr;
  auto* bed = mesh != nullptr && mesh->GetKind() == Mesh::MK_LAKEBOTTOMFOGMESH ? static_cast<LakeBottomFogMesh*>(mesh)
                                                                                : nullptr;
  const Camera* cam = w.GetMainCamera();
  const bool camAt = LakeBottomFogMesh::m_NowCamPosi.x == cam->t.x && LakeBottomFogMesh::m_NowCamPosi.z == cam->t.z;
  FOGVALUE fog{};
  const bool fogged = bed != nullptr && w.GetGroundFog(&fog) && bed->m_fFogNear == fog.m_fNear &&
                      bed->m_fFogFar == fog.m_fFar && bed->m_color.r == fog.m_r && bed->m_color.b == fog.m_b;
  char line[200];
  std::snprintf(line, sizeof line,
                "bed background frame %d slot 0 %d lake bottom %d program %d scrolling image %d fog camera %d "
                "ground fog %d",
                bg != nullptr, bg != nullptr && bg->GetMesh(0) == mesh, bed != nullptr,
                mesh != nullptr && mesh->IsDrawable() &&
                    mesh->GetUProgramPacket() != nullptr &&
                    mesh->GetUProgramPacket()->GetPacket() == UProgramPacket::PacketFromMeshFormat(lakemodel::kLakeBedFormat),
                bed != nullptr && bed->m_pTm != nullptr && bed->m_pPm != nullptr, camAt, fogged);
  Line(line);
  // The banks beside it in the same frame: a multi-texture lake fog mesh
  // of the cascade's program, wearing its two layers, fogged like the bed.
  Mesh* banksMesh = bg != nullptr ? bg->GetMesh(1) : nullptr;
  auto* banks = banksMesh != nullptr && banksMesh->GetKind() == Mesh::MK_LAKEMULTITEXFOGMESH
                    ? static_cast<LakeMultiTexFogMesh*>(banksMesh)
                    : nullptr;
  MultiTexture* layers = banks != nullptr && banks->GetMaterial() != nullptr &&
                                       banks->GetMaterial()->GetTexture() != nullptr
                                   ? banks->GetMaterial()->GetTexture()->GetMultiTexture()
                                   : nullptr;
  std::snprintf(line, sizeof line, "banks slot 1 multi-texture %d program %d layers %d ground fog %d",
                banks != nullptr,
                banks != nullptr && banks->IsDrawable() && banks->GetUProgramPacket() != nullptr &&
                    banks->GetUProgramPacket()->GetPacket() ==
                        UProgramPacket::PacketFromMeshFormat(lakemodel::kBanksFormat),
                layers != nullptr && layers->GetTextureImage(0) != nullptr && layers->GetTextureImage(1) != nullptr
                    ? 2
                    : 0,
                banks != nullptr && w.GetGroundFog(&fog) && banks->m_fFogNear == fog.m_fNear &&
                    banks->m_fFogFar == fog.m_fFar && banks->m_color.g == fog.m_g);
  Line(line);
}

void Picture(const char* golden) {
  const ::testing::AssertionResult r = golden::MatchesPicture(platform::gs::TheGs().Display(), golden);
  Line(std::string(golden) + (r ? " matches" : std::string(" differs: ") + r.message()));
}

void ReportPaths(OpeningDemoProc* s) {
  std::string played = "paths";
  for (int i = 0; i < GameCameraProc::DEMO_CAMERA_ALL_NUM; ++i) {
    char one[24];
    std::snprintf(one, sizeof one, " %d%s", s->GetPlayed(i), s->EndedByItself(i) ? "e" : "");
    played += one;
  }
  Line(played);
  const GameTime& t = GameWork::Instance()->m_gametime;
  char line[80];
  std::snprintf(line, sizeof line, "clock %02d:%02d", t.m_byHour, t.m_byMin);
  Line(line);
  if (!g_switches.empty()) Line("camera" + g_switches);
}

void OnFrame(uint32_t, void*) {
  OpeningDemoProc* s = Scene();
  if (s == nullptr) return;
  if (s->GetStep() == OpeningDemoProc::STEP_LEFT) {
    if (g_report.find("paths") == std::string::npos) ReportPaths(s);
    return;
  }
  if (s->GetStep() != OpeningDemoProc::STEP_FADE && s->GetStep() != OpeningDemoProc::STEP_PLAY) return;
  if (!g_built) {
    ReportBuilt(s);
    g_built = true;
  }
  ++g_pictures;
  if (g_pictures == g_bedAt) ReportBed(s);
  const int path = s->GetPath();
  if (path != g_lastPath && g_lastPath >= 0 && g_lastPath == g_stopAt - 1) {
    ReportPaths(s);
    std::fprintf(stderr, "%s<end>\n", g_report.c_str());
    std::fflush(stderr);
    std::_Exit(0);
  }
  g_lastPath = path;
  const GameCameraProc* c = s->GetGameCamera();
  if (c->m_nMode != g_mode || c->m_nMainLogicNo != g_logic) {
    g_mode = c->m_nMode;
    g_logic = c->m_nMainLogicNo;
    char one[40];
    std::snprintf(one, sizeof one, " %d/%d at %d", g_mode, g_logic, g_pictures);
    g_switches += one;
  }
  // The picture handed over shows the camera of the path's count so far.
  for (const Shot& shot : g_shots) {
    if (shot.path != path) continue;
    const bool last = s->GetGameCamera()->m_bDemoCameraEndFlag != 0;
    if ((shot.last && last) || (!shot.last && s->GetPathPictures() == 1)) Picture(shot.golden);
  }
  platform::PadInputs in;
  for (const Press& p : g_presses) {
    if (p.picture == g_pictures) in.buttons |= p.buttons;
  }
  platform::Pads::Instance().SetInputs(1, 0, in);
}

void OnEnd(STAGE_NO no, void*) {
  if (no != OPENINGDEMO_STAGE) return;
  char line[160];
  const GameTime& t = GameWork::Instance()->m_gametime;
  std::snprintf(line, sizeof line, "after angler loader %d clock speed %.0f at %02d:%02d",
                GetHumanChunkLoader() != nullptr, t.m_fTimeSpeed, t.m_byHour, t.m_byMin);
  Line(line);
}

// What a test sets before its run, put back as no test set it: the next
// test's run must not stop at another's path, report the bed, press
// another's buttons or take another's pictures.
class OpeningDemoDeathTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_shots.clear();
    g_stopAt = -1;
    g_presses.clear();
    g_bedAt = 0;
  }
};

// bShared: the shared-data stage first, so the common chunk's entries (the
// lake bed's scrolling image) are there.
[[noreturn]] void RunDemo(const std::vector<tools::DiscFile>& files, int perPath, bool bShared = false) {
  testing_support::PowerOn(files, 30);
  static const STAGE_NO tour[] = {OPENINGDEMO_STAGE, EXITAPP_STAGE};
  static const STAGE_NO sharedTour[] = {UNIONCHUNKLOAD_STAGE, OPENINGDEMO_STAGE, EXITAPP_STAGE};
  if (bShared) {
    Tour::SelectList(sharedTour, 3);
  } else {
    Tour::SelectList(tour, 2);
  }
  Stage::SetStageNo(bShared ? UNIONCHUNKLOAD_STAGE : OPENINGDEMO_STAGE);
  OpeningDemoProc::SetPicturesPerPath(perPath);
  SetFrameHook(OnFrame, nullptr);
  StageManager::Instance()->SetEndHook(OnEnd, nullptr);
  RunEngine();
  std::fprintf(stderr, "%snext %s\n<end>\n", g_report.c_str(), StageName(Stage::GetStageNo()));
  std::fflush(stderr);
  std::_Exit(0);
}

// The whole demo at its default count (6 pictures a path at the
// stand-ins' 30; 2 in the sanitizer build, which shortens long runs):
// every path in table order for its count, none of them short enough to
// end first; the first of tournament start B over the lake at dawn; the
// clock set to 05:00 and running at the game clock's pace (15), still
// within the hour at the end; the stage's loading screen ended, the next
// stage taken, and the clock it found (a new game's 06:00) given back.
TEST_F(OpeningDemoDeathTest, PlaysTheThirtyTwoPathsInOrderAtDawn) {
#if defined(ENGINE_ASAN)
  const int perPath = 2;
  const char* clock = "clock 05:0[0-9]\n";
  const char* shot = "";
#else
  const int perPath = 0;
  const char* clock = "clock 05:[0-5][0-9]\n";
  const char* shot = "stage/openingdemo_start_b.png matches\n";
  g_shots = {{GameCameraProc::DEMO_CAMERA_TOURNAMENT_START_B, false, "stage/openingdemo_start_b.png"}};
#endif
  std::string paths = "paths";
  for (int i = 0; i < GameCameraProc::DEMO_CAMERA_ALL_NUM; ++i) paths += perPath == 0 ? " 6" : " 2";
  EXPECT_EXIT(RunDemo(tools::SampleDiscFiles(), perPath), ::testing::ExitedWithCode(0),
              std::string("built lake 1 bed 1 water 1 weather 1 shown 1 clouds at 300 angler 1 rod 1 camera mode 0 "
                          "logic 6 base yaw 180 mode 4\n") +
                  shot + paths + "\n" + clock +
                  "camera 0/6 at 1\n"
                  "after angler loader 0 clock speed 15 at 06:00\n"
                  "next EXITAPP\n<end>");
}

// Played without a count, the small landing runs to its own end (its end
// key the last picture shown) and the next path starts.
TEST_F(OpeningDemoDeathTest, APathWithoutACountPlaysToItsEnd) {
#if defined(ENGINE_ASAN)
  GTEST_SKIP() << "268 pictures of the whole engine: the release build plays them";
#endif
  g_shots = {{GameCameraProc::DEMO_CAMERA_L_SMALL, true, "stage/openingdemo_small_end.png"}};
  g_stopAt = 1;
  int frames = 0;
  const GameCameraProc::DemoCameraPath& p = GameCameraProc::s_DemoCameraTable[GameCameraProc::DEMO_CAMERA_L_SMALL];
  int pairs = 0;
  for (int i = 0; i + 1 < p.nRecords; i += 2) {
    if (p.lpKeys[i].fPlayFrame > 0.0f) frames += static_cast<int>(p.lpKeys[i].fPlayFrame), ++pairs;
  }
  // Each pair shows counters 1..N, each later pair its start at 0 first,
  // and the picture that finds the end is one more.
  char expect[96];
  std::snprintf(expect, sizeof expect, "stage/openingdemo_small_end.png matches\npaths %de 1 ", frames + pairs);
  EXPECT_EXIT(RunDemo(tools::SampleDiscFiles(), 10000), ::testing::ExitedWithCode(0), expect);
}

// The second pad takes the camera: select flies the debug camera (the
// path's count stands), select again gives the path back; start opens the
// key editor and start again gives the path back.
TEST_F(OpeningDemoDeathTest, TheSecondPadSwitchesTheDebugCameraAndTheEditor) {
  g_presses = {{3, platform::kPadSelect}, {13, platform::kPadSelect}, {20, platform::kPadStart},
               {30, platform::kPadStart}};
  g_stopAt = 2;
  // Each path counts 10 pictures; path 0's are spread over the 20 the
  // switches held it.
  EXPECT_EXIT(RunDemo(tools::SampleDiscFiles(), 10), ::testing::ExitedWithCode(0),
              "paths 10 10 1 0 (.|\n)*camera 0/6 at 1 2/6 at 5 0/6 at 15 0/8 at 22 0/6 at 32\n");
}

// The sample disc with one archived file replaced.
std::vector<tools::DiscFile> WithArchived(const std::string& name, const tools::Bytes& bytes) {
  std::vector<tools::BinderFile> archived = tools::SampleArchiveFiles();
  for (tools::BinderFile& f : archived) {
    if (f.name == name) f.data = bytes;
  }
  return tools::SampleDiscFilesWithArchive(archived);
}

// The bed as the lake scenes build it: a ground builder's background
// multi-mesh frame holding the bed's lake-bottom mesh (its program, the
// common chunk's scrolling image and palette), which after a drawn picture
// has handed the lake-bottom fog the lake camera's x and z, and which is
// fogged with the weather's ground fog.
TEST_F(OpeningDemoDeathTest, TheBedIsALakeBottomMeshInABackgroundFrame) {
  g_bedAt = 4;
  g_stopAt = 1;
  EXPECT_EXIT(RunDemo(tools::SampleDiscFiles(), 6, true), ::testing::ExitedWithCode(0),
              "bed background frame 1 slot 0 1 lake bottom 1 program 1 scrolling image 1 fog camera 1 ground fog 1\n"
              "banks slot 1 multi-texture 1 program 1 layers 2 ground fog 1\n");
}

// A bed that cannot be drawn is left out with a message (the lake, water
// and weather stay): its mesh cut short, its tags past its block, its
// texture gone, a texture where the mesh should be.
TEST_F(OpeningDemoDeathTest, ABrokenBedIsLeftOutWithAMessage) {
  struct Case {
    const char* name;
    tools::Bytes bed;
    tools::Bytes texture;
  };
  g_bedAt = 0;
  g_stopAt = 1;
  const tools::Bytes bed = tools::LakeBedMesh(), texture = tools::LakeBedTexture();
  const std::vector<Case> cases = {
      {"mesh cut short", tools::BreakMeshImage(bed, tools::MeshFault::kTruncated), texture},
      {"tags past the block", tools::BreakMeshImage(bed, tools::MeshFault::kGifPastBlock), texture},
      {"no texture", bed, tools::Bytes(64, 1)},
      {"a texture for the mesh", texture, texture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools::ChunkWriter w;
    w.Add(lakemodel::kLabels[lakemodel::kLabelBed].m_lpszLabelName, c.bed);
    w.Add(lakemodel::kLabels[lakemodel::kLabelWaterTexture].m_lpszLabelName,
          tools::WriteTexImage(tools::WaterSurfaceTexture()));
    w.Add(lakemodel::kLabels[lakemodel::kLabelBedTexture].m_lpszLabelName, c.texture);
    EXPECT_EXIT(RunDemo(WithArchived(lakemodel::kChunkFile, w.Build()), 1), ::testing::ExitedWithCode(0),
                "opening demo: the lake bed's mesh is missing or broken; the lake is drawn without it\n(.|\n)*"
                "built lake 1 bed 0 water 1 weather 1 shown 1 ");
  }
}

// A lake that cannot be built: the demo says so, ends the loading screen
// and takes the next stage.
TEST_F(OpeningDemoDeathTest, ABrokenLakeIsReportedAndTheDemoLeaves) {
  tools::Bytes brokenTopo = tools::SampleLakeBlock();
  brokenTopo.resize(brokenTopo.size() / 3);
  EXPECT_EXIT(RunDemo(WithArchived("LAKETOPO.CHK", tools::ChunkWriter().Add("LAKETOPO", brokenTopo).Build()), 0),
              ::testing::ExitedWithCode(0),
              "opening demo: the lake's collision set could not be built(.|\n)*next EXITAPP");
}

}  // namespace
