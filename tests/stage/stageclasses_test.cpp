// The scene stages as classes: each one's screen mode, the overlays it loads
// and when its PreEnter and Enter give way, its clear colour, its root, and
// the next stage it imposes over its scene's choice. Each stage runs on the
// engine state its constructor builds, over the sample disc's archive.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "stage/bagptget/bagptgetstage.h"
#include "stage/charactorselect/charactorselectstage.h"
#include "stage/comingsoon/comingsoonstage.h"
#include "stage/debugselect/debugselectstage.h"
#include "stage/gamemenu/gamemenustage.h"
#include "stage/home/homestage.h"
#include "stage/itemget/itemgetstage.h"
#include "stage/logo/logostage.h"
#include "stage/movie/moviestage.h"
#include "stage/openingdemo/openingdemostage.h"
#include "stage/openingdemo/process/openingdemoproc.h"
#include "stage/overlayregistry.h"
#include "stage/saveaquarium/saveaquariumstage.h"
#include "stage/title/titlestage.h"
#include "stage/tnmintro/tnmintrostage.h"
#include "stage/tnmrank/tnmrankstage.h"
#include "stage/tournament/tournamentstage.h"
#include "stage/stage/standinsceneproc.h"
#include "stage/union/process/loaddispproc.h"
#include "stage/unionchunkload/unionchunkloadstage.h"
#include "stage/watertank/watertankstage.h"
#include "system/core.h"
#include "system/disc_fixture.h"
#include "system/fadeinterface.h"
#include "system/graphsetting.h"
#include "system/gsheap.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/stagemanager.h"
#include "system_davi/gamework.h"
#include "system_davi/systemwork.h"

namespace {

// Negative, so it cannot equal a 24-bit colour.
constexpr int kKept = -1;

struct Expect {
  const char* name;
  std::function<Stage*(void*)> make;  // constructs the stage in place
  SCREENMODE mode;
  int first, second;  // overlays; second 0 for one, first 0 for none
  int clear;          // 0xRRGGBB, or kKept
  const char* root;
};

// Returns a maker that builds T in storage the caller owns. Nothing frees the object, so the
// caller has to run its destructor, which EndStage does.
template <class T>
std::function<Stage*(void*)> Make() {
  return [](void* at) -> Stage* { return new (at) T; };
}

// Keeps the three colour bytes and drops the bits above them. The first component is the lowest
// byte, so SetDBClearColor(1, 2, 3) reads back as 0x030201.
uint32_t ClearColour() {
  return static_cast<uint32_t>(GraphSetting::GetDB()->Clear(0).rgbaq & 0xFFFFFF);
}

// The first process under the tree's root that the stage created.
Process* StageRoot(const Stage* stage) {
  // Looks only at direct children, in sibling order. A loading screen can stand ahead of the
  // scene's root, so the search depends on that screen not naming the stage as its creator.
  for (Process* p = Process::GetRootProcess()->GetChild(); p != nullptr; p = p->GetNextSibling()) {
    if (p->GetCreaterStage() == stage) return p;
  }
  return nullptr;
}

// Gives each test the sample disc with its archive opened, and an empty overlay registry and heap.
// The tests build one stage at a time in m_storage and finish it with EndStage before building the
// next.
class StageClassTest : public testing_support::DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    InsertDisc(tools::SampleDiscFiles());
    char message[256] = "";
    // The archive has to be open before a stage asks for an overlay by name. A failure here makes
    // the test framework skip the test body but still run TearDown.
    ASSERT_TRUE(FileBinderManager::Instance()->Initialize(message, sizeof message)) << message;
    OverlayRegistry::Clear();
    Heap::Clear();
    bActive = false;
    bFlipEnable = false;
    nFlipPage = 1;
  }
  void TearDown() override {
    // The registry, the stage manager and the stage number are shared by the whole program and
    // outlive the fixture, so they are put back for the next test.
    OverlayRegistry::Clear();
    StageManager::Instance()->Reset();
    Stage::SetStageNo(UNIONCHUNKLOAD_STAGE);
    DiscFixture::TearDown();
  }
  // After a stage: what the stage manager does.
  static void EndStage(Stage* s) {
    // The destructor must come first: a stage ended in the middle of a load stops its read and
    // frees its buffer there, which needs the file layer and heap still intact. It is called by
    // hand because the stage was built with placement new.
    s->~Stage();
    CdvdFile::CloseAll();
    GSHeap::Clear();
    Heap::Clear();
  }
  // Placement new checks neither size nor alignment, so a stage class has to fit in 1024 bytes and
  // need an alignment of 64 at most.
  alignas(64) unsigned char m_storage[1024];
};

