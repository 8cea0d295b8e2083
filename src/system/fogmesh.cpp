/*
 * Draws a mesh with distance fog by putting a small fog packet in front of a call to its model
 * data. Update turns the near and far settings into a line A * depth + B, and FillDisplayList
 * sends that line with its clamp limits. Update must run again after a fog setting changes,
 * because the packet uses the stored A and B.
 */
#include "fogmesh.h"

#include <cmath>
#include <utility>
#include <cstring>

#include "displaylist.h"
#include "dlptr.h"
#include "platform/arena.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "scratchpad.h"
#include "uprogrampacket.h"

namespace reg = platform::gs::reg;

namespace {

// Copies the float's bit pattern unchanged, as the packet holds raw words: 1.0f gives 0x3F800000.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

FogMesh* FogMesh::Create(MESHHEADER* lpMeshHeader, Material* pMaterial, unsigned int meshFormat) {
  return Create(lpMeshHeader, kUnknownBlockSize, pMaterial, meshFormat);
}

FogMesh* FogMesh::Create(MESHHEADER* lpMeshHeader, std::size_t blockSize, Material* pMaterial,
                         unsigned int meshFormat) {
  unsigned int* packet = UProgramPacket::PacketFromMeshFormat(meshFormat);
  // A mesh found for the same header, material and program packet is returned instead of building
  // another.
  if (Mesh* found = AddRefOnCreate(lpMeshHeader, pMaterial, packet, MK_FOGMESH)) {
    return found->GetFogMesh();
  }
  auto* mesh = new FogMesh(lpMeshHeader, pMaterial, meshFormat);
  if (mesh->IsDrawable()) mesh->ApplyCheck(CheckHeader(lpMeshHeader, blockSize));
  Enlist(mesh);
  return mesh;
}

FogMesh::FogMesh(MESHHEADER* lpMeshHeader, Material* pMaterial, unsigned int meshFormat)
    : Mesh(lpMeshHeader, pMaterial, meshFormat),
      m_fFogMin(0.0f),
      m_fFogMax(255.0f),
      m_fFogNear(-20.0f),
      m_fFogFar(-200.0f),
      m_fFogValueA(0.0f),
      m_fFogValueB(0.0f),
      m_color(255, 255, 255, 0) {
  SetKind(MK_FOGMESH);
  Update();
}

void FogMesh::Update() {
  const float d = m_fFogNear - m_fFogFar;
  const float a = (m_fFogMax - m_fFogMin) / d;
  // With the defaults d is 180, A is 255 / 180 = 1.417 and B is 51000 / 180 = 283.33. Depth -20
  // then gives 255 and depth -200 gives 0.
  const float b = ((255.0f - m_fFogMax) * m_fFogNear - (255.0f - m_fFogMin) * m_fFogFar) / d;
  if (d != 0.0f && std::isfinite(a) && std::isfinite(b)) {
    m_fFogValueA = a;
    m_fFogValueB = b;
  } else {
    // No line through the two points: the fog stays at its near amount
    // rather than handing inf or NaN to the program.
    m_fFogValueA = 0.0f;
    m_fFogValueB = std::isfinite(m_fFogMin) ? 255.0f - m_fFogMin : 255.0f;
  }
}

ScratchPad* FogMesh::PadOf(ScratchPad* scratchPad) {
  return scratchPad != nullptr ? scratchPad : GetSPR();
}

void FogMesh::FillFogDisplayList(ScratchPad* scratchPad) {
  ScratchPad* spr = PadOf(scratchPad);
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  // The settings count fog amount while the program counts remaining colour, so the maximum gives
  // the low limit. The swap keeps the limits ordered if minimum and maximum are reversed.
  float lo = 255.0f - m_fFogMax, hi = 255.0f - m_fFogMin;
  if (hi < lo) std::swap(lo, hi);
  // The count 7 covers the quadwords up to the CALL tag and must change if one is added or
  // removed.
  p.AddQword(reg::DmaTag(7, reg::kCnt, 0), 0);
  p.AddVif4(reg::Vif(reg::kVifFlush, 0, 0), 0, 0, 0);
  p.AddVif4(0, 0, 0, reg::Vif(reg::kVifDirect, 0, 2));
  p.AddQword(reg::GifTagLo(1, 1, 0, 0, reg::kPacked, 1), reg::kGifAd);
  p.AddAD(platform::gs::FOGCOL,
          uint64_t{m_color.r} | uint64_t{m_color.g} << 8 | uint64_t{m_color.b} << 16);
  p.AddVif4(0, 0, 0, reg::Vif(reg::kVifUnpackV4_32, 2, platform::gs::meshdata::kFog));
  p.AddVif4(Bits(lo), Bits(hi), 0, Bits(m_fFogValueA));
  p.AddVif4(0, 0, 0, Bits(m_fFogValueB));
  p.AddQword(reg::DmaTag(0, reg::kCall, platform::Arena::Addr32(m_lpnModelAddress)), 0);
  spr->SetCurrentPtr(p.Get());
  spr->CopyToDL(GetDL());
}

void FogMesh::FillDisplayList(ScratchPad* scratchPad) {
  if (!m_bDrawable || m_lpnModelAddress == nullptr) return;
  // The fog packet is added only when this call reports success.
  if (!FirstKickUProgram(scratchPad)) return;
  FillFogDisplayList(scratchPad);
}
