// The fishing scene's director: what the scene decides between the pieces
// once a fish has noticed the lure. The minds want, the scene grants; the
// fish bites and holds the lure, the scene sets the hook when the pad asks
// within the fish's window; the scene runs the fight (reel, stamina, line
// tension) and the landing through the fish's own operations, records the
// catch in GameWork and saves it. The rules the scene decides itself are
// in docs/fishing.md.
#include <cmath>
#include <cstdio>

#include "stage/tournament/process/fishingsceneproc.h"

#include "stage/union/process/effect/lakewatereffects.h"
#include "stage/union/classes/fishmotion.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/fishparticularmindproc.h"
#include "stage/union/process/gamecameraproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/meshframe.h"
#include "system_davi/fishingresult.h"
#include "system_davi/gamework.h"
#include "system_davi/livewell.h"
#include "system/random.h"

namespace {

FishingSceneProc::Catch s_aCatch[FishingSceneProc::kCatchLogSize];
int s_nCatch = 0;
float s_fLineStrength = 0.0f;
int s_nLandingMissChance = -1;
// The gills washes and side swims the fight under way has played.
uint16_t s_nFightGillsWashes = 0;
uint16_t s_nFightSideSwims = 0;

void LogCatch(FishingSceneProc::Catch c) {
  if (s_nCatch >= FishingSceneProc::kCatchLogSize) return;
  c.gillsWashes = s_nFightGillsWashes;
  c.sideSwims = s_nFightSideSwims;
  s_aCatch[s_nCatch++] = c;
}

// The line's pound test by reel, in grams.
float LineStrength(REEL_KIND reel) {
  static const float kPounds[REEL_KIND_MAX] = {4, 5, 6, 8, 10, 8, 10, 12, 14, 16};
  const float lb = reel < REEL_KIND_MAX ? kPounds[reel] : kPounds[0];
  return lb * 453.6f;
}

// A landing motion has played to its end (bounded, should its end not
// come).
bool LandingMotionOver(const FishOperatorProc* f, int nPictures) {
  const FishMotion* motion = f->GetFishMotion();
  return motion == nullptr || motion->IsFishMotionEnd() ||
         motion->GetMotionFrameCtr() + 1.0f >= static_cast<float>(motion->GetMotionMaxNumFrame()) || nPictures > 400;
}

// The live well: at the boat's stern, behind the angler (the boat heads
// -z), at his waist; the live-well path is based under it at the water
// line (it looks about 4 over its base), turned to the boat's heading.
const POINT3D kLiveWellPlace(0.0f, 3.5f, 6.0f, 0.0f);
constexpr float kLiveWellYaw = 180.0f;

const char* KindName(FISH_KIND k) {
  static const char* const kNames[FK_MAXNUM] = {"largemouth", "florida-largemouth", "smallmouth", "spotted",
                                                "bluegill",   "rainbow-trout",      "channel-catfish"};
  return k < FK_MAXNUM ? kNames[k] : "unknown";
}

}  // namespace

void FishingSceneProc::SetLineStrength(float fGrams) { s_fLineStrength = fGrams > 0.0f ? fGrams : 0.0f; }
float FishingSceneProc::GetLineStrength() {
  return s_fLineStrength > 0.0f ? s_fLineStrength : LineStrength(GameWork::Instance()->GetNowTackle(PLAYER_1)->m_nReel);
}

void FishingSceneProc::SetLandingMissChance(int nPercent) { s_nLandingMissChance = nPercent < 0 ? -1 : nPercent; }

int FishingSceneProc::GetCatchCount() { return s_nCatch; }
const FishingSceneProc::Catch* FishingSceneProc::GetCatch(int i) {
  return i >= 0 && i < s_nCatch ? &s_aCatch[i] : nullptr;
}
void FishingSceneProc::ResetCatchLog() { s_nCatch = 0; }

