#pragma once
// The least fishing scene: the root process the tournament stage creates
// until the fishing scene's own overlay code exists (docs/fishing.md). It
// builds the lake world that the engine's pieces share and runs it for a
// fixed number of pictures, then hands over to the tour's next stage.
//
// Start, one step per picture (nothing blocks a frame):
//   LOAD   sets the outing in GameWork (tournament mode, lake, the
//          clock's pace), runs the month's ranking calculation (the
//          computer anglers' results and the day's weather, which the lake
//          then wears; the month and the hour are the game state's), makes
//          the cameras and starts the chunk files:
//          the lake's collision set and drawn model, the fish, the weather
//          and the shore; then polls them until all are in;
//   BUILD  the lake set, the drawn bed and the water surface, the clock and
//          the weather (sky, clouds, sun, lights), the line, the lure
//          operator (asked with SetLure for the lure and rig of player 1's
//          current tackle, checked against the box), the fish bodies (set
//          up, developed, activated) and then their minds, the boat's frame
//          and the angler's creator (he stands on that frame, with the
//          tackle's rod and reel), the game camera;
//   ANGLER waits for the lure operator's lure (it reads its own file) and
//          for the angler and his rod, then tells him to stand and gives
//          his rod the line (it writes its tip there);
//   PLAY   each picture: the sound banks until they are in (loaded now,
//          once the scene's files are in, since the driver holds the drive
//          while it reads: FishingSoundLoad), the pad, a lost lure's
//          replacement tied on while in hand, the director (the
//          minds' wishes granted,
//          the hook set, the fight, the landing, the catch and its save),
//          the lure's road (its inputs, then the operator's own step), the
//          angler's commands at its events, the stick's bend of the rod in
//          the fight, the lost-all-lures notice, the line laid from the
//          rod's end to its far end, the boat into the fish minds, the camera's
//          logic (a landing path around the angler after a landing) and
//          targets, the water; after the
//          scene's pictures (and once its sound banks are in) it picks the
//          next stage.
//
// What the pieces share the scene owns and ends: the lake set (also the
// fish's class default, which it nulls), the fish creator, the angler's
// chunk loader, the chunk files, the line process.
#include <cstdint>

#include "stage/tournament/process/fishinglakesound.h"
#include "stage/tournament/process/fishingsoundload.h"
#include "stage/union/classes/lakeworld.h"
#include "stage/union/process/boatoperatorproc.h"
#include "system/process.h"
#include "system/type.h"
#include "system_davi/saverun.h"
#include "system_davi/gamekind.h"
#include "system_davi/tacklebox.h"

class BankCamera;
class Camera;
class ClipRegion;
class MsgLostAllLuresProc;
class ViewPort;
class ChunkLoad;
class FishCreator;
class FishOperatorProc;
class FishParticularMindProc;
class GameCameraProc;
class HumanCreatorProc;
class HumanProc;
class LakeScenery;
class LakeWaterEffects;
class LineUpdateProc;
class LureOperatorProc;
class Matrix;
class Mesh;
class RankingCalculation;
class MeshFrame;
class Topographies;
class Water2;
class WeatherProc;

class FishingSceneProc : public Process {
 public:
  // Pictures the scene runs once it plays; a catch under way when they are
  // spent (its fight, landing and save) is played to its end first. By
  // default it lasts as long as eight stand-in scenes (240 pictures, eight
  // seconds, at the stand-ins' 30), so a test that shortens the stand-ins
  // shortens it too; a value above 0 fixes it instead, 0 goes back to
  // following the stand-ins.
  static constexpr int kStandInSpans = 8;
  static void SetPictures(int nPictures);
  static int GetPictures();
  // When a person plays (StandInSceneProc::PersonPlays) the outing lasts
  // its day instead: until the game clock reaches kDayEndMinute (17:00)
  // after the outing began, or player 1 presses start
  // (StandInSceneProc::kGoOnButton). Either way, once the outing is over
  // (and no catch is under way) the tackle fished with goes to the card,
  // caught or not: the mode's tables are committed and the slot written
  // (SaveRun); the scene leaves once that save has ended.
  static constexpr int kDayEndMinute = 17 * 60;

