// The angler's own tackle in the fishing scene: the lure and rig of player
// 1's current tackle on the line, the rod and reel it names, the line from
// the rod tip to the lure, the rod's bend through the fight, and what a
// broken line costs (the lure, a soft bait's rig, and at the last lure the
// notice that none is left).
//
// The rod writes its own tip into the line process (and, as a landing
// lifts the fish, the hand's point, hiding the lines); the scene lays the
// line between what the rod and the lure (or the fish holding it) wrote.
#include <cmath>
#include <cstdio>

#include "stage/tournament/process/fishingsceneproc.h"
#include "stage/union/classes/lakemodelchunk.h"
#include "stage/union/classes/line.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "stage/union/process/effect/lakewatereffects.h"
#include "stage/union/process/fishparticularmindproc.h"
#include "stage/union/process/lineupdateproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "stage/union/process/msglostallluresproc.h"
#include "stage/union/process/weatherproc.h"
#include "system/bankcamera.h"
#include "system/camera.h"
#include "system/meshframe.h"
#include "system/screenposition.h"
#include "system/viewport.h"
#include "system/controllerinterface.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"

namespace {

// The in-game 2D chunk (the notice's sprites and its key-frame scene): 61
// blocks labelled "UNIGJ000" .. "UNIGJ060".
constexpr const char* kInGame2DFile = "UNIGAMEJ.CHK";
constexpr int kInGame2DLabels = 61;

const CHUNKLABEL* InGame2DLabels() {
  static char names[kInGame2DLabels][12];
  static CHUNKLABEL labels[kInGame2DLabels];
  static bool made = false;
  if (!made) {
    for (int i = 0; i < kInGame2DLabels; ++i) {
      std::snprintf(names[i], sizeof names[i], "UNIGJ%03d", i);
      labels[i] = {names[i], CT_BIN};
    }
    made = true;
  }
  return labels;
}

POINT3D TackleOffset(const POINT3D& a, const POINT3D& b) {
  return POINT3D(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f);
}

}  // namespace

const POINT3D FishingSceneProc::kRodTipAbove(0.0f, 20.5f, -6.0f, 1.0f);

void FishingSceneProc::TakeTackle() {
  // The tackle as the player chose it, corrected against what the box
  // still holds (a lure with no pieces left gives way to the first that
  // has some, a rig used up to the unweighted one).
  NowTackle* now = GameWork::Instance()->GetNowTackle(PLAYER_1);
  now->CheckNowTackle();
  m_Tackle = *now;
  HandReel();
}

void FishingSceneProc::HandReel() {
  for (int i = 0; i < m_nFish; ++i) {
    if (m_lpMind[i] != nullptr) m_lpMind[i]->SetLineThickness(m_Tackle.m_nReel);
  }
}

