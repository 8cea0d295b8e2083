// The tournament's fishing scene on the whole engine, from the sample disc:
// what it builds before it plays, the road of one cast lure under player
// 1's pad at exact pictures (cast, touchdown, notice, approach, bite, the
// hooking window, the hook set, the fight, the landing, the catch in
// GameWork and its save on the card), the road's variants (a late hook, a
// broken line, no card, the lure on the bed, jerked, and in a snag at the
// pier), pictures against golden files, that nothing it shared outlives
// its stage, and how it fails on a broken lake.
#include "stage/tournament/process/fishingsceneproc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "golden.h"
#include "lib/binderwriter.h"
#include "lib/chunkwriter.h"
#include "lib/commonchunk.h"
#include "lib/lakemodel.h"
#include "lib/sounddata.h"
#include "lib/topographywriter.h"
#include "lib/watersamples.h"
#include "platform/card/card.h"
#include "platform/disc/tempdir.h"
#include "platform/gs/gs.h"
#include "platform/pads/pads.h"
#include "platform/sound/sounddriver.h"
#include "platform/sound/sounddata.h"
#include "platform/sound/wavsink.h"
#include "platform/timer.h"
#include "stage/stage/tour.h"
#include "stage/union/classes/fishcreator.h"
#include "stage/union/classes/water2.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/fishparticularmindproc.h"
#include "stage/union/process/gamecameraproc.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/process/lureoperatorproc.h"
#include "stage/union/process/rainproc.h"
#include "stage/union/process/weatherproc.h"
#include "stage/union/process/skyproc.h"
#include "stage/tournament/process/fishinglakesound.h"
#include "system/drawsortproc.h"
#include "system/fbtextureimage.h"
#include "system/core_engine_test.h"
#include "system_davi/gamework.h"
#include "system_davi/livewell.h"
#include "system_davi/savedata.h"
#include "system_davi/tournament.h"