void FishingSceneProc::FormatCatches(char* lpBuf, unsigned nSize) {
  if (lpBuf == nullptr || nSize == 0) return;
  lpBuf[0] = '\0';
  if (s_nCatch == 0) {
    std::snprintf(lpBuf, nSize, "none");
    return;
  }
  unsigned used = 0;
  const auto put = [&](const char* lpFormat, auto... args) {
    if (used >= nSize) return;
    const int n = std::snprintf(lpBuf + used, nSize - used, lpFormat, args...);
    used = n < 0 ? nSize : used + static_cast<unsigned>(n);
  };
  for (int i = 0; i < s_nCatch; ++i) {
    const Catch& c = s_aCatch[i];
    put("%s%s:", i > 0 ? "," : "", KindName(c.kind));
    if (c.missed) {
      put("%s", "missed");
    } else {
      put("%ug", static_cast<unsigned>(c.grams));
    }
    if (c.gillsWashes > 0) put(":gills%u", static_cast<unsigned>(c.gillsWashes));
    if (c.sideSwims > 0) put(":side%u", static_cast<unsigned>(c.sideSwims));
  }
}

bool FishingSceneProc::LureHeld() const {
  if (m_nTaker < 0) return false;
  const FishOperatorProc* f = m_lpFish[m_nTaker];
  return f->IsBiteLure() || f->GetFishState() == FishOperatorProc::FISH_STATE_FIGHTING;
}

void FishingSceneProc::Direct(bool bHook) {
  if (m_nRoad != ROAD_WATER) return;
  const auto reach = [this](int* lpMilestone) {
    if (*lpMilestone == 0) *lpMilestone = m_nPlayed;
  };
  // Every wish is granted as it comes, the bite to one fish at a time (the
  // first to want it while no other holds or goes for the lure).
  for (int i = 0; i < m_nFish; ++i) {
    FishParticularMindProc* mind = m_lpMind[i];
    if (mind->GetThoughtStep() != FishParticularMindProc::FTS2_TO_NOTICE) continue;
    const FISH_ORDER_KIND order = mind->GetJudge().m_NowStatus;
    if (order == FOK_WANT_TO_MOVING_LURE || order == FOK_WANT_TO_MOVING_LURE2) {
      if (mind->SetFishOrderMoveToLure()) reach(&m_milestones.approach);
      mind->SetOrder(FOK_MOVE_TO_LURE);
    } else if (order == FOK_WANT_TO_BAIT_LURE && m_nTaker < 0) {
      if (mind->SetFishOrderBaitLure()) {
        m_nTaker = i;
        reach(&m_milestones.approach);
      }
      mind->SetOrder(FOK_BAIT_LURE);
    }
  }
  if (m_nTaker < 0) return;

  FishOperatorProc* f = m_lpFish[m_nTaker];
  const FishOperatorProc::FISH_TOLURE_TRANS_STEP step = f->GetFishToLureTransState();
  const FishMotion* motion = f->GetFishMotion();
  if (f->m_nFishMotionKind == FMK_BAIT_LURE) {
    reach(&m_milestones.biteMotion);
    const float ctr = motion != nullptr ? motion->GetMotionFrameCtr() : 0.0f;
    if (step == FishOperatorProc::FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT && ctr >= 6.0f && ctr < 12.0f) {
      reach(&m_milestones.biteTest);
    }
  }
  if (f->GetFishState() != FishOperatorProc::FISH_STATE_TOLURE ||
      (step != FishOperatorProc::FISH_TOLURE_TRANS_TOBAIT &&
       step != FishOperatorProc::FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT &&
       step != FishOperatorProc::FISH_TOLURE_TRANS_WAIT_HOOKING)) {
    // A missed bite or a fish that gave up: the lure is free again.
    m_nTaker = -1;
    return;
  }
  if (step != FishOperatorProc::FISH_TOLURE_TRANS_WAIT_HOOKING) return;
  if (f->GetFishHookState() != FishOperatorProc::FISH_HOOK_WAIT) {
    // The window closed without a hook set: the fish spits the lure out,
    // a soft bait torn off the hook, and the angler reels in to cast again.
    reach(&m_milestones.spit);
    LoseSoftBait();
    m_nTaker = -1;
    BackToHand();
    return;
  }
  reach(&m_milestones.window);
  if (!bHook) return;
  // Before the fish's own step of this picture, which turns it to fighting.
  f->SetHookOn();
  reach(&m_milestones.hookSet);
  if (m_lpWaterEffects != nullptr) m_lpWaterEffects->FishStrike(f->GetFishMeshFrame()->t);
  if (m_milestones.hookWait < 0) m_milestones.hookWait = f->m_ushHookingWaitTimer;
  m_lpMind[m_nTaker]->SetThoughtStep(FishParticularMindProc::FTS2_FIGHTING);
  for (int i = 0; i < m_nFish; ++i) {
    if (i != m_nTaker) m_lpMind[i]->SetThoughtStep(FishParticularMindProc::FTS2_TEMP_INTERVAL);
  }
  m_nRoad = ROAD_FIGHT;
  m_nRoadPictures = 0;
  m_nOverPictures = 0;
  m_nFightAction = FIGHT_ACTION_NONE;
  m_bFightActionBegun = false;
  m_nFightActionPictures = 0;
  s_nFightGillsWashes = 0;
  s_nFightSideSwims = 0;
  if (m_lpGameCamera != nullptr) {
    m_lpGameCamera->ChangeLogic(4, 0);
    m_lpGameCamera->m_bEnableCameraHit = 1;
  }
}

