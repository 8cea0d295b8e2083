/*
 * Shows a short string as a row of sprites cut from one atlas. A character code goes through
 * g_anStrTxcLabel to a label, and the label picks a cell in g_aVRN_ALPHABET_BMPTxcInfo. Create
 * sizes the builder from the text, then Init builds the sprites, makes the Txc, writes the glyphs
 * and places them; the last two steps do nothing without the Txc.
 */
#include "stage/union/classes/asciimsfbuilder.h"

#include "system/multisurfaceframe.h"

namespace {

// One glyph cell of the 13 x 6 grid.
constexpr TXCINFO Cell(int label, float dv = 0.0f) {
  // Labels run along the rows, 13 to a row, and must stay below 78 because kTop has six rows.
  // Label 31 is column 5, row 2: u0 = 2 + 165 = 167, and v0 = 77, or 76 with its dv of -1.
  const int col = label % 13;
  const int row = label / 13;
  constexpr float kTop[6] = {2, 40, 77, 115, 155, 192};
  const float u0 = 2.0f + 33.0f * static_cast<float>(col);
  const float v0 = kTop[row] + dv;
  return {u0, v0, u0 + 26.0f, v0 + 31.0f, 0.0f, 31.0f};
}

// The punctuation row at v 224: its own widths.
constexpr TXCINFO Punct(float u0, float w, float dv = 0.0f) {
  return {u0, 224.0f + dv, u0 + w, 255.0f + dv, 0.0f, 31.0f};
}

// The brackets column at u 441.
constexpr TXCINFO Bracket(int i) {
  const float v0 = 2.0f + 19.0f * static_cast<float>(i);
  return {441.0f, v0, 471.0f, v0 + 17.0f, 0.0f, 0.0f};
}

}  // namespace

// The position in this table is the label, so moving an entry means changing g_anStrTxcLabel too.
// The last entry, 93, is the cell used for the space.
const TXCINFO g_aVRN_ALPHABET_BMPTxcInfo[94] = {
    Cell(0),  Cell(1),  Cell(2),  Cell(3),  Cell(4),  Cell(5),  Cell(6),  Cell(7),  Cell(8),
    Cell(9),  Cell(10), Cell(11), Cell(12), Cell(13), Cell(14), Cell(15), Cell(16), Cell(17),
    Cell(18), Cell(19), Cell(20), Cell(21), Cell(22), Cell(23), Cell(24), Cell(25), Cell(26),
    Cell(27), Cell(28), Cell(29), Cell(30), Cell(31, -1), Cell(32), Cell(33), Cell(34),
    Cell(35), Cell(36), Cell(37), Cell(38), Cell(39), Cell(40), Cell(41), Cell(42), Cell(43),
    Cell(44), Cell(45), Cell(46), Cell(47), Cell(48), Cell(49), Cell(50), Cell(51), Cell(52),
    Cell(53, -1), Cell(54), Cell(55), Cell(56), Cell(57), Cell(58, 2), Cell(59), Cell(60),
    Cell(61), Cell(62, -1), Cell(63, -1), Cell(64, -1), Cell(65), Cell(66), Cell(67, -1),
    Cell(68), Cell(69), Cell(70), Cell(71), Cell(72), Cell(73), Cell(74), Cell(75), Cell(76),
    Cell(77),
    // 78 .. 88: colon, semicolon, less-than, seven unused cells, the
    // one-texel-higher 84, and the shared glyph of 88.
    Punct(2, 12), Punct(16, 12), Punct(30, 20), Punct(52, 20), Punct(74, 20), Punct(96, 20),
    Punct(118, 20, -1), Punct(140, 20), Punct(162, 20), Punct(184, 20), Punct(206, 26),
    Bracket(0), Bracket(1), Bracket(2), Bracket(3),
    {442.0f, 114.0f, 468.0f, 145.0f, 0.0f, 31.0f},
};