  // Fish in the lake: four by default; up to eight (benchmarks set more).
  static constexpr int kFishNum = 4;
  static constexpr int kMaxFishNum = 8;
  static void SetFishCount(int nFish);  // clamped to 1..kMaxFishNum
  static int GetFishCount();
  // The scene's cast point (x, z; at the surface), which the player's stick
  // then aims (kCastReach): by default kLurePos; a test may cast elsewhere
  // (SetCastPoint(false) goes back to the default).
  static void SetCastPoint(bool bSet, float x = 0.0f, float z = 0.0f);
  // Where the boat is (x, z; at the surface): by default kBoatPos; a test
  // may fish from elsewhere (SetBoatPoint(false) goes back to the default).
  static void SetBoatPoint(bool bSet, float x = 0.0f, float z = 0.0f);
  // The line's strength in grams: by default (0) the pound test of player
  // 1's reel; a value above 0 fixes it (tests of a breaking line).
  static void SetLineStrength(float fGrams);
  static float GetLineStrength();

  enum STEP : uint8_t { STEP_LOAD = 0, STEP_BUILD, STEP_ANGLER, STEP_PLAY, STEP_LEFT };

  // The lure's road while the scene plays (docs/fishing.md has the pad
  // mapping). The lure operator moves the lure in every state but the
  // flight; the scene gives it the rod tip, the line out and the reel's
  // pull each picture (SetLureParm), the rod action (SetActionFlag) and
  // the phase (SetLureCastingMode, SetLureRetrieveMode):
  //   HOLD   the lure hangs under the rod tip (the operator's hanging
  //          state, placed by the scene);
  //   CAST   the scene flies it to the cast point (the operator's flight
  //          state, placed by the scene), the line paying out;
  //   WATER  the operator's own step: it sinks, drifts, is reeled and
  //          jerked on the line, collides with the lake set, until the line
  //          is in (back in hand) or a fish takes it;
  //   FIGHT, LANDING the director's (a fish holds the lure).
  enum ROAD : uint8_t { ROAD_HOLD = 0, ROAD_CAST, ROAD_WATER, ROAD_FIGHT, ROAD_LANDING };
  // Pictures a cast flies, and how high the lure rises over the straight
  // path at half way, as a share of the cast's length across the water.
  static constexpr int kCastPictures = 30;
  static constexpr float kCastArc = 0.2f;
  // How far the lure hangs under the rod tip before a cast.
  static constexpr float kHangLength = 0.6f;
  // The line the reel takes in per picture at full speed, and the line a
  // rod action takes in at once (the rod's sweep).
  static constexpr float kReelSpeed = 2.0f;
  static constexpr float kActionLine = 3.0f;
  // The lure is back in hand once the line out is no longer than the rod
  // tip's height over the water and this much: the lure is under the tip.
  static constexpr float kInHandSlack = 5.0f;
  // A snag: while the lure is farther from the rod tip than the line out
  // and kSnagStretch, something holds it and the reel takes no line; held
  // so for kSnagPictures pictures of reeling, the angler pulls it free (the
  // lure is back in hand).
  static constexpr float kSnagStretch = 2.0f;
  static constexpr int kSnagPictures = 60;
  // The reel speed the square button gives a pad without a reel.
  static constexpr float kButtonReel = 0.5f;
  // The fight (docs/fishing.md): the reel draws the hooked fish toward the
  // rod tip by kFightReel x the reel speed a picture, the fish runs away
  // from it at kFightRun x its stamina; the stamina falls by kStaminaDrain x
  // (0.5 + reel) a picture. The line's tension is the fish's weight (g) x
  // (0.5 + 0.5 x stamina) x (0.5 + reel); above the line's strength (its
  // pound test in grams) for kBreakPictures pictures in a row, it breaks.
  // Within kLandingDistance of the rod tip, across the water (a little
  // more than the length of his rod), the fish is landed.
  static constexpr float kFightReel = 3.0f;
  static constexpr float kFightRun = 0.6f;
  static constexpr float kStaminaDrain = 0.004f;
  static constexpr int kBreakPictures = 15;
  static constexpr float kLandingDistance = 15.0f;
  // The landing's steps: the fish swims to the boat, is held there, then
  // lifted (its landing motion, to its end).
  static constexpr int kLandingSwimPictures = 30;
  static constexpr int kLandingLoopPictures = 30;
  // The fight's actions (docs/fishing.md): every kFightActionPictures the
  // director asks the hooked fish for one, drawn by the seeded generator
  // from those its state allows. The fish runs kFightDepth x its scale
  // under the surface (at least kFightMinDepth) so that a gills wash or a
  // side swim can be asked of it; one asked, it rises toward the surface,
  // where the motion begins; not begun within kFightRisePictures, the
  // request is dropped.
  // It rises at kFightRiseSpeed at least, toward kFightRiseTo under the
  // surface (a fighting fish stops 1.5 under it, still heading up).
  static constexpr int kFightActionPictures = 60;
  static constexpr float kFightDepth = 16.0f;
  static constexpr float kFightMinDepth = 6.0f;
  static constexpr int kFightRisePictures = 150;
  static constexpr float kFightRiseSpeed = 0.5f;
  static constexpr float kFightRiseTo = 0.5f;
  // A lifted fish is missed (it drops back) with a chance in 100 of
  // kLandingMissByStamina x its stamina: a played-out fish is landed,
  // unless the angler made a rod action (cross) while it was brought to
  // the boat, which jerks the hook out: that lift always misses.
  // SetLandingMissChance fixes the chance instead (tests; -1 goes back to
  // the rule).
  static constexpr float kLandingMissByStamina = 60.0f;
  static void SetLandingMissChance(int nPercent);
  // The save slot the scene's save point writes.
  static constexpr uint16_t kSaveSlot = 0;
  // Buttons (the pad report's bits): rod action, reel.
  static constexpr uint32_t kActionButton = 0x0040;  // cross
  static constexpr uint32_t kReelButton = 0x0080;    // square