// Covers two ways of waiting. A stage with two overlays waits in PreEnter and then enters at once;
// a stage with one passes PreEnter at once and waits in Enter; a stage with none never waits.
TEST_F(StageClassTest, EachStageLoadsItsOverlaysAndCreatesItsRoot) {
  // Where there are two overlays, the first is in 1-14 and the second in 15-17. They load into
  // different regions, so both can be resident together.
  const Expect cases[] = {
      {"game menu", Make<GameMenuStage>(), SM_640x448_RGB32_Z16, 5, 17, 0x510000, "GameMenuProc"},
      {"tournament", Make<TournamentStage>(), SM_512x448_RGB32_Z24, 1, 15, kKept, "TournamentProc"},
      {"home", Make<HomeStage>(), SM_640x448_RGB32_Z16, 6, 17, kKept, "HomeProc"},
      {"introduction", Make<TnmIntroStage>(), SM_640x448_RGB32_Z16, 12, 0, 0, "TnmIntroProc"},
      {"water tank", Make<WaterTankStage>(), SM_640x448_RGB32_Z24, 14, 17, kKept, "WaterTankProc"},
      {"character select", Make<CharactorSelectStage>(), SM_640x448_RGB32_Z16, 4, 17, 0,
       "CharactorSelectProc"},
      {"logo", Make<LogoStage>(), SM_640x448_RGB32_Z16, 8, 0, 0, "LogoProc"},
      {"title", Make<TitleStage>(), SM_640x448_RGB32_Z16, 10, 0, 0, "TitleProc"},
      {"opening demo", Make<OpeningDemoStage>(), SM_512x448_RGB32_Z24, 1, 16, kKept, "OpeningDemoProc"},
      {"movie", Make<MovieStage>(), SM_640x448_RGB32_Z16, 0, 0, kKept, "MovieProc"},
      {"shared data", Make<UnionChunkLoadStage>(), SM_640x224_RGB32_Z24, 13, 0, 0, "UnionChunkLoadProc"},
      {"ranking", Make<TnmRankStage>(), SM_640x448_RGB32_Z16, 11, 0, 0, "TnmRankProc"},
      {"item", Make<ItemGetStage>(), SM_640x448_RGB32_Z16, 7, 0, 0, "ItemGetProc"},
      {"points", Make<BagPtGetStage>(), SM_640x448_RGB32_Z16, 2, 0, 0, "BagPtGetProc"},
      {"aquarium save", Make<SaveAquariumStage>(), SM_640x448_RGB32_Z16, 9, 0, kKept, "SaveAquariumProc"},
      {"coming soon", Make<ComingSoonStage>(), SM_640x448_RGB32_Z16, 3, 0, 0, "ComingSoonProc"},
      {"debug select", Make<DebugSelectStage>(), SM_640x448_RGB32_Z16, 0, 0, kKept, nullptr},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.name);
    Stage* s = c.make(m_storage);
    EXPECT_EQ(GraphSetting::GetScreenMode(), c.mode);
    // Set after construction, so a colour chosen by the constructor would be overwritten and only
    // PreEnter and Enter can change the marker.
    GraphSetting::SetDBClearColor(1, 2, 3);  // a marker a kept colour leaves
    int falses = 0;
    bool secondWasReady = false;
    // The bound turns a load that never finishes into failed expectations instead of a hang.
    for (int i = 0; i < 100000; ++i) {
      // Sampled afresh before each call, and only the last sample is tested. EndStage leaves the
      // registry alone, so an earlier case may have left the same overlay resident, as home may
      // leave 17 for the water tank.
      secondWasReady = c.second != 0 && OverlayRegistry::IsResident(c.second);
      if (s->PreEnter()) break;
      ++falses;
      // PreEnter only polls; the read moves forward here.
      CdvdFile::Drive();
    }
    if (c.second != 0) {
      // Loaded one after the other: false at least three times, then true
      // in the very call in which the second overlay became ready.
      EXPECT_GE(falses, 3);
      EXPECT_FALSE(secondWasReady);
      EXPECT_TRUE(OverlayRegistry::IsResident(c.first));
      EXPECT_TRUE(OverlayRegistry::IsResident(c.second));
      EXPECT_TRUE(s->PreEnter()) << "and on every call after";
      EXPECT_TRUE(s->Enter()) << "at once";
    } else {
      EXPECT_EQ(falses, 0) << "one overlay or none: true at once";
      int enterFalses = 0;
      while (!s->Enter() && enterFalses < 100000) {
        // Runs after Enter has returned false, so it fails if Enter lets a call pass although its
        // overlay is already in memory.
        EXPECT_FALSE(c.first != 0 && OverlayRegistry::IsResident(c.first));
        ++enterFalses;
        CdvdFile::Drive();
      }
      // Compares two truths, so it checks both directions: an overlay must cause at least one
      // wait, and no overlay must cause none.
      EXPECT_EQ(enterFalses > 0, c.first != 0) << "Enter waits only for an overlay";
      if (c.first != 0) {
        EXPECT_TRUE(OverlayRegistry::IsResident(c.first));
      }
    }
    EXPECT_EQ(ClearColour(), c.clear == kKept ? 0x030201u : static_cast<uint32_t>(c.clear));
    Process* root = StageRoot(s);
    ASSERT_NE(root, nullptr);
    // A null name leaves the root's name unchecked, as for debug select, but the root must still
    // exist.
    if (c.root != nullptr) {
      EXPECT_STREQ(root->GetProcessName(), c.root);
    }
    EXPECT_EQ(root->GetPriority(), PRI_NORMAL);
    EXPECT_EQ(root->GetParent(), Process::GetRootProcess());
    EndStage(s);
  }
}

