#include "stage/union/process/standin2dproc.h"

#include <algorithm>

#include "stage/stage/standinsceneproc.h"
#include "stage/tnmrank/rankingboard.h"
#include "stage/union/classes/camerascenechunk.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/sfbuilder.h"
#include "stage/union/classes/textmsfbuilder.h"
#include "stage/union/classes/trophycupbuilder.h"
#include "stage/union/process/camerasceneproc.h"
#include "stage/union/process/medalproc.h"
#include "stage/union/process/msgscrollproc.h"
#include "stage/union/process/nameentryproc.h"
#include "stage/union/process/obj2dproc.h"
#include "stage/union/process/scenesf2proc.h"
#include "system/camera.h"
#include "system/cameraex.h"
#include "system/cameraoperatorproc.h"
#include "system/controllerinterface.h"
#include "system/fadeinterface.h"
#include "system/multisurfaceframe.h"
#include "system/surfaceframe.h"
#include "system/viewport.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"

namespace {

const CHUNKLABEL kTickerLabels[2] = {{"MSGTEX", CT_TEX}, {"MSGPAL", CT_TEX}};
const CHUNKLABEL kAlphabetLabels[2] = {{"ABCTEX", CT_TEX}, {"ABCPAL", CT_TEX}};
const CHUNKLABEL kMedalLabels[6] = {{"TEX", CT_TEX},      {"PAL", CT_TEX},      {"STRIP", CT_MESH},
                                    {"CAMPATH1", CT_BIN}, {"CAMPATH2", CT_BIN}, {"CAMPATH3", CT_BIN}};
// The trophy chunk in the cup builder's block order: per cup type a
// texture, its palette and three parts, then the environment map.
const CHUNKLABEL kTrophyLabels[32] = {
    {"NOVTEX08", CT_TEX}, {"NOVPAL08", CT_TEX}, {"NOVMDL00", CT_TEX}, {"NOVMDL01", CT_TEX},
    {"NOVMDL02", CT_TEX}, {"NOVTEX04", CT_TEX}, {"NOVPAL04", CT_TEX}, {"NOVMDL10", CT_TEX},
    {"NOVMDL11", CT_TEX}, {"NOVMDL12", CT_TEX}, {"SEMTEX08", CT_TEX}, {"SEMPAL08", CT_TEX},
    {"SEMMDL00", CT_TEX}, {"SEMMDL01", CT_TEX}, {"SEMMDL02", CT_TEX}, {"SEMTEX04", CT_TEX},
    {"SEMPAL04", CT_TEX}, {"SEMMDL10", CT_TEX}, {"SEMMDL11", CT_TEX}, {"SEMMDL12", CT_TEX},
    {"PROTEX08", CT_TEX}, {"PROPAL08", CT_TEX}, {"PROMDL00", CT_TEX}, {"PROMDL01", CT_TEX},
    {"PROMDL02", CT_TEX}, {"PROTEX04", CT_TEX}, {"PROPAL04", CT_TEX}, {"PROMDL10", CT_TEX},
    {"PROMDL11", CT_TEX}, {"PROMDL12", CT_TEX}, {"ENVTEX", CT_TEX},   {"ENVPAL", CT_TEX},
};

// The plates' captions, by stage; a caption's lines end with null.
struct Plate {
  STAGE_NO stage;
  const char* lines[StandIn2DProc::kPlateLines + 1];
};
constexpr Plate kPlates[] = {
    {UNIONCHUNKLOAD_STAGE, {"LOADING", nullptr}},
    {LOGO_STAGE, {"LOGO", nullptr}},
    {TITLE_STAGE, {"TITLE", nullptr}},
    {ITEMGET_STAGE, {"ITEM", "GET"}},
    {BAGPTGET_STAGE, {"BAG", "POINTS"}},
    {COMINGSOON_STAGE, {"COMING", "SOON"}},
    {SAVEAQUARIUM_STAGE, {"AQUARIUM", "SAVE"}},
};

// The plate's fade in: a compact-form scene of one track, the alpha (the
// rotation value's y) rising from 0 to 128 over kPlateFadePictures steps;
// only the alpha is applied.
constexpr int kPlateFadeKeys = StandIn2DProc::kPlateFadePictures + 1;
struct PlateFadeTables {
  SHORT2 pool[kPlateFadeKeys];
  I_RTS keys[kPlateFadeKeys];
};
constexpr PlateFadeTables MakePlateFade() {
  PlateFadeTables t{};
  for (int f = 0; f < kPlateFadeKeys; ++f) {
    t.pool[f] = {0, static_cast<int16_t>(128 * f / StandIn2DProc::kPlateFadePictures)};
    t.keys[f] = {static_cast<uint16_t>(f), 0, 0};
  }
  return t;
}
constexpr PlateFadeTables kPlateFadeTables = MakePlateFade();
const I_RTS* const kPlateFadeTrack[1] = {kPlateFadeTables.keys};
const SceneS2 kPlateFade = {kPlateFadeTrack, 1, kPlateFadeTables.pool, kPlateFadeKeys, kPlateFadeKeys};

// The plate's bar: a margin round the caption's glyph cells (31 high above
// the baseline), dark blue.
constexpr int kBarMargin = 12;
constexpr int kGlyphHeight = 31;

// The name entry's player tag: the "P1" plate (label 2 of the plate table,
// blocks 3 .. 5; "POSTXC01", block 22, gives it no place of its own), its
// centre moved into the screen's top-left corner; half a second in and out.
const Obj2dData kPlayerTag = {3, 4, 5, 22, 0.5f, 0.5f, 2, 0, 0x34, SceneF3{}, 0.0f, 128.0f, 0, 0};
const POINT3D kPlayerTagAt(48.0f, 32.0f, 0.0f, 1.0f);

ChunkLoad* StartLoad(const char* file, int n, const CHUNKLABEL* labels) {
  auto* load = new ChunkLoad();
  load->SetChunkLoadInfo(file, n, labels);
  return load;
}

}  // namespace