namespace {

// Player 1's pad, by play picture (1 = the first): circle for one picture
// at each press (a cast with the lure in hand, a hook set in the water),
// square (reel at half speed) held from reelFrom up to reelTo.
struct PadScript {
  std::vector<int> circle;
  int reelFrom = 0;
  int reelTo = 0;
  int cross = 0;
};

// What a run records besides its report: golden pictures to match, and
// the files it leaves for the parent test.
struct RunSetup {
  PadScript pads;
  std::vector<std::pair<int, const char*>> pictures;
  std::string dir;   // the card's folder, or empty for no card
  std::string tag;   // names the run's hash file in dir
  float line = 0.0f; // the line's strength, 0 by the reel
  bool cast = false;  // cast to (castX, castZ) instead of the scene's point
  float castX = 0.0f, castZ = 0.0f;
  const char* landingPathPicture = nullptr;  // golden of a landing path's first picture
  const char* liveWellPicture = nullptr;     // golden of the live-well view, 3 pictures in
  bool boat = false;  // fish from a boat at (boatX, boatZ) instead of the scene's
  float boatX = 0.0f, boatZ = 0.0f;
  std::string sound;  // a folder for the run's sound (run.wav) and record (run.log), or empty
  int timer = -1;     // the hardware timer at power-on (seeds the month's draw), or the default
  bool weather = false;  // report the day's weather as the lake wears it
  bool lakeSound = true;  // the lake's ambience (off: the lure's sounds alone)
  bool freeNight = false;  // free fishing under the special light, in clear weather
  int miss = -1;  // the landing miss chance in percent, or the scene's rule
  int month = -1;  // the career's month (a MONTH_KIND), or a new career's
};
RunSetup g_run;
std::string g_report;
bool g_built = false;
int g_hookPictureState = -1;
// The lure's lowest height over the bed and its largest x, in the water
// and free of fish.
float g_lowestOverBed = 1000.0f;
float g_farthestX = -1000.0f;
uint64_t g_hash = 1469598103934665603ull;
// The game camera's landing path: the picture it started and ended in,
// which path, its base yaw and how far its base point lies from under the
// angler's soles; the angler's place on the boat after it.
struct LandingPath {
  int start = 0, end = 0, path = -1;
  float yaw = 0.0f, offBase = -1.0f;
  POINT3D after;
};
LandingPath g_path;
// The angler's steps (HUMAN_STEP) as they changed, and the picture each
// began in.
std::string g_steps;
int g_lastStep = -1;
// The lake's ambience as the scene last placed it.
int g_lakePlacements = 0, g_lakeInRange = 0;
bool g_lakePlaying = false;

FishingSceneProc* Scene() {
  Process* root = Process::GetRootProcess();
  for (Process* p = root != nullptr ? root->GetChild() : nullptr; p != nullptr; p = p->GetNextSibling()) {
    if (auto* s = dynamic_cast<FishingSceneProc*>(p)) return s;
  }
  return nullptr;
}

void Line(const std::string& s) { g_report += s + "\n"; }

// What the scene built, once, in its first playing picture.
void ReportBuilt(FishingSceneProc* s) {
  int active = 0, minds = 0;
  for (int i = 0; i < FishingSceneProc::kFishNum; ++i) {
    if (s->GetFish(i) != nullptr && s->GetFish(i)->m_bFishFreezeFlag == 0) ++active;
    if (s->GetMind(i) != nullptr) ++minds;
  }
  const GameWork* gw = GameWork::Instance();
  char line[200];
  std::snprintf(line, sizeof line,
                "built lake %d bed %d fish %d minds %d angler %d rod %d weather %d water %d line %d camera logic %d "
                "mode %d lake %d weather %d month %d",
                s->GetLake() != nullptr, s->GetBedMesh() != nullptr, active, minds, s->GetAngler() != nullptr,
                s->GetAngler() != nullptr && s->GetAngler()->m_pRod != nullptr, s->GetWeather() != nullptr,
                s->GetWater() != nullptr, s->GetLineUpdate() != nullptr,
                s->GetGameCamera() != nullptr ? s->GetGameCamera()->m_nMainLogicNo : -1, gw->m_nGameMode,
                gw->m_nLake, gw->m_nWeather, gw->m_nMonth);
  Line(line);
}

// The day's weather as the month's calculation drew it (morning, then
// afternoon), as the game state holds it, and as the lake wears it: the
// rain process made and shown, and key 1 (06:00) of the look table in use
// (its sky and its ground fog's start tell the three tables apart).
void ReportWeather(FishingSceneProc* s) {
  const GameWork* gw = GameWork::Instance();
  const WeatherProc* w = s->GetWeather();
  const WeatherColor& key = w->m_WeatherColor[1];
  char line[200];
  std::snprintf(line, sizeof line, "weather drawn %d then %d game %d rain %d shown %d sky %d %d %d ground fog %.0f",
                gw->m_anglerTournamentTable.GetWeather(RT_MORNING),
                gw->m_anglerTournamentTable.GetWeather(RT_AFTERNOON), gw->m_nWeather, w->m_lpRainProc != nullptr,
                w->m_lpRainProc != nullptr && w->m_lpRainProc->m_bEnable, key.m_SoraColor.r, key.m_SoraColor.g,
                key.m_SoraColor.b, key.m_Ground.m_fMin);
  Line(line);
  // The water camera: the weather's, with the sky box on it, and the water
  // wearing its captured picture.
  const FBTextureImage* reflection = s->GetWorld().GetReflection();
  std::snprintf(line, sizeof line, "water camera %d sky box %d reflection %d",
                w->m_lpWaterCamera != nullptr && w->m_lpWaterCamera == s->GetWorld().GetWaterCamera(),
                w->m_lpSkyProc != nullptr && w->m_lpSkyProc->IsBoxShown(true),
                reflection != nullptr && reflection->GetCamera() == w->m_lpWaterCamera);
  Line(line);
}

void Picture(const char* golden) {
  const ::testing::AssertionResult r = golden::MatchesPicture(platform::gs::TheGs().Display(), golden);
  Line(std::string(golden) + (r ? " matches" : std::string(" differs: ") + r.message()));
}

bool Has(const std::vector<int>& v, int x) {
  for (int i : v) {
    if (i == x) return true;
  }
  return false;
}

void OnFrame(uint32_t, void*) {
  FishingSceneProc* s = Scene();
  if (s == nullptr || s->GetStep() != FishingSceneProc::STEP_PLAY) return;
  if (!g_built) {
    ReportBuilt(s);
    if (g_run.weather) ReportWeather(s);
    if (g_run.freeNight) {
      const WeatherProc* w = s->GetWeather();
      int stars = 0;
      for (const auto& star : w->m_smpStarMeshFrame) stars += star.get() != nullptr;
      char line[120];
      std::snprintf(line, sizeof line, "night %d stars %d moon %d", w->m_bSpecialLightFlg, stars,
                    w->m_smpMoonBBF.get() != nullptr);
      Line(line);
    }
    g_built = true;
  }
  // The picture that has just been handed over.
  const int played = s->GetPicturesPlayed();
  if (g_run.weather && played == 2) {
    // The sort's first walk only arms it; by now it has sorted.
    const DrawSortProc* sort = s->GetWorld().GetDepthSort();
    int lo = 0x10000, hi = -1;
    for (unsigned i = 0; sort != nullptr && i < sort->m_pSortMeshFrame.size(); ++i) {
      const int p = sort->m_pSortMeshFrame[i]->m_priority;
      lo = std::min(lo, p);
      hi = std::max(hi, p);
    }
    char line[120];
    std::snprintf(line, sizeof line, "depth sort %u priorities %d..%d water rule %d",
                  sort != nullptr ? sort->m_pSortMeshFrame.size() : 0u, lo, hi,
                  sort != nullptr ? sort->m_bZeroWaterEnable : -1);
    Line(line);
  }
  if (g_run.weather) {
    const FishingLakeSound& lake = s->GetLakeSound();
    g_lakePlacements = lake.GetPlacements();
    g_lakeInRange = lake.GetInRange();
    g_lakePlaying = lake.Playing();
  }
  if (s->GetRoad() == FishingSceneProc::ROAD_WATER && s->GetTaker() < 0) {
    const POINT3D l = s->GetLure()->m_smpMeshFrame->t;
    const float over = l.y - tools::SampleLakeBedHeight(l.x, l.z);
    if (over < g_lowestOverBed) g_lowestOverBed = over;
    if (l.x > g_farthestX) g_farthestX = l.x;
  }
  const platform::gs::Picture pic = platform::gs::TheGs().Display();
  for (uint8_t b : pic.rgba) g_hash = (g_hash ^ b) * 1099511628211ull;
  for (const auto& [at, golden] : g_run.pictures) {
    if (played == at) Picture(golden);
  }
  if (const HumanProc* h = s->GetAngler(); h != nullptr && h->m_nHumanStep != g_lastStep) {
    g_lastStep = h->m_nHumanStep;
    g_steps += " " + std::to_string(g_lastStep) + "@" + std::to_string(played);
  }
  if (const GameCameraProc* cam = s->GetGameCamera(); cam != nullptr) {
    if (g_path.start == 0 && cam->m_nMainLogicNo == 6) {
      g_path.start = played;
      g_path.path = cam->m_nDemocameraNo;
      g_path.yaw = cam->m_fBaseRot_Y;
      const POINT3D at = s->AnglerStands();
      g_path.offBase = std::hypot(cam->m_vBasePos.x - at.x, cam->m_vBasePos.z - at.z);
    } else if (g_path.start != 0 && played == g_path.start + 1 && g_run.landingPathPicture != nullptr) {
      // The display shows what the picture before drew: the path's first.
      Picture(g_run.landingPathPicture);
    } else if (g_path.start != 0 && g_path.end == 0 && cam->m_nMainLogicNo == 2) {
      g_path.end = played;
      g_path.after = s->GetAngler()->GetPos();
    }
  }
  if (g_run.liveWellPicture != nullptr && s->GetMilestones().liveWell != 0 &&
      played == s->GetMilestones().liveWell + 3) {
    Picture(g_run.liveWellPicture);
  }
  if (played == s->GetMilestones().hookSet && s->GetTaker() >= 0 && g_hookPictureState < 0) {
    g_hookPictureState = s->GetFish(s->GetTaker())->GetFishState();
  }
  // The inputs set now are sampled on the next blanks and read in the
  // picture after the next.
  const int next = played + 2;
  platform::PadInputs in;
  if (Has(g_run.pads.circle, next)) in.buttons |= platform::kPadCircle;
  if (next >= g_run.pads.reelFrom && next < g_run.pads.reelTo) in.buttons |= platform::kPadSquare;
  if (next == g_run.pads.cross) in.buttons |= platform::kPadCross;
  platform::Pads::Instance().SetInputs(0, 0, in);
}

void OnEnd(STAGE_NO no, void*) {
  if (no != TOURNAMENT_STAGE) return;
  if (g_run.weather) {
    char lake[120];
    std::snprintf(lake, sizeof lake, "lake sound placed %d in range %d playing %d", g_lakePlacements, g_lakeInRange,
                  g_lakePlaying);
    Line(lake);
  }
  // Nothing the scene shared outlives it.
  char line[160];
  std::snprintf(line, sizeof line, "after fish creator %d body copy %d angler loader %d lake lookup %d",
                FishCreator::GetFishCreator() != nullptr, FishOperatorProc::s_FishCreator != nullptr,
                GetHumanChunkLoader() != nullptr, GameCameraProc::s_pfnLakeBedLookup != nullptr);
  Line(line);
}

void OnEndOfPlay(FishingSceneProc* s) {
  const FishingSceneProc::Milestones& m = s->GetMilestones();
  char line[400];
  std::snprintf(line, sizeof line,
                "road cast %d touchdown %d notice %d approach %d bite %d test %d window %d hook %d after %d "
                "fighting %d break %d spit %d landing %d caught %d saved %d contact %d snag %d in hand %d",
                m.cast, m.touchdown, m.notice, m.approach, m.biteMotion, m.biteTest, m.window, m.hookSet, m.hookWait,
                g_hookPictureState, m.lineBreak, m.spit, m.landing, m.caught, m.saved, m.contact, m.snag, m.inHand);
  Line(line);
  static const char* const kSave[] = {"none", "running", "written", "no card", "failed"};
  LiveWellTable* well = GameWork::Instance()->GetLiveWell(PLAYER_1);
  std::snprintf(line, sizeof line, "casts %d catches %d save %s well %d", m.casts, s->GetCatchesHere(),
                kSave[s->GetSaveResult()], well->GetFishNum());
  Line(line);
  if (g_run.cast) {
    std::snprintf(line, sizeof line, "lowest over the bed %.1f farthest x %.1f action %d", g_lowestOverBed,
                  g_farthestX, m.action);
    Line(line);
  }
  Line("angler" + g_steps);
  if (g_path.start != 0) {
    std::snprintf(line, sizeof line,
                  "landing path %d from %d to %d base yaw %.1f off the angler %.2f, then he stands at %.2f %.2f %.2f",
                  g_path.path, g_path.start, g_path.end, g_path.yaw, g_path.offBase, g_path.after.x, g_path.after.y,
                  g_path.after.z);
    Line(line);
  }
  // The fight's actions and the landing's end, as first played.
  std::snprintf(line, sizeof line, "fight gills wash %d side swim %d landing miss %d to live well %d view %d",
                m.gillsWash, m.sideSwim, m.landingMiss, m.toLiveWell, m.liveWell);
  Line(line);
  if (well->GetFishNum() > 0) {
    const FishingResult& r = well->m_afish[0];
    std::snprintf(line, sizeof line, "catch kind %d weight %u length %u lure %d rig %d lake %d month %d weather %d",
                  r.m_nFishKind, r.m_weights.GetGram(), r.m_lengthesMeasure.GetMiliMeter(), r.m_nLure, r.m_nRig,
                  r.m_nLake, r.m_nMonth, r.m_nWeather);
    Line(line);
    // The day as the scene booked it on leaving: the player's entry in the
    // month's table and his place in the day's standings (and the live
    // estimate at his last catch).
    // A month with no tournament for the player's class books nothing.
    const AnglerTournamentTable& att = GameWork::Instance()->m_anglerTournamentTable;
    if (!s->IsDayBooked()) {
      Line("booked none");
      return;
    }
    std::snprintf(line, sizeof line, "booked morning %u day %u place %d estimated %d",
                  att.m_aAnglerTournament[ANGLER_PLAYER][RT_MORNING].m_weight.GetGram(),
                  att.m_aAnglerTournament[ANGLER_PLAYER][RT_TOTAL].m_weight.GetGram(),
                  att.GetRanking(ANGLER_PLAYER, RT_TOTAL), s->GetNowPlace());
    Line(line);
  }
}

void OnLastFrame(uint32_t frame, void* ctx) {
  FishingSceneProc* s = Scene();
  if (s != nullptr && s->GetStep() == FishingSceneProc::STEP_LEFT && g_report.find("road cast") == std::string::npos) {
    OnEndOfPlay(s);
  }
  OnFrame(frame, ctx);
}

void WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream f(path, std::ios::binary);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::vector<char> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

[[noreturn]] void RunTournament(const std::vector<tools::DiscFile>& files, int pictures) {
  testing_support::PowerOn(files, 2);
  if (g_run.timer >= 0) platform::SetHardwareTimer(static_cast<uint32_t>(g_run.timer));
  if (g_run.month >= 0) GameWork::Instance()->m_homeCache.m_nMonth = static_cast<MONTH_KIND>(g_run.month);
  if (g_run.freeNight) {
    GameWork* gw = GameWork::Instance();
    gw->SetGameMode(FREEFISHING_MODE);
    gw->m_bSpecialLight = 1;
    gw->m_nWeather = WEATHER_CLEAR;
  }
  // The shared common chunk where the shared-data stage would leave it: the
  // water effects take their models from it.
  static std::vector<std::string> commonNames;
  static std::vector<CHUNKLABEL> commonLabels;
  if (!tools::LoadSharedCommonChunk(commonNames, commonLabels)) {
    std::fprintf(stderr, "the shared common chunk could not be put in place\n");
    std::_Exit(1);
  }
  static const STAGE_NO tour[] = {TOURNAMENT_STAGE, EXITAPP_STAGE};
  Tour::SelectList(tour, 2);
  Stage::SetStageNo(TOURNAMENT_STAGE);
  FishingSceneProc::SetPictures(pictures);
  FishingSceneProc::SetLineStrength(g_run.line);
  FishingLakeSound::SetEnabled(g_run.lakeSound);
  FishingSceneProc::SetLandingMissChance(g_run.miss);
  FishingSceneProc::SetCastPoint(g_run.cast, g_run.castX, g_run.castZ);
  FishingSceneProc::SetBoatPoint(g_run.boat, g_run.boatX, g_run.boatZ);
  std::unique_ptr<platform::HostCard> card;
  if (!g_run.dir.empty()) card = std::make_unique<platform::HostCard>(g_run.dir);
  SetCardDevice(card.get());
  SetFrameHook(OnLastFrame, nullptr);
  StageManager::Instance()->SetEndHook(OnEnd, nullptr);
  platform::WavSink wav(g_run.sound + "/run.wav");
  std::string error;
  if (!g_run.sound.empty()) platform::SoundDriver::Instance().SetAudioSink(&wav, &error);
  RunEngine();
  if (!g_run.sound.empty()) {
    platform::SoundDriver::Instance().SetAudioSink(nullptr, &error);  // the file gets its sizes
    platform::WriteSoundLog(g_run.sound + "/run.log");
  }
  SetCardDevice(nullptr);
  if (!g_run.dir.empty()) {
    // The committed tables, for the parent to compare with what the slot
    // loads; the run's pictures and sound, to compare two runs.
    GameSaveTables tables;
    GameWork::Instance()->GetSaveTables(&tables);
    std::vector<char> packed(GameSaveTables::kPackSize);
    char* c = packed.data();
    const bool ok = tables.CompressPackData(&c, packed.data() + packed.size());
    Line(std::string("tables packed ") + (ok ? "1" : "0"));
    WriteFile(g_run.dir + "/tables.bin", packed.data(), packed.size());
    const std::string hashes = std::to_string(g_hash) + " " + std::to_string(platform::SoundLogHash());
    WriteFile(g_run.dir + "/" + g_run.tag + ".hash", hashes.data(), hashes.size());
  }
  std::fprintf(stderr, "%snext %s\n<end>\n", g_report.c_str(), StageName(Stage::GetStageNo()));
  std::fflush(stderr);
  std::_Exit(0);
}

// The main road: cast at 5, the lure sinks; a fish takes it and player 1
// sets the hook inside the window, reels the fish in with square and lands
// it; the catch is saved on the card.
PadScript MainRoad() {
  PadScript p;
  p.circle = {5, 148};
  p.reelFrom = 166;
  p.reelTo = 100000;
  return p;
}

// Pictures of a whole catch, and the road's expectations up to the open
// hooking window (all a sanitizer build plays: it is many times slower; a
// hooked fish would keep the scene playing to the catch's end).
#if defined(ENGINE_ASAN)
constexpr int kRoadPictures = 146;
#else
constexpr int kRoadPictures = 760;
#endif

std::string ExpectedRoad() {
#if defined(ENGINE_ASAN)
  // The outing ends at 146 and its save runs on for some pictures; the
  // circle at 148 sets the hook meanwhile (the hook set pose, 22), and the
  // scene leaves once the save has ended, the fish only just fighting.
  return "road cast 5 touchdown 35 notice 36 approach 66 bite 132 test 135 window 139 hook 148 after 9 "
         "fighting 2 break 0 spit 0 landing 0 caught 0 saved 0 contact 0 snag 0 in hand 0\n"
         "casts 1 catches 0 save written well 0\n"
         "angler 79@0 19@5 20@56 26@57 22@148\n"
         "fight gills wash 0 side swim 0 landing miss 0 to live well 0 view 0\n";
#else
  // The largemouth (fish 0) takes the lure: 420 mm, 1250 g, on the default
  // lure (22) and rig (0), at lake 0 in September (0), in the clear weather
  // (0) the month's calculation draws for this run.
  // The angler: standing ready (79) as he comes, the cast (19) at the
  // press, its end (20), reeling poses (26) once it is over, the hook set
  // (22) and its loop (25), fighting poses (26), reaching over the side as
  // the fish comes in (66), his landing step (71), holding the fish up (68)
  // once it is over, and back on his place standing ready (14) when the
  // path ends. The largemouth is a middle landing: his second landing
  // step, on the boat's right (his landing yaw 40), and the right middle
  // path (10). In the fight the fish runs deep; asked for a gills wash
  // at 208 it rises and shakes its head from 253; tired, asked for a side
  // swim at 328, it swims on its side from 406. Landed at the rod tip
  // (437) and lifted, it goes into the live well (767, as the path ends)
  // and is recorded when that motion ends (857): the live-well view shows
// it there, in the well's setting, along the live-well path.
  return "road cast 5 touchdown 35 notice 36 approach 66 bite 132 test 135 window 139 hook 148 after 9 "
         "fighting 2 break 0 spit 0 landing 437 caught 857 saved 880 contact 0 snag 0 in hand 857\n"
         "casts 1 catches 1 save written well 1\n"
         "angler 79@0 19@5 20@56 26@57 22@148 25@170 26@171 66@437 71@497 25@753 68@754 14@770\n"
         "landing path 10 from 497 to 770 base yaw 220.0 off the angler 0.00, then he stands at 0.00 3.41 0.00\n"
         "fight gills wash 253 side swim 406 landing miss 0 to live well 767 view 857\n"
         "catch kind 0 weight 1250 length 420 lure 22 rig 0 lake 0 month 0 weather 0\n"
         "booked none\n";
#endif
}

// Cast at 5; the lure operator sinks the lure and a fish notices it at
// once (in the walk of the touchdown picture, read in the next). The
// largemouth is granted the bite, plays its bite motion from 132 (its
// frames 6 .. 11 test the lure's points from 135), takes the lure and opens
// its window at 139; circle at 148 sets the hook nine pictures into it,
// before the fish's step, so the fish fights in that picture. Square reels
// it in from 166; it runs deep, shakes its head at the surface (253) and
// later swims on its side (406); within 15 of the rod tip it is landed
// (437), lifted 60 pictures later as the landing path starts around the
// angler; when its landing motion ends it goes into the live well (767),
// and when that ends (857) the catch is recorded and saved to the card;
// the angler is back on his place on the deck when the path ends (770).
TEST(FishingSceneDeathTest, TheRoadOfOneCastLure) {
  testing_support::TempDir tmp;
  for (const char* tag : {"first", "second"}) {
    SCOPED_TRACE(tag);
    g_run = RunSetup{};
    g_run.pads = MainRoad();
    g_run.dir = tmp.Path(tag);
    std::filesystem::create_directories(g_run.dir);
    g_run.tag = tag;
    if (std::string(tag) == "first") {
      g_run.pictures = {{4, "stage/fishing_angler.png"},  {20, "stage/fishing_cast.png"},
                        {100, "stage/fishing_water.png"}, {136, "stage/fishing_bite.png"},
                        {236, "stage/fishing_fight.png"},  {416, "stage/fishing_side_swim.png"},
                        {458, "stage/fishing_landing.png"}};
      g_run.landingPathPicture = "stage/fishing_landing_path.png";
      g_run.liveWellPicture = "stage/fishing_live_well.png";
    }
    std::string pictures;
    for (const auto& [at, golden] : g_run.pictures) {
      if (at <= kRoadPictures) pictures += std::string(golden) + " matches\n";
    }
#if !defined(ENGINE_ASAN)
    if (g_run.landingPathPicture != nullptr) pictures += std::string(g_run.landingPathPicture) + " matches\n";
    if (g_run.liveWellPicture != nullptr) pictures += std::string(g_run.liveWellPicture) + " matches\n";
#endif
    EXPECT_EXIT(RunTournament(tools::SampleDiscFiles(), kRoadPictures), ::testing::ExitedWithCode(0),
                "built lake 1 bed 1 fish 4 minds 4 angler 1 rod 1 weather 1 water 1 line 1 camera logic 2 "
                "mode 1 lake 0 weather 0 month 0\n" +
                    pictures + ExpectedRoad() +
                    "after fish creator 0 body copy 0 angler loader 0 lake lookup 0\n"
                    "tables packed 1\n"
                    "next EXITAPP\n<end>");
#if !defined(ENGINE_ASAN)
    // A fresh process (this one never ran the engine) loads the slot the
    // run wrote and finds the tables the run had committed.
    const std::vector<char> slot = ReadFile(g_run.dir + SaveData::kSaveFile);
    ASSERT_GE(slot.size(), SaveData::kSlotSize);
    GameSaveTables loaded;
    SaveData::GameOptionData options;
    SaveData::SlotReport report;
    ASSERT_EQ(SaveData::InspectSlot(reinterpret_cast<const unsigned char*>(slot.data()) +
                                        FishingSceneProc::kSaveSlot * SaveData::kSlotSize,
                                    SaveData::kSlotSize, &loaded, &options, &report),
              SaveData::SLOT_OK);
    std::vector<char> packed(GameSaveTables::kPackSize);
    char* c = packed.data();
    ASSERT_TRUE(loaded.CompressPackData(&c, packed.data() + packed.size()));
    EXPECT_EQ(packed, ReadFile(g_run.dir + "/tables.bin"));
#endif
  }
  // Two runs: the same pictures and the same sound record.
  const std::vector<char> first = ReadFile(tmp.Path("first") + "/first.hash");
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, ReadFile(tmp.Path("second") + "/second.hash"));
}

