/*
 * Builds a DMA chain in front of a copied mesh block and sends it to VIF1 to draw the mesh. Load
 * must succeed first, since Draw checks m_loaded and then writes the chain from scratch. The chain
 * sets up VU1, calls the model data behind the block's header and ends once that data returns.
 * Every MeshRun uses the same static region, so loading through one replaces the block of another.
 */
#include "lib/meshrun.h"

#include <cstring>

#include "platform/arena.h"
#include "platform/gs/microprogram_ids.h"
#include "platform/gs/vu1.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "platform/gs/vuprograms/meshprograms.h"

namespace tools {
namespace {

constexpr std::size_t kRegionSize = 4 << 20;
// Exactly full when fog is sent: 3 quadwords for the program, 7 for the first kick, 4 for fog and
// 2 for CALL and END make 16, or 256 bytes. One more quadword would run into the mesh.
constexpr std::size_t kChainBytes = 256;  // the draw chain; the mesh follows

std::byte* Region() {
  static std::byte* r = static_cast<std::byte*>(platform::Arena::Reserve("mesh runs", kRegionSize, 64));
  return r;
}

constexpr uint32_t Vif(uint32_t cmd, uint32_t num = 0, uint32_t imm = 0) { return cmd << 24 | num << 16 | imm; }

struct Writer {
  std::byte* p;
  void W32(uint32_t v) {
    std::memcpy(p, &v, 4);
    p += 4;
  }
  void Qw(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    W32(x);
    W32(y);
    W32(z);
    W32(w);
  }
  void QwF(float x, float y, float z, float w) {
    uint32_t u[4];
    std::memcpy(&u[0], &x, 4);
    std::memcpy(&u[1], &y, 4);
    std::memcpy(&u[2], &z, 4);
    std::memcpy(&u[3], &w, 4);
    Qw(u[0], u[1], u[2], u[3]);
  }
  void Tag(uint32_t id, uint32_t qwc, uint32_t addr = 0, uint32_t v0 = 0, uint32_t v1 = 0) {
    Qw(qwc | id << 28, addr, v0, v1);
  }
};

}  // namespace

MeshRun::MeshRun(platform::gs::GsPort& port) : m_dma(port), m_region(Region()) {
  static const bool registered = [] {
    platform::gs::RegisterMeshPrograms();
    return true;
  }();
  (void)registered;
}

bool MeshRun::Load(const std::vector<uint8_t>& block) {
  // 112 bytes is the 96-byte header plus one DMA tag. A refused block also clears m_loaded, so a
  // later Draw fails instead of drawing the previous block.
  m_loaded = block.size() <= kRegionSize - kChainBytes && block.size() >= 112;
  if (m_loaded) std::memcpy(m_region + kChainBytes, block.data(), block.size());
  return m_loaded;
}

platform::gs::DmaResult MeshRun::Draw(uint32_t format, const std::vector<uint8_t>& block, const FogBlock* fog) {
  if (!Load(block)) {
    return platform::gs::MakeDmaError(platform::gs::DmaStatus::kBadAddress, 0, "mesh block does not fit the run");
  }
  return Draw(format, fog);
}

platform::gs::DmaResult MeshRun::Draw(uint32_t format, const FogBlock* fog) {
  namespace md = platform::gs::meshdata;
  std::byte* mesh = m_region + kChainBytes;
  if (!m_loaded) {
    return platform::gs::MakeDmaError(platform::gs::DmaStatus::kBadAddress, 0, "no mesh block loaded");
  }
  const uint32_t id = platform::gs::MeshProgramId(format);
  const uint64_t header = platform::gs::MicroProgramHeader(id);
  Writer w{m_region};
  w.Tag(1, 2, 0, Vif(0x03, 0, 0), Vif(0x02, 0, md::kBatchBufferQwords));  // BASE 0, OFFSET
  // The MPG and UNPACK codes sit in the last word of a quadword so that their data starts on the
  // next one.
  w.Qw(md::kVifStcycl44, 0, Vif(0x10), Vif(0x4A, 2, 0));                  // FLUSHE, MPG 2 at 0
  w.Qw(static_cast<uint32_t>(header), static_cast<uint32_t>(header >> 32), 0, 0);
  w.Tag(1, 6);
  w.Qw(0, 0, 0, Vif(0x6C, 1, 0x328));
  w.QwF(0.0f, 255.0f, 0.0f, 0.0f);
  w.Qw(0, 0, 0, Vif(0x6C, 2, md::kFog));
  w.Qw(0, 0, 0, 0);
  w.Qw(0, 0, 0, 0);
  w.Qw(0, 0, 0, Vif(0x14));  // MSCAL 0
  if (fog != nullptr) {
    w.Tag(1, 3);
    w.Qw(0, 0, 0, Vif(0x6C, 2, md::kFog));
    w.QwF(fog->low, fog->high, 0.0f, fog->a);
    w.QwF(0.0f, 0.0f, 0.0f, fog->b);
  }
  // CALL jumps past the 96-byte header; the RET that closes the model data comes back to the END
  // tag that follows.
  w.Tag(5, 0, platform::Arena::Addr32(mesh + 96));
  w.Tag(7, 0);
  return m_dma.SendChain(1, platform::Arena::Addr32(m_region));
}

}  // namespace tools
