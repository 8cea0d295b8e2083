// The run's hash taken a row at a time must be the hash of the whole
// picture: the summary line and every replay's trail are compared with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/outputhash.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Widths whose rows are not whole 8-byte words carry bytes from one row
// into the next; a hash that mixed each row's tail by itself would differ.
TEST(OutputHash, RowsHashAsTheWholePicture) {
  const std::string dir = std::string(ENGINE_BINARY_DIR);
  for (int width : {1, 2, 3, 5, 640}) {
    SCOPED_TRACE(width);
    const std::string rowsTrail = dir + "/outputhash_rows.trail";
    // The reference: each picture hashed whole, in one piece, as the
    // summary line and the trails were first made.
    app::OutputHash wholeRun;
    std::string want;
    app::HashSink rows, presented;
    ASSERT_TRUE(rows.OpenTrail(rowsTrail));
    uint32_t seed = 12345u + static_cast<uint32_t>(width);
    for (uint32_t index = 0; index < 3; ++index) {
      platform::gs::Picture p;
      p.width = width;
      p.height = 3 + static_cast<int>(index);
      p.rgba.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
      for (uint8_t& b : p.rgba) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
      }
      app::OutputHash one;
      for (app::OutputHash* h : {&wholeRun, &one}) {
        h->AddValue(p.width);
        h->AddValue(p.height);
        h->Add(p.rgba.data(), p.rgba.size());
      }
      char line[32];
      std::snprintf(line, sizeof line, "%06u %016llx\n", index, static_cast<unsigned long long>(one.Value()));
      want += line;
      presented.Present(index, p);
      rows.BeginRows(index, p.width, p.height);
      for (int y = 0; y < p.height; ++y) rows.RowOf(y, p.rgba.data() + static_cast<std::size_t>(y) * p.width * 4);
      rows.EndRows();
    }
    EXPECT_EQ(rows.Run().Value(), wholeRun.Value());
    EXPECT_EQ(presented.Run().Value(), wholeRun.Value());
    ASSERT_TRUE(rows.CloseTrail());
    EXPECT_EQ(std::count(want.begin(), want.end(), '\n'), 3);
    EXPECT_EQ(ReadAll(rowsTrail), want);
  }
}

