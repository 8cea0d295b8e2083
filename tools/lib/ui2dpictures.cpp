/*
 * Paints 8-bit indexed pictures in memory and turns them into texture images, palettes, sprite
 * tables and chunk blocks. Canvas holds the pixel indices and 256 colours; its drawing methods end
 * in Put, which drops whatever lies outside, so shapes may overhang the edges. Colours are picked
 * by index into ramps, so a picture's palette and the indices it draws with have to agree: the
 * interface atlases use StandardPalette, the loading pictures their own bands. Image and Palette
 * then copy the two halves out separately. Later drawing covers earlier drawing, so the order of
 * calls is part of each picture.
 */
#include "lib/ui2dpictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lib/chunkwriter.h"

namespace tools {

namespace {

// Seven rows of five bits (bit 4 the left column) per character, 32 .. 126.
constexpr uint8_t kFont[95][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x04, 0x04, 0x04, 0x04, 0x00, 0x00, 0x04},
    {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00}, {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A},
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}, {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}, {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00},
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}, {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}, {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00},
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08},
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}, {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00},
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}, {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}, {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11},
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}, {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}, {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E},
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}, {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E},
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},
    {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F},
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}, {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E},
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}, {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E},
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}, {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E},
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}, {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E},
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}, {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12},
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11},
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}, {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E},
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}, {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01},
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}, {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E},
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}, {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D},
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}, {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A},
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}, {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E},
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}, {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02},
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08},
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00},
};

// Blends two packed colours byte by byte, alpha included, at num / den of the way from a to b. den
// must not be zero, and num has to lie in 0 .. den: only then does each result stay between its
// two bytes and not spill into the next one.
uint32_t Mix(uint32_t a, uint32_t b, int num, int den) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const int ca = static_cast<int>((a >> s) & 0xFF);
    const int cb = static_cast<int>((b >> s) & 0xFF);
    // The difference is signed, so a channel may fall as well as rise. From 0x30 to 0xD0 at 1 /
    // 47: 48 + 160 * 1 / 47 = 51.
    out |= static_cast<uint32_t>(ca + (cb - ca) * num / den) << s;
  }
  return out;
}

}  // namespace

bool FontPixel(char c, int x, int y) {
  // The unsigned cast sends bytes from 128 up past the 126 limit; as a signed char they would be
  // negative. Characters outside the table simply have no pixels.
  const auto u = static_cast<unsigned char>(c);
  if (u < 32 || u > 126 || x < 0 || x > 4 || y < 0 || y > 6) return false;
  // Column x is bit 4 - x: a row of 0x10 lights only x = 0, a row of 0x01 only x = 4.
  return (kFont[u - 32][y] >> (4 - x)) & 1;
}

// Pixels and colours start at 0. The cast makes the product a size_t, since two uint16_t would be
// multiplied as int and could overflow.
Canvas::Canvas(uint16_t w, uint16_t h)
    : m_w(w), m_h(h), m_px(static_cast<std::size_t>(w) * h, 0), m_palette(256, 0) {}

void Canvas::Ramp(uint8_t from, uint8_t to, uint32_t a, uint32_t b) {
  const int n = to - from;
  // Both ends are included, so entry from is exactly a and entry to exactly b. A ramp of one entry
  // takes a, which avoids dividing by zero; with to below from nothing is written.
  for (int i = 0; i <= n; ++i) m_palette[from + i] = n == 0 ? a : Mix(a, b, i, n);
}

void Canvas::Put(int x, int y, uint8_t i) {
  // The clipping for all drawing happens here; Fill, FillRamp, Frame and Text pass their
  // coordinates on unchecked.
  if (x >= 0 && y >= 0 && x < m_w && y < m_h) m_px[static_cast<std::size_t>(y) * m_w + x] = i;
}

uint8_t Canvas::At(int x, int y) const {
  // Outside the canvas the answer is 0, the same as an unpainted pixel, so a caller cannot tell
  // the two apart.
  return x >= 0 && y >= 0 && x < m_w && y < m_h ? m_px[static_cast<std::size_t>(y) * m_w + x] : 0;
}

void Canvas::Fill(int x0, int y0, int x1, int y1, uint8_t i) {
  // x1 and y1 are exclusive: a box from 0 to 24 covers 24 pixels, and a reversed or empty box
  // draws nothing.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Put(x, y, i);
}

