#include "stage/tournament/process/fishingsceneproc.h"

#include <cmath>
#include <cstdio>

#include "stage/stage/stage.h"
#include "stage/stage/standinsceneproc.h"
#include "stage/stage/tour.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/fishcreator.h"
#include "stage/union/classes/fishmotiontables.h"
#include "stage/union/classes/lakemodelchunk.h"
#include "stage/union/classes/lakescenery.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/humancreatorproc.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/fishparticularmindproc.h"
#include "stage/union/process/gamecameraproc.h"
#include "stage/union/process/effect/lakewatereffects.h"
#include "stage/union/process/lineupdateproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "stage/union/process/msglostallluresproc.h"
#include "stage/union/process/timemanagerproc.h"
#include "stage/union/process/weatherproc.h"
#include "system/bankcamera.h"
#include "system/bankcameraoperatorproc.h"
#include "system/camera.h"
#include "system/controllerinterface.h"
#include "system/collision/topographies.h"
#include "system/collision/topography.h"
#include "system/fogmesh.h"
#include "system/matrix.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/orientationmeshframe.h"
#include "system/stagemanager.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"
#include "system_davi/rankingcalculation.h"

namespace {

// 0: follow the stand-in scenes (see the header).
int s_nPictures = 0;
bool s_bCastPoint = false;
float s_fCastX = 0.0f, s_fCastZ = 0.0f;
bool s_bBoatPoint = false;
float s_fBoatX = 0.0f, s_fBoatZ = 0.0f;

// The fish of the lake: species, length (mm), weight (g), and where each
// starts, around the lure's water so the first pictures show them.
struct FishPlacing {
  FISH_KIND kind;
  float length;
  float weight;
  POINT3D pos;
};
const FishPlacing kFishPlacing[FishingSceneProc::kMaxFishNum] = {
    {FK_NORTHAN_LARGEMOUTH_DAVI, 420.0f, 1250.0f, POINT3D(506.0f, -9.0f, 390.0f, 1.0f)},
    {FK_SMALLMOUTH_DAVI, 360.0f, 800.0f, POINT3D(519.0f, -12.0f, 386.0f, 1.0f)},
    {FK_BLUEGILL, 200.0f, 250.0f, POINT3D(500.0f, -7.0f, 382.0f, 1.0f)},
    {FK_SPOTTED_DAVI, 380.0f, 900.0f, POINT3D(524.0f, -15.0f, 394.0f, 1.0f)},
    {FK_NORTHAN_LARGEMOUTH_DAVI, 510.0f, 2100.0f, POINT3D(490.0f, -20.0f, 370.0f, 1.0f)},
    {FK_SMALLMOUTH_DAVI, 300.0f, 500.0f, POINT3D(535.0f, -10.0f, 375.0f, 1.0f)},
    {FK_BLUEGILL, 180.0f, 180.0f, POINT3D(512.0f, -25.0f, 360.0f, 1.0f)},
    {FK_SPOTTED_DAVI, 330.0f, 600.0f, POINT3D(480.0f, -14.0f, 400.0f, 1.0f)},
};
int s_nFish = FishingSceneProc::kFishNum;
// The fish's mood in their status records (0..1): calm, lively, hungry.
constexpr float kFishRelaxation = 0.8f;
constexpr float kFishActivity = 0.99f;
constexpr float kFishHunger = 0.8f;
constexpr CREATE_FISH_FLAG kFishSpecies = static_cast<CREATE_FISH_FLAG>(
    CFF_NORTHAN_LARGEMOUTH_DAVI | CFF_SMALLMOUTH_DAVI | CFF_BLUEGILL | CFF_SPOTTED_DAVI);

}  // namespace

const POINT3D FishingSceneProc::kBoatPos(512.0f, 0.0f, 700.0f, 1.0f);
const POINT3D FishingSceneProc::kLurePos(512.0f, 0.0f, 400.0f, 1.0f);

void FishingSceneProc::SetBoatPoint(bool bSet, float x, float z) {
  s_bBoatPoint = bSet;
  s_fBoatX = x;
  s_fBoatZ = z;
}

