// Feeds arbitrary bytes to the packet front end as memory holding a DMA
// chain, and runs the chain walker, VIF1, VU1 programs and the GIF against a
// port that only counts. Nothing may crash, read outside memory or hang.
//
// Input: a 16-byte header, then the memory image.
//   byte 0      bits 0-1: 0 VIF1 chain, 1 GIF chain, 2 VIF1 normal, 3 GIF
//               normal; bit 2: VIF1 tag transfer off; bit 3: also copy the
//               image to the scratchpad; bit 4: the start address is taken
//               as it is (mirror and scratchpad bits included)
//   bytes 4-7   start address (an offset into the image unless bit 4)
//   bytes 8-11  quadword count of a normal-mode send
// The image is copied to a 64 KB region that is the fuzz process's first
// arena reservation, at arena offset 0x40, so tags may point into it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "platform/scratchpad.h"

namespace {

namespace gs = platform::gs;

constexpr std::size_t kRegion = 64 * 1024;

class CountingPort final : public gs::GsPort {
 public:
  void WriteRegister(uint8_t reg, uint64_t value) override { sum += reg ^ value; }
  void WriteImageData(const uint64_t* data, std::size_t count64) override {
    for (std::size_t i = 0; i < count64; ++i) sum += data[i];
  }
  std::size_t ReadImageData(uint64_t* out, std::size_t count64) override {
    std::size_t n = count64 < 5 ? count64 : 5;
    for (std::size_t i = 0; i < n; ++i) out[i] = i;
    return n;
  }
  uint64_t sum = 0;
};

void Quiet(const char*) {}

// Two programs that only read VU1 memory and kick from it: one kicks at
// TOP, the other at an address read from memory, and asks MSCNT to go on
// at a later entry.
uint32_t KickTop(gs::Vu1& vu, uint32_t entry) {
  vu.Kick(vu.Top());
  return entry;
}

uint32_t KickIndirect(gs::Vu1& vu, uint32_t entry) {
  uint32_t at = vu.ReadU32(vu.Top(), static_cast<int>(entry & 3));
  vu.vi[1] = static_cast<uint16_t>(vu.Itop());
  vu.Kick(at);
  vu.Kick(at + vu.ReadU32(at, 1));
  return entry + 1;
}

struct Harness {
  std::byte* region;
  CountingPort port;
  gs::Dma dma{port};

  Harness() : region(static_cast<std::byte*>(platform::Arena::Reserve("fuzz image", kRegion, 64))) {
    gs::SetFrontEndLogSink(Quiet);
    gs::RegisterMicroProgram(1, KickTop);
    gs::RegisterMicroProgram(2, KickIndirect);
    gs::Dma::Limits limits;
    limits.maxTags = 1u << 14;
    limits.maxQwords = 1u << 16;
    dma.SetLimits(limits);
    platform::Scratchpad::Base();
  }
};

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Harness h;
  if (size < 16) {
    return 0;
  }
  const uint8_t mode = data[0];
  uint32_t start = Load32(data + 4);
  const uint32_t qwc = Load32(data + 8) & 0xFFFF;
  const uint8_t* image = data + 16;
  std::size_t n = size - 16;
  if (n > kRegion) {
    n = kRegion;
  }
  std::memset(h.region, 0, kRegion);
  std::memcpy(h.region, image, n);
  if ((mode & 8) != 0) {
    std::byte* spr = platform::Scratchpad::Base();
    std::memset(spr, 0, platform::Scratchpad::kSize);
    std::memcpy(spr, image, n < platform::Scratchpad::kSize ? n : platform::Scratchpad::kSize);
  }
  if ((mode & 16) == 0) {
    start = platform::Arena::Addr32(h.region) + (start & (kRegion - 1));
  }
  h.dma.Reset();
  h.dma.SetTagTransfer(gs::Dma::kVif1, (mode & 4) == 0);
  switch (mode & 3) {
    case 0: h.dma.SendChain(gs::Dma::kVif1, start); break;
    case 1: h.dma.SendChain(gs::Dma::kGif, start); break;
    case 2: h.dma.Send(gs::Dma::kVif1, start, qwc); break;
    default: h.dma.Send(gs::Dma::kGif, start, qwc); break;
  }
  h.dma.ReceiveImage(start, qwc & 7);
  return 0;
}
