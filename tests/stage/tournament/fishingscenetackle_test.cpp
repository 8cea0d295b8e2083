// The angler's own tackle in the tournament's fishing scene, on the whole
// engine from the sample disc: the scene fishes player 1's current tackle
// (lure, colour, rig, rod and reel), each rig with a lure that suits it
// holds its sinker, leader and line through a cast and a long retrieve,
// and a broken line on the last lure of the box brings up the notice that
// none is left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "golden.h"
#include "lib/commonchunk.h"
#include "lib/topographywriter.h"
#include "platform/gs/gs.h"
#include "platform/pads/pads.h"
#include "stage/stage/tour.h"
#include "stage/tournament/process/fishingsceneproc.h"
#include "stage/union/classes/line.h"
#include "stage/union/classes/sfbuilder.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "stage/union/process/fishparticularmindproc.h"
#include "stage/union/process/lineupdateproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "stage/union/process/msglostallluresproc.h"
#include "system/core_engine_test.h"
#include "system/multisurfaceframe.h"
#include "system_davi/gamework.h"

namespace {

// One run: the tackle player 1 has chosen, the box it comes from, the pad
// (circle presses, square held over a span), the line's strength.
struct TackleRun {
  NowTackle tackle;
  bool ownTackle = false;     // the tackle box counts (tournament rules)
  bool oneLureBox = false;    // the box holds one piece of the tackle's lure and nothing else
  std::vector<int> circle = {5};
  int reelFrom = 0, reelTo = 0;
  float line = 0.0f;
  int stickFrom = 0, stickTo = 0;  // the left stick held fully left over this span
  int bendAt = 0;                  // report the rod's bend in this picture
  int aimTo = 0, aimV = 128;       // the left stick held at (128, aimV) before this picture
  const char* golden = nullptr;  // a golden picture of the displayed picture after play picture `at`
  int at = 0;
  bool cast = false;  // cast to (castX, castZ) instead of the scene's point
  float castX = 0.0f, castZ = 0.0f;
};
TackleRun g_tackleRun;
std::string g_tackleReport;
bool g_tackleReported = false;
bool g_tackleEnded = false;

// The limits kept by the lure and its rig, over the run.
struct Limits {
  int pulled = 0;            // pictures reeled with the lure free in the water
  float overLine = -1e9f;    // the pulled body's distance to the rod tip past the line out, at most
  // The same in the pictures a Texas rig's open bullet gap closes in, and
  // the line the reel took in over them.
  float gapOverLine = -1e9f;
  float gapReeled = 0.0f;
  float lastLineOut = 0.0f;
  // Pictures each of the three short lines was shown.
  int shortShown[3] = {};
  float dropper = 0.0f;      // the drop shot's sinker from its lure, at most
  float shortLine = -1e9f;   // the short line's ends apart past the leader, at most
  int shortLineAt = 0;
  float gap = 0.0f;          // the Texas rig's bullet gap after the last picture
  int water = 0;             // pictures with the lure free in the water
};
Limits g_limits;
// The last lost: when the notice was asked for, and whether it showed.
int g_noticeShown = 0;
int g_noticeGone = 0;

FishingSceneProc* TackleScene() {
  Process* root = Process::GetRootProcess();
  for (Process* p = root != nullptr ? root->GetChild() : nullptr; p != nullptr; p = p->GetNextSibling()) {
    if (auto* s = dynamic_cast<FishingSceneProc*>(p)) return s;
  }
  return nullptr;
}

float Apart(const POINT3D& a, const POINT3D& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

void ReportTackle(FishingSceneProc* s) {
  const LureOperatorProc* l = s->GetLure();
  const RodReelProc* rod = s->GetAngler() != nullptr ? s->GetAngler()->m_pRod : nullptr;
  char line[200];
  std::snprintf(line, sizeof line, "fishes lure %d rig %d rod %d reel %d sinker %d rod writes the line %d minds judge reel",
                l->m_nLureKind, l->m_nRigKind, rod != nullptr ? rod->m_nRod : -1, rod != nullptr ? rod->m_nReel : -1,
                l->m_smpRigMeshFrame != nullptr, rod != nullptr && rod->m_pLineUpdateProc == s->GetLineUpdate());
  g_tackleReport += line;
  // The line every fish mind judges (its visibility to the fish).
  for (int i = 0; i < s->GetFishNum(); ++i) {
    std::snprintf(line, sizeof line, " %d", s->GetMind(i)->GetLineThickness());
    g_tackleReport += line;
  }
  g_tackleReport += "\n";
}

void MeasureLimits(FishingSceneProc* s) {
  const LureOperatorProc* l = s->GetLure();
  if (s->GetRoad() != FishingSceneProc::ROAD_WATER || s->GetTaker() >= 0 || l->m_bFishBiteLureFlag != 0) return;
  const bool sinkerAhead = l->m_nRigKind >= RK_TEXAS_RIG && l->m_nRigKind <= RK_SPRIT_SHOT_RIG;
  const MeshFrame* sinker = l->m_smpRigMeshFrame;
  const POINT3D lure = l->m_smpMeshFrame->t;
  // The touchdown's picture still carries the flight's rig.
  if (s->GetPicturesPlayed() == s->GetMilestones().touchdown) return;
  ++g_limits.water;
  // A Texas rig's open bullet gap holds its sinker where it is while the
  // line comes in, until the gap has closed (the picture it closes in
  // too): not pulled.
  const bool gapWasOpen = g_limits.gap != 0.0f;
  g_limits.gap = l->m_fBulletSinkerFallingLineLength;
  const float reeled = std::fmax(0.0f, g_limits.lastLineOut - s->GetLineOut());
  g_limits.lastLineOut = s->GetLineOut();
  if (s->GetReel() > 0.0f) {
    const POINT3D body = sinkerAhead ? l->m_SinkerTargetPos : l->m_LureTargetPos;
    const float over = Apart(body, l->m_RodEdgePos) - l->m_fNowLineLength;
    if (!gapWasOpen && g_limits.gap == 0.0f) {
      ++g_limits.pulled;
      g_limits.overLine = std::fmax(g_limits.overLine, over);
    } else {
      g_limits.gapReeled += reeled;
      g_limits.gapOverLine = std::fmax(g_limits.gapOverLine, over);
    }
  }
  if (sinker != nullptr && l->m_nRigKind == RK_DROP_SHOT_RIG) {
    g_limits.dropper = std::fmax(g_limits.dropper, Apart(sinker->t, lure));
  }
  // The short line the lure's step hands to the line: from the leader's
  // anchor (bead, swivel's eye, shot) to the lure, or the drop shot's
  // dropper; never longer than the leader.
  const LineUpdateProc* lu = s->GetLineUpdate();
  if (lu != nullptr && l->m_nRigKind >= RK_TEXAS_RIG) {
    const Vector& a = lu->m_vLine1PosStart;
    const Vector& b = lu->m_vLine1PosEnd;
    const float over = std::hypot(a.x - b.x, a.y - b.y, a.z - b.z) - l->m_fLureToSinkerLineLength;
    if (over > g_limits.shortLine) {
      g_limits.shortLine = over;
      g_limits.shortLineAt = s->GetPicturesPlayed();
    }
  }
  // The drawn short lines: the leader (or dropper) on a sinker rig; the
  // other two never (no lure writes their ends).
  if (lu != nullptr) {
    const Line* lines[3] = {lu->m_smpLine1.get(), lu->m_smpLine2.get(), lu->m_smpLine3.get()};
    for (int i = 0; i < 3; ++i) {
      if (lines[i] != nullptr && lines[i]->IsEnabled()) ++g_limits.shortShown[i];
    }
  }
  (void)lure;
}

void ReportEnd(FishingSceneProc* s);

void OnTackleFrame(uint32_t, void*) {
  FishingSceneProc* s = TackleScene();
  if (s != nullptr && s->GetStep() == FishingSceneProc::STEP_LEFT && !g_tackleEnded) {
    ReportEnd(s);
    g_tackleEnded = true;
  }
  if (s == nullptr || s->GetStep() != FishingSceneProc::STEP_PLAY) return;
  if (!g_tackleReported) {
    ReportTackle(s);
    g_tackleReported = true;
  }
  MeasureLimits(s);
  // The display shows what the picture before drew.
  if (g_tackleRun.golden != nullptr && s->GetPicturesPlayed() == g_tackleRun.at + 1) {
    const ::testing::AssertionResult r = golden::MatchesPicture(platform::gs::TheGs().Display(), g_tackleRun.golden);
    g_tackleReport += std::string(g_tackleRun.golden) + (r ? " matches\n" : std::string(" differs: ") + r.message() + "\n");
    // How far the rig (or the lure) stands over the bed in that picture.
    const LureOperatorProc* l = s->GetLure();
    const POINT3D p = l->m_smpRigMeshFrame != nullptr ? l->m_smpRigMeshFrame->t : l->m_smpMeshFrame->t;
    char over[80];
    std::snprintf(over, sizeof over, "over the bed %.1f\n", p.y - tools::SampleLakeBedHeight(p.x, p.z));
    g_tackleReport += over;
  }
  const MsgLostAllLuresProc* notice = s->GetLostLuresNotice();
  if (notice != nullptr && notice->GetBuilder() != nullptr) {
    MultiSurfaceFrame* msf = notice->GetBuilder()->GetMSF();
    const bool up = msf->IsEnabled() && msf->GetObjectInfo(1)->m_nAlpha > 0;
    if (up && g_noticeShown == 0) g_noticeShown = s->GetPicturesPlayed();
    if (!up && g_noticeShown != 0 && g_noticeGone == 0) g_noticeGone = s->GetPicturesPlayed();
  }
  const int next = s->GetPicturesPlayed() + 2;
  platform::PadInputs in;
  for (int c : g_tackleRun.circle) {
    if (c == next) in.buttons |= platform::kPadCircle;
  }
  if (next >= g_tackleRun.reelFrom && next < g_tackleRun.reelTo) in.buttons |= platform::kPadSquare;
  if (next >= g_tackleRun.stickFrom && next < g_tackleRun.stickTo) in.lh = 0;
  if (next < g_tackleRun.aimTo) in.lv = static_cast<uint8_t>(g_tackleRun.aimV);
  const bool bend = g_tackleRun.bendAt > 0 && s->GetPicturesPlayed() == g_tackleRun.bendAt;
  if (bend && s->GetAngler() != nullptr && s->GetAngler()->m_pRod != nullptr) {
    const RodReelProc* rod = s->GetAngler()->m_pRod;
    char line[160];
    std::snprintf(line, sizeof line, "bend road %d x %.2f y %.2f frames %.1f %.1f rate %.2f\n", s->GetRoad(), rod->m_fX,
                  rod->m_fY, rod->m_fAFrame, rod->m_fBFrame, rod->m_fBlendRate);
    g_tackleReport += line;
  }
  platform::Pads::Instance().SetInputs(0, 0, in);
}

void ReportEnd(FishingSceneProc* s) {
  char line[300];
  const GameWork* gw = GameWork::Instance();
  std::snprintf(line, sizeof line,
                "lost all %d notice up %d down %d now lure %d rig %d pieces left %d break %d casts %d\n",
                s->GetLostAllLuresPicture(), g_noticeShown, g_noticeGone, s->GetTackle().m_nLure,
                s->GetTackle().m_nRig, gw->m_tackleboxCache.m_aLure[g_tackleRun.tackle.m_nLure].m_byNumer,
                s->GetMilestones().lineBreak, s->GetMilestones().casts);
  g_tackleReport += line;
  // Positions in the lake are floats up to 1024 (a unit in the last place
  // some 6e-5): a body on the line sphere may read a few of them past it.
  // While a Texas rig's bullet gap is open and in the picture it closes,
  // the reel takes line in but the line does not move the sinker: it may
  // stand past the line out by what was reeled in meanwhile and its own
  // sinking of that picture (0.3 at most). The lure's own collision with
  // the bed runs after its leader in the frame step: pushed out of the bed
  // it may stand a few hundredths past the leader.
  constexpr float kFloatSlack = 2.5e-4f;
  constexpr float kSinkerSink = 0.3f;
  constexpr float kLurePushOut = 0.05f;
  const bool gapOk = g_limits.gapOverLine <= g_limits.gapReeled + kSinkerSink + kFloatSlack;
  std::snprintf(line, sizeof line, "limits water %d pulled %d over line %s gap %s dropper %s short line %s\n",
                g_limits.water, g_limits.pulled,
                g_limits.overLine <= kFloatSlack ? "ok" : std::to_string(g_limits.overLine).c_str(),
                gapOk ? "ok" : (std::to_string(g_limits.gapOverLine) + " after " + std::to_string(g_limits.gapReeled)).c_str(),
                g_limits.dropper <= 3.0f + 1e-4f ? "ok" : std::to_string(g_limits.dropper).c_str(),
                g_limits.shortLine <= kLurePushOut ? "ok" : (std::to_string(g_limits.shortLine) + " at " + std::to_string(g_limits.shortLineAt)).c_str());
  g_tackleReport += line;
  std::snprintf(line, sizeof line, "short lines shown %s %d %d\n",
                g_limits.shortShown[0] == 0 ? "never" : g_limits.shortShown[0] == g_limits.water ? "always" : "sometimes",
                g_limits.shortShown[1], g_limits.shortShown[2]);
  g_tackleReport += line;
  if (g_tackleRun.aimTo > 0) {
    const POINT3D to = s->GetCastPoint();
    std::snprintf(line, sizeof line, "cast to %.1f %.1f contact %d\n", to.x, to.z, s->GetMilestones().contact);
    g_tackleReport += line;
  }
}

[[noreturn]] void RunWithTackle(int pictures) {
  testing_support::PowerOn(tools::SampleDiscFiles(), 2);
  static std::vector<std::string> commonNames;
  static std::vector<CHUNKLABEL> commonLabels;
  if (!tools::LoadSharedCommonChunk(commonNames, commonLabels)) std::_Exit(1);
  GameWork* gw = GameWork::Instance();
  gw->m_bUseMyTackle = g_tackleRun.ownTackle ? 1 : 0;
  if (g_tackleRun.oneLureBox) {
    TackleBoxTable& box = gw->m_tackleboxCache;
    for (LureData& l : box.m_aLure) l.Init();
    box.SetLureNum(g_tackleRun.tackle.m_nLure, 1);
    // Its colour twin came with it: none of that either.
    box.m_aLure[g_tackleRun.tackle.m_nLure ^ 1].Init();
    box.CountTackle();
  }
  *gw->GetNowTackle(PLAYER_1) = g_tackleRun.tackle;
  static const STAGE_NO tour[] = {TOURNAMENT_STAGE, EXITAPP_STAGE};
  Tour::SelectList(tour, 2);
  Stage::SetStageNo(TOURNAMENT_STAGE);
  FishingSceneProc::SetPictures(pictures);
  FishingSceneProc::SetLineStrength(g_tackleRun.line);
  FishingSceneProc::SetCastPoint(g_tackleRun.cast, g_tackleRun.castX, g_tackleRun.castZ);
  SetFrameHook(OnTackleFrame, nullptr);
  RunEngine();
  std::fprintf(stderr, "%s<end>\n", g_tackleReport.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

NowTackle Tackle(LURE_KIND lure, RIG_KIND rig, ROD_KIND rod = DEFAULT_ROD, REEL_KIND reel = DEFAULT_REEL) {
  NowTackle t;
  t.m_nLure = lure;
  t.m_nRig = rig;
  t.m_nRod = rod;
  t.m_nReel = reel;
  return t;
}

#if defined(ENGINE_ASAN)
constexpr int kRigPictures = 160;
#else
constexpr int kRigPictures = 600;
#endif

// Each rig with a soft bait that suits it, and a topwater lure with its
// moving parts, on a bait-casting rod and reel: the scene ties on what the
// tackle names, with the sinker a rig has, and every fish mind judges the
// tackle's reel. Cast at 5, let sink, then reeled slowly to the end: the
// pulled body (the sinker where it leads) never stands off the rod tip by
// more than the line out (bounds in ReportEnd), the drop shot's sinker
// never hangs more than 3 from its lure, and the short line from a
// leader's anchor (bead, swivel, shot) or the dropper is never stretched
// past the leader; that short line is drawn in every picture in the
// water, on the sinker rigs only.
struct RigCase {
  const char* name;
  NowTackle tackle;
  const char* expect;
  const char* golden = nullptr;
  int at = 0;
  float castZ = 560.0f;  // from the boat at z 700, across x 512
};

constexpr const char* kNoShortLine = "short lines shown never 0 0\n";
constexpr const char* kLeader = "short lines shown always 0 0\n";

const RigCase kRigCases[] = {
    {"BuzzBait", Tackle(LK_BUZZ_BAIT_N, RK_UNWEIGHTED_RIG, ROD_BAITCASTING_TAPER_R, REEL_BAITCASTING_12LB),
     "fishes lure 30 rig 0 rod 8 reel 7 sinker 0 rod writes the line 1 minds judge reel 7 7 7 7\n",
     "stage/tackle_buzz_bait.png", 130},
    {"UnweightedWorm", Tackle(LK_STRAIGHT_TAIL_WORM_N, RK_UNWEIGHTED_RIG),
     "fishes lure 38 rig 0 rod 2 reel 2 sinker 0 rod writes the line 1 minds judge reel 2 2 2 2\n"},
    {"JigHeadGrub", Tackle(LK_GRUB_A, RK_JIGHEAD_RIG),
     "fishes lure 41 rig 1 rod 2 reel 2 sinker 0 rod writes the line 1 minds judge reel 2 2 2 2\n"},
    {"TexasCraw", Tackle(LK_CRAW_N, RK_TEXAS_RIG),
     "fishes lure 44 rig 2 rod 2 reel 2 sinker 1 rod writes the line 1 minds judge reel 2 2 2 2\n"},
    // Cast into the shallows by the bank (4 deep): it lies on the bed
    // before it is reeled, and is dragged up the bank on its sinker.
    {"TexasCrawOnTheBank", Tackle(LK_CRAW_N, RK_TEXAS_RIG),
     "fishes lure 44 rig 2 rod 2 reel 2 sinker 1 rod writes the line 1 minds judge reel 2 2 2 2\n",
     "stage/tackle_texas_rig.png", 88, 20.5f},
    {"CarolinaWorm", Tackle(LK_PADDLE_TAIL_WORM_N, RK_CAROLINA_RIG),
     "fishes lure 42 rig 3 rod 2 reel 2 sinker 1 rod writes the line 1 minds judge reel 2 2 2 2\n"},
    {"SplitShotWorm", Tackle(LK_STRAIGHT_TAIL_WORM_A, RK_SPRIT_SHOT_RIG),
     "fishes lure 39 rig 4 rod 2 reel 2 sinker 1 rod writes the line 1 minds judge reel 2 2 2 2\n"},
    {"DropShotTube", Tackle(LK_TUBE_N, RK_DROP_SHOT_RIG),
     "fishes lure 46 rig 5 rod 2 reel 2 sinker 1 rod writes the line 1 minds judge reel 2 2 2 2\n"},
};

void PrintTo(const RigCase& c, std::ostream* os) { *os << c.name; }

class FishingSceneRigDeathTest : public ::testing::TestWithParam<RigCase> {};

TEST_P(FishingSceneRigDeathTest, FishesWithinItsLimits) {
  const RigCase& c = GetParam();
  g_tackleRun = TackleRun{};
  g_tackleRun.tackle = c.tackle;
#if !defined(ENGINE_ASAN)
  g_tackleRun.golden = c.golden;
  g_tackleRun.at = c.at;
#endif
  // Away from the fish, which would take the lure off its line.
  g_tackleRun.cast = true;
  g_tackleRun.castX = 512.0f;
  g_tackleRun.castZ = c.castZ;
  g_tackleRun.reelFrom = 90;
  g_tackleRun.reelTo = 100000;
  const std::string picture =
      g_tackleRun.golden != nullptr ? std::string(c.golden) + " matches\nover the bed [0-9.]+\n" : "";
  EXPECT_EXIT(RunWithTackle(kRigPictures), ::testing::ExitedWithCode(0),
              std::string(c.expect) + picture +
                  "lost all 0 notice up 0 down 0 now lure [0-9]+ rig [0-9]+ pieces left [0-9]+ "
                  "break 0 casts [0-9]+\nlimits water [1-9][0-9]* pulled [1-9][0-9]* over line ok gap ok "
                  "dropper ok short line ok\n" +
                  (c.tackle.m_nRig >= RK_TEXAS_RIG ? kLeader : kNoShortLine) + "<end>");
}

INSTANTIATE_TEST_SUITE_P(Rigs, FishingSceneRigDeathTest, ::testing::ValuesIn(kRigCases),
                         [](const ::testing::TestParamInfo<RigCase>& info) { return std::string(info.param.name); });

// The left stick, as the cast starts, moves the aim on the screen (from
// the boat at z 700 through the scene's point at z 400, some 200 deep): at
// rest the scene's point itself; pushed forward toward the place of a cast
// 376 farther, fully there, into the far bank's shallows (8 deep), where
// the sinking grub reaches the bed within the run; pulled back toward a
// cast 30 from the boat. Halfway up the screen is not halfway across the
// water: the picture's perspective puts it nearer (282, not the lake's
// midway 212).
struct AimCase {
  const char* name;
  int v;  // the stick's vertical byte: 0 fully forward, 128 at rest, 255 fully back
  const char* expect;
};

const AimCase kAimCases[] = {
    {"AtRest", 128, "cast to 512.0 400.0 contact 0"},
    {"HalfForward", 64, "cast to 512.1 281.7 contact 0"},
    {"FullyForward", 0, "cast to 512.0 25.3 contact [1-9][0-9]*"},
    {"FullyBack", 255, "cast to 512.0 669.9 contact 0"},
};

void PrintTo(const AimCase& c, std::ostream* os) { *os << c.name; }

class FishingSceneAimDeathTest : public ::testing::TestWithParam<AimCase> {};

TEST_P(FishingSceneAimDeathTest, TheStickAimsTheCast) {
  const AimCase& c = GetParam();
  g_tackleRun = TackleRun{};
  g_tackleRun.tackle = Tackle(LK_GRUB_A, RK_JIGHEAD_RIG);
  g_tackleRun.aimTo = 8;
  g_tackleRun.aimV = c.v;
  EXPECT_EXIT(RunWithTackle(130), ::testing::ExitedWithCode(0), std::string(c.expect) + "\n<end>");
}

INSTANTIATE_TEST_SUITE_P(Aim, FishingSceneAimDeathTest, ::testing::ValuesIn(kAimCases),
                         [](const ::testing::TestParamInfo<AimCase>& info) { return std::string(info.param.name); });

// The box holds one lure, one piece; the tournament counts it. The line
// (500 g) breaks under the largemouth's pull in the fight (162): the lure
// is gone, nothing is left, and the notice comes up (its chunk read, then
// the fade in), stays over the lake (the picture), and fades out again.
// The tackle falls back to the default lure, which goes on in hand.
TEST(FishingSceneTackleDeathTest, TheLastLureLostBringsUpTheNotice) {
#if defined(ENGINE_ASAN)
  GTEST_SKIP() << "a whole fight; the notice's own tests cover its fades under the sanitizer";
#endif
  g_tackleRun = TackleRun{};
  g_tackleRun.tackle = Tackle(DEFAULT_LURE, RK_UNWEIGHTED_RIG);
  g_tackleRun.ownTackle = true;
  g_tackleRun.oneLureBox = true;
  g_tackleRun.circle = {5, 148};
  g_tackleRun.reelFrom = 166;
  g_tackleRun.reelTo = 100000;
  g_tackleRun.line = 500.0f;
  g_tackleRun.golden = "stage/tackle_lost_all_lures.png";
  g_tackleRun.at = 220;
  EXPECT_EXIT(RunWithTackle(420), ::testing::ExitedWithCode(0),
              "fishes lure 22 rig 0 rod 2 reel 2 sinker 0 rod writes the line 1 minds judge reel 2 2 2 2\n"
              "stage/tackle_lost_all_lures.png matches\nover the bed [0-9.]+\n"
              "lost all 162 notice up 1[6-9][0-9] down [2-4][0-9][0-9] now lure 22 rig 0 pieces left 0 break 162 casts 1\n");
}

// The box holds one craw (a soft bait) and no rig, so it is fished
// unweighted; the tournament counts it. A fish takes it and, with no hook
// set, spits it out as the window closes: the bait is torn off, none is
// left, and the notice comes up and goes; the tackle falls back to the
// default lure. The line never broke.
TEST(FishingSceneTackleDeathTest, ASpatOutLastSoftBaitIsUsedUpAndBringsUpTheNotice) {
#if defined(ENGINE_ASAN)
  GTEST_SKIP() << "a bite and its window; the game state's own tests cover the count under the sanitizer";
#endif
  g_tackleRun = TackleRun{};
  g_tackleRun.tackle = Tackle(LK_CRAW_N, RK_UNWEIGHTED_RIG);
  g_tackleRun.ownTackle = true;
  g_tackleRun.oneLureBox = true;
  EXPECT_EXIT(RunWithTackle(420), ::testing::ExitedWithCode(0),
              "fishes lure 44 rig 0 rod 2 reel 2 sinker 0 rod writes the line 1 minds judge reel 2 2 2 2\n"
              "lost all [1-9][0-9]* notice up [1-9][0-9]* down [1-9][0-9]* now lure 22 rig 0 pieces left 0 break 0 "
              "casts 1\n");
}

}  // namespace

namespace {

// The fight (the hook set at 148, reeled from 166) with the left stick
// held fully left from 175: the rod bends sideways with it, its blend pose
// at 25 - 25 x (-1) = 50, its main pose straight (25), all of the blend.
TEST(FishingSceneTackleDeathTest, TheStickBendsTheRodThroughTheFight) {
#if defined(ENGINE_ASAN)
  GTEST_SKIP() << "a fight; the rod's own tests cover the bend under the sanitizer";
#endif
  g_tackleRun = TackleRun{};
  g_tackleRun.circle = {5, 148};
  g_tackleRun.reelFrom = 166;
  g_tackleRun.reelTo = 100000;
  g_tackleRun.stickFrom = 175;
  g_tackleRun.stickTo = 100000;
  g_tackleRun.bendAt = 200;
  EXPECT_EXIT(RunWithTackle(200), ::testing::ExitedWithCode(0),
              "bend road 3 x -1.00 y 0.00 frames 50.0 25.0 rate 1.00\n");
}

}  // namespace