// A month with a tournament for a new player (April) books the day as the
// scene ends: the catch is the player's morning and day result (the
// tournament counts the live well's total), and he holds a place in the
// day's standings (27th of his class).
// At his catch, early in the morning, the live estimate put him first.
TEST(FishingSceneDeathTest, ATournamentMonthBooksTheDay) {
#if defined(ENGINE_ASAN)
  GTEST_SKIP() << "a whole catch; the main road covers the scene under the sanitizer";
#else
  g_run = RunSetup{};
  g_run.pads = MainRoad();
  g_run.month = MONTH_APRIL;
  EXPECT_EXIT(RunTournament(tools::SampleDiscFiles(), kRoadPictures), ::testing::ExitedWithCode(0),
              "catch kind 0 weight 1250 length 420 lure 22 rig 0 lake 0 month 0 weather 0\n"
              "booked morning 1250 day 1250 place 26 estimated 0\n");
#endif
}

// The road's other ends. No hook set: the window closes 90 pictures after
// it opened (139 + 90), the fish spits the lure out, the lure is back in
// hand, the angler stands ready (14) and casts again (19). A line of 500 g: the largemouth's pull
// even unreeled (1250 g x ~1 x 0.5) is above it from the hook set on, so
// it breaks in the 15th picture (162); the fish is off, no catch, and the
// angler stands ready once his hook set's motion is over (170). No card:
// the catch stays in the live well and the save says so. A landing miss
// (every lift missed): the fish drops back as the angler's miss step (75)
// and the miss path play; when its motion ends (557) it swims free, no
// catch, and the lure is back in hand; the path plays to its end (768)
// and he stands ready, his hands empty. The same miss comes by the scene's
// own rule when the angler jerks his rod as the fish comes to the boat.
TEST(FishingSceneDeathTest, TheRoadsOtherEnds) {
#if defined(ENGINE_ASAN)
  GTEST_SKIP() << "whole catches; the main road covers these paths under the sanitizer";
#endif
  struct Case {
    const char* name;
    PadScript pads;
    float line;
    int pictures;
    const char* expect;
    int miss = -1;
  };
  PadScript late;
  late.circle = {5, 240};
  PadScript reel = MainRoad();
  // The main road with a rod action (cross) at 460, while the played-out
  // fish is brought to the boat: by the scene's own rule (no fixed
  // chance) the jerk tears the hook out and the lift at 497 misses.
  PadScript jerk = MainRoad();
  jerk.cross = 460;
  const Case cases[] = {
      {"no hook set", late, 0.0f, 280,
       "road cast 5 touchdown 35 notice 36 approach 66 bite 132 test 135 window 139 hook 0 after -1 fighting -1 "
       "break 0 spit 229 landing 0 caught 0 saved 0 contact 0 snag 0 in hand 229\ncasts 2 catches 0 save no card well 0\n"
       "angler 79@0 19@5 20@56 26@57 14@229 19@240\n"},
      {"line breaks", reel, 500.0f, 200,
       "road cast 5 touchdown 35 notice 36 approach 66 bite 132 test 135 window 139 hook 148 after 9 fighting 2 "
       "break 162 spit 0 landing 0 caught 0 saved 0 contact 0 snag 0 in hand 162\ncasts 1 catches 0 save no card well 0\n"
       "angler 79@0 19@5 20@56 26@57 22@148 14@170\n"},
      {"no card", reel, 0.0f, kRoadPictures,
       "road cast 5 touchdown 35 notice 36 approach 66 bite 132 test 135 window 139 hook 148 after 9 fighting 2 "
       "break 0 spit 0 landing 437 caught 857 saved 859 contact 0 snag 0 in hand 857\ncasts 1 catches 1 save no card well 1\n"},
      {"landing miss", reel, 0.0f, 820,
       "break 0 spit 0 landing 437 caught 0 saved 0 contact 0 snag 0 in hand 557\ncasts 1 catches 0 save no card well 0\n"
       "angler 79@0 19@5 20@56 26@57 22@148 25@170 26@171 66@437 75@497 25@753 14@768\n"
       "landing path 14 from 497 to 768 base yaw 130.0 off the angler 0.00, then he stands at 0.00 3.41 0.00\n"
       "fight gills wash 253 side swim 406 landing miss 497 to live well 0 view 0\n",
       100},
      {"jerked at the boat", jerk, 0.0f, 820,
       "break 0 spit 0 landing 437 caught 0 saved 0 contact 0 snag 0 in hand 557\ncasts 1 catches 0 save no card well 0\n"
       "(.|\n)*fight gills wash 253 side swim 406 landing miss 497 to live well 0 view 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_run = RunSetup{};
    g_run.pads = c.pads;
    g_run.line = c.line;
    g_run.miss = c.miss;
    EXPECT_EXIT(RunTournament(tools::SampleDiscFiles(), c.pictures), ::testing::ExitedWithCode(0), c.expect);
  }
}

// The lure against the lake set, by the lure's own collision. On the bed:
// cast into the shallows near the bank (4 deep there), it sinks onto the
// bed and stays on it, never under it, also while it is reeled off the
// bank toward the boat. In a snag: from a boat beyond the pier (the wall
// across x 640, facing the lake's low-x side), cast back over it and
// reeled, the lure comes against the wall and is held there, never
// through it, until the angler pulls it free and it is back in hand. No
// fish is near to notice either.
TEST(FishingSceneDeathTest, TheLureAgainstTheLakeSet) {
#if defined(ENGINE_ASAN)
  GTEST_SKIP() << "long roads; the main road covers the lure's steps under the sanitizer";
#endif
  struct Case {
    const char* name;
    float castX, castZ;
    bool boat;
    float boatX, boatZ;
    int reelFrom;
    int cross;
    int pictures;
    const char* expect;
  };
  const Case cases[] = {
      // Touches the bank (as steep as 2 in 1) at 63 and lies on it, its
      // centre 0.2 over it, until it is reeled off at 120.
      {"on the bed", 512.0f, 20.5f, false, 0.0f, 0.0f, 120, 0, 200,
       "road cast 5 touchdown 35 notice 0 approach 0 bite 0 test 0 window 0 hook 0 after -1 fighting -1 "
       "break 0 spit 0 landing 0 caught 0 saved 0 contact 63 snag 0 in hand 0\n"
       "casts 1 catches 0 save no card well 0\nlowest over the bed 0.2 farthest x 512.2 action 0\n"},
      // The same with a rod action at 45 while it sinks: the rod's sweep
      // takes in line and the taut line jerks the lure toward the rod tip,
      // up and off the bank, over deeper water: it has not come down to
      // the bank when it is reeled from 110.
      {"jerked on the way to the bed", 512.0f, 20.5f, false, 0.0f, 0.0f, 110, 45, 200,
       "road cast 5 touchdown 35 notice 0 approach 0 bite 0 test 0 window 0 hook 0 after -1 fighting -1 "
       "break 0 spit 0 landing 0 caught 0 saved 0 contact 0 snag 0 in hand 0\n"
       "casts 1 catches 0 save no card well 0\nlowest over the bed 0.5 farthest x 512.2 action 45\n"},
      // Reeled from 60, it reaches the wall at 318 and slides along it
      // toward the rod tip, held short of x 640; the reel takes no line
      // from then, and 60 pictures later (378) it is pulled free.
      {"in a snag", 400.0f, 640.0f, true, 900.0f, 640.0f, 60, 0, 460,
       "road cast 5 touchdown 35 notice 0 approach 0 bite 0 test 0 window 0 hook 0 after -1 fighting -1 "
       "break 0 spit 0 landing 0 caught 0 saved 0 contact 318 snag 378 in hand 378\n"
       "casts 1 catches 0 save no card well 0\nlowest over the bed [0-9.]+ farthest x 639.8 action 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_run = RunSetup{};
    g_run.pads.circle = {5};
    g_run.pads.reelFrom = c.reelFrom;
    g_run.pads.reelTo = 100000;
    g_run.pads.cross = c.cross;
    g_run.cast = true;
    g_run.castX = c.castX;
    g_run.castZ = c.castZ;
    g_run.boat = c.boat;
    g_run.boatX = c.boatX;
    g_run.boatZ = c.boatZ;
    EXPECT_EXIT(RunTournament(tools::SampleDiscFiles(), c.pictures), ::testing::ExitedWithCode(0), c.expect);
  }
}

// What the player hears of the lure: cast at 5 and reeled from 60, the
// crankbait's retrieve loop (0x1016) is asked for, the fishing bank holds
// it, and the run's WAV file plays the bank's rattle from that blank: its
// samples there are the loop's own, the mix being that one sound at full
// level. The record refuses nothing the scene asked for.
TEST(FishingSceneDeathTest, TheWavHoldsTheLuresRetrieveSound) {
#if defined(ENGINE_ASAN)
  GTEST_SKIP() << "the same road as the main road's, with a file; the sound's own tests cover the sink";
#endif
  testing_support::TempDir tmp;
  g_run = RunSetup{};
  g_run.pads.circle = {5};
  g_run.pads.reelFrom = 60;
  g_run.pads.reelTo = 100000;
  g_run.sound = tmp.Path("sound");
  g_run.lakeSound = false;  // the file holds the lure's sounds alone
  std::filesystem::create_directories(g_run.sound);
  EXPECT_EXIT(RunTournament(tools::SampleDiscFiles(), 140), ::testing::ExitedWithCode(0), "casts 1 ");

  const std::vector<char> logBytes = ReadFile(g_run.sound + "/run.log");
  const std::string log(logBytes.begin(), logBytes.end());
  EXPECT_EQ(log.find(" ! "), std::string::npos) << log;
  // The blank the directory came (the file's first frame) and the blank of
  // the first retrieve loop.
  auto blankOf = [&](const std::string& what) -> long {
    const std::size_t at = log.find(what);
    if (at == std::string::npos) return -1;
    return std::stol(log.substr(log.rfind('\n', at) + 1));
  };
  const long first = blankOf("event data directory");
  const long loop = blankOf("0003 set 0x1016 0 0 0 -> 0\n");
  ASSERT_GE(first, 0) << log;
  ASSERT_GT(loop, first) << log;
  ASSERT_NE(log.find("event bank 3 loaded into slot 2"), std::string::npos) << log;
  ASSERT_LT(blankOf("event bank 3 loaded into slot 2"), loop) << log;

  const std::vector<char> wav = ReadFile(g_run.sound + "/run.wav");
  ASSERT_GT(wav.size(), 44u);
  auto sample = [&](std::size_t frame, int channel) {
    const std::size_t at = 44 + 4 * frame + 2 * static_cast<std::size_t>(channel);
    return at + 1 < wav.size() ? static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(wav[at]) |
                                                                            static_cast<uint8_t>(wav[at + 1]) << 8))
                               : int16_t{0};
  };
  // The file's frame at the start of a blank (22,050 Hz at 60000/1001 blanks
  // a second, counted from the directory's blank).
  auto frameAt = [&](long blank) { return static_cast<std::size_t>((blank - first) * 22050LL * 1001 / 60000); };
  // The loop's samples in the bank, to find in the file.
  std::vector<int16_t> rattle;
  {
    const tools::SoundBytes data = tools::SampleSoundData();
    platform::sounddata::Directory dir;
    std::string why;
    ASSERT_TRUE(platform::sounddata::ParseDirectory(data, &dir, &why)) << why;
    const platform::sounddata::Entry* e = dir.Find(platform::sounddata::kBank, 3);
    ASSERT_NE(e, nullptr);
    platform::sounddata::Bank bank;
    ASSERT_TRUE(platform::sounddata::ParseBank(std::span<const uint8_t>(data).subspan(e->offset, e->size), *e,
                                               &bank, &why))
        << why;
    for (const platform::sounddata::BankSound& snd : bank.sounds) {
      if (snd.number != 0x016) continue;
      for (uint32_t i = 0; i < snd.samples; ++i) rattle.push_back(bank.Sample(snd, i));
    }
  }
  ASSERT_FALSE(rattle.empty());
  // Before the loop: silence. From it on, the rattle's samples in order
  // (the loop started within a blank of the line), on both sides.
  for (std::size_t f = frameAt(loop - 30); f < frameAt(loop - 1); ++f) ASSERT_EQ(sample(f, 0), 0) << f;
  const std::size_t from = frameAt(loop - 1), to = frameAt(loop + 2);
  std::size_t start = to;
  for (std::size_t f = from; f < to && start == to; ++f) {
    if (sample(f, 0) != 0) start = f;
  }
  ASSERT_LT(start, to) << "no sound within a blank of the loop's request";
  std::size_t offset = 0;
  while (offset < rattle.size() && rattle[offset] == 0) ++offset;
  const std::size_t span = frameAt(loop + 20) - frameAt(loop);
  int peak = 0;
  for (std::size_t k = 0; k < span; ++k) {
    const int16_t want = rattle[(offset + k) % rattle.size()];
    ASSERT_EQ(sample(start + k, 0), want) << "frame " << start + k;
    ASSERT_EQ(sample(start + k, 1), want) << "frame " << start + k;
    peak = std::max(peak, std::abs(static_cast<int>(want)));
  }
  EXPECT_GT(peak, 1000);
}

