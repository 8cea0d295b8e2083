#pragma once
// A mesh drawn with linear distance fog: before its model data the draw
// sets the GS fog colour and hands the micro program the fog coefficients
// (VU1 0x2FB-0x2FC): F = clamp(A * depth + B, low, high), 255 leaving the
// colour and 0 giving the full fog colour.
#include <cstddef>
#include <cstdint>

#include "mesh.h"
#include "type.h"

class FogMesh : public Mesh {
 public:
  static FogMesh* Create(MESHHEADER* lpMeshHeader, Material* pMaterial, unsigned int meshFormat);
  static FogMesh* Create(MESHHEADER* lpMeshHeader, std::size_t blockSize, Material* pMaterial,
                         unsigned int meshFormat);
  static bool Destroy(Mesh* mesh) { return Mesh::Destroy(mesh); }

  FogMesh(MESHHEADER* lpMeshHeader, Material* pMaterial, unsigned int meshFormat);
  FogMesh* GetFogMesh() override { return this; }
  Mesh* GetMesh() override { return nullptr; }
  void FillDisplayList(ScratchPad* scratchPad) override;
  ~FogMesh() override = default;

  // Recomputes A and B from min, max, near and far. Equal distances (or
  // settings that give no finite line) hold the fog at its near amount.
  void Update();
  // The fog value the program computes at a depth (before its clamp).
  float FogAt(float depth) const { return m_fFogValueA * depth + m_fFogValueB; }

  float m_fFogMin;
  float m_fFogMax;
  float m_fFogNear;
  float m_fFogFar;
  float m_fFogValueA;
  float m_fFogValueB;
  COLOR m_color;

 protected:
  // The fog packet (FOGCOL, the two VU1 quadwords) and the CALL of the model
  // data, built on a scratchpad page and copied to the list.
  void FillFogDisplayList(ScratchPad* scratchPad);
  static ScratchPad* PadOf(ScratchPad* scratchPad);
};