  // The play picture (1 = the first) at which each step of the road was
  // first reached; 0 while it has not been.
  struct Milestones {
    int cast = 0;       // the cast started
    int touchdown = 0;  // the lure touched the water
    int retrieve = 0;   // first reeled in the water
    int notice = 0;     // a fish mind first noticed the lure
    int inHand = 0;     // the lure came back to hand
    int action = 0;     // first rod action in the water
    int approach = 0;    // a fish was first granted the move to, or the bite of, the lure
    int biteMotion = 0;  // a fish's bite motion first played
    int biteTest = 0;    // its frame first in 6 .. 11 (the lure's points tested)
    int window = 0;     // the 90-picture hooking window first opened
    int hookSet = 0;    // the hook set (SetHookOn)
    int fighting = 0;   // the hooked fish first fought (FISH_STATE_FIGHTING)
    int spit = 0;       // a fish first spat the lure out (no hook set in time)
    int lineBreak = 0;  // the line broke in a fight
    int landing = 0;    // the landing began
    int caught = 0;     // the catch was recorded
    int saved = 0;      // the save point's card operations ended
    int contact = 0;    // the lure first touched the lake set in the water (bed, bank or wall)
    int snag = 0;       // a held lure was first pulled free
    int gillsWash = 0;  // a hooked fish first washed its gills (the motion played)
    int sideSwim = 0;   // a hooked fish first swam on its side (the motion played)
    int landingMiss = 0;  // a lifted fish was first missed (it dropped back)
    int toLiveWell = 0;   // a landed fish was first put into the live well
    int liveWell = 0;     // the live-well view first showed a catch
    int hookWait = -1;  // the window's count when the hook was set
    int casts = 0;      // casts made
  };
  // The save point's result: not reached, under way, written, no card,
  // failed.
  enum SAVE : uint8_t { SAVE_NONE = 0, SAVE_RUNNING, SAVE_WRITTEN, SAVE_NO_CARD, SAVE_FAILED };

