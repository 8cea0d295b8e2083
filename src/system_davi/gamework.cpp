/*
 * Keeps the one game state and moves its persistent tables between working copies, committed
 * copies and the save image. A mode start fills the working copies, play changes them, and the
 * flush chosen by the game mode commits the part that mode owns. Packing reads committed copies
 * only, so CommitByMode has to run before it if recent play is to be saved. Loading goes through a
 * separate set of tables and ends by starting a resumed tournament career. The tackle in hand is
 * handled apart from the other tables, and the variety ranking has a single copy with no working
 * twin.
 */
#include "gamework.h"

#include "stage/stage/stage.h"

// GameSaveTables ------------------------------------------------------------

bool GameSaveTables::CompressPackData(char** cursor, char* end, PackError* err) const {
  // Checked for the whole image at once, so a short buffer fails before the first table is
  // written. This failure leaves no entry in err.
  if (!packdata::Room(cursor, end, kPackSize)) return false;
  return m_nowtackle.CompressPackData(cursor, end, err) && m_home.CompressPackData(cursor, end, err) &&
         m_anglerTable.CompressPackData(cursor, end, err) && m_trophy.CompressPackData(cursor, end, err) &&
         m_tacklebox.CompressPackData(cursor, end, err) && m_watertank.CompressPackData(cursor, end, err) &&
         m_varietyranking.CompressPackData(cursor, end, err);
}

// The image has no table of contents here: the tables are found by order alone, so this order must
// match both CompressPackData methods.
bool GameSaveTables::DecompressPackData(char** cursor, char* end, PackError* err) {
  return m_nowtackle.DecompressPackData(cursor, end, err) && m_home.DecompressPackData(cursor, end, err) &&
         m_anglerTable.DecompressPackData(cursor, end, err) && m_trophy.DecompressPackData(cursor, end, err) &&
         m_tacklebox.DecompressPackData(cursor, end, err) && m_watertank.DecompressPackData(cursor, end, err) &&
         m_varietyranking.DecompressPackData(cursor, end, err);
}

bool GameSaveTables::operator==(const GameSaveTables& o) const {
  return m_nowtackle == o.m_nowtackle && m_home == o.m_home && m_anglerTable == o.m_anglerTable &&
         m_trophy == o.m_trophy && m_tacklebox == o.m_tacklebox && m_watertank == o.m_watertank &&
         m_varietyranking == o.m_varietyranking;
}

// GameWork ------------------------------------------------------------------

GameWork* GameWork::Instance() {
  static GameWork s_instance;
  return &s_instance;
}

GameWork* GetGameWork() { return GameWork::Instance(); }

GameWork::GameWork() { Construct(); }

// Sets the fields that Init leaves alone, such as month, lake, event and mode, and then calls
// Init. Where both set a value, Init wins: the clock ends at 6:00, not 0:00.
void GameWork::Construct() {
  for (PlayerInfoTable& p : m_playerInfoTable) p.Init();
  m_nMonth = MONTH_SEPTEMBER;
  m_nWeather = WEATHER_CLEAR;
  m_nLake = LAKE_BLOOM;
  // This assignment sets the speed: 15 * (1 / 30) = 0.5 game seconds per Update. The later SetTime
  // calls change the time but keep the speed.
  m_gametime = GameTime(15.0f);
  m_gametime.SetTime(0, 0, 0);
  m_tempWater.SetCelsius(0.0f);
  for (LiveWellTable& l : m_alivewell) l.Init();
  for (NowTackle& n : m_anowtackle) n.Init();
  m_nowtackleSave.Init();
  m_homeCache = TournamentHomeData();
  m_homeSave = TournamentHomeData();
  m_anglerTableCache.Init();
  m_anglerTableSave.Init();
  m_anglerTournamentTable.Init();
  m_bTournamentHardMode = 0;
  m_trophyCache.Init();
  m_trophySave.Init();
  m_tackleboxCache.Init(false);
  m_tackleboxSave.Init(false);
  m_watertankCache.Init();
  m_watertankSave.Init();
  m_varietyranking.Init();
  m_nEvent = EVENT_MAINMENU;
  m_nGameMode = NOFISHING_MODE;
  m_wLoopdemoCounter = 0;
  m_wLoadingCounter = 0;
  m_bUseMyTackle = 0;
  m_bAquariumRobo = 0;
  m_bSpecialLight = 0;
  m_nFirstWeighIn = FIRST_WEIGH_IN_NONE;
  m_nFallOff = FALL_OFF_NONE;
  m_nTimeType = TIME_NORMAL;
  m_nTournament = TOURNAMENT_FREEFISHING;
  Init();
  TournamentDataTable::Instance();
  NPCBaseDataTable::Instance();
  m_bEasyRetrieve[0] = m_bEasyRetrieve[1] = 0;
  m_bPlayerCamera[0] = m_bPlayerCamera[1] = 0;
  m_bMindDispFlg[0] = m_bMindDispFlg[1] = 1;
}