// The landing path by the fish's landing kind, the angler's sex and side:
// the landing kinds and the left paths in one order but for a woman's big
// and huge fish, the right paths nine on; a kind outside the seven none.
TEST(FishingSceneLandingPath, ByKindSexAndSide) {
  using F = FishOperatorProc;
  using C = GameCameraProc;
  const struct {
    int kind;
    bool woman, left;
    int path;
  } cases[] = {
      {F::FISH_LANDING_SMALL, false, true, C::DEMO_CAMERA_L_SMALL},
      {F::FISH_LANDING_MIDDLE, false, false, C::DEMO_CAMERA_R_MIDDLE},
      {F::FISH_LANDING_BIG, false, true, C::DEMO_CAMERA_L_GOOD_M},
      {F::FISH_LANDING_BIG, true, true, C::DEMO_CAMERA_L_GOOD_W1},
      {F::FISH_LANDING_BIG, true, false, C::DEMO_CAMERA_R_GOOD_W1},
      {F::FISH_LANDING_HUGE, false, false, C::DEMO_CAMERA_R_HUGE_M},
      {F::FISH_LANDING_HUGE, true, true, C::DEMO_CAMERA_L_HUGE_W},
      {F::FISH_LANDING_BIG_WOMAN2, true, false, C::DEMO_CAMERA_R_GOOD_W2},
      {F::FISH_LANDING_MISS1, true, true, C::DEMO_CAMERA_L_MISS1},
      {F::FISH_LANDING_MISS2, false, false, C::DEMO_CAMERA_R_MISS2},
      {-1, false, true, -1},
      {F::FISH_LANDING_KIND_NUM, false, false, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FishingSceneProc::LandingPathFor(c.kind, c.woman, c.left), c.path)
        << "kind " << c.kind << " woman " << c.woman << " left " << c.left;
  }
}

