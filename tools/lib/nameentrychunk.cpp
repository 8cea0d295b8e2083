// The name-entry chunk: every picture, table and position of the name
// entry and its keyboard (layout in docs/disc.md).
#include <string>

#include "lib/chunkwriter.h"
#include "lib/ui2dpictures.h"

namespace tools {

namespace {

// The first 13 columns, read row by row, also number the 78 glyphs: glyph g is at [g / 13][g %
// 13], so 26 is 'a'. Legend and GlyphTable rely on that order. Column 13 is not read here, as
// Legend draws kEditKeys there.
const char kKeyMap[6][14] = {
    {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 0},
    {'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 0},
    {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 0},
    {'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 0},
    {'@', '!', '?', '&', '-', '=', '_', '/', '(', ')', '"', '{', '|', ' '},
    {',', '.', '\'', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0},
};
// One label for each row of the grid's last column. Index 3, "BK", is the one Legend can leave
// out.
const char* const kEditKeys[6] = {"BS", "<", ">", "BK", "SP", "END"};

// Picture and palette become separate entries, so a picture can be shown with another canvas's
// colours, as the glyphs are.
Bytes Img(const Canvas& c, const std::string& name) { return WriteTexImage(c.Image(name)); }
Bytes Pal(const Canvas& c, const std::string& name) { return WriteTexImage(c.Palette(name)); }

// A plate with a ramp and a frame.
void Plate(Canvas& c, int x0, int y0, int x1, int y1, uint8_t from, uint8_t to, uint8_t edge) {
  // The ramp goes first because the frame overwrites its outermost pixels.
  c.FillRamp(x0, y0, x1, y1, from, to);
  c.Frame(x0, y0, x1, y1, edge, 1);
}

// Takes text as 7 * scale pixels high: at scale 3 half of that is 10, so a centre of 18 puts the
// top at 8.
void Centred(Canvas& c, int cx, int cy, const std::string& s, int scale, uint8_t ink, uint8_t shadow) {
  c.Text(cx - Canvas::TextWidth(s, scale) / 2, cy - 7 * scale / 2, s, scale, ink, shadow);
}

// The legend of the key grid (462 x 228) with or without the BACK key, and
// below it (with) the name's glyph cells.
Canvas Legend(bool withBack, bool withGlyphs) {
  Canvas c(512, withGlyphs ? 512 : 256);
  StandardPalette(c);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 14; ++x) {
      // Cells are 33 x 38 apart, and 15, 18 is the middle of a 31 x 36 key plate. The last column
      // is centred at 444 and the last row at 208.
      const int cx = 33 * x + 15;
      const int cy = 38 * y + 18;
      if (x < 13) {
        Centred(c, cx, cy, std::string(1, kKeyMap[y][x]), 2, 1, 2);
      } else if (withBack || y != 3) {
        // Without the BACK key row 3 keeps an empty cell, so the other keys stay where they are.
        Centred(c, cx, cy, kEditKeys[y], 1, 3, 2);
      }
    }
  }
  if (withGlyphs) {
    // Glyph cells start at y 232, just under the 228-high grid, 20 to a row and 24 x 30 apart.
    // Glyph 77 falls at 408, 322. GlyphTable repeats this arithmetic, so the two must change
    // together.
    for (int g = 0; g < 78; ++g) {
      const int u0 = 24 * (g % 20);
      const int v0 = 232 + 30 * (g / 20);
      c.Text(u0 + 4, v0 + 28 - 22, std::string(1, kKeyMap[g / 13][g % 13]), 3, 1, 2);
    }
  }
  return c;
}

Bytes GlyphTable() {
  std::vector<TxcRect> r;
  // Goes one past the 78 glyphs drawn by Legend. Cell 78, at 432, 322, has nothing drawn in it and
  // serves as the space.
  for (int g = 0; g < 79; ++g) {
    const float u0 = static_cast<float>(24 * (g % 20));
    const float v0 = static_cast<float>(232 + 30 * (g / 20));
    // The last pair is the cell's bottom-left corner, 0, 28, where the title's rectangles carry
    // their centre.
    r.push_back({u0, v0, u0 + 24, v0 + 28, 0, 28});
  }
  // Labels 78 .. 83 are no glyph; 84 is the space glyph's (blank) cell.
  const TxcRect space = r[78];
  // Drops the space's rectangle, which is why it was copied out first. Six fillers then take 78 to
  // 83 and the space lands at 84.
  r.resize(78);
  for (int i = 78; i < 84; ++i) r.push_back({0, 0, 1, 1, 0, 0});
  r.push_back(space);
  return WriteTxcTable(r, "namtxc3b");
}

}  // namespace

Bytes NameEntryChunk() {
  // Title.
  Canvas title(512, 64);
  StandardPalette(title);
  // Each shape drawn here is repeated as a rectangle in the table below, with its centre as the
  // last pair: 320 x 36 gives 160, 18. Moving or resizing a shape means changing both.
  Plate(title, 0, 0, 320, 36, 20, 50, 100);
  Centred(title, 160, 18, "ENTER YOUR NAME", 3, 1, 2);
  Plate(title, 330, 0, 370, 24, 70, 105, 1);
  Plate(title, 380, 0, 420, 24, 70, 105, 1);
  title.FillRamp(0, 44, 400, 48, 80, 110);
  const Bytes titleTxc = WriteTxcTable(
      {{0, 0, 320, 36, 160, 18}, {330, 0, 370, 24, 20, 12}, {380, 0, 420, 24, 20, 12},
       {0, 44, 400, 48, 200, 2}},
      "namtex00");

  // Name plate, its tag, the player plate and the cursor.
  Canvas plate(512, 64);
  StandardPalette(plate);
  Plate(plate, 0, 0, 280, 44, 18, 34, 100);
  Plate(plate, 288, 0, 368, 30, 70, 100, 1);
  Centred(plate, 328, 15, "NAME", 2, 2, 0);
  Plate(plate, 376, 0, 424, 28, 120, 150, 1);
  Centred(plate, 400, 14, "P1", 2, 1, 2);
  plate.Fill(0, 48, 26, 52, 3);
  // A triangle pointing down: both sides move in by row * 6 / 8, so row 0 spans 32 to 44, row 4
  // spans 35 to 41 and row 7 only 37 to 39.
  for (int row = 0; row < 8; ++row) plate.Fill(32 + row * 6 / 8, 48 + row, 44 - row * 6 / 8, 49 + row, 3);
  const Bytes plateTxc = WriteTxcTable({{0, 0, 280, 44, 140, 22}, {288, 0, 368, 30, 40, 15},
                                        {376, 0, 424, 28, 24, 14}, {0, 48, 26, 52, 0, 0},
                                        {32, 48, 44, 56, -7, 0}},
                                       "namtex01");

  // Lines.
  Canvas lines(512, 16);
  StandardPalette(lines);
  lines.Fill(0, 0, 300, 2, 1);
  lines.Fill(0, 4, 300, 6, 50);
  // Dashes of three pixels with gaps of three, fifty in all; the last covers 294 to 297.
  for (int x = 0; x < 300; x += 6) lines.Fill(x, 8, x + 3, 10, 100);
  const Bytes linesTxc = WriteTxcTable(
      {{0, 0, 300, 2, 150, 1}, {0, 4, 300, 6, 150, 1}, {0, 8, 300, 10, 150, 1}}, "namtex02");

  // Legends and glyphs.
  const Canvas legendA = Legend(true, true);
  // The grid sits at the same place in both legends, so the single rectangle in legendTxc fits
  // either picture.
  const Canvas legendB = Legend(false, false);
  // Exists only for its palette; its one pixel is never added to the chunk.
  Canvas glyphPal(1, 1);
  StandardPalette(glyphPal);
  // Index 1 is the ink of the glyphs, so only the letters change colour and their shadow, index 2,
  // stays.
  glyphPal.SetColour(1, 0x8050E0FF);  // the typed name in amber
  const Bytes legendTxc = WriteTxcTable({{0, 0, 462, 228, 0, 0}}, "namtxc3a");

  // Keyboard: highlight, plates, edit highlight, box half, edit plate.
  Canvas keys(512, 256);
  StandardPalette(keys);
  // Key shapes are 31 x 36, two pixels less than the grid's 33 x 38 spacing each way, which leaves
  // a gap between neighbouring keys.
  keys.Frame(0, 0, 31, 36, 3, 3);
  Plate(keys, 32, 0, 63, 36, 24, 40, 60);
  Plate(keys, 64, 0, 95, 36, 118, 134, 150);
  Plate(keys, 96, 0, 127, 36, 168, 184, 200);
  keys.Frame(128, 0, 159, 36, 1, 3);
  Plate(keys, 160, 0, 191, 36, 70, 90, 105);
  Plate(keys, 256, 0, 488, 248, 16, 28, 63);
  // The table does not follow the picture from left to right: the large box at 256 comes before
  // the plate at 160. Sorting it would change the index of both.
  const Bytes keysTxc = WriteTxcTable(
      {{0, 0, 31, 36, 0, 0}, {32, 0, 63, 36, 0, 0}, {64, 0, 95, 36, 0, 0}, {96, 0, 127, 36, 0, 0},
       {128, 0, 159, 36, 0, 0}, {256, 0, 488, 248, 116, 124}, {160, 0, 191, 36, 0, 0}},
      "namtex04");

  // Frame around the keyboard.
  Canvas frame(512, 512);
  StandardPalette(frame);
  // The two bars run their ramps in opposite directions, 80 to 110 and 110 to 80. The side strips
  // are 258 high, hence the 129 in their rectangles.
  frame.FillRamp(0, 0, 480, 6, 80, 110);
  frame.FillRamp(0, 8, 480, 14, 110, 80);
  frame.Fill(0, 16, 6, 274, 95);
  frame.Fill(8, 16, 14, 274, 95);
  const Bytes frameTxc = WriteTxcTable({{0, 0, 480, 6, 240, 3}, {0, 8, 480, 14, 240, 3},
                                        {0, 16, 6, 274, 3, 129}, {8, 16, 14, 274, 3, 129}},
                                       "namtex05");

  // Button guide.
  Canvas guide(512, 32);
  StandardPalette(guide);
  // Two versions of the guide, the second without the BACK hint, to match the legends with and
  // without that key. Each gets its own rectangle.
  guide.Text(0, 2, "CIRCLE ENTER  CROSS DELETE  L1/R1 MOVE  START END  TRIANGLE BACK", 1, 1, 2);
  guide.Text(0, 18, "CIRCLE ENTER  CROSS DELETE  L1/R1 MOVE  START END", 1, 1, 2);
  const Bytes guideTxc = WriteTxcTable({{0, 0, 480, 12, 0, 0}, {0, 16, 480, 28, 0, 0}}, "namtxc06");

  // Gets a palette but no drawing, and goes into the chunk as NAMTEX6E and NAMPAL6E without a
  // rectangle table.
  Canvas unused(16, 16);
  StandardPalette(unused);

  const Bytes keyPos = WritePosTxcTable(
      {{89, 190}, {0, 0}, {0, 0}, {0, 0}, {159, 152}, {159, 156}, {470, 128}, {89, 190}, {159, 118}},
      "postxc00");
  // Only legendA's palette is added, since both legends are drawn with the same standard one.
  // NAMPALB3 is the recoloured glyph palette, not legendB's.
  return ChunkWriter()
      .Add("NAMTEX00", Img(title, "namtex00"))
      .Add("NAMPAL00", Pal(title, "nampal00"))
      .Add("NAMTXC00", titleTxc)
      .Add("NAMTEX01", Img(plate, "namtex01"))
      .Add("NAMPAL01", Pal(plate, "nampal01"))
      .Add("NAMTXC01", plateTxc)
      .Add("NAMTEX02", Img(lines, "namtex02"))
      .Add("NAMPAL02", Pal(lines, "nampal02"))
      .Add("NAMTXC02", linesTxc)
      .Add("NAMTEXA3", Img(legendA, "namtexa3"))
      .Add("NAMTEXB3", Img(legendB, "namtexb3"))
      .Add("NAMPALA3", Pal(legendA, "nampala3"))
      .Add("NAMPALB3", Pal(glyphPal, "nampalb3"))
      .Add("NAMTXC3A", legendTxc)
      .Add("NAMTXC3B", GlyphTable())
      .Add("NAMTEX04", Img(keys, "namtex04"))
      .Add("NAMPAL04", Pal(keys, "nampal04"))
      .Add("NAMTXC04", keysTxc)
      .Add("NAMTEX05", Img(frame, "namtex05"))
      .Add("NAMPAL05", Pal(frame, "nampal05"))
      .Add("NAMTXC05", frameTxc)
      .Add("POSTXC00", keyPos)
      .Add("POSTXC01", WritePosTxcTable({{0, 0}}, "postxc01"))
      .Add("NAMTEX6E", Img(unused, "namtex6e"))
      .Add("NAMPAL6E", Pal(unused, "nampal6e"))
      .Add("NAMTEX6J", Img(guide, "namtex6j"))
      .Add("NAMPAL6J", Pal(guide, "nampal6j"))
      .Add("NAMTXC06", guideTxc)
      .Add("POSTXC06", WritePosTxcTable({{80, 434}, {80, 434}}, "postxc06"))
      .Build();
}

}  // namespace tools