  // The catches of the run, across scenes, for the main job's summary line:
  // each fish that reached the landing, landed or missed there, with the
  // gills washes and side swims its fight played (the motions begun), so a
  // replay's line shows which of the fight's actions its play reached.
  struct Catch {
    FISH_KIND kind;
    uint32_t grams;
    uint32_t millimetres;
    bool missed = false;
    uint16_t gillsWashes = 0;
    uint16_t sideSwims = 0;
  };
  static constexpr int kCatchLogSize = 16;
  static int GetCatchCount();
  static const Catch* GetCatch(int i);
  static void ResetCatchLog();
  // "none", or for each fish that reached the landing, comma-separated,
  // "kind:grams" (landed) or "kind:missed", followed by ":gillsN" and
  // ":sideN" when its fight played N > 0 of them.
  static void FormatCatches(char* lpBuf, unsigned nSize);

  // Where things stand in the lake (world units, the water at y 0): the
  // boat with the angler on it, and where a cast lands (at the surface).
  static const POINT3D kBoatPos;
  static const POINT3D kLurePos;

  // The game camera's landing path (a GameCameraProc::GM_DEMO_CAMERA) for a
  // fish's landing kind (a FishOperatorProc::FISH_LANDING_KIND), the
  // angler's sex and side (docs/fishing.md); -1 for a kind outside the
  // seven, which plays none.
  static int LandingPathFor(int nLandingKind, bool bWoman, bool bLeft);

  FishingSceneProc();
  ~FishingSceneProc() override;

  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override;

  STEP GetStep() const { return m_nStep; }
  ROAD GetRoad() const { return m_nRoad; }
  const Milestones& GetMilestones() const { return m_milestones; }
  // This picture's reel speed, 0..1.
  float GetReel() const { return m_fReel; }
  // The line out from the rod tip, as the scene gives it to the lure.
  float GetLineOut() const { return m_fLineOut; }
  POINT3D GetBoatPos() const { return m_BoatPos; }
  int GetPicturesPlayed() const { return m_nPlayed; }
  Topographies* GetLake() const { return m_world.GetLake(); }
  LureOperatorProc* GetLure() const { return m_lpLure; }
  int GetFishNum() const { return m_nFish; }
  FishOperatorProc* GetFish(int i) const { return i >= 0 && i < m_nFish ? m_lpFish[i] : nullptr; }
  FishParticularMindProc* GetMind(int i) const { return i >= 0 && i < m_nFish ? m_lpMind[i] : nullptr; }
  HumanProc* GetAngler() const { return m_lpAngler; }
  // The angler's soles in the lake (he stands on the boat's frame, which
  // his landing steps move him on), or the deck over the boat's base point
  // while there is no angler.
  POINT3D AnglerStands() const;
  // His frame in the lake: where his soles are, turned as he faces (the
  // boat's heading and his own turn on it); a landing fish moves in it.
  void AnglerMatrix(Matrix* lpOut) const;
  // The boat's frame the angler stands on: at the boat's place, turned to the lure's
  // water (-z); never drawn.
  MeshFrame* GetBoatFrame() const { return m_lpBoatFrame; }
  GameCameraProc* GetGameCamera() const { return m_lpGameCamera; }
  WeatherProc* GetWeather() const { return m_world.GetWeather(); }
  Water2* GetWater() const { return m_world.GetWater(); }
  Mesh* GetBedMesh() const { return m_world.GetBedMesh(); }
  LineUpdateProc* GetLineUpdate() const { return m_lpLineUpdate; }
  BankCamera* GetMainCamera() const { return m_world.GetMainCamera(); }
  // The fish that holds the lure or is hooked, or -1.
  int GetTaker() const { return m_nTaker; }
  SAVE GetSaveResult() const { return m_nSave; }
  // The month's tournament, calculated as the scene starts; lives with it.
  RankingCalculation* GetRankingCalculation() const { return m_lpRankingCalculation; }
  // The pace of the tournament's clock: a new game clock's own (15 game
  // seconds a real second), so the morning's 230 minutes last some 15
  // real minutes.
  static constexpr float kClockSpeed = 15.0f;
  int GetCatchesHere() const { return m_nCatches; }
  // The player's place in the live standings as last estimated at a catch
  // (what CalculateNowRanking answers), 0 before any.
  int GetNowPlace() const { return m_nNowPlace; }
  // The day was booked into the month's table and the year as the scene
  // ended (a tournament month only).
  bool IsDayBooked() const { return m_bDayBooked; }