void Canvas::FillRamp(int x0, int y0, int x1, int y1, uint8_t from, uint8_t to) {
  // Divides by the rows less one so that the last row reaches to exactly: rows 0 .. 77 from 16 to
  // 30 end on 30. The max() keeps a box of one row from dividing by zero; it gets from.
  const int h = std::max(1, y1 - y0 - 1);
  for (int y = y0; y < y1; ++y) {
    const auto i = static_cast<uint8_t>(from + (to - from) * (y - y0) / h);
    for (int x = x0; x < x1; ++x) Put(x, y, i);
  }
}

void Canvas::Frame(int x0, int y0, int x1, int y1, uint8_t i, int t) {
  // The four bars lie inside the box and overlap at the corners, so the outer size stays the same
  // for any thickness t.
  Fill(x0, y0, x1, y0 + t, i);
  Fill(x0, y1 - t, x1, y1, i);
  Fill(x0, y0, x0 + t, y1, i);
  Fill(x1 - t, y0, x1, y1, i);
}

void Canvas::Text(int x, int y, const std::string& s, int scale, uint8_t ink, uint8_t shadow) {
  // Pass 0 draws the whole string in shadow and pass 1 in ink on top, so a shadow never covers the
  // ink of a neighbouring letter. A shadow of 0 skips pass 0, which means that index 0 cannot be a
  // shadow colour.
  for (int pass = shadow != 0 ? 0 : 1; pass < 2; ++pass) {
    const int d = pass == 0 ? std::max(1, scale / 2) : 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
      for (int gy = 0; gy < 7; ++gy) {
        for (int gx = 0; gx < 5; ++gx) {
          if (!FontPixel(s[k], gx, gy)) continue;
          // Each character advances 6 columns, 5 for the glyph and 1 for the gap, also when it has
          // no pixels. n characters therefore span (6 n - 1) * scale pixels of ink at most, plus d
          // for the shadow.
          const int px = x + static_cast<int>(k) * 6 * scale + gx * scale + d;
          Fill(px, y + gy * scale + d, px + scale, y + gy * scale + d + scale,
               pass == 0 ? shadow : ink);
        }
      }
    }
  }
}

TexImage Canvas::Image(const std::string& name) const {
  TexImage img;
  img.fileName = name;
  img.psm = kPsmT8;
  // One level with a copy of the indices; the colours are not in it, so the result of Palette from
  // the same canvas has to go with it.
  TexLevel level;
  level.width = m_w;
  level.height = m_h;
  level.pixels = m_px;
  img.levels.push_back(std::move(level));
  return img;
}

TexImage Canvas::Palette(const std::string& name) const { return MakePalette(name, m_palette); }

void StandardPalette(Canvas& c) {
  // Indices 0 to 3 have fixed roles in the interface pictures: 0 is the empty background with zero
  // alpha, 1 and 3 are text inks and 2 is the text shadow.
  c.SetColour(0, 0x00000000);
  c.SetColour(1, 0x80F8F8F8);
  c.SetColour(2, 0x80201810);
  c.SetColour(3, 0x8040E0FF);  // amber accent
  // Four ramps of 48 entries fill 16 to 207, each from dark to light. Indices 4 to 15 and 208 up
  // are not set here.
  c.Ramp(16, 63, 0x80A04010, 0x80FFB060);
  c.Ramp(64, 111, 0x80105080, 0x8060E0FF);
  c.Ramp(112, 159, 0x80204010, 0x8080E090);
  c.Ramp(160, 207, 0x80303030, 0x80D0D0D0);
}

namespace {

// A plate of a ramp with a lighter edge.
void Plate(Canvas& c, int x0, int y0, int x1, int y1, uint8_t from, uint8_t to) {
  c.FillRamp(x0, y0, x1, y1, from, to);
  c.Frame(x0, y0, x1, y1, static_cast<uint8_t>(to + 4), 1);
}

// Draws character c bottom-left aligned in a cell, as large as fits.
void GlyphInCell(Canvas& c, char ch, int u0, int v0, int u1, int v1) {
  const int w = u1 - u0;
  const int h = v1 - v0;
  // The largest whole scale that leaves a spare pixel each way: a 26 × 31 cell allows min(25 / 5,
  // 30 / 7) = 4, a cell 12 wide only 2.
  const int scale = std::max(1, std::min((w - 1) / 5, (h - 1) / 7));
  // The glyph is centred across the cell and its ink ends one pixel above v1, so glyphs of
  // different scales share a base line.
  c.Text(u0 + (w - 5 * scale) / 2, v1 - 7 * scale - 1, std::string(1, ch), scale, 1, 2);
}

}  // namespace