void FishingSceneProc::SetCastPoint(bool bSet, float x, float z) {
  s_bCastPoint = bSet;
  s_fCastX = x;
  s_fCastZ = z;
}

void FishingSceneProc::SetPictures(int nPictures) { s_nPictures = nPictures < 0 ? 0 : nPictures; }
void FishingSceneProc::SetFishCount(int nFish) {
  s_nFish = nFish < 1 ? 1 : (nFish > kMaxFishNum ? kMaxFishNum : nFish);
}
int FishingSceneProc::GetFishCount() { return s_nFish; }

int FishingSceneProc::GetPictures() {
  return s_nPictures > 0 ? s_nPictures : kStandInSpans * StandInSceneProc::GetPictures();
}

FishingSceneProc::FishingSceneProc()
    : m_BoatPos(s_bBoatPoint ? POINT3D(s_fBoatX, kBoatPos.y, s_fBoatZ, 1.0f) : kBoatPos) {
  SetProcessName("TournamentProc");
}

FishingSceneProc::~FishingSceneProc() {
  // The pieces first (they hold the shared set, the models and the
  // cameras' frames), then what they shared.
  while (Process* child = GetChild()) delete child;
  ReleaseNotice();
  // The angler's frames left the boat's with him.
  if (m_lpBoatFrame != nullptr) MeshFrame::Destroy(m_lpBoatFrame);
  LakeScenery::Destroy(m_lpScenery);
  delete m_lpLineUpdate;
  FishCreator::Destroy(m_lpFishCreator);
  if (m_lpRankingCalculation != nullptr) RankingCalculation::Destroy(m_lpRankingCalculation);
  FishOperatorProc::s_lpTopographies = nullptr;
  FishOperatorProc::ResetMoveCounts();
  GameCameraProc::s_pfnLakeBedLookup = nullptr;
  HumanChunkLoader::Destroy();
  for (ChunkLoad* load : {m_lpFishLoad, m_lpSceneryLoad}) {
    if (load != nullptr) ChunkLoad::Destroy(load);
  }
  // The lake world last: its set and models were shared by everything
  // above.
  m_world.Release();
}

bool FishingSceneProc::OnCreate() {
  SetOuting();
  POINT3D eye, look;
  ViewAt(&eye, &look);
  m_world.MakeCameras(this, eye, look);
  StartLoads();
  return true;
}

bool FishingSceneProc::OnDestroy() { return true; }

bool FishingSceneProc::OnIdle() {
  switch (m_nStep) {
    case STEP_LOAD:
      if (LoadsDone()) m_nStep = STEP_BUILD;
      break;
    case STEP_BUILD:
      m_nStep = Build() ? STEP_ANGLER : STEP_LEFT;
      if (m_nStep == STEP_LEFT) LeaveScene();
      break;
    case STEP_ANGLER:
      // The weather's pieces were made in its first walk: now they show.
      m_world.ShowWeather();
      if (!m_bLureSet) {
        bool failed = false;
        m_bLureSet = LureReady(&failed);
        if (failed) {
          m_nStep = STEP_LEFT;
          LeaveScene();
          break;
        }
      }
      // The creator publishes the angler only once his rod hangs on him.
      if (m_bLureSet && m_lpAnglerCreator->GetHumanProcPtr() != nullptr) {
        m_lpAngler = m_lpAnglerCreator->GetHumanProcPtr();
        // His fishing round starts standing ready on the deck.
        if (m_lpAngler != nullptr) m_lpAngler->StandInit();
        GiveRodTheLine();
        m_nStep = STEP_PLAY;
      }
      AimCameras();
      break;
    case STEP_PLAY:
      // The sound banks come in once the scene's files are in, so the
      // driver's reads hold up none of them.
      m_sounds.Step();
      Play();
      break;
    case STEP_LEFT:
      break;
  }
  return true;
}

// ---- start -----------------------------------------------------------------------------------