bool FishingSceneProc::BuildLure() {
  TakeTackle();
  m_lpLineUpdate = new LineUpdateProc();
  // The main line, and the three short lines the lure writes the ends of
  // (the leader or dropper of a sinker rig, and two that no lure uses yet),
  // all in the main line's colour.
  m_lpLineUpdate->m_smpLine = Line::Create(m_world.GetMainCamera(), kMainLineSplit, 0x4000000);
  m_lpLineUpdate->m_smpLine1 = Line::Create(m_world.GetMainCamera(), kShortLineSplit, 0x4000000);
  m_lpLineUpdate->m_smpLine2 = Line::Create(m_world.GetMainCamera(), kShortLineSplit, 0x4000000);
  m_lpLineUpdate->m_smpLine3 = Line::Create(m_world.GetMainCamera(), kShortLineSplit, 0x4000000);
  for (Line* l : {m_lpLineUpdate->m_smpLine.get(), m_lpLineUpdate->m_smpLine1.get(), m_lpLineUpdate->m_smpLine2.get(),
                  m_lpLineUpdate->m_smpLine3.get()}) {
    if (l != nullptr) l->SetLineColor(200, 200, 190, 128);
  }

  // The lure on the lake's camera; no select preview, no lens.
  m_lpLure = LureOperatorProc::CreateLureOperatorProc(this, m_world.GetMainCamera(), nullptr, nullptr);
  if (m_lpLure == nullptr) return false;
  m_lpLure->SetLurePlayerInfo(LureOperatorProc::LURE_PLAYER_SINGLE);
  m_lpLure->SetWaterSurface(lakemodel::kWaterY);
  m_lpLure->SetTopographies(m_world.GetLake());
  m_lpLure->SetLineUpdateProc(m_lpLineUpdate);
  // Seen through the water as the fish are, and through the air's haze.
  float fmin = 0.0f, fmax = 0.0f, fnear = 0.0f, ffar = 0.0f;
  COLOR fc;
  m_world.GetWeather()->GetUnderWaterFog(&fmin, &fmax, &fnear, &ffar, &fc);
  m_lpLure->SetLureUnderWaterFogSetting(fmin, fmax, fnear, ffar, fc.r, fc.g, fc.b);
  m_world.GetWeather()->GetGroundFog(&fmin, &fmax, &fnear, &ffar, &fc);
  m_lpLure->SetLureAboveGroundFogSetting(fmin, fmax, fnear, ffar, fc.r, fc.g, fc.b);
  // Hanging where the first cast will start from, until the angler is in.
  m_lpLure->SetLurePosition(TackleOffset(
      m_BoatPos, POINT3D(kRodTipAbove.x, kRodTipAbove.y - kHangLength, kRodTipAbove.z, 1.0f)));
  m_lpLure->SetLureCastingMode();
  // The operator reads the lure's file and builds it over the next
  // pictures (LureReady polls it).
  if (!m_lpLure->SetLure(m_Tackle.m_nLure, m_Tackle.m_nRig)) {
    std::fprintf(stderr, "fishing scene: the lure %d on rig %d could not be asked for\n", m_Tackle.m_nLure,
                 m_Tackle.m_nRig);
    return false;
  }
  return true;
}

bool FishingSceneProc::LureReady(bool* lpbFailed) {
  *lpbFailed = false;
  if (m_lpLure->m_SetLureState != LureOperatorProc::SET_LURE_IDLE || !m_lpLure->IsEnableSetLure()) return false;
  if (m_lpLure->m_smpLureModelCreator == nullptr || m_lpLure->m_smpMeshFrame == nullptr ||
      m_lpLure->m_smpMeshFrame->m_lpMesh == nullptr) {
    std::fprintf(stderr, "fishing scene: the lure's model could not be built\n");
    *lpbFailed = true;
    return false;
  }
  // The lure is in: shown, hanging, its effects given their slots.
  m_lpLure->SetLureCastingMode();
  if (m_lpWaterEffects != nullptr) m_lpWaterEffects->FillLureSlots(m_lpLure);
  return true;
}

POINT3D FishingSceneProc::RodTip() const {
  return m_lpAngler != nullptr ? m_lpAngler->GetRodPointPos() : TackleOffset(m_BoatPos, kRodTipAbove);
}

void FishingSceneProc::GiveRodTheLine() {
  if (m_lpAngler != nullptr && m_lpAngler->m_pRod != nullptr) m_lpAngler->m_pRod->m_pLineUpdateProc = m_lpLineUpdate;
}

void FishingSceneProc::FeedLure(const POINT3D& pull, bool bActionHeld) {
  m_lpLure->SetLureParm(pull, RodTip(), m_fLineOut);
  m_lpLure->SetActionFlag(bActionHeld);
  if (pull.x != 0.0f || pull.y != 0.0f || pull.z != 0.0f) m_lpLure->SetLureRetrieve();
  m_lpLure->LureUpdate();
}

void FishingSceneProc::BendRod() {
  // Only through the fight: the rod's own step bends it only while the
  // angler's fighting poses (his blend blocks) play.
  if (m_nRoad != ROAD_FIGHT || m_lpAngler == nullptr || m_lpAngler->m_pRod == nullptr) return;
  const ControllerEx* pad = GetController(GameWork::Instance()->GetPlayerControllerType(PLAYER_1));
  if (pad == nullptr) return;
  m_lpAngler->m_pRod->RodAction(pad->m_fRodRateX, pad->m_fRodRateY);
}