void FishingSceneProc::Fight() {
  if (m_nTaker < 0) {
    BackToHand();
    return;
  }
  FishOperatorProc* f = m_lpFish[m_nTaker];
  if (f->GetFishState() == FishOperatorProc::FISH_STATE_FIGHTING && m_milestones.fighting == 0) {
    m_milestones.fighting = m_nPlayed;
  }
  float stamina = f->GetFishStamina() - kStaminaDrain * (0.5f + m_fReel);
  if (stamina < 0.0f) stamina = 0.0f;
  f->SetFishStamina(stamina);

  const float tension = f->GetFishWeight() * (0.5f + 0.5f * stamina) * (0.5f + m_fReel);
  m_nOverPictures = tension > GetLineStrength() ? m_nOverPictures + 1 : 0;
  if (m_nOverPictures >= kBreakPictures) {
    if (m_milestones.lineBreak == 0) m_milestones.lineBreak = m_nPlayed;
    LoseLure();
    f->DisconnectedFish(true);
    m_lpMind[m_nTaker]->SetThoughtStep(FishParticularMindProc::FTS2_WAIT_FOR_ORDERS);
    m_nTaker = -1;
    BackToHand();
    return;
  }

  // The reel draws the fish toward the rod tip across the water; the fish
  // runs the other way, slower as it tires, a few units under the surface.
  const POINT3D tip = RodTip();
  const POINT3D at = f->GetFishMeshFrame()->t;
  const float dx = tip.x - at.x, dz = tip.z - at.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  if (d < kLandingDistance) {
    Matrix player;
    AnglerMatrix(&player);
    f->SetPlayerMatrix(player);
    f->SetFishLanding();
    m_milestones.landing = m_milestones.landing == 0 ? m_nPlayed : m_milestones.landing;
    m_nRoad = ROAD_LANDING;
    m_nLandingStep = 0;
    m_nLandingPictures = 0;
    m_bLandingJerked = false;
    if (m_lpGameCamera != nullptr) m_lpGameCamera->ChangeLogic(5, 0);
    return;
  }
  const float ux = dx / d, uz = dz / d;
  const float pull = kFightReel * m_fReel;
  if (pull > 0.0f) f->ToMoveFish(POINT3D(ux * pull, 0.0f, uz * pull, 0.0f));
  // It runs deep (a gills wash or a side swim can be asked of it only well
  // under the surface), and rises toward the surface once one is asked:
  // the motion begins as it comes up.
  DirectFightAction(f, stamina);
  float depth = kFightDepth * f->GetScale();
  if (depth < kFightMinDepth) depth = kFightMinDepth;
  const float surface = f->m_fWaterSurface_Y;
  const float bed = SampleBed(at.x - ux * 30.0f, at.z - uz * 30.0f);
  const bool rise = m_nFightAction != FIGHT_ACTION_NONE;
  float y = rise ? surface - kFightRiseTo : surface - depth;
  if (y < bed + 2.0f) y = bed + 2.0f;
  float run = kFightRun * stamina > 0.05f ? kFightRun * stamina : 0.05f;
  if (rise && run < kFightRiseSpeed) run = kFightRiseSpeed;
  f->SetTracePointKind(FishOperatorProc::FTRACE_KIND_NO_STOP);
  f->SetTracePoint(POINT3D(at.x - ux * 30.0f, y, at.z - uz * 30.0f, 1.0f), run, 0.0f, 0.0f);
}

