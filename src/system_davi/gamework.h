#pragma once
// The whole state of a game in progress. Scenes change the working copies
// of the persistent tables (names ending in Cache); a mode's flush commits
// them into the committed copies (ending in Save), which alone go into the
// save slot; a mode's start copies the committed copies back.
//
// The object lives in static storage from its first use to program exit:
// the engine heap is emptied between stages and must never hold it.

#include <cstdint>

#include "anglertable.h"
#include "fishingresult.h"
#include "gamekind.h"
#include "gametime.h"
#include "livewell.h"
#include "measure.h"
#include "packdata.h"
#include "tacklebox.h"
#include "tournament.h"
#include "trophy.h"
#include "varietyranking.h"

struct PlayerInfoTable {
  PlayerInfoTable() { Init(); }
  void Init() {
    m_nCharactor = CHAR_01;
    m_nControllerType = CONID_PLAYER1;
  }
  CHARACTOR_KIND m_nCharactor;
  CONID m_nControllerType;
};

// The committed tables as they travel in the save image.
struct GameSaveTables {
  static constexpr std::size_t kPackSize = NowTackle::kPackSize + TournamentHomeData::kPackSize +
                                           AnglerTable::kPackSize + TrophyTable::kPackSize +
                                           TackleBoxTable::kPackSize + WaterTankTable::kPackSize +
                                           VarietyRankingTable::kPackSize;

  NowTackle m_nowtackle;
  TournamentHomeData m_home;
  AnglerTable m_anglerTable;
  TrophyTable m_trophy;
  TackleBoxTable m_tacklebox;
  WaterTankTable m_watertank;
  VarietyRankingTable m_varietyranking;

  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr) const;
  // Reads and checks the whole image; on any fault the tables may hold a
  // partial result and must not be used.
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr);
  bool operator==(const GameSaveTables& o) const;
};
static_assert(GameSaveTables::kPackSize == 1542);

class GameWork {
 public:
  static constexpr std::size_t kPackSize = GameSaveTables::kPackSize;

  static GameWork* Instance();

  // Players and controllers.
  void SetPlayerInfoTableNum(std::uint32_t n) { m_wPlayerInfoTableNum = n; }
  std::uint32_t GetPlayerInfoTableNum() const { return m_wPlayerInfoTableNum; }
  void SetPlayerCharactor(CHARACTOR_KIND c, PLAYERTYPE p) { m_playerInfoTable[Player(p)].m_nCharactor = c; }
  CHARACTOR_KIND GetPlayerCharactor(PLAYERTYPE p) const { return m_playerInfoTable[Player(p)].m_nCharactor; }
  void SetPlayerControllerType(CONID c, PLAYERTYPE p) { m_playerInfoTable[Player(p)].m_nControllerType = c; }
  CONID GetPlayerControllerType(PLAYERTYPE p) const { return m_playerInfoTable[Player(p)].m_nControllerType; }
  PlayerInfoTable* GetPlayerInfo(PLAYERTYPE p) { return &m_playerInfoTable[Player(p)]; }
  void SetPauseController();
  void SetEvent(EVENT e) { m_nEvent = e; }
  void SetGameMode(GAMEMODE m) { m_nGameMode = m; }

  // Per-player tables: the second player's only in versus play.
  NowTackle* GetNowTackle(PLAYERTYPE p);
  LiveWellTable* GetLiveWell(PLAYERTYPE p);
  void InitLiveWell();

  // Tackle use in tournaments.
  bool IsLureInTackleBox() const;
  bool LostNowSoftLure();
  bool LostNowLureRig();

  // Tournaments.
  bool IsAbleToEntryTournament(TOURNAMENT_KIND kind) const { return kind == PRIMULA_TOURNAMENT; }
  // The stage number that follows a win: the item screen for a prize not yet
  // owned, the bag-and-points screen otherwise (also outside the eighteen
  // tournaments, which have no prize).
  STAGE_NO GetTournamentWinnerNextStageNo() const;
  bool SetTournamentFishData(FISH_KIND kind, const Weights& w);

