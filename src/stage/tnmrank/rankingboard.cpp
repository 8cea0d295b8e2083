#include "stage/tnmrank/rankingboard.h"

#include "stage/union/classes/asciimsfbuilder.h"
#include "stage/union/classes/numeralsurfaceframe.h"
#include "system/multisurfaceframe.h"
#include "system_davi/anglertable.h"
#include "system_davi/gamework.h"
#include "system_davi/tournament.h"

namespace {

constexpr const char* kNoTournament[RankingBoard::kCaptionParts] = {"NO TOURN", "AMENT"};
// Above the trophy, which stands in the middle.
constexpr float kCaptionY = 88.0f;
// The glyph cells' height: a numeral sprite hangs from its top-left texel,
// a string's from its baseline, so numerals are raised by it to share the row.
constexpr float kGlyphHeight = 31.0f;

// The numeral font from the alphabet atlas: digits, point and dash cut as
// the strings cut them; the two codes a number never shows get the space.
NumeralSurfaceFrame::FontDT BoardFont() {
  NumeralSurfaceFrame::FontDT dt{};
  const auto cell = [](char c) {
    const TXCINFO& t = g_aVRN_ALPHABET_BMPTxcInfo[AsciiMSFBuilder::GlyphLabel(static_cast<unsigned char>(c))];
    // The frame draws one texel short of its far edges; the strings draw to
    // the cell's edges, so the numerals get the same rectangles.
    return NumeralSurfaceFrame::NumeralUV{t.u0, t.v0, t.u1 + 1.0f, t.v1 + 1.0f};
  };
  for (int d = 0; d < 10; ++d) dt.m_UV[d] = cell(static_cast<char>('0' + d));
  dt.m_UV[NumeralSurfaceFrame::kPoint] = cell('.');
  dt.m_UV[NumeralSurfaceFrame::kBar] = cell('-');
  dt.m_UV[12] = cell(' ');
  dt.m_UV[13] = cell(' ');
  const TXCINFO& a = g_aVRN_ALPHABET_BMPTxcInfo[AsciiMSFBuilder::GlyphLabel('A')];
  dt.m_fFontWidth = a.u1 - a.u0;
  dt.m_fCommaWidth = dt.m_fFontWidth / 2.0f;
  return dt;
}

AsciiMSFBuilder* Text(const char* s, Camera* pCam, const SpriteSource& src, float x, float y) {
  AsciiMSFBuilder* b = AsciiMSFBuilder::Create(s, pCam, src);
  if (b == nullptr) return nullptr;
  const POINT3D at(x, y, 0);
  b->SetPosition(&at);
  b->EnableAll(true);
  return b;
}

}  // namespace

TOURNAMENT_KIND RankingBoard::MonthTournament(const GameWork& gw) { return PlayerMonthTournament(gw); }

int RankingBoard::ReadRows(const GameWork& gw, Row* pRows) {
  if (MonthTournament(gw) == TOURNAMENT_NOTHING) return 0;
  const AnglerTournamentTable& att = gw.m_anglerTournamentTable;
  const ANGLER_CLASS cls = gw.m_anglerTableCache.m_aAnglerData[ANGLER_PLAYER].m_nAnglerClass;
  int n = 0;
  bool player = false;
  for (int p = 0; p < kTopRows; ++p) {
    const ANGLER_KIND k = att.GetAnglerKind(cls, static_cast<std::uint8_t>(p), RT_TOTAL);
    if (k >= ANGLER_PC_MAX) break;
    pRows[n++] = {k, static_cast<std::uint8_t>(p), att.m_aAnglerTournament[k][RT_TOTAL].m_weight};
    if (k == ANGLER_PLAYER) player = true;
  }
  const std::uint8_t place = att.GetRanking(ANGLER_PLAYER, RT_TOTAL);
  if (!player && place < ANGLER_NUM_OF_CLASS) {
    pRows[n++] = {ANGLER_PLAYER, place, att.m_aAnglerTournament[ANGLER_PLAYER][RT_TOTAL].m_weight};
  }
  return n;
}

const char* RankingBoard::AnglerName(const GameWork& gw, ANGLER_KIND kind) {
  if (kind < ANGLER_MAX) return NPCBaseDataTable::s_aNPCBaseData[kind].m_szPlayerName;
  return gw.m_homeCache.m_szPlayerName;
}