Canvas AlphabetAtlas() {
  Canvas c(512, 256);
  StandardPalette(c);
  // The grid's characters in keyboard order (capitals, small letters, the
  // symbol row, comma, full stop, apostrophe and the digits).
  const std::string grid =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz@!?&-=_/()\"{|,.'0123456789";
  // Top edges of the six rows of 13 cells. They are not evenly spaced, so they are listed instead
  // of computed.
  const int top[6] = {2, 40, 77, 115, 155, 192};
  // Labels whose cell sits one pixel higher than its row; label 58, the underscore, sits two
  // lower. GlyphInCell measures from the cell's bottom, so the glyph moves along with the cell.
  const int higher[] = {31, 53, 62, 63, 64, 67};
  for (int label = 0; label < 78; ++label) {
    int v0 = top[label / 13];
    if (std::find(std::begin(higher), std::end(higher), label) != std::end(higher)) v0 -= 1;
    if (label == 58) v0 += 2;
    // Columns are 33 apart and cells 26 wide, so the last one ends at 2 + 33 * 12 + 26 = 424,
    // clear of the boxes that start at 441.
    const int u0 = 2 + 33 * (label % 13);
    GlyphInCell(c, grid[static_cast<std::size_t>(label)], u0, v0, u0 + 26, v0 + 31);
  }
  // These cells have widths of their own, so each entry gives its left edge, width and vertical
  // shift. They share the row from 224 to 255, just below the grid, whose last row ends at 223.
  const struct {
    int u0, w, dv;
    char ch;
  } punct[] = {{2, 12, 0, ':'},    {16, 12, 0, ';'},   {30, 20, 0, '<'},  {52, 20, 0, '>'},
               {74, 20, 0, '+'},   {96, 20, 0, '*'},   {118, 20, -1, '$'}, {140, 20, 0, '%'},
               {162, 20, 0, '~'},  {184, 20, 0, '`'},  {206, 26, 0, '#'}};
  for (const auto& p : punct) GlyphInCell(c, p.ch, p.u0, 224 + p.dv, p.u0 + p.w, 255 + p.dv);
  const char brackets[] = {'[', '\\', ']', '^'};
  for (int i = 0; i < 4; ++i) {
    const int v0 = 2 + 19 * i;
    // Boxes of 30 × 17, 19 apart. The offsets 12 and 5 centre a 5 × 7 glyph at scale 1: (30 - 5) /
    // 2 and (17 - 7) / 2.
    c.Frame(441, v0, 471, v0 + 17, 160);
    c.Text(441 + 12, v0 + 5, std::string(1, brackets[i]), 1, 1);
  }
  return c;
}

Canvas MessageTexture(const std::vector<std::string>& lines, uint16_t width, uint16_t lineHeight) {
  Canvas c(width, static_cast<uint16_t>(lineHeight * lines.size()));
  StandardPalette(c);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int y0 = static_cast<int>(i) * lineHeight;
    // The scale at which the line fits between margins of 4 pixels, counting 6 columns a
    // character. The max() covers an empty line, which would divide by zero.
    const int fit = static_cast<int>((width - 8) / std::max<std::size_t>(1, 6 * lines[i].size()));
    // The line height limits the scale too: 32 rows allow (32 - 4) / 7 = 4. A line too long even
    // for scale 1 is still drawn at 1 and cut off at the right edge.
    const int scale = std::max(1, std::min((lineHeight - 4) / 7, fit));
    c.Text(4, y0 + (lineHeight - 7 * scale) / 2, lines[i], scale, 3, 2);
  }
  return c;
}

