// The program's spine, run whole: start-up from the disc, the stage sequence
// of the default tour with every stage's overlays, one picture per Idle
// handed over to the vblank side, the per-stage engine state rebuilt and
// released, and everything emptied after each stage; and the start-up steps
// that stop the program, naming what is missing, instead of retrying for
// ever; and a second power-on in the same process showing what the first
// showed.
#include "system/core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/placeholders.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/gs.h"
#include "platform/sound/sounddriver.h"
#include "stage/openingdemo/process/openingdemoproc.h"
#include "system/accumlationbuffer.h"
#include "system/camera.h"
#include "system/cdvdfile.h"
#include "system/core_engine_test.h"
#include "system/fadeinterface.h"
#include "system/filterinterface.h"
#include "system/graphsetting.h"
#include "system/gsheap.h"
#include "system/immediateframe.h"
#include "system/meshframe.h"
#include "system/multipletextureimage.h"
#include "system/process.h"
#include "system/surfaceframe.h"
#include "system/syslocale.h"
#include "system/templatelib/vector.h"
#include "system/textureimage.h"
#include "system/viewport.h"

namespace {

using testing_support::PowerOn;
using testing_support::SampleFilesWithout;

// ---------------------------------------------------------------- whole runs

struct RunLog {
  std::string stages;
  std::string framesPerStage;
  std::string problems;
  uint32_t framesThisStage = 0;
  uint64_t lastBlank = 0;
  int lastPage = -1;
  bool movie = false;
};
RunLog g_run;

void Problem(const std::string& what) {
  if (g_run.problems.size() < 2000) g_run.problems += what + "\n";
}

// A static vector that takes heap blocks during every stage, as a static
// list of the engine's does (the collision queries' obstacle list): the
// stage's end must give them back before the heap is emptied.
orvane::vector<int> g_staticList;

void OnEnter(STAGE_NO no, void*) {
  if (!g_run.stages.empty()) g_run.stages += ",";
  g_run.stages += StageName(no);
  g_run.framesThisStage = 0;
  g_run.movie = no == MOVIE_STAGE;
  for (int i = 0; i < 150; ++i) g_staticList.push_back(i);
}

// The last line of the sound driver's record.
std::string LastSoundCall() {
  std::string text = platform::SoundDriver::Instance().Record().Text();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

void OnFrame(uint32_t, void*) {
  const uint64_t blank = platform::Clock::Blanks();
  // Within a stage a picture costs exactly two blanks, and each one is
  // flipped (the page turns) before the next begins. A movie plays inside
  // one frame of its stage, its pictures on blanks of their own.
  if (g_run.framesThisStage > 0) {
    if (blank - g_run.lastBlank != 2 && !g_run.movie)
      Problem("a frame took " + std::to_string(blank - g_run.lastBlank) + " blanks");
    if (nFlipPage == g_run.lastPage) Problem("a frame was not flipped");
  }
  if (s_bFlipEnable) Problem("the frame was handed back before its flip");
  ++g_run.framesThisStage;
  g_run.lastBlank = blank;
  g_run.lastPage = nFlipPage;
  // The debug select is the real scene: player 1 holds L1 and down (to 17),
  // then presses circle.
  if (g_run.stages.size() >= 11 && g_run.stages.compare(g_run.stages.size() - 11, 11, "DEBUGSELECT") == 0) {
    platform::PadInputs in;
    if (g_run.framesThisStage == 1) in.buttons = 0x4004;
    if (g_run.framesThisStage >= 4) in.buttons = 0x4024;
    platform::Pads::Instance().SetInputs(0, 0, in);
  }
}

void OnEnd(STAGE_NO no, void*) {
  const std::string at = std::string(" after ") + StageName(no);
  if (!g_run.framesPerStage.empty()) g_run.framesPerStage += ",";
  g_run.framesPerStage += std::to_string(g_run.framesThisStage);
  if (Heap::InUse() != 0)
    Problem("the heap holds " + std::to_string(Heap::InUse()) + " bytes" + at);
  if (GSHeap::GetHead()->GetNext() != GSHeap::GetHead())
    Problem("video memory still handed out" + at);
  if (CdvdFile::GetNumOpenedFiles() != 0) Problem("disc files left open" + at);
  if (g_staticList.size() != 0) Problem("a static vector kept its heap blocks" + at);
  // The stop-all request follows every stage unless the scene turned it off.
  const bool stopSent = LastSoundCall().find("set 0x400 ") != std::string::npos;
  if (stopSent != StageManager::Instance()->IsExitSoundOff()) {
    Problem("sound request 0x400 " + std::string(stopSent ? "sent" : "missing") + at + ": " + LastSoundCall());
  }
  if (Process::GetRootProcess() != nullptr || Camera::m_lpRootCamera != nullptr ||
      MeshFrame::GetRoot() != nullptr || SurfaceFrame::GetRoot() != nullptr ||
      ImmediateFrame::GetRoot() != nullptr) {
    Problem("per-stage state left" + at);
  }
}

// Runs the engine; exits 0 after reporting the run on stderr.
[[noreturn]] void RunAndReport(const std::vector<tools::DiscFile>& files) {
  PowerOn(files, 2);
  g_run = RunLog{};
  StageManager::Instance()->SetEnterHook(OnEnter, nullptr);
  StageManager::Instance()->SetEndHook(OnEnd, nullptr);
  SetFrameHook(OnFrame, nullptr);
  RunEngine();
  std::string counts;
  for (int n = 1; n <= 17; ++n) counts += std::to_string(OverlayRegistry::ResetCount(n)) + " ";
  std::fprintf(stderr, "stages %s\nframes %u (%s)\noverlay loads %s\nproblems:\n%s<end>\n",
               g_run.stages.c_str(), GetFrameCount(), g_run.framesPerStage.c_str(), counts.c_str(),
               g_run.problems.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(CoreRunDeathTest, RunsTheTourWithEveryStagesOverlaysAndEmptiesAfterEachStage) {
  // Three pictures a stand-in stage: the root's creation, then two idles,
  // the last of which leaves the stage and is still drawn and flipped. The
  // shared-data stage first loads its three files, beside its name plate's
  // alphabet; a movie stage leaves on
  // its first idle; the loading screens' stages wait for its fade-out; the
  // scenes with a loading screen of their own show it first (about 35
  // pictures); the character select's name entry waits for idle pads
  // (a second of them), then saves (no card: a frame or two), the
  // introduction's medal flies in, rests and out;
  // the tournament's fishing scene loads its files, its lure (the lure
  // operator reads the lure's own file) and its angler, then
  // plays as long as eight stand-ins and until its sound banks are in,
  // then saves the outing (no card: a few frames); the opening demo loads its lake and
  // angler, then plays its 32 paths a picture each (a fifth of a stand-in,
  // at least one), its shore's scenery read after the lake's files; the
  // water tank reads its water's and its floor's files under the loading
  // screen, beside its camera path's, and shows them for two stand-ins once
  // the screen has faded; the
  // debug select waits for its pad.
#if defined(ENGINE_ASAN)
  // The sanitizer build plays this tour whole, through the same stages and
  // scenes, in the card-tour replay; the counts and per-stage checks here
  // are the release build's to make.
  GTEST_SKIP() << "the card-tour replay runs the tour under the sanitizers";
#endif
  EXPECT_EXIT(RunAndReport(tools::SampleDiscFiles()), ::testing::ExitedWithCode(0),
              "stages UNIONCHUNKLOAD,LOGO,MOVIE,TITLE,MOVIE,MOVIE,TITLE,OPENINGDEMO,"
              "CHARACTORSELECT,GAMEMENU,HOME,TNMINTRO,TOURNAMENT,TNMRANK,ITEMGET,BAGPTGET,"
              "COMINGSOON,TITLE,WATERTANK,GAMEMENU,SAVEAQUARIUM,DEBUGSELECT\n"
              "frames 547 \\(13,3,2,3,2,2,3,88,91,40,38,41,90,38,3,3,3,3,32,40,3,6\\)\n"
              // Fishing serves the tournament and the opening demo; the 2D
              // overlay five stages; the title and game menu are visited
              // three and two times; every other scene overlay loads once.
              "overlay loads 2 1 1 1 2 1 1 1 1 3 1 1 1 1 1 1 5 \n"
              "problems:\n<end>");
}

// ---------------------------------------------------------------- start-up

TEST(CoreStartupDeathTest, AMissingOrWrongFileStopsStartUpNamingIt) {
  tools::Bytes wrongDriver = tools::ModulePlaceholder("PADMAN.IRX", tools::kModuleKindModule);
  std::vector<tools::DiscFile> wrong = SampleFilesWithout("\\PIKRA\\SOUND\\MAIN.IRX");
  wrong.push_back({"\\PIKRA\\SOUND\\MAIN.IRX", wrongDriver});
  struct Case {
    const char* what;
    std::vector<tools::DiscFile> files;
    const char* message;
  };
  const Case cases[] = {
      {"no processor image", SampleFilesWithout("\\PIKRA\\IOPRP255.IMG"),
       "cannot reboot the input/output processor after 8 tries: "
       "cdrom0:\\\\PIKRA\\\\IOPRP255.IMG;1: no such file on the disc"},
      {"the last module missing", SampleFilesWithout("\\PIKRA\\MODULES\\MCSERV.IRX"),
       "cannot load module cdrom0:\\\\PIKRA\\\\MODULES\\\\MCSERV.IRX;1 after 8 tries: .*no such "
       "file on the disc"},
      {"the sound driver's file stands for another module", wrong,
       "cannot load module cdrom0:\\\\PIKRA\\\\SOUND\\\\MAIN.IRX;1 after 8 tries: .*stands for "
       "PADMAN.IRX, not MAIN.IRX"},
      {"no archive", SampleFilesWithout("\\PIKRA\\DAVI.FBD"), "DAVI.FBD"},
      {"no disc", {}, "IOPRP255.IMG;1: no such file on the disc"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(RunAndReport(c.files), ::testing::ExitedWithCode(3), c.message) << c.what;
  }
}

TEST(CoreStartupDeathTest, ASoundDriverThatNeverRegistersStopsStartUp) {
  EXPECT_EXIT(
      {
        PowerOn(tools::SampleDiscFiles(), 2);
        platform::SoundDriver::Instance().SetRegisterBinds(1000000);
        RunEngine();
      },
      ::testing::ExitedWithCode(3), "sound driver did not register its server");
}

// ---------------------------------------------------------------- per stage

// A process that records, when it is shut down and deleted, whether the
// stage's frames and cameras still exist: processes go first.
bool g_sawCamerasAtDestroy = false;
bool g_sawFramesAtDelete = false;
class WitnessProc : public Process {
 public:
  bool OnDestroy() override {
    g_sawCamerasAtDestroy = Camera::m_lpRootCamera != nullptr;
    return true;
  }
  ~WitnessProc() override {
    g_sawFramesAtDelete = MeshFrame::GetRoot() != nullptr && ImmediateFrame::GetRoot() != nullptr;
  }
};

TEST(CoreStage, InitGameBuildsTheStageStateInOrderAndExitGameReleasesIt) {
  PowerOn(tools::SampleDiscFiles(), 2);
  bActive = false;
  bFlipEnable = false;
  nFlipPage = 1;
  InitGame(false, SM_512x448_RGB32_Z24);

  EXPECT_EQ(GraphSetting::GetScreenMode(), SM_512x448_RGB32_Z24);
  EXPECT_EQ(GSHeap::GetStartAddr(), GraphSetting::GetGSHeapStartAddr(SM_512x448_RGB32_Z24));
  // The root camera on the default viewport, then the frame pools whose
  // roots are entered on it.
  ASSERT_NE(Camera::m_lpRootCamera, nullptr);
  EXPECT_EQ(Camera::m_lpRootCamera->m_nID, Camera::kRootID);
  ASSERT_NE(Camera::m_lpRootCamera->m_lpViewPort, nullptr);
  EXPECT_NEAR(Camera::m_lpRootCamera->m_lpViewPort->m_fScrDst, 553.18f, 0.01f);
  ASSERT_NE(MeshFrame::GetRoot(), nullptr);
  EXPECT_EQ(MeshFrame::GetRoot()->GetCamera(0), Camera::m_lpRootCamera);
  EXPECT_EQ(MeshFrame::GetRoot()->m_priority, MeshFrame::PRI_NORMAL);
  ASSERT_NE(SurfaceFrame::GetRoot(), nullptr);
  EXPECT_EQ(SurfaceFrame::GetRoot()->GetCamera(0), Camera::m_lpRootCamera);
  ASSERT_NE(ImmediateFrame::GetRoot(), nullptr);
  EXPECT_EQ(ImmediateFrame::GetRoot()->GetCamera(0), Camera::m_lpRootCamera);
  EXPECT_EQ(ImmediateFrame::GetNumTotalResource(), 128);
  ASSERT_NE(Process::GetRootProcess(), nullptr);
  // The texture cache is the first block above the mode's buffers, and the
  // fades take that block for their images.
  ASSERT_NE(TextureImage::GetTMemGSHeap(), nullptr);
  EXPECT_EQ(TextureImage::GetTMemGSHeap()->GetAddr(), GSHeap::GetStartAddr());
  EXPECT_NE(MultipleTextureImage::GetTexMultipleGSHeap(), nullptr);
  EXPECT_EQ(GetMaxNumFade(), 16u);
  EXPECT_EQ(GetMaxFilterNum(), 8u);
  // Without the accumulation buffer the filters stay off.
  EXPECT_EQ(AccumlationBuffer::Instance()->GetGSHeap(), nullptr);
  EXPECT_FALSE(IsEnableFilter());
  EXPECT_TRUE(bActive);
  EXPECT_TRUE(bFlipEnable);
  EXPECT_EQ(nFlipPage, 0);

  auto* witness = new WitnessProc;
  witness->Create(nullptr, PRI_NORMAL, PP_TAIL);
  Process::TranslateMessage();
  ExitGame();
  EXPECT_TRUE(g_sawCamerasAtDestroy);
  EXPECT_TRUE(g_sawFramesAtDelete);
  EXPECT_EQ(Process::GetRootProcess(), nullptr);
  EXPECT_EQ(MeshFrame::GetRoot(), nullptr);
  EXPECT_EQ(SurfaceFrame::GetRoot(), nullptr);
  EXPECT_EQ(ImmediateFrame::GetRoot(), nullptr);
  EXPECT_EQ(Camera::m_lpRootCamera, nullptr);
  EXPECT_EQ(TextureImage::GetTMemGSHeap(), nullptr);
  EXPECT_EQ(GetMaxNumFade(), 0u);
  GSHeap::Clear();
  Heap::Clear();

  // A stage with the accumulation buffer: a screen-sized block and the
  // filters on; both go at its end.
  InitGame(true, SM_640x448_RGB32_Z16);
  ASSERT_NE(AccumlationBuffer::Instance()->GetGSHeap(), nullptr);
  EXPECT_EQ(AccumlationBuffer::Instance()->GetWidth(), 640);
  EXPECT_EQ(AccumlationBuffer::Instance()->GetHeight(), 448);
  EXPECT_TRUE(IsEnableFilter());
  ExitGame();
  EXPECT_EQ(AccumlationBuffer::Instance()->GetGSHeap(), nullptr);
  GSHeap::Clear();
  Heap::Clear();

  // With the mode already current the screen is not set up again (only
  // setting the mode writes the colour depth); another mode is.
  systemMetrics.m_nMetrics[SystemMetrics::kColorBits] = 99;
  InitGame(false, SM_640x448_RGB32_Z16);
  EXPECT_EQ(systemMetrics.m_nMetrics[SystemMetrics::kColorBits], 99);
  ExitGame();
  GSHeap::Clear();
  Heap::Clear();
  InitGame(false, SM_640x448_RGB16_Z16);
  EXPECT_EQ(GraphSetting::GetScreenMode(), SM_640x448_RGB16_Z16);
  EXPECT_EQ(systemMetrics.m_nMetrics[SystemMetrics::kColorBits], 16);
  ExitGame();
  GSHeap::Clear();
  Heap::Clear();
}

TEST(CoreStage, TheLocaleIsJapaneseWithNoLanguage) {
  const SysLocale* l = SysLocale::Instance();
  EXPECT_EQ(l, SysLocale::Instance()) << "one record";
  EXPECT_EQ(l->GetLocaleType(), LCT_JPN);
  EXPECT_EQ(l->GetLanguageType(), LGT_NONE);
}

TEST(CoreStage, LeaveEndsTheFrameLoopOnlyAfterTheWholeFrame) {
  bActive = true;
  Leave();
  EXPECT_FALSE(bActive);
  EXPECT_FALSE(IsSystemPaused());
}

// ---------------------------------------------------------------- a second power-on

// Two power-ons in one process show the same pictures: the whole engine run
// from the sample disc, every presented picture hashed, then powered on
// again in the same process and run the same way. Anything a run leaves
// behind that a power-on does not put back (a static, a cached record, a
// seed, the chip's memory) shows up as a picture that differs.
namespace twice {

// The hashes of the pictures presented so far, and how many to take (0:
// the whole run).
std::vector<uint64_t> g_hashes;
std::size_t g_pictures = 0;

// One presented picture, as the executable presents it: nothing until the
// display circuits are on, then the displayed picture's bytes hashed.
void Present() {
  if (g_pictures != 0 && g_hashes.size() >= g_pictures) return;
  if ((platform::gs::TheGs().ReadPrivileged(platform::gs::PMODE) & 3) == 0) return;
  uint64_t h = 0xcbf29ce484222325ull;
  platform::gs::TheGs().DisplayRows(
      [&](int width, int height) {
        h = (h ^ static_cast<uint64_t>(width)) * 0x100000001b3ull;
        h = (h ^ static_cast<uint64_t>(height)) * 0x100000001b3ull;
      },
      [&](int, const uint8_t*) {},
      [&](const uint8_t* rgba, std::size_t bytes) {
        for (std::size_t i = 0; i < bytes; ++i) h = (h ^ rgba[i]) * 0x100000001b3ull;
      });
  g_hashes.push_back(h);
  if (g_hashes.size() == g_pictures) StageManager::Instance()->RequestExit();
}

void OnVSync() { Present(); }
void OnFrame(uint32_t, void*) { Present(); }

struct Case {
  const char* name;
  const STAGE_NO* tour;
  int stages;
  std::size_t pictures;  // taken at most (0: the whole tour)
  std::size_t atLeast;   // a run that showed fewer did not get far enough
};

// One run from power-on: the hashes of the pictures it presented.
std::vector<uint64_t> RunFromPowerOn(const Case& c) {
  testing_support::PowerOn(tools::SampleDiscFiles(), 30);
  Tour::SelectList(c.tour, c.stages);
  Stage::SetStageNo(c.tour[0]);
  OpeningDemoProc::SetPicturesPerPath(2);
  g_hashes.clear();
  g_pictures = c.pictures;
  SetFrameHook(OnFrame, nullptr);
  platform::gs::SetVSyncHook(OnVSync);
  RunEngine();
  SetFrameHook(nullptr, nullptr);
  platform::gs::SetVSyncHook(nullptr);
  return g_hashes;
}

// Runs the case twice in this process and says on stderr how the second
// run's pictures compare with the first's; exits.
[[noreturn]] void RunTwice(const Case& c) {
  const std::vector<uint64_t> first = RunFromPowerOn(c);
  const std::vector<uint64_t> second = RunFromPowerOn(c);
  if (first.size() < c.atLeast) {
    std::fprintf(stderr, "the first run showed only %zu pictures\n", first.size());
  } else if (first == second) {
    std::fprintf(stderr, "the second run showed the same pictures\n");
  } else {
    std::size_t differ = 0, at = 0;
    for (std::size_t i = 0; i < first.size() && i < second.size(); ++i) {
      if (first[i] != second[i] && differ++ == 0) at = i;
    }
    std::fprintf(stderr, "pictures %zu and %zu, %zu differ from picture %zu on\n", first.size(), second.size(),
                 differ, at);
  }
  std::fflush(stderr);
  std::_Exit(0);
}

// The opening demo, its loading screen fading out over the lake at dawn
// (pictures 52 to 59, after the shared data), and the tour's start (the
// logo, the movies, the title). The sanitizer build takes the first 64
// pictures of each; the release build the whole runs.
//
// Before the game state, the system state and the lake bed's scroll were
// put back at power-on, the second run's loading screen showed the next of
// the five pictures (the game state's loading counter ran on) and the bed
// under it was drawn shifted.
TEST(PowerOnDeathTest, ASecondPowerOnInOneProcessShowsTheSamePictures) {
  static const STAGE_NO demo[] = {UNIONCHUNKLOAD_STAGE, OPENINGDEMO_STAGE, EXITAPP_STAGE};
  static const STAGE_NO start[] = {UNIONCHUNKLOAD_STAGE, LOGO_STAGE, MOVIE_STAGE, MOVIE_STAGE, TITLE_STAGE,
                                   EXITAPP_STAGE};
#if defined(ENGINE_ASAN)
  constexpr std::size_t kPictures = 64;
#else
  constexpr std::size_t kPictures = 0;
#endif
  const Case cases[] = {
      {"the opening demo's fade-in", demo, 3, kPictures, 64},
      {"the tour's start", start, 6, kPictures, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(RunTwice(c), ::testing::ExitedWithCode(0), "the second run showed the same pictures\n");
  }
}

}  // namespace twice

}  // namespace
