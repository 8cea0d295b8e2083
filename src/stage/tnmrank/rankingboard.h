#pragma once
// The ranking scene's table of the month's tournament, as the ranking
// calculation booked it in GameWork's tournament table: the top places of
// the player's class and, when the player placed below them, the player's
// own row. Each row shows the place (from 1), the angler's name and the
// day's weight in kilograms with two decimals.
//
// A month without a tournament for the player's class (or a player outside
// the classes) has no table; the board then shows the caption
// "NO TOURNAMENT".
//
// The names and the caption are alphabet-atlas strings (AsciiMSFBuilder);
// the numbers are numeral frames whose font is cut from the same atlas's
// digit, point and dash cells, drawn on the first name's surface.
#include <cstdint>

#include "system_davi/gamekind.h"
#include "system_davi/measure.h"

class AsciiMSFBuilder;
class Camera;
class GameWork;
class NumeralSurfaceFrame;
struct SpriteSource;

class RankingBoard {
 public:
  static constexpr int kTopRows = 5;
  static constexpr int kMaxRows = kTopRows + 1;
  // The caption is cut into strings of the builder's eight characters.
  static constexpr int kCaptionParts = 2;
  // Layout on the 640 x 448 screen: the first row's baseline, the distance
  // between rows, where the places end, the names start and the weights end.
  static constexpr float kFirstRowY = 96.0f;
  static constexpr float kRowStep = 44.0f;
  static constexpr float kPlaceRight = 64.0f;
  static constexpr float kNameX = 84.0f;
  static constexpr float kWeightRight = 404.0f;
  static constexpr float kUnitX = 412.0f;

  struct Row {
    ANGLER_KIND kind;
    std::uint8_t place;  // 0 = first
    Weights weight;
  };

  // The tournament of the player's class in the home month;
  // TOURNAMENT_NOTHING when there is none.
  static TOURNAMENT_KIND MonthTournament(const GameWork& gw);
  // The rows the board shows (at most kMaxRows): the top places of the
  // player's class by the day's result, then the player's row when it is
  // not among them. 0 when the month has no tournament.
  static int ReadRows(const GameWork& gw, Row* pRows);
  // The name an angler shows: the player's from the home data, a computer
  // angler's from its profile.
  static const char* AnglerName(const GameWork& gw, ANGLER_KIND kind);
  // A win counts once the player is first of the class with a catch: an
  // empty day that ties everyone at nothing is no win. Records it in the
  // working trophy table and answers whether it did.
  static bool RecordWin(GameWork& gw);

  // Null when the atlas is refused.
  static RankingBoard* Create(const GameWork& gw, Camera* pCam, const SpriteSource& alphabet);
  static void Destroy(RankingBoard* pBoard);

  int GetRowCount() const { return m_nRows; }
  const Row& GetRow(int i) const { return m_aRow[i]; }
  AsciiMSFBuilder* GetName(int i) const { return i >= 0 && i < m_nRows ? m_apName[i] : nullptr; }
  NumeralSurfaceFrame* GetPlace(int i) const { return i >= 0 && i < m_nRows ? m_apPlace[i] : nullptr; }
  NumeralSurfaceFrame* GetWeight(int i) const { return i >= 0 && i < m_nRows ? m_apWeight[i] : nullptr; }
  bool ShowsNoTournament() const { return m_apCaption[0] != nullptr; }

 private:
  RankingBoard() = default;
  ~RankingBoard();
  void BuildCaption(Camera* pCam, const SpriteSource& alphabet);
  void BuildRow(int i, const GameWork& gw, Camera* pCam, const SpriteSource& alphabet);

  int m_nRows = 0;
  Row m_aRow[kMaxRows] = {};
  AsciiMSFBuilder* m_apName[kMaxRows] = {};
  AsciiMSFBuilder* m_apUnit[kMaxRows] = {};
  NumeralSurfaceFrame* m_apPlace[kMaxRows] = {};
  NumeralSurfaceFrame* m_apWeight[kMaxRows] = {};
  AsciiMSFBuilder* m_apCaption[kCaptionParts] = {};
};