Canvas LostLuresAtlas() {
  Canvas c(256, 128);
  StandardPalette(c);
  // Label 0: the backing plate, stretched 3 x 4 by the scene over the
  // lower screen and dimmed by its alpha.
  c.FillRamp(0, 0, 196, 78, 16, 30);
  c.Frame(0, 0, 196, 78, 40, 1);
  // Label 2: the message, its pivot placing it mid-screen at the scene's
  // point (256, 249).
  c.Fill(0, 84, 232, 108, 0);
  // 19 characters at scale 2 take 19 * 12 - 2 = 226 pixels, so ink and shadow end at 231, inside
  // the message's rectangle, which ends at 232.
  c.Text(4, 88, "ALL LURES ARE LOST!", 2, 3, 2);
  return c;
}

Bytes LostLuresTxc() {
  // Each entry is a rectangle in the atlas followed by its pivot, and its place in the list is its
  // label. The rectangles repeat the coordinates painted in LostLuresAtlas, so the two change
  // together. With pivot 52 at x = 256 the message spans 204 to 436, centred on 320.
  return WriteTxcTable({{0, 0, 196, 78, 0, 0}, {0, 0, 1, 1, 0, 0}, {0, 84, 232, 108, 52, 12}},
                       "lost");
}

Bytes LostLuresPos() { return WritePosTxcTable({{0, 0}}, "lostpos"); }

LoadingSprites LoadingScreenSprites() {
  Canvas c(256, 128);
  StandardPalette(c);
  std::vector<TxcRect> txc;
  // Ten reel frames: a spool whose spoke turns a tenth of a turn a frame.
  for (int f = 0; f < 10; ++f) {
    // The ten frames stand side by side, 24 pixels each, and take 240 of the 256 columns.
    const int x0 = 24 * f, y0 = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        const float dx = static_cast<float>(x) - 11.5f, dy = static_cast<float>(y) - 11.5f;
        const float d = std::sqrt(dx * dx + dy * dy);
        // The distance gives a rim two pixels wide at 200 round a darker face at 170; the corners
        // stay 0 and so transparent.
        if (d < 11.5f) c.Put(x0 + x, y0 + y, d > 9.5f ? 200 : 170);
      }
    }
    const float a = 2.0f * 3.14159265f * static_cast<float>(f) / 10.0f;
    for (int r = 0; r < 10; ++r) {
      // The spoke is dotted from the middle outward for 10 pixels, which stops it at the rim.
      // Image rows run downward, so growing angles turn it clockwise.
      c.Put(x0 + 12 + static_cast<int>(std::cos(a) * static_cast<float>(r)),
            y0 + 12 + static_cast<int>(std::sin(a) * static_cast<float>(r)), 3);
    }
    // The pivot (12, 12) is the middle of the frame, so the reel turns in place. The push order
    // gives the labels: frames 0 to 9 come first and the entries below go on from 10.
    txc.push_back({static_cast<float>(x0), 0, static_cast<float>(x0 + 24), 24, 12, 12});
  }
  // 11 characters at scale 2 take 11 * 12 - 2 = 130 pixels, from 2 to 132, the right edge of the
  // caption's rectangle.
  c.Text(2, 30, "NOW LOADING", 2, 1, 2);
  txc.push_back({0, 28, 132, 46, 0, 0});  // 10: caption
  Plate(c, 0, 50, 120, 58, 64, 90);
  txc.push_back({0, 50, 120, 58, 0, 4});  // 11: a bar under the caption
  Plate(c, 124, 50, 136, 62, 100, 110);
  txc.push_back({124, 50, 136, 62, 6, 6});  // 12: a dot beside the reel
  // A ramp from 1 to 1 is a flat fill in the light ink.
  c.FillRamp(140, 50, 148, 82, 1, 1);
  txc.push_back({140, 50, 148, 82, 4, 16});  // 13: the light
  return {WriteTexImage(c.Image("ldsprite")), WriteTexImage(c.Palette("ldspal")),
          WriteTxcTable(txc, "ldsprite"),
          WritePosTxcTable({{590, 410}, {560, 410}, {400, 432}, {40, 400}, {500, 400}, {600, 400},
                            {380, 420}, {620, 420}, {-160, 400}},
                           "ldspos")};
}