void FishingSceneProc::DirectFightAction(FishOperatorProc* f, float stamina) {
  if (m_nFightAction != FIGHT_ACTION_NONE) {
    // A gills wash or a side swim asked: wait for its motion to begin, then
    // to end; one that does not begin in time is dropped. Either way its
    // flag is cleared before the next request, which it would refuse.
    ++m_nFightActionPictures;
    const bool gills = m_nFightAction == FIGHT_ACTION_GILLS_WASH;
    const bool plays = gills ? f->IsFishGillsWash() : f->IsFishSideSwim();
    if (plays && !m_bFightActionBegun) {
      m_bFightActionBegun = true;
      int* milestone = gills ? &m_milestones.gillsWash : &m_milestones.sideSwim;
      if (*milestone == 0) *milestone = m_nPlayed;
      uint16_t* count = gills ? &s_nFightGillsWashes : &s_nFightSideSwims;
      if (*count < UINT16_MAX) ++*count;
    }
    const bool over = m_bFightActionBegun ? !plays : m_nFightActionPictures > kFightRisePictures;
    if (!over) return;
    f->ResetActionFlag();
    m_nFightAction = FIGHT_ACTION_NONE;
    m_bFightActionBegun = false;
    m_nFightActionPictures = 0;
    return;
  }
  if (m_nRoadPictures % kFightActionPictures != 1) return;
  f->ResetActionFlag();
  // A strong fish shakes its head now and then (one time in three) and
  // otherwise runs; a tired one swims on its side two times in three.
  // A request the fish refuses (not deep enough) falls back to a run.
  const unsigned draw = MaxRand(3);
  if (stamina > 0.5f) {
    if (draw == 0 && f->SetFishGillsWash()) {
      m_nFightAction = FIGHT_ACTION_GILLS_WASH;
      return;
    }
  } else if (draw < 2 && f->SetFishSideSwim(kFightActionPictures + MaxRand(kFightActionPictures))) {
    m_nFightAction = FIGHT_ACTION_SIDE_SWIM;
    return;
  }
  f->SetFishFightingAction();
}

