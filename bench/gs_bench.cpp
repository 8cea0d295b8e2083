// Rasteriser cost per pixel by draw kind, over a full 640 x 448 screen. The
// items-per-second counter is pixels: its inverse is the time per pixel,
// which the benchmarks' main prints as a table (bench_main.cpp). The picture
// readout of a 640 x 448 screen, one circuit and two, the texture decodes
// and the host-to-local transfers are measured the same way (items are
// pixels or texels).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/outputhash.h"
#include "platform/gs/gs.h"
#include "platform/gs/gsmem.h"
#include "platform/gs/picturesink.h"

namespace {

using namespace platform::gs;

constexpr uint64_t kOfx = 1728, kOfy = 1936;

void Setup(Gs& gs) {
  gs.WriteRegister(FRAME_1, 0 | 10ull << 16);
  gs.WriteRegister(ZBUF_1, 0x100 | 1ull << 24 | 1ull << 32);
  gs.WriteRegister(XYOFFSET_1, (kOfx * 16) | (kOfy * 16) << 32);
  gs.WriteRegister(SCISSOR_1, 639ull << 16 | 447ull << 48);
  gs.WriteRegister(TEST_1, 0x30000);
  gs.WriteRegister(COLCLAMP, 1);
}

uint64_t Xy(uint64_t px, uint64_t py, uint64_t z = 0) {
  return ((kOfx + px) * 16) | ((kOfy + py) * 16) << 16 | z << 32;
}

// A sprite from (0, 0) to (w, h) showing the uploaded 256 x 256 texture
// whole, in grey at full strength.
void TexturedSprite(Gs& gs, uint64_t w, uint64_t h) {
  gs.WriteRegister(RGBAQ, 0x80808080);
  gs.WriteRegister(UV, 0);
  gs.WriteRegister(XYZ2, Xy(0, 0));
  gs.WriteRegister(UV, (256 * 16) | (256ull * 16) << 16);
  gs.WriteRegister(XYZ2, Xy(w, h));
}

// A size x size 32-bit texture of noise (size a multiple of 64) at block
// bp, 256 x 256 at 0x3000 unless told.
void UploadTexture(Gs& gs, uint64_t bp = 0x3000, uint64_t size = 256) {
  std::vector<uint32_t> tex(size * size);
  for (uint32_t i = 0; i < tex.size(); ++i) tex[i] = i * 2654435761u;
  gs.WriteRegister(BITBLTBUF, bp << 32 | (size / 64) << 48);
  gs.WriteRegister(TRXPOS, 0);
  gs.WriteRegister(TRXREG, size | size << 32);
  gs.WriteRegister(TRXDIR, 0);
  std::vector<uint64_t> words(tex.size() / 2);
  std::memcpy(words.data(), tex.data(), tex.size() * 4);
  gs.WriteImageData(words.data(), words.size());
}

void BM_GsFlatSpriteFullScreen(benchmark::State& state) {
  Gs gs;
  Setup(gs);
  gs.WriteRegister(PRIM, 6);
  uint64_t c = 0;
  for (auto _ : state) {
    gs.WriteRegister(RGBAQ, 0x80000000 | (++c & 0xFF));
    gs.WriteRegister(XYZ2, Xy(0, 0));
    gs.WriteRegister(XYZ2, Xy(640, 448));
  }
  state.SetItemsProcessed(state.iterations() * 640 * 448);
}
BENCHMARK(BM_GsFlatSpriteFullScreen);

// A full-screen sprite of the 256 x 256 texture (TEX0: CT32, TCC, modulate)
// with the given filter (TEX1) and blend (ALPHA, and ABE in PRIM), drawn
// by the spans of the given instruction set.
void RunTexturedSprite(benchmark::State& state, uint64_t tex1, bool blend,
                       Gs::SpanVectors vectors = Gs::SpanVectors::kBest) {
  Gs gs;
  if (!gs.SetSpanVectors(vectors)) {
    state.SkipWithError("this processor lacks the instruction set");
    return;
  }
  Setup(gs);
  UploadTexture(gs);
  gs.WriteRegister(TEX0_1, 0x3000 | 4ull << 14 | 8ull << 26 | 8ull << 30 | 1ull << 34);
  gs.WriteRegister(TEX1_1, tex1);
  gs.WriteRegister(ALPHA_1, 0x44);  // by source alpha
  gs.WriteRegister(PRIM, 6 | 1 << 4 | (blend ? 1 << 6 : 0) | 1 << 8);
  for (auto _ : state) {
    TexturedSprite(gs, 640, 448);
  }
  state.SetItemsProcessed(state.iterations() * 640 * 448);
}

// Bilinear (LCM 1, MMAG 1), blended: the pipeline's heaviest common draw.
void BM_GsBilinearBlendedSprite(benchmark::State& state) { RunTexturedSprite(state, 1 | 1 << 5, true); }
BENCHMARK(BM_GsBilinearBlendedSprite);

// The same with each instruction set's spans: the x86-64 baseline's
// (SSE2), AVX2's and AVX-512's, beside the default (the widest the
// processor has).
void BM_GsBilinearBlendedSpriteSse2(benchmark::State& state) {
  RunTexturedSprite(state, 1 | 1 << 5, true, Gs::SpanVectors::kSse2);
}
BENCHMARK(BM_GsBilinearBlendedSpriteSse2);
void BM_GsBilinearBlendedSpriteAvx2(benchmark::State& state) {
  RunTexturedSprite(state, 1 | 1 << 5, true, Gs::SpanVectors::kAvx2);
}
BENCHMARK(BM_GsBilinearBlendedSpriteAvx2);
void BM_GsBilinearBlendedSpriteAvx512(benchmark::State& state) {
  RunTexturedSprite(state, 1 | 1 << 5, true, Gs::SpanVectors::kAvx512);
}
BENCHMARK(BM_GsBilinearBlendedSpriteAvx512);

// Point-sampled, not blended.
void BM_GsPointSampledSprite(benchmark::State& state) { RunTexturedSprite(state, 1, false); }
BENCHMARK(BM_GsPointSampledSprite);

// Two flat triangles over the screen with fog interpolated across them.
void BM_GsFoggedTriangles(benchmark::State& state) {
  Gs gs;
  Setup(gs);
  gs.WriteRegister(FOGCOL, 0x406080);
  gs.WriteRegister(PRIM, 4 | 1 << 5);
  for (auto _ : state) {
    gs.WriteRegister(RGBAQ, 0x80204080);
    gs.WriteRegister(XYZF2, Xy(0, 0) | 0ull << 56);
    gs.WriteRegister(XYZF2, Xy(640, 0) | 255ull << 56);
    gs.WriteRegister(XYZF2, Xy(0, 448) | 128ull << 56);
    gs.WriteRegister(XYZF2, Xy(640, 448) | 64ull << 56);
  }
  state.SetItemsProcessed(state.iterations() * 640 * 448);
}
BENCHMARK(BM_GsFoggedTriangles);

// A flat sprite tested against and written to a 32-bit depth buffer.
void BM_GsDepthTestedSprite(benchmark::State& state) {
  Gs gs;
  Setup(gs);
  gs.WriteRegister(ZBUF_1, 0x100 | 0ull << 24);
  gs.WriteRegister(TEST_1, 0x50000);  // GEQUAL
  gs.WriteRegister(PRIM, 6);
  uint64_t z = 0;
  for (auto _ : state) {
    gs.WriteRegister(RGBAQ, 0x80000000 | (++z & 0xFF));
    gs.WriteRegister(XYZ2, Xy(0, 0, z));
    gs.WriteRegister(XYZ2, Xy(640, 448, z));
  }
  state.SetItemsProcessed(state.iterations() * 640 * 448);
}
BENCHMARK(BM_GsDepthTestedSprite);

// The picture readout: a 640 x 448 32-bit buffer read by circuit 1 alone
// (ALP 255), and by both circuits one raster apart (the flicker filter).
void SetUpDisplay(Gs& gs, bool two) {
  std::memset(gs.LocalMemory(), 0x5A, Gs::kLocalMemoryBytes);
  const uint64_t dispfb = 10ull << 9;  // FBP 0, FBW 10, PSMCT32
  const uint64_t display = 636 | 50ull << 12 | 3ull << 23 | 2559ull << 32 | 447ull << 44;
  gs.WritePrivileged(SMODE2, 1);  // interlaced FIELD mode: all 448 lines
  gs.WritePrivileged(DISPFB1, dispfb);
  gs.WritePrivileged(DISPLAY1, display);
  gs.WritePrivileged(DISPFB2, dispfb);
  gs.WritePrivileged(DISPLAY2, display + (1ull << 12));
  gs.WritePrivileged(PMODE, two ? (3 | 1 << 5 | 0x80ull << 8) : (1 | 1 << 5 | 0xFFull << 8));
}

void RunDisplay(benchmark::State& state, bool two) {
  Gs gs;
  SetUpDisplay(gs, two);
  // A row at a time, as the executable reads what it presents (a whole
  // picture would add a fresh megabyte's page faults to each readout).
  for (auto _ : state) {
    gs.DisplayRows([](int, int) {},
                   [](int, const uint8_t* rgba) {
                     uint8_t first = rgba[0];
                     benchmark::DoNotOptimize(first);
                   });
  }
  state.SetItemsProcessed(state.iterations() * 640 * 448);
}
// The two circuits' readout into the run's hash, as the executable presents
// every picture (a hash sink alone: no PNG file).
void BM_DisplayTwoCircuitsHashed(benchmark::State& state) {
  Gs gs;
  SetUpDisplay(gs, true);
  app::HashSink hash;
  const std::vector<platform::gs::PictureSink*> sinks{&hash};
  uint32_t index = 0;
  for (auto _ : state) platform::gs::PresentDisplay(gs, index++, sinks);
  benchmark::DoNotOptimize(hash.Run().Value());
  state.SetItemsProcessed(state.iterations() * 640 * 448);
}
BENCHMARK(BM_DisplayTwoCircuitsHashed);
void BM_DisplayOneCircuit(benchmark::State& state) { RunDisplay(state, false); }
void BM_DisplayTwoCircuits(benchmark::State& state) { RunDisplay(state, true); }
BENCHMARK(BM_DisplayOneCircuit);
BENCHMARK(BM_DisplayTwoCircuits);

// A 256 x 256 texture of the given format decoded whole for every draw:
// a one-pixel transfer of a new value into it makes the kept picture stale
// (the same value again would not: transfers stamp only blocks whose words
// change), and a small sprite over all its rows has it decoded again.
// Items are texels decoded.
void RunTextureDecode(benchmark::State& state, uint64_t psm) {
  Gs gs;
  Setup(gs);
  auto* mem = reinterpret_cast<uint32_t*>(gs.LocalMemory());  // stamps every page: once
  for (uint32_t i = 0; i < Gs::kLocalMemoryBytes / 4; ++i) mem[i] = i * 2654435761u;
  // Texture at block 0x2000, CLUT (32-bit, loaded on each TEX0 write) at 0x3F00.
  gs.WriteRegister(TEX0_1, 0x2000 | 4ull << 14 | psm << 20 | 8ull << 26 | 8ull << 30 | 1ull << 34 |
                               0x3F00ull << 37 | 1ull << 61);
  gs.WriteRegister(PRIM, 6 | 1 << 4 | 1 << 8);
  uint64_t one = 0x12345678;
  for (auto _ : state) {
    one += 0x01010101;
    gs.WriteRegister(BITBLTBUF, 0x2000ull << 32 | 4ull << 48 | psm << 56);
    gs.WriteRegister(TRXPOS, 0);
    gs.WriteRegister(TRXREG, 1 | 1ull << 32);
    gs.WriteRegister(TRXDIR, 0);
    gs.WriteImageData(&one, 1);
    TexturedSprite(gs, 8, 8);
  }
  state.SetItemsProcessed(state.iterations() * 256 * 256);
}
void BM_GsTextureDecode32(benchmark::State& state) { RunTextureDecode(state, PSMCT32); }
void BM_GsTextureDecode16(benchmark::State& state) { RunTextureDecode(state, PSMCT16); }
void BM_GsTextureDecode8(benchmark::State& state) { RunTextureDecode(state, PSMT8); }
void BM_GsTextureDecode4(benchmark::State& state) { RunTextureDecode(state, PSMT4); }
BENCHMARK(BM_GsTextureDecode32);
BENCHMARK(BM_GsTextureDecode16);
BENCHMARK(BM_GsTextureDecode8);
BENCHMARK(BM_GsTextureDecode4);

// A host-to-local transfer of a 256 x 256 rectangle in the given format.
// Items are pixels stored.
void RunImageTransfer(benchmark::State& state, uint64_t psm, uint32_t bits) {
  Gs gs;
  std::vector<uint64_t> words(256 * 256 * bits / 64);
  for (uint32_t i = 0; i < words.size(); ++i) words[i] = i * 0x9E3779B97F4A7C15ull;
  for (auto _ : state) {
    gs.WriteRegister(BITBLTBUF, 0x2000ull << 32 | 4ull << 48 | psm << 56);
    gs.WriteRegister(TRXPOS, 0);
    gs.WriteRegister(TRXREG, 256 | 256ull << 32);
    gs.WriteRegister(TRXDIR, 0);
    gs.WriteImageData(words.data(), words.size());
  }
  state.SetItemsProcessed(state.iterations() * 256 * 256);
}
void BM_GsImageTransfer32(benchmark::State& state) { RunImageTransfer(state, PSMCT32, 32); }
void BM_GsImageTransfer16(benchmark::State& state) { RunImageTransfer(state, PSMCT16, 16); }
void BM_GsImageTransfer8(benchmark::State& state) { RunImageTransfer(state, PSMT8, 8); }
void BM_GsImageTransfer4(benchmark::State& state) { RunImageTransfer(state, PSMT4, 4); }
BENCHMARK(BM_GsImageTransfer32);
BENCHMARK(BM_GsImageTransfer16);
BENCHMARK(BM_GsImageTransfer8);
BENCHMARK(BM_GsImageTransfer4);

// Two Gouraud triangles over the whole screen with a depth test and writes.
void BM_GsGouraudTriangles(benchmark::State& state) {
  Gs gs;
  Setup(gs);
  gs.WriteRegister(ZBUF_1, 0x100 | 1ull << 24);
  gs.WriteRegister(TEST_1, 0x50000);  // GEQUAL
  gs.WriteRegister(PRIM, 4 | 1 << 3);
  uint64_t z = 0;
  for (auto _ : state) {
    ++z;
    gs.WriteRegister(RGBAQ, 0x800000FF);
    gs.WriteRegister(XYZ2, Xy(0, 0, z));
    gs.WriteRegister(RGBAQ, 0x8000FF00);
    gs.WriteRegister(XYZ2, Xy(640, 0, z + 100));
    gs.WriteRegister(RGBAQ, 0x80FF0000);
    gs.WriteRegister(XYZ2, Xy(0, 224, z + 50));
    gs.WriteRegister(RGBAQ, 0x80FFFFFF);
    gs.WriteRegister(XYZ2, Xy(640, 448, z + 150));
  }
  state.SetItemsProcessed(state.iterations() * 640 * 448);
}
BENCHMARK(BM_GsGouraudTriangles);

// Many small textured triangles, as a mesh gives them (8-pixel triangles).
void BM_GsSmallTexturedTriangles(benchmark::State& state) {
  Gs gs;
  Setup(gs);
  gs.WriteRegister(TEX0_1, 0x3000 | 4ull << 14 | 8ull << 26 | 8ull << 30 | 1ull << 34);
  gs.WriteRegister(PRIM, 3 | 1 << 3 | 1 << 4 | 1 << 8);
  int64_t pixels = 0;
  for (auto _ : state) {
    for (uint64_t y = 0; y < 448; y += 4)
      for (uint64_t x = 0; x < 640; x += 4) {
        gs.WriteRegister(RGBAQ, 0x80808080);
        gs.WriteRegister(UV, 0);
        gs.WriteRegister(XYZ2, Xy(x, y));
        gs.WriteRegister(UV, 64);
        gs.WriteRegister(XYZ2, Xy(x + 4, y));
        gs.WriteRegister(UV, 64ull << 16);
        gs.WriteRegister(XYZ2, Xy(x, y + 4));
      }
    pixels += 160 * 112 * 10;
  }
  state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_GsSmallTexturedTriangles);

// Small perspective triangles as a distant mesh gives them (12 x 8 pixels:
// rows of one to twelve pixels), Gouraud shaded, bilinear, depth-tested
// and written (24-bit), blended: the specialised span on short rows.
void BM_GsShortPerspectiveSpans(benchmark::State& state) {
  Gs gs;
  Setup(gs);
  UploadTexture(gs);
  gs.WriteRegister(ZBUF_1, 140 | 1ull << 24);  // right after the frame, clear of the texture
  gs.WriteRegister(TEST_1, 0x50000);  // GEQUAL
  gs.WriteRegister(ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);  // (Cs - Cd) As + Cd
  gs.WriteRegister(TEX0_1, 0x3000 | 4ull << 14 | 8ull << 26 | 8ull << 30 | 1ull << 34);
  gs.WriteRegister(TEX1_1, 1 | 1 << 5 | 1 << 6);  // one level, bilinear
  gs.WriteRegister(PRIM, 3 | 1 << 3 | 1 << 4 | 1 << 6);
  auto bits = [](float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return uint64_t{b};
  };
  auto vertex = [&](uint64_t rgba, float s, float t, float q, uint64_t x, uint64_t y, uint64_t z) {
    gs.WriteRegister(RGBAQ, rgba | bits(q) << 32);
    gs.WriteRegister(ST, bits(s * q) | bits(t * q) << 32);
    gs.WriteRegister(XYZ2, Xy(x, y, z));
  };
  uint64_t z = 0;
  const uint64_t before = gs.SpanPixels();
  for (auto _ : state) {
    ++z;
    for (uint64_t y = 0; y + 8 <= 448; y += 8)
      for (uint64_t x = 0; x + 12 <= 640; x += 12) {
        vertex(0x800000FF, 0.1f, 0.1f, 1.0f, x, y, z);
        vertex(0x8000FF00, 0.6f, 0.2f, 1.5f, x + 12, y + 2, z + 9);
        vertex(0x80FF0000, 0.2f, 0.7f, 2.0f, x + 2, y + 8, z + 5);
      }
  }
  state.SetItemsProcessed(static_cast<int64_t>(gs.SpanPixels() - before));
}
BENCHMARK(BM_GsShortPerspectiveSpans);

// The game's thread's own cost of queueing primitives for the drawing
// threads: a textured triangle strip's next triangle under the set-up of
// the one before (its set-up, texture picture, page stamps, block marks
// and the command queued), the fishing scene's most common primitive. The
// triangles are a pixel tall, so that drawing them costs little beside
// that (on one thread) and the drawing threads keep up (on four, where the
// CPU time is the benchmark thread's, the game's thread's, own); items are
// triangles. Strips of 62 triangles, 8 x 1 pixels each, across the
// 640 x 448 screen, sampling a 64 x 64 texture (CT32, point sampled,
// modulated, with depth tested and written); the queue is drawn at the end
// of each iteration.
void BM_GsQueuedTexturedStrip(benchmark::State& state) {
  Gs gs;
  gs.SetThreads(static_cast<int>(state.range(0)));
  gs.WriteRegister(FRAME_1, 0 | 10ull << 16);
  gs.WriteRegister(ZBUF_1, 0x100 | 1ull << 24);
  gs.WriteRegister(XYOFFSET_1, (kOfx * 16) | (kOfy * 16) << 32);
  gs.WriteRegister(SCISSOR_1, 639ull << 16 | 447ull << 48);
  gs.WriteRegister(TEST_1, 0x50000);  // depth GEQUAL
  gs.WriteRegister(COLCLAMP, 1);
  UploadTexture(gs, 0x3800, 64);  // past the depth buffer's pages
  gs.WriteRegister(TEX0_1, 0x3800 | 1ull << 14 | 6ull << 26 | 6ull << 30 | 1ull << 34);
  gs.WriteRegister(TEX1_1, 0);
  constexpr uint64_t kStrips = 48, kVertices = 64;
  uint64_t z = 0;
  for (auto _ : state) {
    ++z;
    for (uint64_t s = 0; s < kStrips; ++s) {
      gs.WriteRegister(PRIM, 4 | 1 << 4 | 1 << 8);  // strip, textured, UV
      const uint64_t y = s * 9 % 440;
      for (uint64_t i = 0; i < kVertices; ++i) {
        const uint64_t x = (i / 2) * 8 + s % 8;
        gs.WriteRegister(RGBAQ, 0x80808080);
        gs.WriteRegister(UV, ((i * 32) % 1024) | ((i % 2) * 128 + 64) << 16);
        gs.WriteRegister(XYZ2, Xy(x, y + (i % 2), z));
      }
    }
    benchmark::DoNotOptimize(gs.FaultCount());  // everything queued drawn
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kStrips * (kVertices - 2)));
}
BENCHMARK(BM_GsQueuedTexturedStrip)->Arg(1)->Arg(4);

}  // namespace