  // ---- the angler's own tackle (fishingscenetackle.cpp)
  // The rod tip while there is no angler to ask: about where his raised rod
  // holds it, 6 ahead of the boat and 20.5 over the water (from the boat).
  static const POINT3D kRodTipAbove;
  // The drawn lines' splits: the main line from the rod tip, and the three
  // short lines (a rig's leader or dropper, 3 at most).
  static constexpr unsigned int kMainLineSplit = 16;
  static constexpr unsigned int kShortLineSplit = 4;
  // Pictures the lost-all-lures notice stays up between its fades.
  static constexpr int kLostLuresPictures = 90;
  // The cast's reach: player 1's left stick, as the cast starts, aims it
  // (below) between the scene's point kCastReach farther along the cast
  // (from the boat through the scene's point: the default cast then lands
  // some 675 ahead of the boat, in the sample lake's shallows under the
  // far bank) and kCastNearest from the boat. A stick at rest (or a pad
  // without one) casts to the scene's point itself.
  static constexpr float kCastReach = 376.0f;
  static constexpr float kCastNearest = 30.0f;
  // The aim goes through the picture: the scene's point's place on the
  // screen, moved by the stick toward the place of the farthest (forward)
  // or the nearest (back) cast, is turned back into a point on the water
  // (Get3DPositionFromTransPers2DFarCore; beyond the water's horizon, the
  // horizon's point kAimFar ahead of the eye), to the screen's pixel, and
  // held within that reach.
  static constexpr float kAimFar = 1000.0f;
  // Where the last cast was aimed (at the surface).
  const POINT3D& GetCastPoint() const { return m_CastTo; }
  // The tackle the scene fishes: player 1's current tackle as the scene
  // took it (corrected against the tackle box), and after each lost lure.
  const NowTackle& GetTackle() const { return m_Tackle; }
  // The notice that the last lure is gone, once it has been asked for.
  MsgLostAllLuresProc* GetLostLuresNotice() const { return m_lpLostLures; }
  // The play picture in which the last lure was lost (0: not yet).
  int GetLostAllLuresPicture() const { return m_nLostAllLures; }
  // ---- end of the tackle block

