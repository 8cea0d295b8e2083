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
#include "system_davi/savedata.h"

namespace {

FishingSceneProc::Catch s_aCatch[FishingSceneProc::kCatchLogSize];
int s_nCatch = 0;
float s_fLineStrength = 0.0f;

// The line's pound test by reel, in grams.
float LineStrength(REEL_KIND reel) {
  static const float kPounds[REEL_KIND_MAX] = {4, 5, 6, 8, 10, 8, 10, 12, 14, 16};
  const float lb = reel < REEL_KIND_MAX ? kPounds[reel] : kPounds[0];
  return lb * 453.6f;
}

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
  for (int i = 0; i < s_nCatch && used < nSize; ++i) {
    const int n = std::snprintf(lpBuf + used, nSize - used, "%s%s:%ug", i > 0 ? "," : "", KindName(s_aCatch[i].kind),
                                static_cast<unsigned>(s_aCatch[i].grams));
    if (n < 0) break;
    used += static_cast<unsigned>(n);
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
    // and the angler reels in to cast again.
    reach(&m_milestones.spit);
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
    if (m_lpGameCamera != nullptr) m_lpGameCamera->ChangeLogic(5, 0);
    return;
  }
  const float ux = dx / d, uz = dz / d;
  const float pull = kFightReel * m_fReel;
  if (pull > 0.0f) f->ToMoveFish(POINT3D(ux * pull, 0.0f, uz * pull, 0.0f));
  const float bed = SampleBed(at.x - ux * 30.0f, at.z - uz * 30.0f);
  float y = at.y < -3.0f ? at.y : -3.0f;
  if (y < bed + 2.0f) y = bed + 2.0f;
  const float run = kFightRun * stamina > 0.05f ? kFightRun * stamina : 0.05f;
  f->SetTracePointKind(FishOperatorProc::FTRACE_KIND_NO_STOP);
  f->SetTracePoint(POINT3D(at.x - ux * 30.0f, y, at.z - uz * 30.0f, 1.0f), run, 0.0f, 0.0f);
  // A fighting action every two seconds while the fish has strength.
  if (stamina > 0.0f && m_nRoadPictures % 60 == 1) f->SetFishFightingAction();
}

void FishingSceneProc::Land() {
  if (m_nTaker < 0) {
    BackToHand();
    return;
  }
  FishOperatorProc* f = m_lpFish[m_nTaker];
  ++m_nLandingPictures;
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
      // the fish is lifted in his frame there.
      StartLandingPath(f->SetFishLandingOK(m_lpAngler != nullptr && m_lpAngler->IsWoman()));
      Matrix player;
      AnglerMatrix(&player);
      f->SetPlayerMatrix(player);
      m_nLandingStep = 2;
      m_nLandingPictures = 0;
      break;
    }
    default: {
      // The landing motion to its end (bounded, should its end not come).
      const FishMotion* motion = f->GetFishMotion();
      const bool end = motion == nullptr || motion->IsFishMotionEnd() ||
                       motion->GetMotionFrameCtr() + 1.0f >= static_cast<float>(motion->GetMotionMaxNumFrame()) ||
                       m_nLandingPictures > 400;
      if (!end) break;
      RecordCatch(f);
      f->FreezeFish();
      m_nTaker = -1;
      BackToHand();
      break;
    }
  }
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
  if (s_nCatch < kCatchLogSize) {
    s_aCatch[s_nCatch++] = Catch{r.m_nFishKind, r.m_weights.GetGram(), r.m_lengthesMeasure.GetMiliMeter()};
  }
  ++m_nCatches;
  if (m_milestones.caught == 0) m_milestones.caught = m_nPlayed;
  // The save point: the card operations run in the frames that follow.
  m_nSave = SAVE_RUNNING;
  m_nSaveStep = 0;
}

void FishingSceneProc::StepSave() {
  if (m_nSave != SAVE_RUNNING) return;
  SaveData* sd = SaveData::Instance();
  const auto finish = [this](SAVE result) {
    m_nSave = result;
    if (m_milestones.saved == 0) m_milestones.saved = m_nPlayed;
  };
  const auto ended = [finish](SaveData::RESULT r) {
    finish(r == SaveData::RESULT_NOMEMORYCARD ? SAVE_NO_CARD : SAVE_FAILED);
  };
  switch (m_nSaveStep) {
    case 0:
      // The committed tables take the outing's catch; is there a save file?
      GameWork::Instance()->CommitByMode();
      if (sd->Start(SaveData::STEP_ISEXIST, kSaveSlot)) m_nSaveStep = 1;
      break;
    case 1:
      if (!sd->IsIdle()) break;
      if (sd->GetResult() == SaveData::RESULT_SUCCESS) {
        if (sd->Start(SaveData::STEP_SAVE, kSaveSlot)) m_nSaveStep = 3;
      } else if (sd->GetResult() == SaveData::RESULT_NOMEMORYCARD) {
        ended(SaveData::RESULT_NOMEMORYCARD);
      } else if (sd->Start(SaveData::STEP_CREATE, kSaveSlot)) {
        m_nSaveStep = 2;
      }
      break;
    case 2:
      if (!sd->IsIdle()) break;
      if (sd->GetResult() != SaveData::RESULT_SUCCESS) {
        ended(sd->GetResult());
      } else if (sd->Start(SaveData::STEP_SAVE, kSaveSlot)) {
        m_nSaveStep = 3;
      }
      break;
    default:
      if (!sd->IsIdle()) break;
      if (sd->GetResult() == SaveData::RESULT_SUCCESS) {
        finish(SAVE_WRITTEN);
      } else {
        ended(sd->GetResult());
      }
      break;
  }
}

void FishingSceneProc::BackToHand() {
  m_nRoad = ROAD_HOLD;
  m_nRoadPictures = 0;
  m_nOverPictures = 0;
  m_nLandingStep = 0;
  m_bEndMoveSeen = false;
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