// Characters without a glyph of their own, such as # and ~, share label 88. For example 'a' is
// code 97, index 65, which gives label 26.
const int32_t g_anStrTxcLabel[95] = {
    93, 53, 62, 88, 88, 88, 55, 67,  // space ! " # $ % & '
    60, 61, 88, 88, 65, 56, 66, 59,  // ( ) * + , - . /
    68, 69, 70, 71, 72, 73, 74, 75, 76, 77,  // 0 .. 9
    78, 79, 80, 57, 88, 54, 52,  // : ; < = > ? @
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,  // A .. M
    13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,  // N .. Z
    89, 90, 91, 92, 58, 88,  // [ \ ] ^ _ `
    26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,  // a .. m
    39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51,  // n .. z
    63, 64, 88, 88,  // { | } ~
};

int32_t AsciiMSFBuilder::GlyphLabel(unsigned char c) {
  // Folding to a space first keeps the index within 0 .. 94.
  if (c < 32 || c > 126) c = ' ';
  return g_anStrTxcLabel[c - 32];
}

// The limit is tested before the character is read, so at most kMaxChar bytes are touched. Empty
// text gives 0.
uint32_t AsciiMSFBuilder::Places(const char* pszText) {
  uint32_t n = 0;
  while (n < kMaxChar && pszText[n] != '\0') ++n;
  return n;
}

AsciiMSFBuilder* AsciiMSFBuilder::Create(const char* pszText, Camera* pCam, const SpriteSource& src) {
  // The text must be checked before Places, which reads it without a null test.
  if (pszText == nullptr || src.pTexTIHdr == nullptr) return nullptr;
  auto* b = new AsciiMSFBuilder(Places(pszText), pCam, src);
  if (!b->Init(pszText)) {
    delete b;
    return nullptr;
  }
  return b;
}

bool AsciiMSFBuilder::Init(const char* pszText) {
  if (!Build()) return false;
  m_pTxc = Txc::Create(g_aVRN_ALPHABET_BMPTxcInfo, 94);
  WriteGlyphs(pszText);
  const POINT3D start(100.0f, 0.0f, 0.0f, 1.0f);
  SetPosition(&start);
  return true;
}

AsciiMSFBuilder::~AsciiMSFBuilder() { Txc::Destroy(m_pTxc); }

void AsciiMSFBuilder::WriteGlyphs(const char* pszText) {
  if (pszText == nullptr || m_pTxc == nullptr) return;
  bool ended = false;
  for (uint32_t i = 0; i < m_nMSFObjNum; ++i) {
    // Once the terminator is met, ended stays set, so nothing behind it is read and the remaining
    // sprites become spaces.
    if (!ended && pszText[i] == '\0') ended = true;
    const auto c = ended ? static_cast<unsigned char>(' ') : static_cast<unsigned char>(pszText[i]);
    // Keeps the character as shown, so GetString returns a space for an unsupported code. At most
    // 8 of the 9 bytes are written, which leaves the zero at the end.
    m_szStr[i] = (c < 32 || c > 126) ? ' ' : static_cast<char>(c);
    const int32_t label = GlyphLabel(static_cast<unsigned char>(m_szStr[i]));
    const int obj = static_cast<int>(i);
    m_pMSF->SetUV(obj, m_pTxc->GetU0(label), m_pTxc->GetV0(label), m_pTxc->GetU1(label), m_pTxc->GetV1(label));
    // The pivot is the cell's own height down from its top, so the 17-high brackets sit on the
    // same baseline as the 31-high letters.
    POINT2D center(0.0f, m_pTxc->GetV1(label) - m_pTxc->GetV0(label));
    m_pMSF->SetCenter(obj, &center);
  }
}

float AsciiMSFBuilder::GetWidth() const {
  if (m_pTxc == nullptr) return 0.0f;
  // Uses the same advance, that of label 0, as SetPosition; narrow glyphs such as the colon take a
  // full place too. The two must change together.
  return static_cast<float>(m_nMSFObjNum) * (m_pTxc->GetU1(0) - m_pTxc->GetU0(0));
}

void AsciiMSFBuilder::SetPosition(const POINT3D* pStart) {
  if (pStart == nullptr || m_pTxc == nullptr) return;
  const float advance = m_pTxc->GetU1(0) - m_pTxc->GetU0(0);
  for (uint32_t i = 0; i < m_nMSFObjNum; ++i) {
    POINT3D p = *pStart;
    p.x += static_cast<float>(i) * advance;
    m_pMSF->SetPosition(static_cast<int>(i), &p);
  }
}