Bytes InGame2DChunk() {
  // Image and palette come from one canvas, so the indices and their colours match.
  const Canvas atlas = LostLuresAtlas();
  return ChunkWriter()
      .Add("UNIGJ032", LostLuresPos())
      .Add("UNIGJ058", WriteTexImage(atlas.Image("unigj058")))
      .Add("UNIGJ059", WriteTexImage(atlas.Palette("unigj059")))
      .Add("UNIGJ060", LostLuresTxc())
      .Build();
}

// ---- the loading pictures ----

namespace {

// Palette bands of a loading picture: sky 0 .. 63 top to horizon, water
// 64 .. 127 near the horizon to the bottom, land 128 .. 159 dark to light,
// and four subject ramps of 24 entries from 160.
constexpr uint8_t kSky = 0, kWater = 64, kLand = 128, kSubject = 160;
uint8_t Subject(int ramp, int shade) {
  // The four ramps start at 160, 184, 208 and 232, and Subject(3, 23) is 255, the last index. The
  // shade is clamped so that it cannot run into the next ramp; ramp is not, and has to be 0 to 3.
  return static_cast<uint8_t>(kSubject + ramp * 24 + std::clamp(shade, 0, 23));
}

// Paints the pixels whose centres lie within the ellipse. Both radii have to be above zero, as the
// offsets are divided by them.
void FillEllipse(Canvas& c, float cx, float cy, float rx, float ry, uint8_t i) {
  for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry) + 1; ++y) {
    for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx) + 1; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f - cx) / rx, dy = (static_cast<float>(y) + 0.5f - cy) / ry;
      if (dx * dx + dy * dy <= 1.0f) c.Put(x, y, i);
    }
  }
}

