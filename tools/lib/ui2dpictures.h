#pragma once
// The pictures of the 2D interface, drawn for the sample disc and the
// tests: an 8-bit canvas with a 256-colour palette, a 5 x 7 glyph font,
// and the atlases the 2D screens cut their sprites from (the alphabet
// atlas of the text builder, a ticker message, the lost-lures notice).
// Names and layouts are ours (docs/disc.md).
#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/layouttables.h"
#include "lib/texwriter.h"

namespace tools {

// Whether pixel (x, y) of character c's 5 x 7 glyph is set (x 0 .. 4 left
// to right, y 0 .. 6 top down); codes outside 32 .. 126 are blank.
bool FontPixel(char c, int x, int y);

// An 8-bit picture and its palette (0xAABBGGRR, alpha 0x80 opaque).
class Canvas {
 public:
  Canvas(uint16_t w, uint16_t h);
  uint16_t width() const { return m_w; }
  uint16_t height() const { return m_h; }
  // Palette entry i.
  void SetColour(uint8_t i, uint32_t rgba) { m_palette[i] = rgba; }
  // A ramp of entries from..to between two colours.
  void Ramp(uint8_t from, uint8_t to, uint32_t a, uint32_t b);
  void Put(int x, int y, uint8_t i);
  uint8_t At(int x, int y) const;
  void Fill(int x0, int y0, int x1, int y1, uint8_t i);  // x1, y1 exclusive
  // A vertical ramp of palette entries from..to over the rectangle.
  void FillRamp(int x0, int y0, int x1, int y1, uint8_t from, uint8_t to);
  void Frame(int x0, int y0, int x1, int y1, uint8_t i, int thickness = 1);
  // Text at (x, y) top-left, each font pixel scale x scale, advancing
  // 6 x scale a character; a shadow one pixel down-right when shadow != 0.
  void Text(int x, int y, const std::string& s, int scale, uint8_t ink, uint8_t shadow = 0);
  static int TextWidth(const std::string& s, int scale) {
    return s.empty() ? 0 : static_cast<int>(s.size()) * 6 * scale - scale;
  }
  TexImage Image(const std::string& name) const;
  TexImage Palette(const std::string& name) const;

 private:
  uint16_t m_w, m_h;
  std::vector<uint8_t> m_px;
  std::vector<uint32_t> m_palette;
};

// The palette every 2D atlas here shares: 0 clear, 1 white ink, 2 shadow,
// 3 amber ink, 16 .. 63 a blue ramp, 64 .. 111 a gold ramp, 112 .. 159 a
// green ramp, 160 .. 207 a grey ramp.
void StandardPalette(Canvas& c);

// The text builder's alphabet atlas (512 x 256): every glyph cell of the
// compiled glyph table holds its character, bottom-left aligned.
Canvas AlphabetAtlas();

// A ticker message of the given lines stacked, each lineHeight rows, width
// pixels wide.
Canvas MessageTexture(const std::vector<std::string>& lines, uint16_t width, uint16_t lineHeight);

// The in-game 2D chunk's lost-lures pieces: the atlas, its TXC table
// (label 0 the backing plate, 2 the message) and its POS-TXC table.
Canvas LostLuresAtlas();
Bytes LostLuresTxc();
Bytes LostLuresPos();
// A chunk with the four blocks under the names and in the label order the
// notice reads them ("UNIGJ032", "UNIGJ058", "UNIGJ059", "UNIGJ060").
Bytes InGame2DChunk();

// The loading screen's sprites in the shared common chunk, entries 97 to
// 100: the atlas (reel frames 0 .. 9, caption 10, two fixed pieces 11 and
// 12, the light 13), its palette, the TXC table and the POS-TXC table
// (0 reel, 1 and 2 the fixed pieces, 3 the caption's left cut, 4 and 5
// its fade zone, 5 its start, 6 and 7 the light's sweep, 8 the caption's
// end; caption x: P8 < P3 < P4 < P5).
struct LoadingSprites {
  Bytes tex, pal, txc, pos;
};
LoadingSprites LoadingScreenSprites();

// Loading picture n (1 .. 5) of the five "NLD00nJ.CHK" files, 256 x 256
// with its own palette: a lake at dawn with a bass leaping, a boat at noon,
// lily pads with a frog lure, a dock at sunset, and a bass under water
// closing on a crankbait. Any other n gives the first.
Canvas LoadingPicture(int n);

// The name-entry chunk: its 29 blocks in the order of the name entry's
// label list (docs/disc.md lists them and their labels).
Bytes NameEntryChunk();

}  // namespace tools