// The state is overwritten in place, so pointers from Instance, GetNowTackle and GetLiveWell still
// point into the live object afterwards.
void GameWork::Reset() {
  // A fresh start's state depends on nothing outside the tables' defaults:
  // it is built once and copied (ranking the anglers again and filling every
  // table again was most of a reset, and a fuzz target resets each input).
  static const GameWork fresh;
  *this = fresh;
}

// Reads the player count and the first player's controller, so both must be set first. A single
// player on some other controller keeps the previous setting; any count but 1 selects PC_WCONT.
void GameWork::SetPauseController() {
  if (m_wPlayerInfoTableNum == 1) {
    const CONID c = m_playerInfoTable[PLAYER_1].m_nControllerType;
    if (c == CONID_PLAYER1) {
      m_nPauseController = PC_1CONT;
    } else if (c == CONID_PLAYER2) {
      m_nPauseController = PC_2CONT;
    }
  } else {
    m_nPauseController = PC_WCONT;
  }
}

// Outside VARIETY_MODE the argument is ignored and the first slot is returned. In it, a player
// number out of range also falls back to the first slot.
NowTackle* GameWork::GetNowTackle(PLAYERTYPE p) {
  return &m_anowtackle[m_nGameMode == VARIETY_MODE ? Player(p) : PLAYER_1];
}

LiveWellTable* GameWork::GetLiveWell(PLAYERTYPE p) {
  return &m_alivewell[m_nGameMode == VARIETY_MODE ? Player(p) : PLAYER_1];
}

void GameWork::InitLiveWell() {
  for (LiveWellTable& l : m_alivewell) l.Init();
}

bool GameWork::IsLureInTackleBox() const {
  if (m_nGameMode != TOURNAMENT_MODE) return true;
  return m_tackleboxCache.SearchLureHaven() != LK_MAXNUM;
}

// True means that the last lure of this kind is gone: the count is read after LostLure has run.
// Outside tournaments, and for lures that are not soft baits, nothing is used up.
bool GameWork::LostNowSoftLure() {
  if (m_nGameMode != TOURNAMENT_MODE) return false;
  const LURE_KIND lure = m_anowtackle[PLAYER_1].m_nLure;
  if (!IsLureSoftbait(lure)) return false;
  m_tackleboxCache.LostLure(lure);
  return m_tackleboxCache.m_aLure[lure].m_byNumer == 0;
}

bool GameWork::LostNowLureRig() {
  if (m_nGameMode != TOURNAMENT_MODE) return false;
  const NowTackle& now = m_anowtackle[PLAYER_1];
  bool result = m_tackleboxCache.LostLure(now.m_nLure);
  if (IsLureSoftbait(now.m_nLure)) {
    // LostRig is called on its own line because result && LostRig(...) would skip the rig's loss
    // whenever the lure's loss had returned false.
    const bool rig = m_tackleboxCache.LostRig(now.m_nRig);
    result = result && rig;
  }
  return result;
}