void FishingSceneProc::Land(bool bAction) {
  if (m_nTaker < 0) {
    BackToHand();
    return;
  }
  FishOperatorProc* f = m_lpFish[m_nTaker];
  ++m_nLandingPictures;
  if (bAction && m_nLandingStep < 2) m_bLandingJerked = true;
  switch (m_nLandingStep) {
    case 0:
      if (m_nLandingPictures < kLandingSwimPictures) break;
      f->SetFishLandingLoop();
      m_nLandingStep = 1;
      m_nLandingPictures = 0;
      break;
    case 1: {
      if (m_nLandingPictures < kLandingLoopPictures) break;
      // The angler lifts the fish, and the camera plays the landing path of
      // its kind around him. His landing step moved him to the boat's side:
      // the fish is lifted in his frame there. A fish with strength left
      // may wriggle free (docs/fishing.md): the more it has, the likelier;
      // a played-out fish never does, unless the angler jerked his rod as
      // it came to the boat. The draw is made either way, so a jerk
      // changes nothing else of the run.
      const float stamina = f->GetFishStamina();
      const unsigned chance = s_nLandingMissChance >= 0
                                  ? static_cast<unsigned>(s_nLandingMissChance)
                                  : static_cast<unsigned>(kLandingMissByStamina * stamina);
      m_bLandingMiss = MaxRand(100) < chance || (s_nLandingMissChance < 0 && m_bLandingJerked);
      m_bLandingJerked = false;
      if (m_bLandingMiss) {
        StartLandingPath(f->SetFishLandingMiss());
        // Nothing in his hands to hold up after his step.
        m_bAfterLanding = true;
        if (m_milestones.landingMiss == 0) m_milestones.landingMiss = m_nPlayed;
        const FishingResultData d = f->GetFishingResultData();
        Catch missed{d.m_FishKind, d.m_FishWeight.GetGram(), d.m_FishLength.GetMiliMeter()};
        missed.missed = true;
        LogCatch(missed);
      } else {
        StartLandingPath(f->SetFishLandingOK(m_lpAngler != nullptr && m_lpAngler->IsWoman()));
      }
      Matrix player;
      AnglerMatrix(&player);
      f->SetPlayerMatrix(player);
      m_nLandingStep = 2;
      m_nLandingPictures = 0;
      break;
    }
    case 2: {
      if (!LandingMotionOver(f, m_nLandingPictures)) break;
      if (m_bLandingMiss) {
        // It drops back into the water and swims free; the lure is out of
        // its mouth and back in the angler's hand.
        f->ActiveFish();
        m_lpMind[m_nTaker]->SetThoughtStep(FishParticularMindProc::FTS2_WAIT_FOR_ORDERS);
        m_bLandingMiss = false;
        m_nTaker = -1;
        BackToHand();
        break;
      }
      // Into the live well: its motion of the fish's size, then the catch.
      f->SetFishToLiveWell();
      if (m_milestones.toLiveWell == 0) m_milestones.toLiveWell = m_nPlayed;
      m_nLandingStep = 3;
      m_nLandingPictures = 0;
      break;
    }
    default: {
      if (!LandingMotionOver(f, m_nLandingPictures)) break;
      RecordCatch(f);
      ShowLiveWell(f);
      m_nTaker = -1;
      BackToHand();
      break;
    }
  }
}

void FishingSceneProc::ShowLiveWell(FishOperatorProc* f) {
  // The body that was landed is a fresh fish again, then the catch in the
  // live well: its kind, size and skin, in the well's setting (still, its
  // motion repeating, no collision) and wearing its live-well model.
  const FishingResultData d = f->GetFishingResultData();
  const FishOperatorProc::FISHSIZE size = f->GetFishSize();
  f->FishInitialize();
  f->SetLiveWellSetting();
  const POINT3D at(m_BoatPos.x + kLiveWellPlace.x, m_BoatPos.y + kLiveWellPlace.y, m_BoatPos.z + kLiveWellPlace.z,
                   1.0f);
  if (!f->DevelopFish(at, d.m_FishKind, size, d.m_byFishTexNo)) {
    f->FreezeFish();
    return;
  }
  // Held still there: the well's setting keeps the body at its own
  // translation.
  f->t = at;
  if (m_milestones.liveWell == 0) m_milestones.liveWell = m_nPlayed;
  // The live-well view: the game camera's live-well path about it, until
  // it ends or the angler casts again.
  if (m_lpGameCamera == nullptr) return;
  m_lpGameCamera->SetBasePos(Vector(POINT3D(at.x, m_BoatPos.y, at.z, 1.0f), 1.0f));
  m_lpGameCamera->m_fBaseRot_Y = kLiveWellYaw;
  m_lpGameCamera->m_bStopDemoCamera = 0;
  m_lpGameCamera->SetPlayDemoCamera(GameCameraProc::DEMO_CAMERA_LIVEWELL0);
  m_lpGameCamera->ChangeLogic(6, 0);
  m_bLandingPath = true;
  m_bAfterLanding = true;
}