TEST_F(StageClassTest, TheOpeningDemoAndWaterTankHandTheirLoadingScreenToTheRoot) {
  GameWork::Instance()->m_wLoadingCounter = 0;
  // Each root is its own scene class; the test reads the loading screen it
  // was handed through that class.
  struct Case {
    // Both functions of a row must name the same scene, since static_cast does not check the
    // root's class at run time.
    std::function<Stage*(void*)> make;
    std::function<LoadDispProc*(Process*)> handed;
  } cases[] = {
      {Make<OpeningDemoStage>(), [](Process* p) { return static_cast<OpeningDemoProc*>(p)->m_lpLoadDispProc; }},
      {Make<WaterTankStage>(), [](Process* p) { return static_cast<StandInSceneProc*>(p)->m_lpLoadDispProc; }},
  };
  for (const Case& c : cases) {
    Stage* s = c.make(m_storage);
    while (!s->PreEnter()) CdvdFile::Drive();
    // Both stages load two overlays, so all the waiting was done in PreEnter and the first call of
    // Enter must succeed.
    ASSERT_TRUE(s->Enter());
    // The loading screen: first among the root's children, ahead of the
    // scene's root, already created and covering the screen.
    Process* first = Process::GetRootProcess()->GetChild();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetProcessName(), "LoadDispProc");
    EXPECT_EQ(first->GetPriority(), PRI_HIGH);
    auto* load = static_cast<LoadDispProc*>(first);
    EXPECT_EQ(GetFadeAlpha(load->GetFadeID()), 255);
    Process* root = StageRoot(s);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(c.handed(root), load);
    EndStage(s);
  }
  // Started at 0 and raised once for each loading screen, so 2 means that each stage made exactly
  // one.
  EXPECT_EQ(GameWork::Instance()->m_wLoadingCounter, 2u);
}