// Ownership is read from the working tackle box, so ask before the prize is put in; afterwards it
// would count as already owned. Each case checks the prize number against its table size before
// using it as an index.
STAGE_NO GameWork::GetTournamentWinnerNextStageNo() const {
  const TournamentData* td = TournamentDataTable::Instance()->GetTournamentData(m_nTournament);
  if (td == nullptr) return BAGPTGET_STAGE;
  bool owned = true;
  switch (td->m_nPrizeType) {
    case TACKLE_LURE:
      owned = td->m_nPrize < LK_MAXNUM && m_tackleboxCache.m_aLure[td->m_nPrize].m_bHaven != 0;
      break;
    case TACKLE_RIG:
      owned = td->m_nPrize < RK_MAXNUM && m_tackleboxCache.m_aRig[td->m_nPrize].m_bHaven != 0;
      break;
    case TACKLE_ROD:
      owned = td->m_nPrize < ROD_KIND_MAX && m_tackleboxCache.m_aRod[td->m_nPrize].m_bHaven != 0;
      break;
    default:
      owned = true;
      break;
  }
  return owned ? BAGPTGET_STAGE : ITEMGET_STAGE;
}

bool GameWork::SetTournamentFishData(FISH_KIND kind, const Weights& w) {
  if (m_nGameMode != TOURNAMENT_MODE) return false;
  if (IsFishDavi(kind)) {
    AnglerTournamentData* d = m_anglerTournamentTable.m_aAnglerTournament[ANGLER_PLAYER];
    // The counters are bytes, so they stop at 255 instead of wrapping to 0. A catch in the morning
    // event adds to both the total and the morning count; at other times only the total grows.
    if (d[RT_TOTAL].m_byFishNum < 255) ++d[RT_TOTAL].m_byFishNum;
    if (m_nEvent == EVENT_TOURNAMENT_FISHING_MORNING && d[RT_MORNING].m_byFishNum < 255) ++d[RT_MORNING].m_byFishNum;
  }
  // Species that fail IsFishDavi skip the counters above but are still passed on to the home data.
  return m_homeCache.SetFishData(kind, w);
}

// Resets the committed tables as well as the working ones, so uncommitted and committed progress
// are both dropped. Month, weather, lake, event and game mode stay as they are.
void GameWork::Init() {
  m_nPauseController = PC_1CONT;
  for (PlayerInfoTable& p : m_playerInfoTable) p.Init();
  m_wPlayerInfoTableNum = 1;
  m_gametime.SetTime(6, 0, 0);
  m_tempWater.SetCelsius(17.0f);
  m_nowtackleSave.Init();
  m_homeSave.Init();
  m_anglerTableSave.Init();
  m_trophySave.Init();
  m_tackleboxSave.Init(false);
  m_watertankSave.Init();
  m_varietyranking.Init();
  m_anowtackle[PLAYER_1] = m_nowtackleSave;
  m_anowtackle[PLAYER_2].Init();
  // Has to follow the resets of the committed tables and precede ResetAllRanking, since the copy
  // would replace a ranking made earlier.
  CopySaveDataToCache();
  m_anglerTableCache.ResetAllRanking();
  m_anglerTournamentTable.Init();
  InitLiveWell();
  m_nRule = TOTAL_WEIGHT;
  m_nVarietyPlayerRanking = 255;
}

// Drops working changes that were not flushed. The tackle in hand is not included; callers set it
// themselves.
void GameWork::CopySaveDataToCache() {
  m_homeCache = m_homeSave;
  m_anglerTableCache.CopyFrom(m_anglerTableSave);
  m_trophyCache = m_trophySave;
  m_tackleboxCache.CopyFrom(m_tackleboxSave);
  m_watertankCache.CopyFrom(m_watertankSave);
}

