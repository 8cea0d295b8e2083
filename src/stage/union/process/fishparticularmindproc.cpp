/*
 * Runs the decisions of one fish: whether it notices the lure, what it does about it, and when it
 * gives up or flees. OnIdle leads through Entry to FishThoughtEntry, which acts on m_nFTStep2.
 * Retrieve looks for the lure and, on success, passes to ToNotice, which has m_Judge weigh a fresh
 * snapshot from ReadInput and hands the chosen action to Carry as an order to the fish body. The
 * results of a bite or a flight come back through EveryTimeAction, which moves the step on. All of
 * this shares m_Judge, whose FishStatus part can be set and read from outside.
 */
#include "stage/union/process/fishparticularmindproc.h"

#include <cmath>

#include "stage/stage/stage.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/process/boatoperatorproc.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system_davi/gamework.h"

namespace {

// Distance reported when the lure is not noticed, is missing, or gives no finite result.
constexpr float kFarAway = 9999.0f;
constexpr float kZero = 0.0001f;  // below this a vector has no direction

float Dot(const POINT3D& a, const POINT3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Outside VARIETY_MODE the guardian flag has no effect on the ranges.
void SearchRanges(bool bGuardian, float* eye, float* ear) {
  const GameWork* gw = GameWork::Instance();
  if (gw->m_nGameMode == VARIETY_MODE) {
    // A guardian guards its ground from far off; its flag comes with the
    // status record, so the ranges follow it there.
    *eye = *ear = bGuardian ? 300.0f : 80.0f;
  } else {
    *eye = 60.0f;
    *ear = 80.0f;
  }
}

}  // namespace

FishParticularMindProc* FishParticularMindProc::CreateFishParticularMindProc(Process* pParentProcess,
                                                                             FishOperatorProc* lpFishOperatorProc,
                                                                             unsigned int fish_num) {
  auto* p = new FishParticularMindProc(lpFishOperatorProc, fish_num);
  p->Create(pParentProcess, PRI_NORMAL, PP_TAIL);
  return p;
}

FishParticularMindProc::FishParticularMindProc(FishOperatorProc* lpFishOperatorProc, unsigned int fish_num)
    : m_lpFishOperatorProc(lpFishOperatorProc) {
  m_Judge.m_wAbsNumber = fish_num;
  // The tournament stage starts in FTS2_ON_BOAT, for which FishThoughtEntry does nothing.
  m_nFTStep2 = Stage::GetStageNo() == TOURNAMENT_STAGE ? FTS2_ON_BOAT : FTS2_CASTING;
  const GameWork* gw = GameWork::Instance();
  // The status record has not arrived yet, so the ranges start as for an ordinary fish;
  // SetFishStatus works them out again.
  SearchRanges(false, &m_fLureSearchRangeEye, &m_fLureSearchRangeEar);
  m_Judge.m_bEasyMode = gw->m_nGameMode == VARIETY_MODE && (gw->m_nRule == RACE || gw->m_nRule == BATTLE) ? 1 : 0;
}

bool FishParticularMindProc::OnCreate() {
  SetProcessName("FishParticularMindProc");
  return true;
}

bool FishParticularMindProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool FishParticularMindProc::OnDestroy() { return true; }

bool FishParticularMindProc::Entry() {
  // The first two calls only pass through INIT and WAIT, so thinking starts on the third.
  // FPMS1_STEP_ROOP stays alive without thinking, and an unknown step returns false, which makes
  // OnIdle end the process.
  switch (m_nFPMStep1) {
    case FPMS1_STEP_INIT:
      m_nFPMStep1 = FPMS1_STEP_WAIT;
      return true;
    case FPMS1_STEP_WAIT:
      m_nFPMStep1 = FPMS1_STEP_MAIN;
      return true;
    case FPMS1_STEP_MAIN:
      FishThoughtEntry();
      return true;
    case FPMS1_STEP_ROOP:
      return true;
    default:
      return false;
  }
}

bool FishParticularMindProc::SetFishStatus(const FishStatus& fs) {
  // Checked before anything is written, so a refused record leaves the old status and ranges
  // whole.
  if (fs.m_nFishKind >= FK_MAXNUM || fs.m_nToNoticeLure >= TNL_NUM || fs.m_wFishMindIcon >= FMIK_NUM ||
      fs.m_NowStatus >= FOK_NUM)
    return false;
  // Overwrites just the FishStatus part; members that FishJudge adds keep their values.
  static_cast<FishStatus&>(m_Judge) = fs;
  SearchRanges(fs.m_bGuardianFlg != 0, &m_fLureSearchRangeEye, &m_fLureSearchRangeEar);
  return true;
}

FishParticularMindProc::FishStatus FishParticularMindProc::GetFishStatus() const { return m_Judge; }

bool FishParticularMindProc::SetLineThickness(REEL_KIND nKind) {
  if (nKind >= 10) return false;
  m_nReelKind = nKind;
  return true;
}

void FishParticularMindProc::InitExecuteCount() {
  m_Judge.m_chExecuteEscapeCount = 0;
  m_Judge.m_chExecuteDisappointedCount = 0;
}

LureOperatorProc* FishParticularMindProc::Lure() const {
  // Read through the body each time: the scene may link the lure to the body
  // after the mind was made.
  return m_lpFishOperatorProc != nullptr ? m_lpFishOperatorProc->GetLureOperatorProc() : nullptr;
}

bool FishParticularMindProc::IsItMealsTimeNow() const { return m_Judge.IsItMealsTimeNow(ReadInput()); }

bool FishParticularMindProc::SeesOrHearsLure(const POINT3D& fishPos, const POINT3D& fishDir,
                                             const POINT3D& fishNormal, const POINT3D& lurePos, float fEye,
                                             float fEar, float fVoiceAppeal, bool bGuardian) {
  POINT3D v(lurePos.x - fishPos.x, lurePos.y - fishPos.y, lurePos.z - fishPos.z, 0.0f);
  const float d = std::sqrt(Dot(v, v));
  if (!std::isfinite(d)) return false;
  if (d < fEye) {
    if (bGuardian) return true;
    // A lure on the fish itself has no direction to be seen in; it can
    // still be heard.
    if (d >= kZero) {
      v.x /= d;
      v.y /= d;
      v.z /= d;
      // Seen only if the lure lies in front of the fish and on the side its normal points to; a
      // guardian skips this test.
      if (Dot(v, fishDir) > 0.0f && Dot(v, fishNormal) > 0.0f) return true;
    }
  }
  // The sound carries in proportion to the appeal: a range of 80 with an appeal of 0.5 reaches 40,
  // in any direction.
  return d < fEar * fVoiceAppeal;
}

// False only for a fish below -50 and within 80 units of the boat, measured horizontally. The edge
// counts as inside: 48 and 64 give 2304 + 4096 = 6400, which is not greater.
bool FishParticularMindProc::OutsideBoatCylinder(const POINT3D& fishPos, const BoatOperatorProc* lpBoat) {
  if (!(fishPos.y < -50.0f)) return true;
  if (lpBoat == nullptr) return true;
  const POINT3D b = lpBoat->GetBoatPos();
  const float dx = fishPos.x - b.x, dz = fishPos.z - b.z;
  return dx * dx + dz * dz > 6400.0f;
}

bool FishParticularMindProc::SetToApproachBoatLimitDistCylinderVer() const {
  // Tests the position FishThoughtEntry stored at the end of an earlier call, not the body's
  // present one.
  return OutsideBoatCylinder(m_Judge.m_DaviPosi, m_lpBoatOperatorProc);
}

void FishParticularMindProc::SetToApproachBoatLimitDist() {
  // A length of 300 gives a limit of 80.
  m_Judge.m_fToApproachBoatLimitDist = 50.0f + m_Judge.m_fLength / 10.0f;
}

bool FishParticularMindProc::SearchLure() const {
  LureOperatorProc* lure = Lure();
  if (lure == nullptr) return false;
  // Lure() reaches the lure through the body, so a lure found means the body is there too.
  const FishOperatorProc* body = m_lpFishOperatorProc;
  // A lure out of sight is still heard as far as its sound carries: a
  // vibration lure on the move reaches the whole hearing range.
  return SeesOrHearsLure(body->GetFishPosition(), body->GetFishDirection(), body->GetFishNormal(),
                         lure->GetLureTargetPos(), m_fLureSearchRangeEye, m_fLureSearchRangeEar,
                         lure->GetLureVoiceAppeal(), m_Judge.m_bGuardianFlg != 0);
}

void FishParticularMindProc::DistanceFishToLure() {
  LureOperatorProc* lure = Lure();
  if (m_Judge.m_nToNoticeLure != TNL_NOTICE || lure == nullptr) {
    m_Judge.m_fDistanceLure = kFarAway;
    return;
  }
  const POINT3D f = m_lpFishOperatorProc->GetFishPosition();
  const POINT3D l = lure->GetLureTargetPos();
  const float dx = l.x - f.x, dy = l.y - f.y, dz = l.z - f.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  m_Judge.m_fDistanceLure = std::isfinite(d) ? d : kFarAway;
}

// Gathers all the judgement needs in one snapshot, so both judging calls in ToNotice see the same
// values. Without a lure or a body, their fields keep the defaults of FishJudgeInput.
FishJudgeInput FishParticularMindProc::ReadInput() const {
  FishJudgeInput in;
  const GameWork* gw = GameWork::Instance();
  in.weather = gw->m_nWeather;
  in.month = gw->m_nMonth;
  gw->m_gametime.GetTime(&in.hour, &in.minute, &in.second);
  in.reel = m_nReelKind;
  if (LureOperatorProc* lure = Lure()) {
    in.lureKind = lure->GetLureKind();
    in.rigKind = lure->GetRigKind();
    in.appealRate = lure->GetLureAppealValue();
    in.voiceAppeal = lure->GetLureVoiceAppeal();
    // The judgement copies it only when a cycle starts, with the kind and rig.
    in.irritate = lure->GetLureInfo().m_fIrritateValue;
    in.lureY = lure->GetLureTargetPos().y;
    in.lureFalling = lure->IsFalling();
  }
  if (const FishOperatorProc* body = m_lpFishOperatorProc) {
    in.bodyY = body->GetFishPosition().y;
    in.canBait = body->CheckPossibleSetFishBaitLure();
    in.canMove = body->CheckPossibleSetFishMoveToLure();
    in.canTurn = body->CheckPossibleSetFishToTurnAroundLure();
    in.canDisappoint = body->CheckPossibleSetFishDisappointed();
    in.canDisappoint2 = body->CheckPossibleSetFishDisappointed2();
  }
  in.boatCylinderOk = SetToApproachBoatLimitDistCylinderVer();
  return in;
}

void FishParticularMindProc::Retrieve() {
  FishJudge& j = m_Judge;
  DistanceFishToLure();
  j.m_nToNoticeLure = TNL_DONT_NOTICE;
  if (j.m_bTempInterval != 0 || j.m_bSetDataFlg != 1 || j.m_NowStatus == FOK_ESCAPE) return;
  // Written as a negation so that a NaN distance also counts as too near the boat.
  if (!(j.m_fDistanceBoat > j.m_fToApproachBoatLimitDist)) return;
  if (!SetToApproachBoatLimitDistCylinderVer() || !SearchLure()) return;
  j.m_nToNoticeLure = TNL_NOTICE;
  // Measured again because the distance is kFarAway until the lure counts as noticed.
  DistanceFishToLure();
  Carry(FMA_TURN_AROUND_LURE);
  m_nFTStep2 = FTS2_TO_NOTICE;
}

void FishParticularMindProc::EveryTimeAction() {
  if (m_Judge.m_NowStatus == FOK_BAIT_LURE) {
    JudgeFishBaitSuccess();
  } else if (m_Judge.m_NowStatus == FOK_ESCAPE) {
    FishJudge& j = m_Judge;
    // The flight costs 0.01 of relaxation a call, down to 0: a timer of 30 takes 0.3. When the
    // timer is at 0, the fish goes back to waiting for orders.
    if (j.m_byEscapeTimer > 0) {
      j.m_fRelaxation = std::fmax(j.m_fRelaxation - 0.01f, 0.0f);
      j.m_byEscapeTimer--;
    } else {
      j.m_nToNoticeLure = TNL_DONT_NOTICE;
      m_nFTStep2 = FTS2_WAIT_FOR_ORDERS;
    }
  }
}

void FishParticularMindProc::JudgeFishBaitSuccess() {
  if (m_lpFishOperatorProc == nullptr) return;
  switch (m_lpFishOperatorProc->GetFishBaitLureState()) {
    case FishOperatorProc::FISH_BAIT_LURE_SUCCESS:
      m_Judge.m_NowStatus = FOK_BAIT_SUCCESS;
      m_Judge.m_bTempInterval = 1;
      m_nFTStep2 = FTS2_NOW_HOOKING;
      break;
    // A miss changes just the status; the step stays, so the judgement deals with it on the next
    // call.
    case FishOperatorProc::FISH_BAIT_LURE_MISS:
      m_Judge.m_NowStatus = FOK_BAIT_MISS;
      break;
    default:
      break;
  }
}

bool FishParticularMindProc::SetFishOrderMoveToLure() {
  return m_lpFishOperatorProc != nullptr && m_lpFishOperatorProc->SetFishMoveToLure();
}

bool FishParticularMindProc::SetFishOrderBaitLure() {
  // The icon changes even if the body then refuses the bite.
  m_Judge.m_wFishMindIcon = FMIK_SO_HAPPY;
  return m_lpFishOperatorProc != nullptr && m_lpFishOperatorProc->SetFishBaitLure();
}

bool FishParticularMindProc::SetFishOrderToTurnAroundLure() {
  return m_lpFishOperatorProc != nullptr && m_lpFishOperatorProc->SetFishToTurnAroundLure();
}

void FishParticularMindProc::SetFishOrderDisappointed() {
  m_Judge.m_bTempInterval = 1;
  m_Judge.m_nToNoticeLure = TNL_DONT_NOTICE;
  m_nFTStep2 = FTS2_WAIT_FOR_ORDERS;
  if (m_lpFishOperatorProc != nullptr) m_lpFishOperatorProc->SetFishDisappointed();
}

void FishParticularMindProc::EscapePreparation() {
  m_Judge.m_byEscapeTimer = 0;
  m_Judge.m_bTempInterval = 1;
  m_Judge.m_wFishMindIcon = FMIK_SURPRISE;
  // The lowered value goes to m_fTempRelax; m_fRelaxation itself is not touched here.
  m_Judge.m_fTempRelax = m_Judge.m_fRelaxation - 0.15f;
  if (m_lpFishOperatorProc != nullptr) m_lpFishOperatorProc->SetFishDisappointed2();
}

void FishParticularMindProc::InitFishReturnCasting() {
  FishJudge& j = m_Judge;
  const FishOperatorProc* body = m_lpFishOperatorProc;
  // While the body is still busy with the lure, only the two DISAPOINTED2 steps change the status,
  // to FOK_ESCAPE; other steps keep it. Retrieve notices nothing under FOK_ESCAPE, even with the
  // interval cleared below.
  if (body != nullptr && body->GetFishState() == FishOperatorProc::FISH_STATE_TOLURE) {
    const auto step = body->GetFishToLureTransState();
    if (step == FishOperatorProc::FISH_TOLURE_TRANS_DISAPOINTED2 ||
        step == FishOperatorProc::FISH_TOLURE_TRANS_DISAPOINTED2_WAIT)
      j.m_NowStatus = FOK_ESCAPE;
  } else {
    j.m_NowStatus = FOK_FREE_SWIM;
  }
  j.m_nToNoticeLure = TNL_DONT_NOTICE;
  j.m_wFishMindIcon = FMIK_NO_INTEREST;
  j.m_bTempInterval = 0;
}

void FishParticularMindProc::ToNotice() {
  DistanceFishToLure();
  const FishJudgeInput in = ReadInput();
  // A frame whose inputs are out of range is skipped whole.
  if (!m_Judge.FishMindJudgement(in)) return;
  Carry(m_Judge.ResultJudge(in));
  EveryTimeAction();
}

void FishParticularMindProc::Carry(FISH_MIND_ACTION a) {
  if (a == FMA_NONE) return;
  // Noted before the order is given, and the bool results below are not read, so this is the last
  // order tried, not the last one obeyed.
  m_nLastBodyOrder = a;
  FishOperatorProc* body = m_lpFishOperatorProc;
  switch (a) {
    case FMA_TURN_AROUND_LURE:
      SetFishOrderToTurnAroundLure();
      break;
    case FMA_MOVE_TO_LURE:
      SetFishOrderMoveToLure();
      break;
    case FMA_BAIT_LURE:
      SetFishOrderBaitLure();
      break;
    case FMA_DISAPPOINTED:
      SetFishOrderDisappointed();
      break;
    case FMA_ESCAPE:
      // The judgement has already prepared the flight's members.
      if (body != nullptr) body->SetFishDisappointed2();
      break;
    default:
      break;
  }
}

void FishParticularMindProc::FishThoughtEntry() {
  FishJudge& j = m_Judge;
  switch (m_nFTStep2) {
    case FTS2_THOUGHT_INIT:
      m_nFTStep2 = FTS2_ON_BOAT;
      break;
    case FTS2_CASTING:
      DistanceFishToLure();
      j.m_nToNoticeLure = TNL_DONT_NOTICE;
      j.m_bTempInterval = 0;
      SetToApproachBoatLimitDist();
      break;
    case FTS2_RETRIEVE:
      Retrieve();
      break;
    case FTS2_TO_NOTICE:
      ToNotice();
      break;
    case FTS2_NOW_HOOKING:
      j.m_nToNoticeLure = TNL_DONT_NOTICE;
      break;
    case FTS2_TEMP_INTERVAL:
      j.m_nToNoticeLure = TNL_DONT_NOTICE;
      j.m_NowStatus = FOK_FREE_SWIM;
      break;
    case FTS2_WAIT_FOR_ORDERS:
      j.m_nToNoticeLure = TNL_DONT_NOTICE;
      j.m_NowStatus = FOK_FREE_SWIM;
      if (FishOperatorProc* body = m_lpFishOperatorProc) {
        // The hook is released before the fish is sent off. This case repeats on each call until
        // the step is changed.
        if (body->GetFishBaitLureState() == FishOperatorProc::FISH_BAIT_LURE_SUCCESS) body->SetHookOff();
        body->SetFishDisappointed();
      }
      break;
    default:
      break;
  }
  // Reads the step again, since the switch above may have changed it. In other steps m_DaviPosi
  // keeps the last stored position.
  switch (m_nFTStep2) {
    case FTS2_CASTING:
    case FTS2_RETRIEVE:
    case FTS2_TO_NOTICE:
    case FTS2_NOW_HOOKING:
      if (m_lpFishOperatorProc != nullptr) j.m_DaviPosi = m_lpFishOperatorProc->GetFishPosition();
      break;
    default:
      break;
  }
}