  // Mode start and commit.
  void Init();
  void CopySaveDataToCache();
  void InitializeVarietyMode();
  void InitializeFreeFishingMode(bool first);
  void InitializeTournamentMode(bool first);
  void FlushVarietyData();
  void FlushFreeFishingData();
  void FlushTournamentData();
  // The commit that precedes a save: the flush of the running mode. Saving
  // calls it explicitly; packing itself changes nothing.
  void CommitByMode();

  // Writes the committed tables as they stand, except that a counter above
  // its cap is stored at the cap and a catch of "no tournament" as free
  // fishing. A value the reader would refuse (an enumeration out of range,
  // the player outside the classes) refuses the pack: false, named in *err.
  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr) const;
  // Reads and checks the whole image first; only a sound image replaces the
  // committed tables (and then starts a resumed career). A damaged one
  // changes nothing and is described in *err.
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr);
  void GetSaveTables(GameSaveTables* out) const;

  // Back to the state of a fresh start of the program.
  void Reset();

  PlayerInfoTable m_playerInfoTable[MAX_NUM_PLAYERTYPE];
  std::uint32_t m_wPlayerInfoTableNum = 1;
  MONTH_KIND m_nMonth = MONTH_SEPTEMBER;
  WEATHER_KIND m_nWeather = WEATHER_CLEAR;
  LAKE_KIND m_nLake = LAKE_BLOOM;
  FISHING_RULE m_nRule = TOTAL_WEIGHT;
  FIRST_WEIGH_IN m_nFirstWeighIn = FIRST_WEIGH_IN_NONE;
  FALL_OFF m_nFallOff = FALL_OFF_NONE;
  TIME_TYPE m_nTimeType = TIME_NORMAL;
  TOURNAMENT_KIND m_nTournament = TOURNAMENT_FREEFISHING;
  GameTime m_gametime{15.0f};
  Temperature m_tempWater;
  LiveWellTable m_alivewell[MAX_NUM_PLAYERTYPE];
  NowTackle m_anowtackle[MAX_NUM_PLAYERTYPE];
  NowTackle m_nowtackleSave;
  TournamentHomeData m_homeCache, m_homeSave;
  AnglerTable m_anglerTableCache, m_anglerTableSave;
  AnglerTournamentTable m_anglerTournamentTable;
  std::uint8_t m_bTournamentHardMode = 0;
  TrophyTable m_trophyCache, m_trophySave;
  TackleBoxTable m_tackleboxCache, m_tackleboxSave;
  WaterTankTable m_watertankCache, m_watertankSave;
  VarietyRankingTable m_varietyranking;
  int m_nVarietyPlayerRanking = 255;
  EVENT m_nEvent = EVENT_MAINMENU;
  GAMEMODE m_nGameMode = NOFISHING_MODE;
  PAUSE_CONTROLLER m_nPauseController = PC_1CONT;
  std::uint32_t m_wLoopdemoCounter = 0;
  std::uint32_t m_wLoadingCounter = 0;
  std::uint8_t m_bUseMyTackle = 0;
  std::uint8_t m_bAquariumRobo = 0;
  std::uint8_t m_bEasyRetrieve[2] = {0, 0};
  std::uint8_t m_bPlayerCamera[2] = {0, 0};
  std::uint8_t m_bSpecialLight = 0;
  std::uint8_t m_bMindDispFlg[2] = {1, 1};

 private:
  GameWork();
  // Copies only for Reset's fresh state: there is one game state.
  GameWork(const GameWork&) = default;
  GameWork& operator=(const GameWork&) = default;
  void Construct();
  static int Player(PLAYERTYPE p) { return p < MAX_NUM_PLAYERTYPE ? p : PLAYER_1; }
};

GameWork* GetGameWork();
void SetDefaultPlayerInfo();
void SetDefaultModeAndEvent();
const char* GetAnglerName(ANGLER_KIND kind);
