// The trophy cup and the medal over the generated trophy and medal chunks:
// the cup type, blocks and tints by tournament (and no trophy past the 18
// tournaments), enabling, the medal's steps along its camera paths, and
// golden pictures of two trophies and of the medal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden.h"
#include "system/graphics_testutil.h"
#include "lib/trophymedal.h"
#include "system/mesh_testutil.h"
#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/sfbuilder.h"
#include "stage/union/classes/trophycupbuilder.h"
#include "stage/union/process/medalproc.h"
#include "system/bankcamera.h"
#include "system/camera.h"
#include "system/disc_fixture.h"
#include "system/graphsetting.h"
#include "system/material.h"
#include "system/meshframe.h"
#include "system/multimeshframe.h"
#include "system/process.h"
#include "system/viewport.h"

namespace {

namespace gs = platform::gs;

// Each test starts from a scene with cameras, mesh frames and processes ready and both chunks
// loaded from a disc archive. The trophy tests build cups straight from the trophy chunk, while
// the medal test drives a process one call at a time. Draw turns a list of cameras into one
// picture for the golden comparisons, and Light gives those cameras fixed lighting.
class TrophyMedal : public testing_support::DiscFixture {
 protected:
  void SetUp() override {
    testing_support::DiscFixture::SetUp();
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    ASSERT_TRUE(meshtest::StartScene640x448());
    Camera::Init();
    ASSERT_TRUE(MeshFrame::Reserve(4096));
    Process::Init();
    for (const std::string& n : tools::TrophyChunkLabels()) trophyLabels.push_back({n.c_str(), CT_TEX});
    InsertDiscWithArchive({{"TRPCUP.CHK", tools::TrophyChunk()}, {"MEDAL.CHK", tools::MedalChunk()}});
    // The count is passed apart from the labels, so trophyLabels must hold at least 32 entries by
    // now.
    trophy = Load("TRPCUP.CHK", 32, trophyLabels.data());
    static const CHUNKLABEL medalLabels[] = {{"TEX", CT_TEX},      {"PAL", CT_TEX},
                                             {"STRIP", CT_MESH},   {"CAMPATH1", CT_BIN},
                                             {"CAMPATH2", CT_BIN}, {"CAMPATH3", CT_BIN}};
    medal = Load("MEDAL.CHK", 6, medalLabels);
  }
  // The medal test leaves its processes alive, so they are ended here first, before the mesh
  // frames and the chunks they were created from go away. The screen mode is global and is set to
  // 640x224 for whatever runs next.
  void TearDown() override {
    Process::ShutDown();
    Process::Clear();
    MeshFrame::Release();
    ChunkLoad::Destroy(trophy);
    ChunkLoad::Destroy(medal);
    Camera::Exit();
    meshtest::StageEnd();
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
    testing_support::DiscFixture::TearDown();
  }
  // Polls LoadChunkData until it reports done. The check is an EXPECT because an ASSERT cannot be
  // used in a function that returns a value, so the loader is returned even after a failed load.
  // The caller owns it, and TearDown destroys it.
  ChunkLoad* Load(const char* file, int n, const CHUNKLABEL* labels) {
    auto* load = new ChunkLoad();
    load->SetChunkLoadInfo(file, n, labels);
    EXPECT_GE(DriveUntil([&] { return load->LoadChunkData(); }), 0) << file;
    return load;
  }
  // One picture through the camera, its mesh frames entered and drawn as
  // the drawing step does.
  gs::Picture Draw(std::vector<Camera*> cams) {
    lists.dl().Open();
    MeshFrame::CameraArray cameras;
    for (Camera* cam : cams) {
      cam->Update();
      cameras.push_back(cam);
      // Emptied before the frames are entered, so the drawing loop below does not meet entries
      // from an earlier picture.
      cam->m_mfVector.m_nNumElement = 0;
    }
    MeshFrame::EntryAllOnCamera(&cameras);
    for (Camera* cam : cams) {
      ViewPort* v = cam->m_lpViewPort;
      v->FillScissorDL();
      v->FillScreenMatrix(cam->m_lpClipRegion);
      cam->FillCameraMatrix();
      cam->m_light.FillDisplayList();
      v->FillCanonicalMatrix(cam->m_lpClipRegion);
      v->FillViewPortMatrix();
      for (uint32_t k = 0; k < cam->m_mfVector.m_nNumElement; ++k) {
        MeshFrame* f = cam->m_mfVector[k];
        // A frame has a single viewing camera pointer, so it is set right before the frame fills
        // the list for this camera.
        f->m_lpViewingCamera = cam;
        f->FillDisplayList();
      }
    }
    // The list must be closed before its start address is handed to the DMA below.
    lists.dl().Close();
    GraphSetting::DBuff& db = *GraphSetting::GetDB();
    gs::SetHalfOffset(&db.draw0, 2048, 2048, 0);
    gs::SetHalfOffset(&db.draw1, 2048, 2048, 0);
    gs::SwapDoubleBuffer(&db, 1);
    const gs::DmaResult r = gs::TheDma().SendChain(1, platform::Arena::Addr32(lists.dl().GetStartPtr()));
    EXPECT_TRUE(r.ok()) << r.message;
    // Put after the chain has been sent, so the picture is read from this display environment with
    // the drawing already issued.
    gs::PutDisplayEnv(db.disp[0]);
    return gs::TheGs().Display();
  }
  // Sets the ambient colour and the first diffuse light only. Both golden pictures depend on these
  // values, so a change here means new pictures.
  static void Light(Camera* cam) {
    cam->m_light.m_ambColor = COLOR(60, 60, 60, 0);
    cam->m_light.m_diffuse[0].m_color = COLOR(200, 200, 190, 0);
    cam->m_light.m_diffuse[0].m_lookAt = POINT3D(-1.0f, 1.5f, 1.0f);
  }
  gfxtest::Lists lists;
  std::vector<CHUNKLABEL> trophyLabels;
  ChunkLoad* trophy = nullptr;
  ChunkLoad* medal = nullptr;
};

// Each case creates its cup disabled, checks type, month and tints, then enables it. Material 0
// carries the class tint and material 1 the month tint: EAGLE_CUP expects (128, 128, 128) on the
// first and (174, 166, 93) on the second.
TEST_F(TrophyMedal, CupTypeAndTintsByTournament) {
  ViewPort* view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  Camera* cam = Camera::CreateHandle(POINT3D(0, 2, 9), POINT3D(0, 1.6f, 0), POINT3D(0, 1, 0), view, nullptr);
  struct Case {
    TOURNAMENT_KIND kind;
    TrophyCupBuilder::TCB_TYPE type;
    MONTH_KIND month;
    COLOR classTint, monthTint;
  } cases[] = {
      {HOLY_CUP, TrophyCupBuilder::PRO1, MONTH_AUGUST, COLOR(230, 173, 100, 128), COLOR(230, 173, 100, 128)},
      {PRIMULA_TOURNAMENT, TrophyCupBuilder::NOVICE0, MONTH_APRIL, COLOR(115, 82, 64, 128), COLOR(128, 128, 128, 128)},
      {EAGLE_CUP, TrophyCupBuilder::SEMIPRO0, MONTH_SEPTEMBER, COLOR(128, 128, 128, 128), COLOR(174, 166, 93, 128)},
  };
  for (const Case& c : cases) {
    TrophyCupBuilder* t = TrophyCupBuilder::Create(trophy, cam, false, c.kind);
    ASSERT_NE(t, nullptr) << int(c.kind);
    EXPECT_EQ(t->GetCupType(), c.type);
    EXPECT_EQ(t->GetMonth(), c.month);
    for (int i = 0; i < 2; ++i) {
      const COLOR got = t->GetCascadeMaterial(i)->m_color;
      const COLOR want = i == 0 ? c.classTint : c.monthTint;
      EXPECT_EQ((std::vector<int>{got.r, got.g, got.b, got.a}), (std::vector<int>{want.r, want.g, want.b, 128}))
          << int(c.kind) << " material " << i;
    }
    EXPECT_FALSE(t->GetFrame()->IsEnabled()) << "created disabled draws nothing";
    // The builder was created with false, so this call alone must turn the frame on.
    t->EnableBase(true);
    EXPECT_TRUE(t->GetFrame()->IsEnabled());
    EXPECT_NE(t->GetFrame()->GetMesh(2), nullptr);
    TrophyCupBuilder::Destroy(t);
  }
  // Free fishing and no tournament have no trophy.
  EXPECT_EQ(TrophyCupBuilder::Create(trophy, cam, true, TOURNAMENT_FREEFISHING), nullptr);
  EXPECT_EQ(TrophyCupBuilder::Create(trophy, cam, true, TOURNAMENT_NOTHING), nullptr);
  // A chunk without the cup's blocks builds nothing.
  EXPECT_EQ(TrophyCupBuilder::Create(medal, cam, true, HOLY_CUP), nullptr);
  TrophyCupBuilder::Destroy(nullptr);
  // The camera was created over the viewport, so it goes first.
  Camera::Destroy(cam);
  ViewPort::Destroy(view);
}

// The two cameras share eye, target and screen rectangle and differ only in the viewport's first
// argument, 180 against 460, which sets the cups side by side. Both builders read the same chunk,
// each with its own camera.
TEST_F(TrophyMedal, GoldenTwoTrophies) {
  ViewPort* left = ViewPort::Create(180, 224, 0, 0, 639, 447);
  ViewPort* right = ViewPort::Create(460, 224, 0, 0, 639, 447);
  Camera* a = Camera::CreateHandle(POINT3D(0, 3, 10), POINT3D(0, 1.6f, 0), POINT3D(0, 1, 0), left, nullptr);
  Camera* b = Camera::CreateHandle(POINT3D(0, 3, 10), POINT3D(0, 1.6f, 0), POINT3D(0, 1, 0), right, nullptr);
  Light(a);
  Light(b);
  TrophyCupBuilder* holy = TrophyCupBuilder::Create(trophy, a, true, HOLY_CUP);
  TrophyCupBuilder* primula = TrophyCupBuilder::Create(trophy, b, true, PRIMULA_TOURNAMENT);
  ASSERT_NE(holy, nullptr);
  ASSERT_NE(primula, nullptr);
  EXPECT_TRUE(golden::MatchesPicture(Draw({a, b}), "2d/two_trophies.png"));
  TrophyCupBuilder::Destroy(primula);
  TrophyCupBuilder::Destroy(holy);
  Camera::Destroy(a);
  Camera::Destroy(b);
  ViewPort::Destroy(left);
  ViewPort::Destroy(right);
}

// The process moves only when TranslateMessage runs, so every wait here is a count of calls. Loops
// stop at 100 calls, so a step that never ends fails the check after it instead of hanging the
// test.
TEST_F(TrophyMedal, MedalFliesInIdlesAndLeaves) {
  MedalProc* m = MedalProc::Create(Process::GetRootProcess(), medal, false);
  // One call has to run before the builder is looked at.
  Process::TranslateMessage();
  ASSERT_NE(m->GetBuilder(), nullptr);
  EXPECT_FLOAT_EQ(m->GetBuilder()->m_pMF->s.x, 0.38f);
  EXPECT_EQ(m->GetStep(), MedalProc::MEDAL_BGNIDLE);
  EXPECT_EQ(m->GetCamera()->m_bEnabled, 0);
  m->SetMedalPos(-100, 20);
  // The expected centre fits an offset from (320, 224): 320 - 100 = 220 and 224 + 20 = 244.
  EXPECT_FLOAT_EQ(m->GetViewPort()->m_fProjCenterX, 220);
  EXPECT_FLOAT_EQ(m->GetViewPort()->m_fProjCenterY, 244);
  // Back to a zero offset before the golden picture is taken.
  m->SetMedalPos(0, 0);
  m->FadeInMedal();
  EXPECT_EQ(m->GetCamera()->m_bEnabled, 1);
  int frames = 0;
  for (; frames < 100 && m->GetStep() == MedalProc::MEDAL_FADEIN; ++frames) Process::TranslateMessage();
  EXPECT_EQ(m->GetStep(), MedalProc::MEDAL_IDLE);
  // Three keys at 60 a second, two a call: the path ends on its second call.
  EXPECT_EQ(frames, 2);
  // A fixed number of calls into the idle path, because the camera's place on it decides what the
  // golden picture shows.
  for (int i = 0; i < 3; ++i) Process::TranslateMessage();
  Light(m->GetCamera());
  EXPECT_TRUE(golden::MatchesPicture(Draw({m->GetCamera()}), "2d/medal.png"));
  for (int i = 0; i < 10; ++i) Process::TranslateMessage();
  EXPECT_EQ(m->GetStep(), MedalProc::MEDAL_IDLE) << "the idle path repeats";
  EXPECT_FALSE(m->IsFadeOutLast1Sec());
  m->FadeOutMedal();
  for (frames = 0; frames < 100 && m->GetStep() != MedalProc::MEDAL_END; ++frames) {
    Process::TranslateMessage();
    // The last-second flag must stay false in every step but MEDAL_FADEOUT2; its value during that
    // step is not checked.
    if (m->GetStep() != MedalProc::MEDAL_FADEOUT2) {
      EXPECT_FALSE(m->IsFadeOutLast1Sec());
    }
  }
  EXPECT_EQ(m->GetStep(), MedalProc::MEDAL_END);
  EXPECT_EQ(m->GetCamera()->m_bEnabled, 0);

  // A chunk without the paths still runs through the steps.
  MedalProc* bare = MedalProc::Create(Process::GetRootProcess(), trophy, true);
  // FadeInMedal is not called for this one: with true as the last argument of Create, two calls
  // are enough to reach the idle step.
  Process::TranslateMessage();
  Process::TranslateMessage();
  EXPECT_EQ(bare->GetStep(), MedalProc::MEDAL_IDLE);
}

}  // namespace