bool RankingBoard::RecordWin(GameWork& gw) {
  const TOURNAMENT_KIND kind = MonthTournament(gw);
  if (kind == TOURNAMENT_NOTHING) return false;
  const AnglerTournamentTable& att = gw.m_anglerTournamentTable;
  if (att.GetRanking(ANGLER_PLAYER, RT_TOTAL) != 0) return false;
  if (att.m_aAnglerTournament[ANGLER_PLAYER][RT_TOTAL].m_weight.GetBase() == 0) return false;
  gw.m_trophyCache.SetTrophy(kind);
  return true;
}

RankingBoard* RankingBoard::Create(const GameWork& gw, Camera* pCam, const SpriteSource& alphabet) {
  if (alphabet.pTexTIHdr == nullptr) return nullptr;
  auto* b = new RankingBoard();
  b->m_nRows = ReadRows(gw, b->m_aRow);
  if (b->m_nRows == 0) b->BuildCaption(pCam, alphabet);
  for (int i = 0; i < b->m_nRows; ++i) b->BuildRow(i, gw, pCam, alphabet);
  return b;
}

void RankingBoard::BuildCaption(Camera* pCam, const SpriteSource& alphabet) {
  // Centred as one line across its parts.
  float width = 0.0f;
  for (const char* s : kNoTournament) {
    AsciiMSFBuilder* probe = AsciiMSFBuilder::Create(s, pCam, alphabet);
    if (probe == nullptr) return;
    width += probe->GetWidth();
    AsciiMSFBuilder::Destroy(probe);
  }
  float x = 320.0f - width / 2.0f;
  for (int i = 0; i < kCaptionParts; ++i) {
    m_apCaption[i] = Text(kNoTournament[i], pCam, alphabet, x, kCaptionY);
    if (m_apCaption[i] != nullptr) x += m_apCaption[i]->GetWidth();
  }
}

void RankingBoard::BuildRow(int i, const GameWork& gw, Camera* pCam, const SpriteSource& alphabet) {
  const float y = kFirstRowY + kRowStep * static_cast<float>(i);
  m_apName[i] = Text(AnglerName(gw, m_aRow[i].kind), pCam, alphabet, kNameX, y);
  m_apUnit[i] = Text("KG", pCam, alphabet, kUnitX, y);
  if (m_apName[i] == nullptr) return;
  // The numerals draw on the name's atlas surface; they go before it.
  Surface* surface = m_apName[i]->GetMSF()->GetSurface();
  NumeralSurfaceFrame::FontDT font = BoardFont();
  m_apPlace[i] = NumeralSurfaceFrame::Create(pCam, surface, SurfaceFrame::kAlphaTest, ALPHA_MUL, &font, true, nullptr,
                                             SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  m_apPlace[i]->ChangeNum(m_aRow[i].place + 1, SJP_OFF, 0, SJLR_RIGHT);
  m_apPlace[i]->SetNumeralPosition(kPlaceRight, y - kGlyphHeight, 0.0f);
  m_apPlace[i]->SetNumeralEnable(true);
  // Kilograms with two decimals: the weight in tens of grams.
  m_apWeight[i] = NumeralSurfaceFrame::Create(pCam, surface, SurfaceFrame::kAlphaTest, ALPHA_MUL, &font, true, nullptr,
                                              SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  m_apWeight[i]->ChangeNum(static_cast<int>(m_aRow[i].weight.GetGram() / 10), SJP_COMMA1, 2, SJLR_RIGHT);
  m_apWeight[i]->SetNumeralPosition(kWeightRight, y - kGlyphHeight, 0.0f);
  m_apWeight[i]->SetNumeralEnable(true);
}

RankingBoard::~RankingBoard() {
  for (int i = 0; i < kMaxRows; ++i) {
    if (m_apPlace[i] != nullptr) NumeralSurfaceFrame::Destroy(m_apPlace[i]);
    if (m_apWeight[i] != nullptr) NumeralSurfaceFrame::Destroy(m_apWeight[i]);
    AsciiMSFBuilder::Destroy(m_apName[i]);
    AsciiMSFBuilder::Destroy(m_apUnit[i]);
  }
  for (AsciiMSFBuilder* c : m_apCaption) AsciiMSFBuilder::Destroy(c);
}

void RankingBoard::Destroy(RankingBoard* pBoard) { delete pBoard; }