// Calls Leave without PreEnter or Enter, so the stages leave with no overlay loaded and no scene
// running. Each row gives the mode and event the stage finds, then the next stage, event and movie
// kind that must remain once it is gone.
TEST_F(StageClassTest, LeaveAndTheComingSoonDestructorOverrideTheScene) {
  struct Case {
    const char* what;
    std::function<Stage*(void*)> make;
    GAMEMODE mode;
    EVENT event;
    STAGE_NO next;
    EVENT eventAfter;
    SystemWork::MOVIE_KIND kindAfter;
  } cases[] = {
      {"introduction", Make<TnmIntroStage>(), TOURNAMENT_MODE, EVENT_TITLE, TOURNAMENT_STAGE, EVENT_TITLE,
       SystemWork::MVK_DOLBY},
      {"water tank", Make<WaterTankStage>(), TOURNAMENT_MODE, EVENT_TITLE, GAMEMENU_STAGE, EVENT_TITLE,
       SystemWork::MVK_DOLBY},
      {"logo", Make<LogoStage>(), TOURNAMENT_MODE, EVENT_TITLE, MOVIE_STAGE, EVENT_TITLE,
       SystemWork::MVK_OPENING},
      {"item, versus", Make<ItemGetStage>(), VARIETY_MODE, EVENT_TITLE, COMINGSOON_STAGE,
       EVENT_DEMOPLAY_COMINGSOON, SystemWork::MVK_DOLBY},
      {"item, otherwise", Make<ItemGetStage>(), TOURNAMENT_MODE, EVENT_TITLE, BAGPTGET_STAGE, EVENT_TITLE,
       SystemWork::MVK_DOLBY},
      {"points", Make<BagPtGetStage>(), TOURNAMENT_MODE, EVENT_TITLE, COMINGSOON_STAGE,
       EVENT_DEMOPLAY_COMINGSOON, SystemWork::MVK_DOLBY},
      {"coming soon, warning", Make<ComingSoonStage>(), TOURNAMENT_MODE, EVENT_DEMOPLAY_WARNING, LOGO_STAGE,
       EVENT_DEMOPLAY_WARNING, SystemWork::MVK_DOLBY},
      {"coming soon, otherwise", Make<ComingSoonStage>(), TOURNAMENT_MODE, EVENT_DEMOPLAY_COMINGSOON,
       TITLE_STAGE, EVENT_DEMOPLAY_COMINGSOON, SystemWork::MVK_DOLBY},
      // A scene that leaves without choosing runs again.
      {"title, no choice", Make<TitleStage>(), TOURNAMENT_MODE, EVENT_TITLE, TITLE_STAGE, EVENT_TITLE,
       SystemWork::MVK_DOLBY},
      {"home, no choice", Make<HomeStage>(), TOURNAMENT_MODE, EVENT_TITLE, HOME_STAGE, EVENT_TITLE,
       SystemWork::MVK_DOLBY},
  };
  for (const Case& c : cases) {
    // Set before the stage is built, so that its constructor, Leave and destructor all see the
    // values of the row.
    GameWork::Instance()->SetGameMode(c.mode);
    GameWork::Instance()->SetEvent(c.event);
    // A known starting value: only the logo row expects it to change, and the others show that the
    // stage leaves it alone.
    SystemWork::Instance()->SetMovieKind(SystemWork::MVK_DOLBY);
    Stage* s = c.make(m_storage);
    // The scene's choice, where the stage imposes its own; none for the
    // scenes that choose.
    if (c.next != s->GetStageNo()) Stage::SetStageNo(HOME_STAGE);
    EXPECT_TRUE(s->Leave()) << c.what;
    EXPECT_TRUE(s->PostLeave()) << c.what;
    EndStage(s);
    // Read only after EndStage, because the coming soon stage makes its choice in its destructor.
    EXPECT_EQ(Stage::GetStageNo(), c.next) << c.what;
    EXPECT_EQ(GameWork::Instance()->m_nEvent, c.eventAfter) << c.what;
    EXPECT_EQ(GameWork::Instance()->m_nGameMode, c.mode) << c.what;
    EXPECT_EQ(SystemWork::Instance()->GetMovieKind(), c.kindAfter) << c.what;
  }
}

}  // namespace

namespace {

// Six screens for five pictures: the sixth takes NLD001J.CHK again, while the counter goes on to 6
// and is not wrapped at five.
TEST_F(StageClassTest, LoadingScreensTakeThePictureFilesInTurn) {
  GameWork::Instance()->m_wLoadingCounter = 0;
  // Built only for the engine state its constructor sets up; it is never entered.
  Stage* s = Make<TitleStage>()(m_storage);
  const char* const want[] = {"NLD001J.CHK", "NLD002J.CHK", "NLD003J.CHK",
                              "NLD004J.CHK", "NLD005J.CHK", "NLD001J.CHK"};
  for (const char* name : want) {
    LoadDispProc* p = LoadDispProc::CreateLoadDispProc(0, 0, 0, LoadDispProc::MONO_FADE, nullptr, nullptr);
    EXPECT_STREQ(p->GetFilePath(), name);
    // Made at the top of the tree, ahead of its equals, already created.
    EXPECT_EQ(Process::GetRootProcess()->GetChild(), p);
    EXPECT_EQ(p->GetState(), Process::kRunning);
    // CdvdFile::Drive is not called in this loop, so a new screen gets no further than this step.
    EXPECT_EQ(p->GetStep(), LoadDispProc::LOAD_WAIT);
  }
  EXPECT_EQ(GameWork::Instance()->m_wLoadingCounter, 6u);
  EndStage(s);
}

}  // namespace
