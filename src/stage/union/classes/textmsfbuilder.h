#pragma once
// A line of text on the alphabet atlas that the screen rewrites as it runs
// (a menu's values, a scrolling list, a name plate): AsciiMSFBuilder's
// glyphs and layout, with its sprites kept and only their glyphs rewritten
// for a new text, so a screen that changes a line every picture builds
// nothing while it runs. It holds as many characters (at most 8) as the
// text it was created with; made with spaces, it holds room for later text.
#include "stage/union/classes/asciimsfbuilder.h"

class TextMSFBuilder : public AsciiMSFBuilder {
 public:
  // Null when the text is null or the atlas is refused.
  static TextMSFBuilder* Create(const char* pszText, Camera* pCam, const SpriteSource& src);
  static bool Destroy(TextMSFBuilder* pBuilder) { return SFBuilder::Destroy(pBuilder); }

  // Shows another text in the sprites already built: characters past them
  // are cut, sprites past the text show spaces; the layout stays.
  void SetString(const char* pszText) { WriteGlyphs(pszText); }

 private:
  using AsciiMSFBuilder::AsciiMSFBuilder;
};
