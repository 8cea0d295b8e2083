// Throughput of the packet front end: VIF1 UNPACK into VU1 memory, and a
// GIF PACKED stream turned into register writes, in bytes of packet data.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"

namespace {

namespace gs = platform::gs;

class SinkPort final : public gs::GsPort {
 public:
  void WriteRegister(uint8_t reg, uint64_t value) override { sum += reg + value; }
  void WriteImageData(const uint64_t* data, std::size_t count64) override {
    sum += count64 != 0 ? data[0] : 0;
  }
  std::size_t ReadImageData(uint64_t*, std::size_t) override { return 0; }
  uint64_t sum = 0;
};

constexpr std::size_t kBufferBytes = 1 << 20;

std::byte* Buffer() {
  static std::byte* b = static_cast<std::byte*>(platform::Arena::Reserve("gsfront bench", kBufferBytes, 64));
  return b;
}

constexpr uint32_t Vif(uint32_t cmd, uint32_t num = 0, uint32_t imm = 0) {
  return cmd << 24 | num << 16 | imm;
}

// A VIF stream of UNPACKs of 256 vectors each, in one format; returns the
// quadwords written and the data bytes in *dataBytes.
uint32_t BuildUnpackStream(uint32_t fmt, bool masked, uint64_t* dataBytes) {
  std::vector<uint32_t> w;
  const uint32_t vn = (fmt >> 2) & 3;
  const uint32_t vl = fmt & 3;
  const uint32_t bits = vl == 3 ? 16 : (vn + 1) * (32u >> vl);
  const uint32_t words = (256 * bits + 31) / 32;
  w.push_back(Vif(0x01, 0, 0x0404));
  w.push_back(Vif(0x20));
  w.push_back(0xC0C0C0C0);  // w protected in every row
  w.push_back(Vif(0));
  *dataBytes = 0;
  while ((w.size() + 1 + words) * 4 <= kBufferBytes) {
    w.push_back(Vif(0x60 | fmt | (masked ? 0x10 : 0), 0, 0));
    for (uint32_t i = 0; i < words; ++i) {
      w.push_back(i * 0x9E3779B9u);
    }
    *dataBytes += words * 4;
  }
  while (w.size() % 4 != 0) {
    w.push_back(Vif(0));
  }
  std::memcpy(Buffer(), w.data(), w.size() * 4);
  return static_cast<uint32_t>(w.size() / 4);
}

void BM_VifUnpack(benchmark::State& state) {
  SinkPort port;
  gs::Dma dma(port);
  uint64_t dataBytes = 0;
  uint32_t qwc = BuildUnpackStream(static_cast<uint32_t>(state.range(0)), state.range(1) != 0,
                                   &dataBytes);
  uint32_t addr = platform::Arena::Addr32(Buffer());
  for (auto _ : state) {
    gs::DmaResult r = dma.Send(gs::Dma::kVif1, addr, qwc);
    if (!r.ok()) {
      state.SkipWithError(r.message);
      break;
    }
    benchmark::DoNotOptimize(dma.vu1().ReadU32(0, 0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dataBytes));
}
// V4-32 (straight copy), V3-32, V4-16, V4-8, V4-5, and V3-32 under a mask.
BENCHMARK(BM_VifUnpack)
    ->Args({0xC, 0})
    ->Args({0x8, 0})
    ->Args({0xD, 0})
    ->Args({0xE, 0})
    ->Args({0xF, 0})
    ->Args({0x8, 1})
    ->ArgNames({"fmt", "masked"});

// One PACKED tag after another, ST/RGBAQ/XYZF2 per vertex (a textured
// strip), sent on the GIF channel.
void BM_GifPackedStream(benchmark::State& state) {
  SinkPort port;
  gs::Dma dma(port);
  std::vector<uint64_t> q;
  const uint32_t kLoops = 1000;
  while ((q.size() + 2 + kLoops * 6) * 8 <= kBufferBytes) {
    q.push_back(uint64_t{kLoops} | uint64_t{1} << 15 | uint64_t{3} << 60);
    q.push_back(0x412);
    for (uint32_t v = 0; v < kLoops; ++v) {
      q.push_back(0x3F0000003F000000ull);
      q.push_back(0x3F800000);
      q.push_back(0x0000008000000080ull);
      q.push_back(0x0000008000000080ull);
      q.push_back(uint64_t{0x8000 + v} << 32 | (0x8000 + v));
      q.push_back(0x10);
    }
  }
  std::memcpy(Buffer(), q.data(), q.size() * 8);
  uint32_t addr = platform::Arena::Addr32(Buffer());
  auto qwc = static_cast<uint32_t>(q.size() / 2);
  for (auto _ : state) {
    gs::DmaResult r = dma.Send(gs::Dma::kGif, addr, qwc);
    if (!r.ok()) {
      state.SkipWithError(r.message);
      break;
    }
  }
  benchmark::DoNotOptimize(port.sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * qwc * 16);
}
BENCHMARK(BM_GifPackedStream);

}  // namespace