 private:
  // fishingsceneouting.cpp: the outing in the game state.
  void SetOuting();
  void OnCreateRankingCalculation();
  // The player's place in the live standings, estimated at a catch.
  void EstimatePlace();
  // The day's result booked into the month's table and the year (once,
  // as the scene ends; free fishing books nothing).
  void BookTheDay();
  void StartLoads();
  bool LoadsDone();
  bool Build();
  bool BuildLake();
  bool BuildLure();
  // Polls the lure operator's own loading; true once its lure is in, false
  // (with a message) when it came without a model.
  bool LureReady(bool* lpbFailed);
  POINT3D LureAt() const;
  bool BuildFish();
  void Play();
  // The pads and the lure's road for one picture.
  void ReadPad(bool* lpbCast, bool* lpbAction, bool* lpbActionHeld, bool* lpbHook);
  // The minds' director: grants the wishes, opens and watches the hooking
  // window, sets the hook when the pad asks within it (before the fish's
  // own step, so the fish fights in that picture).
  void Direct(bool bHook);
  void Fight();
  // bAction: the angler's rod action this picture; one made while the fish
  // is brought to the boat jerks the hook out of it at the lift.
  void Land(bool bAction);
  void RecordCatch(FishOperatorProc* lpFish);
  void StepSave();
  // The lure back in the angler's hand, the minds back to their casting
  // step.
  void BackToHand();
  bool LureHeld() const;
  void StepRoad(bool bCast, bool bAction, bool bActionHeld);
  // The lure in the water for one picture: the reel, the rod action and
  // the snag; false once it is back in hand.
  void StepWater(bool bAction, bool bActionHeld);
  POINT3D RodTip() const;
  // The lake bed's height under (x, z).
  float SampleBed(float x, float z) const;
  // The lure's inputs for this picture, then its step (before the fish's
  // in the walk, so they read where it is now).
  void FeedLure(const POINT3D& pull, bool bActionHeld);
  void LayLine();
  // fishingscenecamera.cpp: the cameras and the angler's place.
  // The angler is made facing +z and stands on the boat's frame, turned by
  // kAnglerYaw to face the lure's water (-z), on its deck, kDeckHeight over
  // the boat's base point.
  static constexpr float kAnglerYaw = 3.14159265f;
  static constexpr float kDeckHeight = 3.41f;
  // The camera's eye and look-at targets for where the lure is on its road.
  void ViewAt(POINT3D* lpEye, POINT3D* lpLook) const;
  // The fish is lifted: the angler's landing step of its kind (a
  // FishOperatorProc::FISH_LANDING_KIND) and the game camera's landing
  // path, based on him (docs/fishing.md).
  void StartLandingPath(int nLandingKind);
  // The landing path has ended, or the angler casts again: he is back on
  // his place on the deck and the camera in its casting logic.
  void EndLandingPath();
  // The angler's commands at the road's events of this picture (the road
  // was at `before` when it began): the cast, the stick while the lure is in
  // the water or on a fish, the hook set, the landing's steps, back in hand.
  void AnglerFollows(ROAD before);
  void AimCameras();
  void LeaveScene();

  STEP m_nStep = STEP_LOAD;
  int m_nPlayed = 0;
  ROAD m_nRoad = ROAD_HOLD;
  int m_nRoadPictures = 0;
  POINT3D m_BoatPos;
  POINT3D m_CastFrom;
  POINT3D m_CastTo;
  float m_fReel = 0.0f;
  float m_fLineOut = 0.0f;
  int m_nSnagPictures = 0;
  Milestones m_milestones;
  int m_nTaker = -1;
  int m_nOverPictures = 0;  // pictures in a row above the line's strength
  int m_nLandingStep = 0;
  int m_nLandingPictures = 0;
  // The fight's action under way (fishingscenedirector.cpp): none, a gills
  // wash or a side swim asked (rising), its motion begun.
  enum FIGHT_ACTION : uint8_t { FIGHT_ACTION_NONE = 0, FIGHT_ACTION_GILLS_WASH, FIGHT_ACTION_SIDE_SWIM };
  FIGHT_ACTION m_nFightAction = FIGHT_ACTION_NONE;
  bool m_bFightActionBegun = false;
  int m_nFightActionPictures = 0;
  // The fish lifted was missed: it drops back and swims free.
  bool m_bLandingMiss = false;
  // The angler made a rod action while the fish came to the boat.
  bool m_bLandingJerked = false;
  void DirectFightAction(FishOperatorProc* lpFish, float fStamina);
  // The catch recorded: the landed body becomes the catch in the live
  // well, seen along the game camera's live-well path.
  void ShowLiveWell(FishOperatorProc* lpFish);
  bool m_bEndMoveSeen = false;
  SAVE m_nSave = SAVE_NONE;
  SaveRun m_saveRun;  // the save point's card operations
  // The outing's end (above): whether it is over, whether the save running
  // is the outing's, whether the player asked for the end, the clock's last
  // minute of the day (-1 before the first picture), the game minutes run
  // since the first picture and the minutes the day lasts from there.
  bool OutingOver();
  bool m_bOutingOver = false;
  bool m_bOutingSave = false;
  bool m_bEndAsked = false;
  int m_nDayClock = -1;
  int m_nDayMinutes = 0;
  int m_nDayLength = 0;
  int m_nCatches = 0;