void GameWork::InitializeVarietyMode() {
  m_bUseMyTackle = 0;
  for (NowTackle& n : m_anowtackle) n.Init();
  InitLiveWell();
  // FlushVarietyData commits this working box, so it must start from the committed one; otherwise
  // leftovers of an earlier mode would be saved.
  m_tackleboxCache.CopyFrom(m_tackleboxSave);
  m_nMonth = MONTH_JULY;
  m_nWeather = WEATHER_CLEAR;
  m_nLake = LAKE_MANEUVER;
  m_nFirstWeighIn = FIRST_WEIGH_IN_NONE;
  m_nFallOff = FALL_OFF_NONE;
  m_gametime.SetTime(6, 0, 0);
  m_nTournament = TOURNAMENT_FREEFISHING;
}

// A first session uses default tackle and clears m_bUseMyTackle, which later stops the flush from
// replacing the committed tackle. A resumed one takes the committed tackle and lets the flush
// write it back. Month, weather and lake are left to the caller.
void GameWork::InitializeFreeFishingMode(bool first) {
  if (first) {
    m_bUseMyTackle = 0;
    m_anowtackle[PLAYER_1].Init();
    m_tackleboxCache.CopyFrom(m_tackleboxSave);
    // Runs after the copy, which would otherwise overwrite what it sets up.
    m_tackleboxCache.Init(true);
  } else {
    m_bUseMyTackle = 1;
    m_anowtackle[PLAYER_1] = m_nowtackleSave;
    m_tackleboxCache.CopyFrom(m_tackleboxSave);
  }
  m_watertankCache.CopyFrom(m_watertankSave);
  m_anowtackle[PLAYER_1].CheckNowTackle();
  InitLiveWell();
  m_nTournament = TOURNAMENT_FREEFISHING;
  m_nFirstWeighIn = FIRST_WEIGH_IN_NONE;
  m_nFallOff = FALL_OFF_NONE;
  m_gametime.SetTime(6, 0, 0);
}

// A first career resets working tables only; the committed ones keep their contents until
// FlushTournamentData runs. A resumed career reloads the working tables and ranks the anglers
// again.
void GameWork::InitializeTournamentMode(bool first) {
  m_bUseMyTackle = 1;
  if (first) {
    m_tackleboxCache.CopyFrom(m_tackleboxSave);
    m_tackleboxCache.Init(true);
    m_anowtackle[PLAYER_1].Init();
    m_homeCache.Init();
    m_anglerTableCache.Init();
    m_trophyCache.Init();
  } else {
    m_anowtackle[PLAYER_1] = m_nowtackleSave;
    CopySaveDataToCache();
    m_anglerTableCache.ResetAllRanking();
  }
  m_anglerTournamentTable.Init();
  m_anowtackle[PLAYER_1].CheckNowTackle();
  InitLiveWell();
  // Comes last because both branches above replace the home data that holds the month.
  m_nMonth = m_homeCache.m_nMonth;
}

void GameWork::FlushTournamentData() {
  m_nowtackleSave = m_anowtackle[PLAYER_1];
  m_homeSave = m_homeCache;
  m_anglerTableSave.CopyFrom(m_anglerTableCache);
  m_trophySave = m_trophyCache;
  m_tackleboxSave.CopyFrom(m_tackleboxCache);
  m_watertankSave.CopyFrom(m_watertankCache);
}

// Changes to the working tackle box are not committed in this mode, and the tackle in hand only
// when it is the player's own.
void GameWork::FlushFreeFishingData() {
  if (m_bUseMyTackle != 0) m_nowtackleSave = m_anowtackle[PLAYER_1];
  m_watertankSave.CopyFrom(m_watertankCache);
}

void GameWork::FlushVarietyData() { m_tackleboxSave.CopyFrom(m_tackleboxCache); }