const char* const* StandIn2DProc::PlateCaption(STAGE_NO stageNo) {
  for (const Plate& p : kPlates) {
    if (p.stage == stageNo) return p.lines;
  }
  return nullptr;
}

StandIn2DProc* StandIn2DProc::Create(StandInSceneProc* pRoot, KIND nKind) {
  auto* p = new StandIn2DProc(pRoot, nKind);
  p->Process::Create(pRoot, PRI_NORMAL, PP_TAIL);
  return p;
}

StandIn2DProc* StandIn2DProc::CreateUnder(Process* lpRoot, KIND nKind) {
  return Create(static_cast<StandInSceneProc*>(lpRoot), nKind);
}

StandIn2DProc::StandIn2DProc(StandInSceneProc* pRoot, KIND nKind) : m_pRoot(pRoot), m_nKind(nKind) {
  SetProcessName("StandIn2DProc");
}

StandIn2DProc::~StandIn2DProc() {
  Hold(false);
  // The screens (child processes) before the chunks they were built from.
  while (Process* child = GetChild()) delete child;
  RankingBoard::Destroy(m_pBoard);
  TextMSFBuilder::Destroy(m_pName);
  for (TextMSFBuilder*& line : m_apPlate) {
    TextMSFBuilder::Destroy(line);
    line = nullptr;
  }
  m_PlateBar.m_smpPrimSF.reset();
  TrophyCupBuilder::Destroy(m_pTrophy);
  for (ChunkLoad*& l : m_apCL) {
    if (l != nullptr) ChunkLoad::Destroy(l);
    l = nullptr;
  }
  if (m_pCam3D != nullptr) Camera::Destroy(m_pCam3D);
  if (m_pViewPort3D != nullptr) ViewPort::Destroy(m_pViewPort3D);
  if (m_nCrossFade >= 0) DestroyFade(m_nCrossFade);
  if (m_pCam != nullptr) Camera::Destroy(m_pCam);
  if (m_pClipRegion != nullptr) ClipRegion::Destroy(m_pClipRegion);
  if (m_pViewPort != nullptr) ViewPort::Destroy(m_pViewPort);
}

void StandIn2DProc::Hold(bool bHold) {
  if (bHold == m_bHolding || m_pRoot == nullptr) return;
  m_bHolding = bHold;
  m_pRoot->m_nHold += bHold ? 1 : -1;
}