void FishingSceneProc::LayLine() {
  Line* line = m_lpLineUpdate->m_smpLine.get();
  if (line == nullptr || m_lpLure == nullptr) return;
  // The rod end as the rod last wrote it (its tip, each picture of its own
  // step); the scene's own estimate while there is no rod to write it.
  const bool rod = m_lpAngler != nullptr && m_lpAngler->m_pRod != nullptr &&
                   m_lpAngler->m_pRod->m_pLineUpdateProc == m_lpLineUpdate;
  const Vector& rodWritten = m_lpLineUpdate->m_vRodPos;
  const bool rodHas = rod && (rodWritten.x != 0.0f || rodWritten.y != 0.0f || rodWritten.z != 0.0f);
  const POINT3D tip = rodHas ? POINT3D(rodWritten.x, rodWritten.y, rodWritten.z, 1.0f) : RodTip();
  if (!rodHas) m_lpLineUpdate->m_vRodPos = Vector(tip, 1.0f);
  // The far end as the lure's step (its line tie) or the fish holding it
  // (its mouth) last wrote it; before either has, the lure itself.
  const Vector& written = m_lpLineUpdate->m_vLurePos;
  const bool has = written.x != 0.0f || written.y != 0.0f || written.z != 0.0f;
  const POINT3D end = has ? POINT3D(written.x, written.y, written.z, 1.0f) : LureAt();
  // The landing's lift hides the lines (the rod hides them as the hand
  // takes the fish); they come back once the lure is fished again.
  if (!line->IsEnabled() && !m_bLandingPath && m_nRoad != ROAD_LANDING) {
    for (Line* l : {m_lpLineUpdate->m_smpLine.get(), m_lpLineUpdate->m_smpLine1.get(),
                    m_lpLineUpdate->m_smpLine2.get(), m_lpLineUpdate->m_smpLine3.get()}) {
      if (l != nullptr) l->Enable(true);
    }
  }
  const float dx = end.x - tip.x, dy = end.y - tip.y, dz = end.z - tip.z;
  line->SetStartEndPoint(tip, end);
  // A little slack so the line sags toward the water.
  line->SetLineLength(std::sqrt(dx * dx + dy * dy + dz * dz) * 1.02f);
  line->Update();
  // The short lines between the ends the lure wrote: the leader (bead,
  // swivel's eye or shot to the lure) or the drop shot's dropper on line
  // 1, with its length (m_fCastingLine1) as the line allowed, so a slack
  // leader sags and a taut one runs straight; lines 2 and 3 as written. A
  // short line is shown with the main line, on a rig with a sinker for
  // line 1, and only while its two ends are apart: ends at one point
  // (where a lure change puts them) draw nothing.
  const bool sinkerRig = m_lpLure->m_nRigKind >= RK_TEXAS_RIG && m_lpLure->m_nRigKind <= RK_DROP_SHOT_RIG;
  const struct {
    Line* line;
    const Vector* start;
    const Vector* end;
    bool used;
    float length;
  } shorts[] = {
      {m_lpLineUpdate->m_smpLine1.get(), &m_lpLineUpdate->m_vLine1PosStart, &m_lpLineUpdate->m_vLine1PosEnd, sinkerRig,
       m_lpLineUpdate->m_fCastingLine1},
      {m_lpLineUpdate->m_smpLine2.get(), &m_lpLineUpdate->m_vLine2PosStart, &m_lpLineUpdate->m_vLine2PosEnd, true, 0.0f},
      {m_lpLineUpdate->m_smpLine3.get(), &m_lpLineUpdate->m_vLine3PosStart, &m_lpLineUpdate->m_vLine3PosEnd, true, 0.0f},
  };
  for (const auto& sl : shorts) {
    if (sl.line == nullptr) continue;
    const POINT3D a(sl.start->x, sl.start->y, sl.start->z, 1.0f);
    const POINT3D b(sl.end->x, sl.end->y, sl.end->z, 1.0f);
    const float apart = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    const bool shown = line->IsEnabled() && sl.used && apart > LureOperatorProc::kZeroVector;
    if (sl.line->IsEnabled() != shown) sl.line->Enable(shown);
    if (!shown) continue;
    sl.line->SetStartEndPoint(a, b);
    sl.line->SetLineLength(std::fmax(apart, sl.length));
    sl.line->Update();
  }
}

