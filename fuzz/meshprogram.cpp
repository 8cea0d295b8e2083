// Runs a mesh micro program on an arbitrary VU1 data-memory image: whatever
// a mesh's data and the blocks before it leave there, the program must not
// crash, convert out-of-range floats, or send a packet that never ends.
//
// Input: byte 0 the program's table index (mod 48), bytes 1-2 TOP (mod
// 1024), then up to 16 KB of VU1 data memory.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gs/dmastatus.h"
#include "platform/gs/gif.h"
#include "platform/gs/gs.h"
#include "platform/gs/microprogram_ids.h"
#include "platform/gs/vu1.h"
#include "platform/gs/vuprograms/meshprograms.h"

namespace {

namespace gs = platform::gs;

class CountingPort final : public gs::GsPort {
 public:
  void WriteRegister(uint8_t reg, uint64_t value) override { sum += reg ^ value; }
  void WriteImageData(const uint64_t* data, std::size_t count64) override {
    for (std::size_t i = 0; i < count64; ++i) sum += data[i];
  }
  std::size_t ReadImageData(uint64_t*, std::size_t) override { return 0; }
  uint64_t sum = 0;
};

void Quiet(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool once = [] {
    gs::RegisterMeshPrograms();
    gs::SetFrontEndLogSink(Quiet);
    return true;
  }();
  (void)once;
  if (size < 3) return 0;
  CountingPort port;
  gs::Gif gif(port);
  gs::Vu1 vu(gif);
  const int index = data[0] % gs::kNumMeshPrograms;
  const uint32_t top = (data[1] | uint32_t{data[2]} << 8) % gs::Vu1::kDataQwords;
  const std::size_t n = size - 3 < gs::Vu1::kDataQwords * 16 ? size - 3 : gs::Vu1::kDataQwords * 16;
  std::memcpy(vu.DataBytes(), data + 3, n);
  const uint64_t header = gs::MicroProgramHeader(gs::kMeshProgramIdBase + static_cast<uint32_t>(index));
  vu.WriteMicroHalf(0, static_cast<uint32_t>(header));
  vu.WriteMicroHalf(1, static_cast<uint32_t>(header >> 32));
  vu.Start(1, top, 0);
  vu.TakeFault();
  gif.Reset();
  return 0;
}