// A filled triangle by its bounding box and edge tests.
void FillTriangle(Canvas& c, float x0, float y0, float x1, float y1, float x2, float y2, uint8_t i) {
  auto edge = [](float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  // Twice the signed area. Dividing the edge values by it cancels the sign, so the corners may be
  // given in either turning direction; three corners on one line have no area and draw nothing.
  const float area = edge(x0, y0, x1, y1, x2, y2);
  if (area == 0.0f) return;
  const int minX = static_cast<int>(std::min({x0, x1, x2})), maxX = static_cast<int>(std::max({x0, x1, x2}));
  const int minY = static_cast<int>(std::min({y0, y1, y2})), maxY = static_cast<int>(std::max({y0, y1, y2}));
  for (int y = minY; y <= maxY; ++y) {
    for (int x = minX; x <= maxX; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float a = edge(x1, y1, x2, y2, px, py) / area, b = edge(x2, y2, x0, y0, px, py) / area;
      // a and b are the weights of the first two corners and 1 - a - b that of the third, so these
      // three tests are the three edges. Pixels on an edge count as inside, so two triangles
      // sharing one leave no seam.
      if (a >= 0 && b >= 0 && a + b <= 1.0f) c.Put(x, y, i);
    }
  }
}

void Line(Canvas& c, float x0, float y0, float x1, float y1, uint8_t i, int width = 1) {
  // One step more than the longer side, so neighbouring samples are less than a pixel apart and
  // the line has no holes. A line of no length still gets n = 1 and no division by zero.
  const int n = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
  for (int k = 0; k <= n; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(n);
    const int x = static_cast<int>(x0 + t * (x1 - x0)), y = static_cast<int>(y0 + t * (y1 - y0));
    // The brush is a square that grows right and down from the point, so a wide line is not
    // centred on its path.
    c.Fill(x, y, x + width, y + width, i);
  }
}

// Sky, far shore and water with the horizon at row h; the shore is a row
// of rounded hills whose heights come from a fixed sequence per picture.
// A sun of radius sunR (none for 0) stands behind the hills at (sunX, sunY).
void Landscape(Canvas& c, int h, int seed, float sunX = 0, float sunY = 0, float sunR = 0) {
  // The scene is laid out for a 256 × 256 canvas, with h the first row of water. It covers
  // everything, so a picture calls this before drawing its subject.
  c.FillRamp(0, 0, 256, h, kSky, kSky + 63);
  c.FillRamp(0, h, 256, 256, kWater, kWater + 63);
  if (sunR > 0) {
    // The halo goes first, 4 pixels wider and two shades lower, then the disc over it; the hills
    // that follow hide the lower part.
    FillEllipse(c, sunX, sunY, sunR + 4, sunR + 4, Subject(2, 21));
    FillEllipse(c, sunX, sunY, sunR, sunR, Subject(2, 23));
  }
  // A fixed generator on 32-bit unsigned numbers, whose wrapping is well defined: the same seed
  // gives the same hills and streaks on each run.
  uint32_t r = 0x9E3779B9u * static_cast<uint32_t>(seed + 1);
  for (int k = 0; k < 7; ++k) {
    r = r * 1664525u + 1013904223u;
    // Hills are 44 apart and shifted by 0 to 15 pixels, so two centres are at most 59 apart. Each
    // is 68 wide at the horizon, which leaves no gap in the shore.
    const float cx = static_cast<float>(k * 44 - 10 + static_cast<int>(r >> 28));
    const float ry = 14.0f + static_cast<float>((r >> 20) & 15);
    FillEllipse(c, cx, static_cast<float>(h), 34.0f, ry, static_cast<uint8_t>(kLand + 4 + (k % 3) * 3));
  }
  // The shore's reflection: the hills' colour, thinned to every other row.
  for (int y = h; y < h + 16; y += 2) {
    for (int x = 0; x < 256; ++x) {
      // Row 2 h - y - 1 mirrors y about the horizon: y = h reads h - 1, y = h + 2 reads h - 3. The
      // range test takes only land colours, so neither sky nor sun is reflected as shore.
      const uint8_t above = c.At(x, 2 * h - y - 1);
      if (above >= kLand && above < kSubject) c.Put(x, y, static_cast<uint8_t>(kLand + 2));
    }
  }
  // Light on the water: short streaks, denser toward the horizon.
  for (int k = 0; k < 60; ++k) {
    r = r * 1664525u + 1013904223u;
    // Streaks start 18 rows below the horizon, under the reflection. For h = 110 that is 128 + r %
    // 128, or 128 to 255. h has to stay below 238, or the divisor would not be positive.
    const int y = h + 18 + static_cast<int>((r >> 8) % static_cast<uint32_t>(256 - h - 18));
    const int x = static_cast<int>(r >> 24);
    c.Fill(x, y, x + 6 + static_cast<int>((r >> 4) & 7), y + 1, kWater + 8);
  }
}

// Draws a fish of body length len centred on (x, y). Offsets along the body are multiplied by d,
// which mirrors the fish to face left. The tail reaches 0.75 len behind the centre, so at x = 146
// and len = 84 it spans 83 to 188.
void Bass(Canvas& c, float x, float y, float len, bool facingRight, int ramp) {
  const float d = facingRight ? 1.0f : -1.0f;
  FillEllipse(c, x, y, len * 0.5f, len * 0.2f, Subject(ramp, 6));
  FillEllipse(c, x, y + len * 0.07f, len * 0.42f, len * 0.1f, Subject(ramp, 18));  // the pale belly
  FillTriangle(c, x - d * len * 0.45f, y, x - d * len * 0.75f, y - len * 0.22f, x - d * len * 0.75f,
               y + len * 0.22f, Subject(ramp, 4));  // tail
  // The fin's base lies 0.17 len above the middle, inside the body's half height of 0.2 len, so
  // the fin joins without a gap.
  FillTriangle(c, x - d * len * 0.15f, y - len * 0.17f, x + d * len * 0.15f, y - len * 0.17f, x,
               y - len * 0.33f, Subject(ramp, 3));  // dorsal fin
  Line(c, x - d * len * 0.35f, y, x + d * len * 0.3f, y, Subject(ramp, 2), 2);  // the dark lateral band
  // The eye has a fixed size in pixels, whatever len is, and its colours come from the grey ramp,
  // not from the fish's own.
  FillEllipse(c, x + d * len * 0.36f, y - len * 0.05f, 2.5f, 2.5f, Subject(3, 23));  // eye
  FillEllipse(c, x + d * len * 0.36f, y - len * 0.05f, 1.2f, 1.2f, Subject(3, 0));
  Line(c, x + d * len * 0.5f, y + len * 0.02f, x + d * len * 0.38f, y + len * 0.08f, Subject(ramp, 0), 2);  // mouth
}

}  // namespace