POINT3D FishingSceneProc::LureAt() const {
  // Where the lure will be until its frame exists.
  return m_lpLure != nullptr && m_lpLure->m_smpMeshFrame != nullptr ? m_lpLure->m_smpMeshFrame->t : kLurePos;
}

// ---- a lost lure ------------------------------------------------------------------------------

void FishingSceneProc::LoseLure() {
  GameWork* gw = GameWork::Instance();
  // Counted only in tournaments (GameWork answers nothing elsewhere).
  gw->LostNowLureRig();
  FollowTackleLoss();
}

void FishingSceneProc::LoseSoftBait() {
  // Counted only in tournaments and only for soft baits (GameWork answers
  // false elsewhere); the tackle changes only once none of it is left.
  if (GameWork::Instance()->LostNowSoftLure()) FollowTackleLoss();
}

void FishingSceneProc::FollowTackleLoss() {
  if (!GameWork::Instance()->IsLureInTackleBox() && m_nLostAllLures == 0) {
    m_nLostAllLures = m_nPlayed;
    m_nLostLuresStep = 1;
  }
  const NowTackle before = m_Tackle;
  TakeTackle();
  // A new lure (or the same on another rig) goes on once it is in hand.
  if (m_Tackle.m_nLure != before.m_nLure || m_Tackle.m_nRig != before.m_nRig) m_bLureChange = true;
}

void FishingSceneProc::StepLureChange(bool* lpbCast) {
  if (m_bLureChange && m_nRoad == ROAD_HOLD) {
    if (m_lpLure->m_SetLureState == LureOperatorProc::SET_LURE_IDLE && m_lpLure->IsEnableSetLure() &&
        m_lpLure->SetLure(m_Tackle.m_nLure, m_Tackle.m_nRig)) {
      m_bLureChange = false;
      m_bLureSet = false;
    }
  }
  if (!m_bLureSet) {
    bool failed = false;
    m_bLureSet = LureReady(&failed);
    if (failed) m_bLureSet = true;  // the old frames stay; fishing goes on
  }
  // No cast while the new lure is being tied on.
  if (m_bLureChange || !m_bLureSet) *lpbCast = false;
}

void FishingSceneProc::StepLostLures() {
  switch (m_nLostLuresStep) {
    case 0:
      return;
    case 1:
      // The notice's sprites come from the in-game 2D chunk, read now.
      if (m_lpInGame2DLoad == nullptr) {
        m_lpInGame2DLoad = new ChunkLoad();
        m_lpInGame2DLoad->SetChunkLoadInfo(kInGame2DFile, kInGame2DLabels, InGame2DLabels());
      }
      if (!m_lpInGame2DLoad->LoadChunkData()) return;
      // Over the whole screen, drawn after the lake's cameras.
      m_lpNoticeView = ViewPort::Create(320, 224, 0, 0, 639, 447);
      m_lpNoticeClip = ClipRegion::Create(-1.0f);
      m_lpNoticeCamera = Camera::CreateHandle(POINT3D(0, 0, 1), POINT3D(0, 0, 0), POINT3D(0, 1, 0), m_lpNoticeView,
                                              m_lpNoticeClip);
      m_lpLostLures = MsgLostAllLuresProc::Create(this, m_lpInGame2DLoad, m_lpNoticeCamera);
      m_nLostLuresStep = 2;
      return;
    case 2:
      // Built in its first walk: the fade in.
      m_lpLostLures->FadeInMsgLostAllLures();
      m_nLostLuresPictures = 0;
      m_nLostLuresStep = 3;
      return;
    case 3:
      if (m_lpLostLures->IsFadeMsgLostAllLures() || ++m_nLostLuresPictures < kLostLuresPictures) return;
      m_lpLostLures->FadeOutMsgLostAllLures();
      m_nLostLuresStep = 4;
      return;
    default:
      return;
  }
}