void FishingSceneProc::RecordCatch(FishOperatorProc* lpFish) {
  GameWork* gw = GameWork::Instance();
  const FishingResultData d = lpFish->GetFishingResultData();
  FishingResult r;
  r.m_nFishKind = d.m_FishKind;
  r.m_weights = d.m_FishWeight;
  r.m_lengthesMeasure = d.m_FishLength;
  r.m_fWidth_X = d.m_fFishWidth_X;
  r.m_fWidth_Y = d.m_fFishWidth_Y;
  r.m_nLure = d.m_LureKind;
  r.m_nRig = d.m_RigKind;
  r.m_nLine = gw->GetNowTackle(PLAYER_1)->m_nReel;
  r.m_nLake = gw->m_nLake;
  r.m_nMonth = gw->m_nMonth;
  r.m_nWeather = gw->m_nWeather;
  r.m_nTournament = gw->m_nTournament;
  r.m_byFishTexNum = d.m_byFishTexNo;
  gw->GetLiveWell(PLAYER_1)->PushBack(&r);
  gw->SetTournamentFishData(r.m_nFishKind, r.m_weights);
  LogCatch(Catch{r.m_nFishKind, r.m_weights.GetGram(), r.m_lengthesMeasure.GetMiliMeter()});
  ++m_nCatches;
  EstimatePlace();
  if (m_milestones.caught == 0) m_milestones.caught = m_nPlayed;
  // Unhooking the fish tears a soft bait off, before the save keeps the box.
  LoseSoftBait();
  // The save point: the card operations run in the frames that follow.
  m_nSave = SAVE_RUNNING;
  m_saveRun.Start(kSaveSlot);
}

void FishingSceneProc::StepSave() {
  if (m_nSave != SAVE_RUNNING) return;
  SAVE result = SAVE_RUNNING;
  switch (m_saveRun.Step()) {
    case SaveRun::WRITTEN: result = SAVE_WRITTEN; break;
    case SaveRun::NO_CARD: result = SAVE_NO_CARD; break;
    case SaveRun::FAILED: result = SAVE_FAILED; break;
    default: return;
  }
  m_nSave = result;
  // The milestone is the catch's save point, not the outing's end.
  if (m_milestones.saved == 0 && !m_bOutingSave) m_milestones.saved = m_nPlayed;
}

void FishingSceneProc::BackToHand() {
  m_nRoad = ROAD_HOLD;
  m_nRoadPictures = 0;
  m_nOverPictures = 0;
  m_nLandingStep = 0;
  m_bEndMoveSeen = false;
  m_nFightAction = FIGHT_ACTION_NONE;
  m_bLandingMiss = false;
  m_bLandingJerked = false;
  if (m_milestones.inHand == 0) m_milestones.inHand = m_nPlayed;
  for (int i = 0; i < m_nFish; ++i) {
    m_lpMind[i]->InitFishReturnCasting();
    m_lpMind[i]->SetJudgementStepInit();
    m_lpMind[i]->SetThoughtStep(FishParticularMindProc::FTS2_CASTING);
  }
  // The lure hangs from the rod tip again: out of every fish's mouth, no
  // collision, shown, its line end its own.
  m_lpLure->SetLureCastingMode();
  m_fLineOut = kHangLength;
  m_nSnagPictures = 0;
  if (m_lpGameCamera != nullptr) {
    m_lpGameCamera->m_bEnableCameraHit = 0;
    // A landing path plays on to its end.
    if (!m_bLandingPath) m_lpGameCamera->ChangeLogic(2, 0);
  }
}