bool StandIn2DProc::OnCreate() {
  switch (m_nKind) {
    case NAME_ENTRY:
      m_apCL[m_nNumCL++] = StartLoad("NAMEENTJ.CHK", 29, g_aNAMEENTChunkLabel);
      Hold(true);
      break;
    case TICKER:
      m_apCL[m_nNumCL++] = StartLoad("MSGSCRL.CHK", 2, kTickerLabels);
      break;
    case MEDAL:
      m_apCL[m_nNumCL++] = StartLoad("MEDAL.CHK", 6, kMedalLabels);
      Hold(true);
      break;
    case RANKING:
      m_apCL[m_nNumCL++] = StartLoad("TRPCUP.CHK", 32, kTrophyLabels);
      m_apCL[m_nNumCL++] = StartLoad("ALPHABET.CHK", 2, kAlphabetLabels);
      break;
    case NAME_PLATE:
      m_apCL[m_nNumCL++] = StartLoad("ALPHABET.CHK", 2, kAlphabetLabels);
      break;
  }
  // The 2D screens' camera, with the view of the loading screen's fade.
  m_pViewPort = ViewPort::Create(320, 224, 0, 0, 639, 447);
  m_pClipRegion = ClipRegion::Create(-1.0f);
  m_pCam = Camera::CreateHandle(POINT3D(0, 0, 1), POINT3D(0, 0, 0), POINT3D(0, 1, 0), m_pViewPort,
                                m_pClipRegion);
  if (m_nKind == NAME_PLATE) {
    // The scene before, as it was last shown, fades out over this one.
    m_nCrossFade = CreateCrossFade(m_pCam, 0, 0, 640, 448);
    if (m_nCrossFade >= 0) {
      StoreFadeImage(m_nCrossFade);
      SetFade(m_nCrossFade, kCrossFadeWhole, 0, kPlateFadePictures);
    }
  }
  return true;
}

bool StandIn2DProc::StepLoad() {
  bool all = true;
  for (int i = 0; i < m_nNumCL; ++i) {
    if (!m_apCL[i]->LoadChunkData()) all = false;
  }
  return all;
}

bool StandIn2DProc::OnIdle() {
  switch (m_nStep) {
    case LOAD:
      if (StepLoad()) m_nStep = WAIT_LOADING_SCREEN;
      break;
    case WAIT_LOADING_SCREEN:
      if (m_pRoot != nullptr && m_pRoot->m_lpLoadDispProc != nullptr) break;
      Build();
      m_nStep = RUN;
      break;
    case RUN:
      Run();
      break;
    case DONE:
      // The player's tag leaves with the entry (once it is in).
      if (m_pPlayerTag != nullptr && m_pPlayerTag->GetStep() == Obj2dProc::IDLE) m_pPlayerTag->FadeOut();
      break;
  }
  return true;
}