// The month's tournament is calculated as the scene starts: the draw
// (seeded from the hardware timer) gives the day's weather, and the lake
// wears it. September's odds are 60 / 20 / 20; the timers below give a
// clear, a cloudy and a rainy morning. Only rain makes the rain process,
// shown with the rest of the weather; each weather brings its own look
// table. The cloudy lake's picture shows the grey light and the water
// reflecting a grey sky; the rainy lake's the streaks and their splashes.
constexpr int kWeatherPictures = 30;
constexpr int kRainPicture = 20;
constexpr int kTimerClear = 0, kTimerCloudy = 1, kTimerRain = 7;

TEST(FishingSceneDeathTest, TheMonthsWeatherReachesTheLake) {
  struct Case {
    int timer;
    const char* expect;
    const char* golden;
  };
  const Case cases[] = {
      {kTimerClear, "weather drawn 0 then 1 game 0 rain 0 shown 0 sky 100 100 140 ground fog 30\n", nullptr},
      {kTimerCloudy, "weather drawn 1 then 0 game 1 rain 0 shown 0 sky 120 120 120 ground fog 45\n",
       "stage/fishing_cloudy.png"},
      {kTimerRain, "weather drawn 2 then 0 game 2 rain 1 shown 1 sky 100 100 100 ground fog 60\n",
       "stage/fishing_rain.png"},
  };
  const std::string water = "water camera 1 sky box 1 reflection 1\n";
  // The depth sort: the angler's boat frame and the four fish, renumbered
  // from the normal priority each picture (farthest first).
  const std::string sorted = "depth sort 5 priorities 16384..16388 water rule 1\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    g_run = RunSetup{};
    g_run.timer = c.timer;
    g_run.weather = true;
    std::string expect = std::string("mode 1 lake 0 weather (0|1|2) month 0\n") + c.expect + water + sorted;
    if (c.golden != nullptr) {
      g_run.pictures = {{kRainPicture, c.golden}};
      expect += std::string(c.golden) + " matches\n";
    }
    // The ambience placed each picture from the sound banks' arrival on,
    // in range from the boat (the south shore 324 away), and playing.
    expect += "(.|\n)*lake sound placed [1-9][0-9]* in range [1-9][0-9]* playing 1\n";
    EXPECT_EXIT(RunTournament(tools::SampleDiscFiles(), kWeatherPictures), ::testing::ExitedWithCode(0), expect);
  }
}