  // The cameras, the lake set, bed and water, the clock and the weather.
  LakeWorld m_world;
  RankingCalculation* m_lpRankingCalculation = nullptr;
  int m_nNowPlace = 0;
  bool m_bDayBooked = false;
  GameCameraProc* m_lpGameCamera = nullptr;

  ChunkLoad* m_lpFishLoad = nullptr;
  ChunkLoad* m_lpSceneryLoad = nullptr;
  // The shore's trees, rocks and reeds; none when their file is broken.
  LakeScenery* m_lpScenery = nullptr;
  // Splashes, rings and drops on the water where the lure lands and moves
  // and where a fish is hooked (a child process, ended with the others).
  LakeWaterEffects* m_lpWaterEffects = nullptr;

  LineUpdateProc* m_lpLineUpdate = nullptr;
  LureOperatorProc* m_lpLure = nullptr;
  // The operator loads its lure over several pictures (SetLure); the
  // scene plays once it is in.
  bool m_bLureSet = false;

  FishCreator* m_lpFishCreator = nullptr;
  int m_nFish = 0;
  FishOperatorProc* m_lpFish[kMaxFishNum] = {};
  FishParticularMindProc* m_lpMind[kMaxFishNum] = {};
  BoatOperatorProc m_boat;

  HumanCreatorProc* m_lpAnglerCreator = nullptr;
  HumanProc* m_lpAngler = nullptr;
  MeshFrame* m_lpBoatFrame = nullptr;
  // A landing path of the game camera plays; the angler was told he holds
  // the fish after his landing step.
  bool m_bLandingPath = false;
  bool m_bAfterLanding = false;

  // The scene's sound banks, polled once a picture until they are in.
  FishingSoundLoad m_sounds;

  // ---- the angler's own tackle (fishingscenetackle.cpp)
  // Player 1's current tackle, corrected against the box, into m_Tackle;
  // its reel handed to every fish mind there is (HandReel).
  void TakeTackle();
  // Every fish mind judges the line of the tackle's reel
  // (SetLineThickness): once made, and each time the tackle is taken.
  void HandReel();
  // The rod hands its tip to the line (and the landing its hand point);
  // once the angler and his rod are in.
  void GiveRodTheLine();
  // The stick bends the rod through the fight.
  void BendRod();
  // The line broke: the lure (and a soft bait's rig) is lost; the next
  // lure the box holds goes on, or the notice says none is left.
  void LoseLure();
  // A fish that spat a soft bait out, or was landed and unhooked, tore it
  // off the hook: one of it is used up (the rig stays on the line).
  void LoseSoftBait();
  // After tackle is used up: the notice when no lure is left, and the
  // current tackle corrected against what the box still holds.
  void FollowTackleLoss();
  // The lost lure's replacement, asked for while the lure is in hand; no
  // cast (*lpbCast cleared) until it is on.
  void StepLureChange(bool* lpbCast);
  // The notice's chunk, camera and fades, one step a picture.
  void StepLostLures();
  // The notice's camera and chunk, after the scene's processes have ended.
  void ReleaseNotice();
  // Where this cast lands (at the surface): the scene's point, aimed by
  // the stick (kCastReach).
  POINT3D AimCast(const POINT3D& point) const;
  NowTackle m_Tackle;
  bool m_bLureChange = false;
  int m_nLostAllLures = 0;
  int m_nLostLuresStep = 0;
  int m_nLostLuresPictures = 0;
  ChunkLoad* m_lpInGame2DLoad = nullptr;
  ViewPort* m_lpNoticeView = nullptr;
  ClipRegion* m_lpNoticeClip = nullptr;
  Camera* m_lpNoticeCamera = nullptr;
  MsgLostAllLuresProc* m_lpLostLures = nullptr;
  // ---- end of the tackle block

  // The lake's surround sound: made with the weather, placed from the game
  // camera each picture once the banks are in, ended with the scene.
  FishingLakeSound m_lakeSound;

 public:
  const FishingLakeSound& GetLakeSound() const { return m_lakeSound; }
  const LakeWorld& GetWorld() const { return m_world; }
};
