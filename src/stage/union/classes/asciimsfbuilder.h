#pragma once
// A short ASCII string (at most 8 characters, a player name) as one
// multi-sprite frame, one sprite per character, the glyphs cut from the
// alphabet atlas by the glyph table compiled below. Every glyph pivots at
// its bottom-left texel, so the characters share one baseline, and they
// advance by the width of capital A's cell (25 pixels).
//
// Text longer than 8 characters is cut at 8; a code outside 32 .. 126
// shows as a space (the glyph table has entries for those codes only).
// A builder shows the one text it was made for: for another text the
// caller destroys it and creates a new one (TextMSFBuilder rewrites its
// text in place).
#include <cstdint>

#include "stage/union/classes/sfbuilder.h"

// The alphabet atlas's 94 glyph cells, labels 0 .. 93.
extern const TXCINFO g_aVRN_ALPHABET_BMPTxcInfo[94];
// The glyph label of each character code 32 .. 126 (index code - 32).
extern const int32_t g_anStrTxcLabel[95];

class AsciiMSFBuilder : public MSFBuilder {
 public:
  static constexpr uint32_t kMaxChar = 8;

  // Null when the text is null or the atlas is refused.
  static AsciiMSFBuilder* Create(const char* pszText, Camera* pCam, const SpriteSource& src);
  static bool Destroy(AsciiMSFBuilder* pBuilder) { return SFBuilder::Destroy(pBuilder); }
  ~AsciiMSFBuilder() override;

  // Lays the string out with its baseline start at pStart.
  void SetPosition(const POINT3D* pStart);
  // How far the string runs from its start: its characters' advances.
  float GetWidth() const;
  const char* GetString() const { return m_szStr; }
  // The glyph label a character code shows.
  static int32_t GlyphLabel(unsigned char c);

  char m_szStr[kMaxChar + 1] = {};
  Txc* m_pTxc = nullptr;

 protected:
  AsciiMSFBuilder(uint32_t n, Camera* pCam, const SpriteSource& src) : MSFBuilder(n, pCam, src) {}
  // Builds the n sprites and the glyph table, writes the text and lays it
  // out from (100, 0, 0); false when the picture chain is refused.
  bool Init(const char* pszText);
  // Writes the text's glyphs into the sprites built: characters past them
  // are cut, sprites past the text show spaces.
  void WriteGlyphs(const char* pszText);
  // The number of characters a builder for the text holds.
  static uint32_t Places(const char* pszText);
};
