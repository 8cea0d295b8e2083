#pragma once
// A fish's mind: watches the lure, notices it by sight or by sound, judges it
// while it has its attention (FishJudge) and turns the outcome into orders.
// It never moves the fish itself.
//
// The fishing scene owns the other side: it hands the mind its status record
// (SetFishStatus), the boat and the reel, moves the thought step as the
// angler's turn goes on and grants the wanting orders. The mind reads the
// lure through its body every frame, so a lure linked to the body after the
// mind was made is still seen; without a body or a lure it notices nothing.
//
// The mind gives its body one order at a time through the body's order
// operations (turn to the lure, move, bite, leave, flee); it also records
// the last one it gave (GetLastBodyOrder) so the scene and tests can
// follow it. The scene grants the wanting orders with SetFishOrderMoveToLure
// and SetFishOrderBaitLure and sets the order it granted (SetOrder).
#include <cstdint>

#include "stage/union/process/fishmindjudge.h"
#include "system/process.h"
#include "system/type.h"

class BoatOperatorProc;
class FishOperatorProc;
class LureOperatorProc;

class FishParticularMindProc : public Process {
 public:
  enum FISH_PARTICULAR_MIND_STEP1 : std::uint8_t {
    FPMS1_STEP_INIT = 0,
    FPMS1_STEP_WAIT,
    FPMS1_STEP_MAIN,
    FPMS1_STEP_ROOP,
    FPMS1_STEP_OUT,
    FPMS1_STEP_NUM,
  };
  enum FISH_THOUGHT_STEP2 : std::uint8_t {
    FTS2_THOUGHT_INIT = 0,
    FTS2_ON_BOAT,
    FTS2_ON_BOAT_TO_ELEC,
    FTS2_CASTING,
    FTS2_RETRIEVE,
    FTS2_TO_NOTICE,
    FTS2_NOW_HOOKING,
    FTS2_FIGHTING,
    FTS2_TEMP_INTERVAL,
    FTS2_WAIT_FOR_ORDERS,
    FTS2_THE_END_OF_TURN,
    FTS2_NUM,
  };

  using FishStatus = ::FishStatus;

  static FishParticularMindProc* CreateFishParticularMindProc(Process* pParentProcess,
                                                              FishOperatorProc* lpFishOperatorProc,
                                                              unsigned int fish_num);
  FishParticularMindProc(FishOperatorProc* lpFishOperatorProc, unsigned int fish_num);

  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override;

  // The outer step machine; false ends the process.
  bool Entry();

  // ---- the scene's side
  // Copies the record; refused (false, nothing copied) when an enum in it is
  // out of range.
  bool SetFishStatus(const FishStatus& TempFS);
  FishStatus GetFishStatus() const;
  void SetBoatOperatorProc(BoatOperatorProc* lpBoat) { m_lpBoatOperatorProc = lpBoat; }
  // Refused (false) for a reel outside the line table.
  bool SetLineThickness(REEL_KIND nKind);
  // The reel the line-visibility term judges (a 4 lb line until handed one).
  REEL_KIND GetLineThickness() const { return m_nReelKind; }
  void SetThoughtStep(FISH_THOUGHT_STEP2 s) { m_nFTStep2 = s < FTS2_NUM ? s : m_nFTStep2; }
  FISH_THOUGHT_STEP2 GetThoughtStep() const { return m_nFTStep2; }
  void SetMindStep(FISH_PARTICULAR_MIND_STEP1 s) { m_nFPMStep1 = s < FPMS1_STEP_NUM ? s : m_nFPMStep1; }
  void SetOrder(FISH_ORDER_KIND k) { m_Judge.m_NowStatus = k < FOK_NUM ? k : m_Judge.m_NowStatus; }
  void SetDistanceBoat(float d) { m_Judge.m_fDistanceBoat = d; }
  void SetSoldOut(bool b) { m_Judge.m_bSoldOutFlg = b ? 1 : 0; }
  void InitExecuteCount();
  void InitOrderCount() { m_Judge.InitOrderCount(); }
  void SetJudgementStepInit() { m_Judge.m_nPMStep = PM_INIT; }
  void SetRelaxForEscape() { m_Judge.m_fRelaxation = m_Judge.m_fTempRelax; }
  // Orders to the body; each false when the body refuses it (or is absent).
  bool SetFishOrderMoveToLure();
  bool SetFishOrderBaitLure();
  bool SetFishOrderToTurnAroundLure();
  void SetFishOrderFreeSwim() {}
  void SetFishOrderDisappointed();
  void EscapePreparation();
  // The bite's outcome, read from the body while the order is to bite.
  void JudgeFishBaitSuccess();
  // At a new cast: a fleeing fish keeps fleeing, one still on its way keeps
  // its order, any other is free.
  void InitFishReturnCasting();

  // ---- queries
  bool IsItMealsTimeNow() const;
  bool SearchLure() const;
  void DistanceFishToLure();
  void SetToApproachBoatLimitDist();
  bool SetToApproachBoatLimitDistCylinderVer() const;
  const FishJudge& GetJudge() const { return m_Judge; }
  FishJudge& GetJudge() { return m_Judge; }
  FISH_MIND_ACTION GetLastBodyOrder() const { return m_nLastBodyOrder; }
  std::uint8_t IsEasyMode() const { return m_Judge.m_bEasyMode; }
  float GetLureSearchRangeEye() const { return m_fLureSearchRangeEye; }
  float GetLureSearchRangeEar() const { return m_fLureSearchRangeEar; }

  // Sight and hearing, apart from any process: a guardian sees all round, any
  // other fish only ahead of it and above its belly plane (both strictly); a
  // lure it does not see it hears within the hearing range scaled by the
  // lure's sound (a silent lure is never heard).
  static bool SeesOrHearsLure(const POINT3D& fishPos, const POINT3D& fishDir, const POINT3D& fishNormal,
                              const POINT3D& lurePos, float fEye, float fEar, float fVoiceAppeal, bool bGuardian);
  // The boat cylinder: a fish at y −50 or above always passes; deeper, it must
  // be more than 80 units from the boat across the water. Without a boat
  // there is nothing to keep away from.
  static bool OutsideBoatCylinder(const POINT3D& fishPos, const BoatOperatorProc* lpBoat);

 private:
  void FishThoughtEntry();
  void Retrieve();
  void ToNotice();
  void EveryTimeAction();
  void Carry(FISH_MIND_ACTION a);
  LureOperatorProc* Lure() const;
  FishJudgeInput ReadInput() const;

  FISH_PARTICULAR_MIND_STEP1 m_nFPMStep1 = FPMS1_STEP_INIT;
  FISH_THOUGHT_STEP2 m_nFTStep2 = FTS2_CASTING;
  FishOperatorProc* m_lpFishOperatorProc = nullptr;
  BoatOperatorProc* m_lpBoatOperatorProc = nullptr;
  FishJudge m_Judge;
  REEL_KIND m_nReelKind = REEL_SPINING_4LB;
  float m_fLureSearchRangeEye = 60.0f;
  float m_fLureSearchRangeEar = 80.0f;
  FISH_MIND_ACTION m_nLastBodyOrder = FMA_NONE;
};