// Free fishing under the special light in clear weather (the game state as
// the game menu would leave it): no tournament is calculated, the weather
// process wears the night table with fifty stars and the moon, and the
// landing path's first picture, which looks up past the angler into the
// sky, shows them over the dark shore.
TEST(FishingSceneDeathTest, AFreeFishingNightShowsStarsAndMoon) {
#if defined(ENGINE_ASAN)
  GTEST_SKIP() << "a whole hook set and landing; the weather's own tests cover the night model";
#endif
  g_run = RunSetup{};
  g_run.pads = MainRoad();
  g_run.freeNight = true;
  g_run.landingPathPicture = "stage/fishing_night.png";
  EXPECT_EXIT(RunTournament(tools::SampleDiscFiles(), 482), ::testing::ExitedWithCode(0),
              "mode 2 lake 0 weather 0 month 0\nnight 1 stars 50 moon 1\n(.|\n)*stage/fishing_night.png matches\n");
}

// The sample disc with one archived file replaced.
std::vector<tools::DiscFile> WithArchived(const std::string& name, const tools::Bytes& bytes) {
  std::vector<tools::BinderFile> archived = tools::SampleArchiveFiles();
  for (tools::BinderFile& f : archived) {
    if (f.name == name) f.data = bytes;
  }
  return tools::SampleDiscFilesWithArchive(archived);
}