Canvas LoadingPicture(int n) {
  Canvas c(256, 256);
  c.SetColour(255, 0x80F0F0F0);
  auto bands = [&c](uint32_t skyTop, uint32_t skyLow, uint32_t waterTop, uint32_t waterLow, uint32_t landDark,
                    uint32_t landLight) {
    // Only sky, water and land differ between pictures; the subject ramps below are the same for
    // each, so Subject gives the same colours in all of them.
    c.Ramp(kSky, kSky + 63, skyTop, skyLow);
    c.Ramp(kWater, kWater + 63, waterTop, waterLow);
    c.Ramp(kLand, kLand + 31, landDark, landLight);
    c.Ramp(Subject(0, 0), Subject(0, 23), 0x80103018, 0x80A0E0C0);  // bass greens
    c.Ramp(Subject(1, 0), Subject(1, 23), 0x80102040, 0x80A0D0F0);  // wood and hull
    c.Ramp(Subject(2, 0), Subject(2, 23), 0x80202020, 0x8080FFFF);  // lure yellows
    c.Ramp(Subject(3, 0), Subject(3, 23), 0x80000000, 0x80FFFFFF);  // greys
  };
  switch (n) {
    default:
    // Numbers other than 2 to 5 also get this picture.
    case 1: {  // dawn: a bass leaping, with its splash ring
      bands(0x80804030, 0x8080B0FF, 0x8090A0E0, 0x80402010, 0x80302018, 0x80605040);
      Landscape(c, 110, 1, 70, 100, 14);
      // The second, smaller ellipse is in a water shade and cuts out the first, leaving a ring 8
      // pixels wide at the sides and 3 at top and bottom.
      FillEllipse(c, 150, 190, 46, 9, Subject(3, 22));
      FillEllipse(c, 150, 190, 38, 6, kWater + 30);
      Bass(c, 146, 150, 84, true, 0);
      for (int k = 0; k < 9; ++k) {
        // (k * 7) % 13 runs 0, 7, 1, 8, 2, 9, 3, 10, 4, which scatters the drops between rows 166
        // and 176 without a random source.
        FillEllipse(c, 112.0f + 9.0f * static_cast<float>(k), 176.0f - static_cast<float>((k * 7) % 13), 2, 3,
                    Subject(3, 23));
      }
      break;
    }
    case 2: {  // noon: the boat and the angler casting
      bands(0x80F0A040, 0x80FFE0B0, 0x80C09040, 0x80603010, 0x80204010, 0x8060A050);
      Landscape(c, 100, 2);
      // The hull is a four-sided shape, 140 wide at row 170 and 108 at row 192, made of two
      // triangles that share the diagonal from (60, 170) to (184, 192).
      FillTriangle(c, 60, 170, 200, 170, 184, 192, Subject(1, 20));
      FillTriangle(c, 60, 170, 184, 192, 76, 192, Subject(1, 20));
      c.Fill(70, 186, 190, 192, Subject(1, 6));  // hull stripe
      FillEllipse(c, 130, 140, 7, 7, Subject(1, 10));  // head
      c.Fill(122, 147, 139, 170, Subject(1, 3));        // body
      c.Fill(124, 136, 137, 139, Subject(3, 2));        // cap
      Line(c, 137, 152, 214, 78, Subject(3, 4), 2);     // rod
      // Starts at the rod's tip, (214, 78), and ends just above the ring where the lure fell;
      // moving one end means moving the other.
      Line(c, 214, 78, 238, 200, Subject(3, 20));       // line
      FillEllipse(c, 238, 202, 5, 2, Subject(3, 23));   // where the lure fell
      break;
    }
    case 3: {  // lily pads, reeds and a frog lure on a pad
      bands(0x80F0C080, 0x80F0F0D0, 0x80507040, 0x80203010, 0x80103010, 0x8040A040);
      Landscape(c, 70, 3);
      const float pads[][3] = {{50, 150, 30}, {140, 120, 22}, {200, 180, 34}, {100, 215, 26}, {220, 110, 16}};
      for (const auto& p : pads) {
        FillEllipse(c, p[0], p[1], p[2], p[2] * 0.45f, Subject(0, 9));
        // A smaller, lighter ellipse 2 pixels higher leaves a darker lower edge, so the pad looks
        // raised.
        FillEllipse(c, p[0], p[1] - 2, p[2] * 0.85f, p[2] * 0.35f, Subject(0, 13));
        // The wedge is painted in a water shade from the pad's centre to its right edge. It comes
        // after both ellipses, which would otherwise fill it in.
        FillTriangle(c, p[0], p[1], p[0] + p[2], p[1] - 4, p[0] + p[2], p[1] + 4, kWater + 40);  // the notch
      }
      for (int k = 0; k < 14; ++k) {
        const float x = 6.0f + static_cast<float>(k) * 4.0f;
        // The remainders vary the reeds: they lean by 0, 3 or 6 pixels and their tips lie between
        // rows 48 and 70.
        Line(c, x, 130, x + static_cast<float>(k % 3) * 3.0f, 70.0f - static_cast<float>((k * 11) % 23), kLand + 20);
      }
      FillEllipse(c, 200, 170, 12, 8, Subject(2, 16));  // the frog
      FillEllipse(c, 194, 166, 3, 3, Subject(3, 0));
      FillEllipse(c, 206, 166, 3, 3, Subject(3, 0));
      Line(c, 190, 176, 180, 184, Subject(2, 8), 2);
      Line(c, 210, 176, 220, 184, Subject(2, 8), 2);
      break;
    }
    case 4: {  // sunset: the sun low over the lake and a wooden dock
      bands(0x80602050, 0x804080F0, 0x804060C0, 0x80201008, 0x80100808, 0x80303040);
      Landscape(c, 120, 4, 180, 108, 20);
      // The sun's path on the water: bars 2 rows high, every 5 rows, about the sun's own x of 180.
      // They widen toward the viewer, from 24 pixels at row 124 to 68 at row 254.
      for (int y = 124; y < 256; y += 5) c.Fill(168 - (y - 120) / 6, y, 192 + (y - 120) / 6, y + 2, Subject(2, 20));
      FillTriangle(c, 0, 150, 120, 168, 0, 200, Subject(1, 4));  // planks
      FillTriangle(c, 120, 168, 118, 176, 0, 200, Subject(1, 4));
      for (int k = 0; k < 4; ++k) {
        const int x = 10 + k * 30;
        // Posts to the right are farther away: their tops sink 4 rows and their feet rise 8 at
        // each step, so they shrink from 74 rows to 38.
        c.Fill(x, 156 + k * 4, x + 5, 230 - k * 8, Subject(1, 1));  // posts
      }
      break;
    }
    case 5: {  // under the water: weeds, light rays and a bass after a crankbait
      bands(0x80806020, 0x80A08030, 0x80604010, 0x80201000, 0x80102008, 0x80308040);
      // There is no horizon here, so the water ramp covers the whole canvas and Landscape is not
      // called.
      c.FillRamp(0, 0, 256, 256, kWater, kWater + 63);
      for (int k = 0; k < 5; ++k) {
        const float x = 20.0f + 55.0f * static_cast<float>(k);
        // Each ray keeps one shade from near the top of the water ramp, so it stands out more the
        // deeper it reaches.
        FillTriangle(c, x, 0, x + 14, 0, x + 50, 256, kWater + 6 + k % 2);
      }
      for (int k = 0; k < 12; ++k) {
        const float x = 8.0f + 21.0f * static_cast<float>(k);
        for (int y = 256; y > 150 + (k * 17) % 50; y -= 3) {
          // Blocks 3 rows high are stacked from the bottom up. The left edge sways by up to 4
          // pixels while the right one stays at x + 6, so the weed swells and narrows; k shifts
          // the wave from plant to plant.
          c.Fill(static_cast<int>(x + 4.0f * std::sin(static_cast<float>(y) * 0.08f + static_cast<float>(k))),
                 y, static_cast<int>(x) + 6, y + 3, kLand + 10 + (k % 4) * 4);
        }
      }
      Bass(c, 100, 120, 110, true, 0);
      // The bass's nose is at 100 + 55 = 155 and this body starts at 184, which leaves the lure
      // just ahead of the fish.
      FillEllipse(c, 200, 112, 16, 8, Subject(2, 18));  // crankbait body
      FillTriangle(c, 214, 108, 226, 104, 216, 116, Subject(3, 18));  // its lip
      FillEllipse(c, 192, 109, 2, 2, Subject(3, 0));
      Line(c, 226, 104, 256, 60, Subject(3, 20));
      break;
    }
  }
  return c;
}

}  // namespace tools