void FishingSceneProc::ReleaseNotice() {
  // After the notice's process (a child, ended with the others).
  if (m_lpNoticeCamera != nullptr) Camera::Destroy(m_lpNoticeCamera);
  if (m_lpNoticeClip != nullptr) ClipRegion::Destroy(m_lpNoticeClip);
  if (m_lpNoticeView != nullptr) ViewPort::Destroy(m_lpNoticeView);
  if (m_lpInGame2DLoad != nullptr) ChunkLoad::Destroy(m_lpInGame2DLoad);
  m_lpNoticeCamera = nullptr;
  m_lpNoticeClip = nullptr;
  m_lpNoticeView = nullptr;
  m_lpInGame2DLoad = nullptr;
}

// ---- the cast's aim --------------------------------------------------------------------------

POINT3D FishingSceneProc::AimCast(const POINT3D& point) const {
  const ControllerEx* pad = GetController(GameWork::Instance()->GetPlayerControllerType(PLAYER_1));
  // Up on the stick is negative: forward, away from the boat.
  const float push = pad != nullptr ? -pad->m_fAnalogStickRateY : 0.0f;
  const float dx = point.x - m_BoatPos.x, dz = point.z - m_BoatPos.z;
  const float ahead = std::sqrt(dx * dx + dz * dz);
  if (ahead < LureOperatorProc::kZeroVector) return point;
  const float nearest = kCastNearest, farthest = ahead + kCastReach;
  // A point along the cast (from the boat through the scene's point), this
  // far from the boat across the water.
  const auto along = [&](float length) {
    return POINT3D(m_BoatPos.x + dx / ahead * length, point.y, m_BoatPos.z + dz / ahead * length, 1.0f);
  };
  // At rest the aim is the scene's point's own place on the screen, whose
  // point on the water is the scene's point itself: no pixel's rounding.
  if (push == 0.0f) return point;
  // Without a picture to aim on (no viewport, or a point behind the eye):
  // the same reach along the cast, in the lake.
  const POINT3D fallback = along(std::fmax(nearest, ahead + push * kCastReach));
  // The aim is a screen position: where the scene's point shows in the
  // picture the player sees, moved by the stick toward where the farthest
  // (forward) or the nearest (back) cast shows; the cast lands where that
  // screen position meets the water.
  Camera* cam = m_world.GetMainCamera();
  if (cam == nullptr || cam->m_lpViewPort == nullptr) return fallback;
  POINT3D p = point, screen;
  if (!GetTransPersPosition(&screen, &p, cam)) return fallback;
  POINT3D end = along(push > 0.0f ? farthest : nearest), endScreen;
  if (!GetTransPersPosition(&endScreen, &end, cam)) return fallback;
  const float k = std::fabs(push);
  screen.x += k * (endScreen.x - screen.x);
  screen.y += k * (endScreen.y - screen.y);
  Matrix toScreen = cam->m_mtx;
  toScreen.MulMatrixFromRight(&cam->m_lpViewPort->m_scrMtx);
  float m[4][4];
  toScreen.ExportElement(m);
  POINT3D out;
  if (!Get3DPositionFromTransPers2DFarCore(&out, static_cast<int>(std::lround(screen.x)),
                                           static_cast<int>(std::lround(screen.y)), point.y, kAimFar, cam, m)) {
    return fallback;
  }
  // Held within the cast's reach across the water, as the stick's ends.
  const float ox = out.x - m_BoatPos.x, oz = out.z - m_BoatPos.z;
  const float reach = std::sqrt(ox * ox + oz * oz);
  if (reach < LureOperatorProc::kZeroVector) return along(nearest);
  const float held = std::fmin(farthest, std::fmax(nearest, reach));
  return POINT3D(m_BoatPos.x + ox / reach * held, point.y, m_BoatPos.z + oz / reach * held, 1.0f);
}