// A lake whose pieces cannot be used: the scene says so and leaves, and a
// lake model without its bed or water: the scene plays without them. A
// lure file without the lure's model: the scene says so and leaves
// without a cast.
TEST(FishingSceneDeathTest, ABrokenLakeIsReportedNotRead) {
  struct Case {
    const char* name;
    std::string file;
    tools::Bytes bytes;
    const char* expect;
  };
  tools::Bytes brokenTopo = tools::SampleLakeBlock();
  brokenTopo.resize(brokenTopo.size() / 3);
  const std::vector<Case> cases = {
      {"collision set cut short", "LAKETOPO.CHK", tools::ChunkWriter().Add("LAKETOPO", brokenTopo).Build(),
       "the lake's collision set could not be built"},
      {"no bed", lakemodel::kChunkFile, tools::ChunkWriter().Add("OTHER", tools::Bytes(64, 1)).Build(),
       "the lake bed's mesh is missing or broken(.|\n)*built lake 1 bed 0 fish 4 minds 4 angler 1 rod 1 weather 1 "
       "water 1 "},
      {"a lure without its model", LureModelCreator::GetLureChunkFileName(DEFAULT_LURE, DEFAULT_RIG),
       tools::ChunkWriter().Add("OTHER", tools::Bytes(64, 1)).Build(),
       "holds no usable model(.|\n)*fishing scene: the lure's model could not be built\n(.|\n)*casts 0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The messages come before the scene plays: two pictures of play do.
    EXPECT_EXIT(RunTournament(WithArchived(c.file, c.bytes), 2), ::testing::ExitedWithCode(0), c.expect);
  }
}

}  // namespace