void FishingSceneProc::StartLoads() {
  const auto make = [](const char* file, int n, const CHUNKLABEL* labels) {
    ChunkLoad* load = new ChunkLoad();
    load->SetChunkLoadInfo(file, n, labels);
    return load;
  };
  m_world.StartLakeLoads();
  m_lpFishLoad = make(fishdata::kFishChunkFileName, static_cast<int>(fishdata::kFishChunkLabelNum),
                      fishdata::ChunkLabels());
  m_world.StartWeatherLoad();
  m_lpSceneryLoad = make(lakescenery::kChunkFile, lakescenery::kNumLabels, lakescenery::kLabels);
}

bool FishingSceneProc::LoadsDone() {
  // The files are read in this order: the lake's, the fish, the weather,
  // the shore. The lure operator reads its lure's own file once it is
  // built.
  ChunkLoad* const before[] = {m_lpFishLoad};
  ChunkLoad* const after[] = {m_lpSceneryLoad};
  return m_world.LoadsDone(before, after);
}

bool FishingSceneProc::Build() {
  if (!BuildLake()) return false;
  m_world.BuildWeather(this);
  m_lakeSound.Create();

  if (!BuildLure()) return false;
  if (!BuildFish()) return false;

  BankCamera* camera = m_world.GetMainCamera();
  // The boat's frame, never drawn: the angler stands on it, and his landing
  // steps place him on it (by the boat's side, at its bow), so he turns and
  // moves with the boat.
  m_lpBoatFrame = MeshFrame::Create(camera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (m_lpBoatFrame == nullptr) return false;
  m_lpBoatFrame->t = m_BoatPos;
  m_lpBoatFrame->r.y = kAnglerYaw;
  m_lpBoatFrame->Enable(false);
  m_lpAnglerCreator =
      HumanCreatorProc::Create(this, static_cast<unsigned int>(GameWork::Instance()->GetPlayerCharactor(PLAYER_1)), 3,
                               camera, camera, camera, m_lpBoatFrame);
  if (m_lpAnglerCreator == nullptr) return false;
  m_lpAnglerCreator->m_InitPos = POINT3D(0.0f, kDeckHeight, 0.0f, 1.0f);
  m_lpAnglerCreator->m_bShadow = true;
  // The rod and reel of the current tackle (taken as the lure was).
  m_lpAnglerCreator->CreateRod(m_Tackle.m_nReel, m_Tackle.m_nRod);
  // The depth sort: the angler (on the boat's frame) and the fish.
  m_world.MakeDepthSort(this);
  m_world.SortModel(m_lpBoatFrame);
  for (int i = 0; i < m_nFish; ++i) m_world.SortModel(m_lpFish[i]->GetFishMeshFrame());

  m_lpGameCamera = GameCameraProc::CreateGameCamera(this, m_world.GetOperator());
  m_lpGameCamera->m_pTopographiesUp = m_world.GetLake();
  m_lpGameCamera->m_pTopographiesDown = m_world.GetLake();
  m_lpGameCamera->m_pLureOperatorProc = m_lpLure;
  // The casting camera until the lure is in the water and the camera has
  // come to rest; then the retrieve camera (AimCameras).
  m_lpGameCamera->ChangeLogic(2, 0);
  m_lpGameCamera->m_fCameraEyeMoveRate = 0.2f;
  m_lpGameCamera->m_fCameraLookAtMoveRate = 0.2f;
  AimCameras();
  return true;
}

bool FishingSceneProc::BuildLake() {
  if (!m_world.BuildLake("fishing scene")) return false;
  BankCamera* camera = m_world.GetMainCamera();
  m_lpWaterEffects = LakeWaterEffects::Create(this, camera, m_world.GetWater(), lakemodel::kWaterY, 1.0f);

  // The shore is scenery only: a broken file leaves the lake without it.
  char why[160] = {};
  m_lpScenery = LakeScenery::Create(m_lpSceneryLoad, camera, nullptr, why, sizeof why);
  if (m_lpScenery == nullptr) std::fprintf(stderr, "fishing scene: no shore scenery: %s\n", why);
  return true;
}

bool FishingSceneProc::BuildFish() {
  m_lpFishCreator = FishCreator::Create(m_lpFishLoad, kFishSpecies, static_cast<CREATE_FISH_FLAG>(0),
                                        static_cast<CREATE_FISH_FLAG>(0));
  if (m_lpFishCreator == nullptr) return false;
  // The fish are seen through the water: the weather's under-water fog.
  float fmin = 0.0f, fmax = 0.0f, fnear = 0.0f, ffar = 0.0f;
  COLOR fc;
  m_world.GetWeather()->GetUnderWaterFog(&fmin, &fmax, &fnear, &ffar, &fc);
  m_lpFishCreator->SetAllFishUnderWaterFogSetting(fmin, fmax, fnear, ffar, fc.r, fc.g, fc.b);

  m_nFish = s_nFish;
  for (int i = 0; i < m_nFish; ++i) {
    const FishPlacing& p = kFishPlacing[i];
    FishOperatorProc* f = FishOperatorProc::CreateFishOperatorProc(this, m_world.GetMainCamera(), p.kind, m_lpFishLoad);
    if (f == nullptr) return false;
    f->SetWaterSurfaceY(lakemodel::kWaterY);
    f->SetTopographies(m_world.GetLake());
    f->SetLureOperatorProc(m_lpLure);
    // A fish holding the lure writes the line's end at its mouth.
    f->m_lpLineUpdateProc = m_lpLineUpdate;
    if (!f->DevelopFish(p.pos, p.kind, FishOperatorProc::FISHSIZE(p.length, p.weight, 0.0f, 0.0f), 0)) return false;
    f->ActiveFish();
    m_lpFish[i] = f;
  }
  for (int i = 0; i < m_nFish; ++i) {
    for (int j = 0; j < m_nFish; ++j) {
      if (i != j) m_lpFish[i]->SetFishOperatorProcVect(m_lpFish[j]);
    }
  }
  // Each mind after its body, so within a walk the body has moved before
  // its mind reads it.
  for (int i = 0; i < m_nFish; ++i) {
    FishParticularMindProc* m = FishParticularMindProc::CreateFishParticularMindProc(this, m_lpFish[i],
                                                                                     static_cast<unsigned int>(i));
    FishStatus s = m->GetFishStatus();
    s.m_nFishKind = kFishPlacing[i].kind;
    s.m_fLength = kFishPlacing[i].length;
    s.m_fWeight = kFishPlacing[i].weight;
    s.m_DaviPosi = kFishPlacing[i].pos;
    // The outing's fish are calm and hungry: the mood the scene gives them.
    s.m_fRelaxation = kFishRelaxation;
    s.m_fActivity = kFishActivity;
    s.m_fHunger = kFishHunger;
    s.m_bSetDataFlg = 1;
    m->SetFishStatus(s);
    m->SetBoatOperatorProc(&m_boat);
    m_lpMind[i] = m;
  }
  // The tackle was taken before the minds were made: they get its reel now.
  HandReel();
  m_boat.SetBoatPos(m_BoatPos);
  return true;
}

// ---- the frame -------------------------------------------------------------------------------

void FishingSceneProc::Play() {
  ++m_nPlayed;
  const ROAD before = m_nRoad;
  bool bCast = false, bAction = false, bActionHeld = false, bHook = false;
  ReadPad(&bCast, &bAction, &bActionHeld, &bHook);
  StepLureChange(&bCast);
  Direct(bHook);
  StepRoad(bCast, bAction, bActionHeld);
  AnglerFollows(before);
  BendRod();
  StepLostLures();
  LayLine();
  for (int i = 0; i < m_nFish; ++i) {
    if (m_lpMind[i] == nullptr || m_lpFish[i] == nullptr) continue;
    const POINT3D f = m_lpFish[i]->GetFishMeshFrame()->t;
    const float dx = f.x - m_BoatPos.x, dz = f.z - m_BoatPos.z;
    m_lpMind[i]->SetDistanceBoat(std::sqrt(dx * dx + dz * dz));
  }
  AimCameras();
  if (m_sounds.Done()) m_lakeSound.Place(m_world.GetOperator()->GetPosition(), m_world.GetOperator()->GetLookPos());
  StepSave();
  if (m_lpScenery != nullptr) m_lpScenery->Update();
  m_world.StepWater();
  // The scene's pictures are spent, but a catch under way (the fight, the
  // landing, its save) is played to its end first, and the lost-all-lures
  // notice stays until it has faded out. So is a sound bank
  // still loading: the driver reads only as blanks pass and holds the drive
  // meanwhile, and the next stage's start, which lets none pass while it
  // waits for its files, would wait for it for ever.
  const bool notice = (m_nLostLuresStep > 0 && m_nLostLuresStep < 4) ||
                      (m_lpLostLures != nullptr && m_lpLostLures->IsFadeMsgLostAllLures());
  const bool catching = m_nRoad == ROAD_FIGHT || m_nRoad == ROAD_LANDING || m_nSave == SAVE_RUNNING || notice;
  const bool over = OutingOver();
  if (!m_bOutingOver && over && !catching && m_sounds.Done()) {
    // The outing's save: the tackle fished with (and the day's catches)
    // reach the card, caught or not.
    m_bOutingOver = true;
    m_bOutingSave = true;
    m_nSave = SAVE_RUNNING;
    m_saveRun.Start(kSaveSlot);
  }
  if (m_bOutingOver && m_nSave != SAVE_RUNNING) LeaveScene();
}

bool FishingSceneProc::OutingOver() {
  if (!StandInSceneProc::PersonPlays()) return m_nPlayed >= GetPictures();
  const ControllerEx* pad = GetController(GameWork::Instance()->GetPlayerControllerType(PLAYER_1));
  if (pad != nullptr && (pad->m_nTriggerButton & StandInSceneProc::kGoOnButton) != 0) m_bEndAsked = true;
  // The game minutes since the first picture, across midnight if need be.
  uint8_t hour = 0, minute = 0, second = 0;
  GameWork::Instance()->m_gametime.GetTime(&hour, &minute, &second);
  const int now = 60 * hour + minute;
  if (m_nDayClock < 0) {
    // The day ends at the first kDayEndMinute after the outing began.
    m_nDayClock = now;
    m_nDayLength = (kDayEndMinute - now + 1440) % 1440;
    if (m_nDayLength == 0) m_nDayLength = 1440;
  }
  m_nDayMinutes += (now - m_nDayClock + 1440) % 1440;
  m_nDayClock = now;
  return m_bEndAsked || m_nDayMinutes >= m_nDayLength;
}

void FishingSceneProc::ReadPad(bool* lpbCast, bool* lpbAction, bool* lpbActionHeld, bool* lpbHook) {
  m_fReel = 0.0f;
  const ControllerEx* pad = GetController(GameWork::Instance()->GetPlayerControllerType(PLAYER_1));
  if (pad == nullptr) return;
  // The engine's own gestures: circle on a pad, a forward swing of a reel
  // controller casts.
  *lpbCast = pad->m_bCasting != 0;
  // The hook set: circle again, or a backward jerk of a reel controller.
  *lpbHook = pad->m_bHooking != 0;
  *lpbAction = (pad->m_nTriggerButton & kActionButton) != 0;
  // The lure finds the press's edge itself from the button as it is.
  *lpbActionHeld = (pad->m_nPressButton & kActionButton) != 0;
  // The reel: right-stick circles on an analog pad or the reel of a reel
  // controller, else square held at a fixed speed.
  float reel = pad->m_fRetrieveRate;
  if ((pad->m_nPressButton & kReelButton) != 0 && reel < kButtonReel) reel = kButtonReel;
  m_fReel = reel < 0.0f ? 0.0f : (reel > 1.0f ? 1.0f : reel);
}

void FishingSceneProc::StepRoad(bool bCast, bool bAction, bool bActionHeld) {
  ++m_nRoadPictures;
  const auto reach = [this](int* lpMilestone) {
    if (*lpMilestone == 0) *lpMilestone = m_nPlayed;
  };
  const POINT3D none(0.0f, 0.0f, 0.0f, 1.0f);
  const POINT3D tip = RodTip();
  switch (m_nRoad) {
    case ROAD_HOLD: {
      // The lure hangs a little under the rod tip.
      const POINT3D hang(tip.x, tip.y - kHangLength, tip.z, 1.0f);
      m_fLineOut = kHangLength;
      // A fish that let the lure go after the scene took it back may have
      // put it in the water again: it hangs.
      if (m_lpLure->m_nLureTransState != LureOperatorProc::LTRANS_BEFORE_CASTING) m_lpLure->SetLureCastingMode();
      m_lpLure->SetLurePosition(hang);
      if (bCast) {
        m_nRoad = ROAD_CAST;
        m_nRoadPictures = 0;
        m_CastFrom = hang;
        m_CastTo = AimCast(s_bCastPoint ? POINT3D(s_fCastX, lakemodel::kWaterY, s_fCastZ, 1.0f)
                                        : POINT3D(kLurePos.x, lakemodel::kWaterY, kLurePos.z, 1.0f));
        m_lpLure->SetLureTransState(LureOperatorProc::LTRANS_CASTING);
        reach(&m_milestones.cast);
        ++m_milestones.casts;
        for (int i = 0; i < m_nFish; ++i) m_lpMind[i]->SetThoughtStep(FishParticularMindProc::FTS2_CASTING);
      }
      FeedLure(none, false);
      break;
    }
    case ROAD_CAST: {
      // The scene flies the cast: a rising arc from the rod to the cast
      // point, the line paying out behind it; the lure reaches the water
      // in the flight's last picture (the operator takes the splash from
      // that crossing).
      const float u = static_cast<float>(m_nRoadPictures) / static_cast<float>(kCastPictures);
      const float ax = m_CastTo.x - m_CastFrom.x, az = m_CastTo.z - m_CastFrom.z;
      const float lift = 4.0f * kCastArc * std::sqrt(ax * ax + az * az) * u * (1.0f - u);
      const POINT3D at(m_CastFrom.x + ax * u, m_CastFrom.y + (m_CastTo.y - m_CastFrom.y) * u + lift,
                       m_CastFrom.z + az * u, 1.0f);
      const float dx = at.x - tip.x, dy = at.y - tip.y, dz = at.z - tip.z;
      m_fLineOut = std::sqrt(dx * dx + dy * dy + dz * dz);
      m_lpLure->SetLurePosition(at);
      FeedLure(none, false);
      if (m_nRoadPictures < kCastPictures) break;
      // Touchdown: the splash rings the surface; the lure is the
      // operator's now, on the line it flew out; the fish may notice it.
      m_nRoad = ROAD_WATER;
      m_nRoadPictures = 0;
      m_nSnagPictures = 0;
      m_lpLure->SetLureRetrieveMode();
      reach(&m_milestones.touchdown);
      if (m_lpWaterEffects != nullptr) m_lpWaterEffects->Touchdown(m_CastTo, 1.0f);
      for (int i = 0; i < m_nFish; ++i) m_lpMind[i]->SetThoughtStep(FishParticularMindProc::FTS2_RETRIEVE);
      break;
    }
    case ROAD_FIGHT:
      // The fish holds the lure: it places it and lets line out.
      m_fLineOut = m_lpLure->GetLureNowLineLength();
      FeedLure(none, false);
      Fight();
      break;
    case ROAD_LANDING:
      m_fLineOut = m_lpLure->GetLureNowLineLength();
      FeedLure(none, false);
      Land(bAction);
      break;
    case ROAD_WATER:
      StepWater(bAction, bActionHeld);
      break;
  }
  const LureOperatorProc* l = m_lpLure;
  if (m_nRoad == ROAD_WATER && l->m_bHitAtari != 0 && l->m_bFishBiteLureFlag == 0) reach(&m_milestones.contact);
  for (int i = 0; i < m_nFish; ++i) {
    if (m_lpMind[i]->GetThoughtStep() == FishParticularMindProc::FTS2_TO_NOTICE) reach(&m_milestones.notice);
  }
}

void FishingSceneProc::StepWater(bool bAction, bool bActionHeld) {
  const auto reach = [this](int* lpMilestone) {
    if (*lpMilestone == 0) *lpMilestone = m_nPlayed;
  };
  const POINT3D tip = RodTip();
  if (LureHeld()) {
    // A fish holds the lure: it places it, and the line follows it out.
    m_fLineOut = m_lpLure->GetLureNowLineLength();
    FeedLure(POINT3D(0.0f, 0.0f, 0.0f, 1.0f), false);
    return;
  }
  // Where the line's end is, physically (the shown models ease after
  // that): the lure, or on a rig whose sinker sits ahead of it on the line
  // (Texas, Carolina, split shot) the sinker, which the line holds while
  // the lure trails on its leader (the lure's own target is not moved
  // then).
  const int rig = m_lpLure->m_nRigKind;
  const bool sinkerAhead = rig >= RK_TEXAS_RIG && rig <= RK_SPRIT_SHOT_RIG && m_lpLure->m_smpRigMeshFrame != nullptr;
  const POINT3D at = sinkerAhead ? m_lpLure->m_SinkerTargetPos : m_lpLure->GetLureTargetPos();
  const float dx = tip.x - at.x, dy = tip.y - at.y, dz = tip.z - at.z;
  const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
  POINT3D pull(0.0f, 0.0f, 0.0f, 1.0f);
  if (m_fReel > 0.0f) {
    reach(&m_milestones.retrieve);
    const float step = kReelSpeed * m_fReel;
    if (dist > m_fLineOut + kSnagStretch) {
      // Something holds the lure: the reel turns, the line does not come.
      ++m_nSnagPictures;
    } else {
      m_nSnagPictures = 0;
      m_fLineOut = m_fLineOut > step ? m_fLineOut - step : 0.0f;
    }
    // The reel's pull on the lure, toward the rod tip.
    if (dist > LureOperatorProc::kZeroVector) pull = POINT3D(dx / dist * step, dy / dist * step, dz / dist * step, 1.0f);
  }
  if (bAction && m_lpLure->GetLureMeshFrame(false)->t.y <= lakemodel::kWaterY) {
    // The rod's sweep takes in line at once; the taut line jerks the lure.
    reach(&m_milestones.action);
    m_fLineOut = m_fLineOut > kActionLine ? m_fLineOut - kActionLine : 0.0f;
  }
  const POINT3D before = m_lpLure->GetLureMeshFrame(false)->t;
  FeedLure(pull, bActionHeld);
  const POINT3D after = m_lpLure->GetLureMeshFrame(false)->t;
  if (m_lpWaterEffects != nullptr) m_lpWaterEffects->LureMoved(before, after);
  if (m_nSnagPictures >= kSnagPictures) {
    // Held too long: the angler pulls the lure free and reels in.
    reach(&m_milestones.snag);
    m_nTaker = -1;
    BackToHand();
    return;
  }
  // The line is in: the lure hangs under the rod tip again.
  if (m_fLineOut <= tip.y - lakemodel::kWaterY + kInHandSlack) {
    m_nTaker = -1;
    BackToHand();
  }
}

float FishingSceneProc::SampleBed(float x, float z) const {
  // The lake set's ground under the point, probed from above the banks;
  // far below when the set has none there.
  POINT3D from(x, 100.0f, z, 1.0f);
  Topography* piece = m_world.GetLake() != nullptr ? m_world.GetLake()->GetCurrentTopography(&from) : nullptr;
  if (piece == nullptr) return -1000.0f;
  piece->CheckHeight(&from);
  piece->BeginHeightInfoIterator();
  Colobstacle hit;
  return piece->LetHeightInfo(&hit) ? hit.m_CrossPos.y : -1000.0f;
}

void FishingSceneProc::LeaveScene() {
  m_nStep = STEP_LEFT;
  BookTheDay();
  Stage::SetStageNo(Tour::PickNext(TOURNAMENT_STAGE));
  StageManager::Instance()->LeaveStage();
}