// The executable hashes the display's rows as the readout makes them: for
// an even width the readout steps the hash's chains itself (one, or two with
// a trail) in whichever merge it runs, else the hash takes the rows' bytes
// in pieces (637 pixels: the pieces' bytes carry across pieces and rows).
// The run's hash and the trail's line must be those of the whole picture,
// over two pictures in a row, for every merge and for a merge by ALP (the
// merge's vector loop and its tail) as well as by circuit 1's alpha.
TEST(OutputHash, DisplayPiecesHashAsTheWholePicture) {
  using platform::gs::Gs;
  const std::string trail = std::string(ENGINE_BINARY_DIR) + "/outputhash_pieces.trail";
  platform::gs::Gs gs;
  uint8_t* mem = gs.LocalMemory();
  uint32_t seed = 4242u;
  for (std::size_t i = 0; i < platform::gs::Gs::kLocalMemoryBytes; i += 4) {
    seed = seed * 1664525u + 1013904223u;
    std::memcpy(mem + i, &seed, 4);
  }
  const struct {
    uint64_t dw;  // 640, 637 and 636 pixels at four clocks a pixel
    uint64_t pmode;
    Gs::SpanVectors vectors;
    bool reference;
    bool withTrail;
  } kCases[] = {
      {2559, 0x7F23, Gs::SpanVectors::kAvx2, false, true},   {2559, 0x7F23, Gs::SpanVectors::kAvx2, false, false},
      {2559, 0x7F23, Gs::SpanVectors::kSse2, false, true},   {2559, 0x7F23, Gs::SpanVectors::kSse2, false, false},
      {2559, 0x7F23, Gs::SpanVectors::kBest, true, true},    {2543, 0x7F03, Gs::SpanVectors::kAvx2, false, true},
      {2543, 0x7F03, Gs::SpanVectors::kAvx2, false, false},  {2547, 0x7F23, Gs::SpanVectors::kAvx2, false, true},
      {2547, 0x7F23, Gs::SpanVectors::kAvx2, false, false},  {2547, 0x7F23, Gs::SpanVectors::kSse2, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "DW " << c.dw << " PMODE " << std::hex << c.pmode << std::dec << " vectors "
                                    << static_cast<int>(c.vectors) << " reference " << c.reference << " trail "
                                    << c.withTrail);
    if (!gs.SetSpanVectors(c.vectors)) continue;  // the processor lacks them
    gs.SetReferencePath(c.reference);
    const uint64_t dw = c.dw;
    // Both circuits over one 32-bit buffer, one raster apart (the flicker
    // filter), in interlaced FIELD mode.
    gs.WritePrivileged(platform::gs::SMODE2, 1);
    gs.WritePrivileged(platform::gs::PMODE, c.pmode);
    gs.WritePrivileged(platform::gs::DISPFB1, 10ull << 9);
    gs.WritePrivileged(platform::gs::DISPLAY1, 636 | 51ull << 12 | 3ull << 23 | dw << 32 | 447ull << 44);
    gs.WritePrivileged(platform::gs::DISPFB2, 10ull << 9);
    gs.WritePrivileged(platform::gs::DISPLAY2, 636 | 50ull << 12 | 3ull << 23 | dw << 32 | 447ull << 44);
    const platform::gs::Picture whole = gs.Display();
    ASSERT_EQ(whole.width, static_cast<int>((dw + 1) / 4));
    app::HashSink want, got;
    if (c.withTrail) {
      ASSERT_TRUE(got.OpenTrail(trail));
    }
    std::string lines;
    for (uint32_t index = 0; index < 2; ++index) {
      want.Present(index, whole);
      platform::gs::PresentDisplay(gs, index, {&got});
      app::OutputHash one;
      one.AddValue(whole.width);
      one.AddValue(whole.height);
      one.Add(whole.rgba.data(), whole.rgba.size());
      char line[32];
      std::snprintf(line, sizeof line, "%06u %016llx\n", index, static_cast<unsigned long long>(one.Value()));
      lines += line;
    }
    EXPECT_EQ(got.Run().Value(), want.Run().Value());
    if (!c.withTrail) continue;
    ASSERT_TRUE(got.CloseTrail());
    EXPECT_EQ(ReadAll(trail), lines);
  }
}

// The hash's values themselves, pinned: every summary line and replay trail
// holds them, so a faster loop must give these bits for every length (whole
// words, tails, one piece after another).
TEST(OutputHash, ValuesArePinned) {
  std::vector<uint8_t> bytes(2563);
  uint32_t seed = 987654321u;
  for (uint8_t& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  const struct {
    std::size_t length;
    uint64_t hash;
  } kCases[] = {
      {0, 0xcbf29ce484222325ull},    {1, 0xdc332e61041fa138ull},  {7, 0x8464ed27684e364cull},
      {8, 0xce138f46e9efd31full},    {9, 0x620000e954d79219ull},  {15, 0x7ec8453e3c7acb6bull},
      {16, 0x7dd2ac06b20be6f6ull},   {17, 0x57bc81f99c61cb84ull}, {2560, 0x760bdd8e18cdec72ull},
      {2563, 0xf9c2cdb09172808aull},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.length);
    app::OutputHash h;
    h.Add(bytes.data(), c.length);
    EXPECT_EQ(h.Value(), c.hash);
  }
  // Two pieces, the first not a whole word: the second's words start off
  // a word's edge and each piece ends its own chain.
  app::OutputHash split;
  split.Add(bytes.data(), 3);
  split.Add(bytes.data() + 3, 2560);
  EXPECT_EQ(split.Value(), 0x9c5ec1649a5fefb5ull);
}

}  // namespace