// Modes without a case of their own, NOFISHING_MODE and DEBUG_MODE among them, commit the full
// tournament set.
void GameWork::CommitByMode() {
  switch (m_nGameMode) {
    case FREEFISHING_MODE: FlushFreeFishingData(); break;
    case VARIETY_MODE: FlushVarietyData(); break;
    default: FlushTournamentData(); break;
  }
}

bool GameWork::CompressPackData(char** cursor, char* end, PackError* err) const {
  if (!packdata::Room(cursor, end, kPackSize)) return false;
  return m_nowtackleSave.CompressPackData(cursor, end, err) && m_homeSave.CompressPackData(cursor, end, err) &&
         m_anglerTableSave.CompressPackData(cursor, end, err) && m_trophySave.CompressPackData(cursor, end, err) &&
         m_tackleboxSave.CompressPackData(cursor, end, err) && m_watertankSave.CompressPackData(cursor, end, err) &&
         m_varietyranking.CompressPackData(cursor, end, err);
}

bool GameWork::DecompressPackData(char** cursor, char* end, PackError* err) {
  // Large enough to stay off the frame's stack in a tight spot; the load is
  // rare and single-threaded.
  static GameSaveTables s_read;
  // Reading moves a private cursor, so after a failed load the caller's cursor still marks the
  // start of the image.
  char* c = *cursor;
  if (!s_read.DecompressPackData(&c, end, err)) return false;
  *cursor = c;
  m_nowtackleSave = s_read.m_nowtackle;
  m_homeSave = s_read.m_home;
  m_anglerTableSave.CopyFrom(s_read.m_anglerTable);
  m_trophySave = s_read.m_trophy;
  m_tackleboxSave.CopyFrom(s_read.m_tacklebox);
  m_watertankSave.CopyFrom(s_read.m_watertank);
  m_varietyranking = s_read.m_varietyranking;
  // Needs the committed tables in place, as it refills the working copies from them. It also
  // empties the live wells and takes the month from the loaded home data, but leaves the game mode
  // unchanged.
  InitializeTournamentMode(false);
  return true;
}

// Copies the committed tables only; working changes show up here after a flush.
void GameWork::GetSaveTables(GameSaveTables* out) const {
  out->m_nowtackle = m_nowtackleSave;
  out->m_home = m_homeSave;
  out->m_anglerTable.CopyFrom(m_anglerTableSave);
  out->m_trophy = m_trophySave;
  out->m_tacklebox.CopyFrom(m_tackleboxSave);
  out->m_watertank.CopyFrom(m_watertankSave);
  out->m_varietyranking = m_varietyranking;
}

// Free functions ------------------------------------------------------------

void SetDefaultPlayerInfo() {
  GameWork* gw = GameWork::Instance();
  const std::uint32_t n = gw->GetPlayerInfoTableNum();
  if (n != 0) {
    gw->SetPlayerCharactor(CHAR_01, PLAYER_1);
    gw->SetPlayerControllerType(CONID_PLAYER1, PLAYER_1);
  }
  // Only a count of exactly 2 sets up the second player; a count of 0 sets up neither.
  if (n == 2) {
    gw->SetPlayerCharactor(CHAR_02, PLAYER_2);
    gw->SetPlayerControllerType(CONID_PLAYER2, PLAYER_2);
  }
  // Last, because it reads the count and the controllers set above: one player gives PC_1CONT, two
  // give PC_WCONT.
  gw->SetPauseController();
}

void SetDefaultModeAndEvent() {
  GameWork* gw = GameWork::Instance();
  gw->SetGameMode(DEBUG_MODE);
  gw->SetEvent(EVENT_DEBUG);
  gw->SetPlayerInfoTableNum(1);
}

// Kinds from ANGLER_MAX upwards stand for the player, whose name comes from the working home data,
// so a change shows before it is committed.
const char* GetAnglerName(ANGLER_KIND kind) {
  if (kind < ANGLER_MAX) return NPCBaseDataTable::Instance()->GetNPCName(kind);
  return GameWork::Instance()->m_homeCache.m_szPlayerName;
}