void StandIn2DProc::Build() {
  switch (m_nKind) {
    case NAME_ENTRY:
      m_pNameEntry = NameEntryProc::Create(this, m_pCam, m_apCL[0], true);
      m_pPlayerTag = Obj2dProc::Create(this, m_pCam, m_apCL[0], &kPlayerTag, true);
      if (m_pPlayerTag->GetSF() != nullptr) m_pPlayerTag->GetSF()->t = kPlayerTagAt;
      m_pPlayerTag->FadeIn();
      break;
    case TICKER:
      m_pTicker = MsgScrollProc::Create(this, m_pCam, SpriteSource::FromChunk(m_apCL[0], 0, 1), 2, kTickerY);
      // A stand-in scene lasts a second, in which the ticker would barely
      // enter: it is shown already under way.
      if (m_pTicker != nullptr) {
        for (int i = 0; i < 2; ++i) m_pTicker->GetMSF()->GetPosition(i)->x -= kTickerHeadStart;
      }
      break;
    case MEDAL:
      m_pMedal = MedalProc::Create(this, m_apCL[0], true);
      Process::SendMessage(m_pMedal);
      m_pMedal->FadeInMedal();
      break;
    case RANKING: {
      // The trophy of the tournament played; free fishing has none, so the
      // one tournament open to a new player stands in for it.
      GameWork* gw = GameWork::Instance();
      TOURNAMENT_KIND kind = gw->m_nTournament;
      // The ranking table: the month's tournament gives the trophy (the
      // ranking scene books a first place as a win: RankingWinProc).
      const TOURNAMENT_KIND month = RankingBoard::MonthTournament(*gw);
      if (month != TOURNAMENT_NOTHING) kind = month;
      m_pBoard = RankingBoard::Create(*gw, m_pCam, SpriteSource::FromChunk(m_apCL[1], 0, 1));
      if (kind >= TOURNAMENT_KIND_MAX) kind = PRIMULA_TOURNAMENT;
      // Beside a table the trophy stands to its right.
      const bool table = m_pBoard != nullptr && m_pBoard->GetRowCount() > 0;
      m_pViewPort3D = ViewPort::Create(table ? kTrophyBesideTableX : 320, 200, 0, 0, 639, 447);
      CameraEx* cam3D = CameraEx::CreateHandle(POINT3D(0, 3, 10), POINT3D(0, 1.6f, 0), POINT3D(0, 1, 0),
                                               m_pViewPort3D, nullptr);
      m_pCam3D = cam3D;
      m_pCam3D->m_light.m_ambColor = COLOR(60, 60, 60, 0);
      m_pCam3D->m_light.m_diffuse[0].m_color = COLOR(200, 200, 190, 0);
      m_pCam3D->m_light.m_diffuse[0].m_lookAt = POINT3D(-1.0f, 1.5f, 1.0f);
      m_pTrophy = TrophyCupBuilder::Create(m_apCL[0], m_pCam3D, true, kind);
      // Camera scene: the ranking's camera operator sweeps the trophy's
      // view round it once and settles back to the fixed view.
      if (CameraSceneProc* path = CameraSceneProc::Create(this)) {
        CameraOperatorProc* op = CameraOperatorProc::CreateCameraOperatorProc(path, PRI_NORMAL, PP_TAIL);
        op->PushCamera(cam3D);
        const CameraSceneProc::Settle rest{cam3D->t, cam3D->m_look, m_pViewPort3D->m_fRadFovy, 20.0f};
        path->AddOperator(camerascene::RANKING, op, CameraSceneProc::kQuickRate, false, &rest);
      }
      m_pName = TextMSFBuilder::Create(gw->m_homeCache.m_szPlayerName, m_pCam,
                                       SpriteSource::FromChunk(m_apCL[1], 0, 1));
      if (m_pName != nullptr) {
        const POINT3D at(kNameX, kNameY, 0);
        m_pName->SetPosition(&at);
        m_pName->EnableAll(true);
      }
      break;
    }
    case NAME_PLATE:
      BuildPlate();
      break;
  }
  // A screen that could not be built holds nothing.
  if (m_pNameEntry == nullptr && m_pMedal == nullptr) Hold(false);
}

