#pragma once
// Runs a "PS2MESH " block through the real packet front end (DMA walker,
// VIF1, VU1 with the mesh programs, GIF) as the engine draws a mesh: the
// VU1 map set-up, the upload of the format's program, the first-kick
// fragment (fog block cleared, MSCAL 0), optionally a fog block, then a
// call of the model data. The caller fills the camera, light and material
// blocks of VU1 memory beforehand (vu()), and reads what reached the GS
// from its own GsPort.
#include <cstdint>
#include <vector>

#include "platform/gs/dma.h"
#include "platform/gs/gs.h"

namespace tools {

struct FogBlock {
  float low = 0, high = 0, a = 0, b = 0;
};

class MeshRun {
 public:
  // Registers the mesh programs (once per process) and resets the unit.
  explicit MeshRun(platform::gs::GsPort& port);
  MeshRun(const MeshRun&) = delete;
  MeshRun& operator=(const MeshRun&) = delete;

  platform::gs::Vu1& vu() { return m_dma.vu1(); }
  platform::gs::Dma& dma() { return m_dma; }

  // Copies a mesh block into the run's arena region (16-byte aligned, as a
  // loaded chunk holds it). False for a block too large or too small.
  bool Load(const std::vector<uint8_t>& meshBlock);
  // Sends the draw of the loaded block with the program of `format`.
  platform::gs::DmaResult Draw(uint32_t format, const FogBlock* fog = nullptr);
  // Load, then Draw.
  platform::gs::DmaResult Draw(uint32_t format, const std::vector<uint8_t>& meshBlock,
                               const FogBlock* fog = nullptr);

 private:
  platform::gs::Dma m_dma;
  std::byte* m_region;
  bool m_loaded = false;
};

}  // namespace tools