void StandIn2DProc::BuildPlate() {
  const char* const* caption = m_pRoot != nullptr ? PlateCaption(m_pRoot->GetStageNo()) : nullptr;
  if (caption == nullptr) return;
  for (int i = 0; i < kPlateLines && caption[i] != nullptr; ++i) {
    TextMSFBuilder* line =
        TextMSFBuilder::Create(caption[i], m_pCam, SpriteSource::FromChunk(m_apCL[0], 0, 1));
    if (line == nullptr) continue;
    // Centred on the screen's 640-pixel layout.
    const POINT3D at(320.0f - line->GetWidth() / 2.0f, kPlateY + kPlateLineStep * static_cast<float>(i), 0);
    line->SetPosition(&at);
    // Added onto the screen: the glyph cells' black adds nothing, so the
    // caption stands on the stage's own clear colour.
    line->GetMSF()->SetAlphaModeAll(ALPHA_ADD);
    line->GetMSF()->SetAlphaAll(0);
    line->EnableAll(true);
    m_apPlate[i] = line;
  }
  // The bar under the lines: made after them at the head of the sprites,
  // so it draws first.
  int left = 320, right = 320, lines = 0;
  for (const TextMSFBuilder* line : m_apPlate) {
    if (line == nullptr) continue;
    const int half = static_cast<int>(line->GetWidth() / 2.0f);
    left = std::min(left, 320 - half);
    right = std::max(right, 320 + half);
    ++lines;
  }
  if (lines == 0) return;
  PrimSurfaceFrameEx* bar =
      PrimSurfaceFrameEx::Create(1, m_pCam, nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_HEAD);
  m_PlateBar.m_smpPrimSF = bar;
  m_PlateBar.m_pCamera = m_pCam;
  m_PlateBar.m_SurfaceType = SB_PRIMSURFACEF;
  m_PlateBar.m_nObjectNum = 1;
  const int top = static_cast<int>(kPlateY) - kGlyphHeight - kBarMargin;
  const int bottom = static_cast<int>(kPlateY + kPlateLineStep * static_cast<float>(lines - 1)) + kBarMargin;
  bar->SetFillBox(0, left - kBarMargin, top, right + kBarMargin, bottom, 20, 36, 80, 128);
  bar->SetObjectAlpha(0, 0);
  bar->SetZ(0, 0);
  bar->EnableObject(0, true);
  // The caption's fade: every character a bound object of the one track,
  // only its alpha played.
  m_pPlateFade = SceneSF2Proc::CreateSceneSF2Proc(this, kPlateFade);
  if (m_pPlateFade == nullptr) return;
  m_pPlateFade->EnableLoop(false);
  for (TextMSFBuilder* line : m_apPlate) {
    if (line == nullptr) continue;
    for (uint32_t c = 0; c < line->GetMSFObjNum(); ++c) {
      m_pPlateFade->SetSceneObject(0, line->GetMSF(), static_cast<int>(c), 0.0f, 0.0f, true, false, false, false);
    }
  }
}

void StandIn2DProc::Run() {
  ++m_nFrames;
  if (m_nKind == NAME_PLATE) {
    // The bar takes the alpha the caption's scene has given its characters.
    PrimSurfaceFrameEx* bar = m_PlateBar.m_smpPrimSF.get();
    const TextMSFBuilder* first = m_apPlate[0];
    if (bar != nullptr && first != nullptr && first->GetMSFObjNum() > 0) {
      bar->SetObjectAlpha(0, first->GetMSF()->GetObjectInfo(0)->m_nAlpha);
    }
    return;
  }
  if (m_pNameEntry != nullptr && m_bHolding) {
    if (m_pNameEntry->IsEndNameEntry()) {
      if (!m_pNameEntry->IsCancelNameEntry()) {
        // The new player's name goes to the saved tables as well: the game
        // menu starts from the saved tables.
        GameWork* gw = GameWork::Instance();
        gw->m_homeCache.SetPlayerName(m_pNameEntry->GetPlayerName());
        gw->m_homeSave.SetPlayerName(m_pNameEntry->GetPlayerName());
      }
      Hold(false);
      m_nStep = DONE;
      return;
    }
    // Idle pads: the scene goes on after its usual count of pictures of
    // an entry waiting for keys.
    const ControllerEx* pad = GetController(CONID_PLAYER1);
    if (m_pNameEntry->GetStep() != NAMEENTM_IDLE ||
        (pad != nullptr && (pad->m_nTriggerButton | pad->m_nRepeatButton) != 0)) {
      m_nFrames = 0;
    }
    // A person is waited for as long as he needs.
    if (m_nFrames >= StandInSceneProc::GetPictures() && !StandInSceneProc::PersonPlays()) {
      Hold(false);
      m_nStep = DONE;
    }
    return;
  }
  if (m_pMedal != nullptr && m_bHolding) {
    // Flown in, it rests, then flies out; the scene goes on once it is out.
    if (m_pMedal->GetStep() != MedalProc::MEDAL_IDLE) m_nFrames = 0;
    if (m_nFrames >= kMedalRestFrames) m_pMedal->FadeOutMedal();
    if (m_pMedal->GetStep() == MedalProc::MEDAL_END) {
      Hold(false);
      m_nStep = DONE;
    }
  }
}
