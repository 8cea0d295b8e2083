/*
 * Picks the extra models that belong to a lure, such as hooks, lips, sinkers and propellers, and
 * builds each one ready to draw. GetPartRecords turns lure kind and rig into rows of chunk labels,
 * and Create feeds every row found to CreateAppendModel. Each part gets four texture and palette
 * pairs, one texture, and two materials with two meshes. Both meshes share the texture, so a
 * colour change reaches both, while fog is set for each group separately. ReleasePart undoes a
 * part and serves the destructor, rebuilding and failed builds alike.
 */
#include "stage/union/classes/lureappendmodelcreator.h"

#include <cstdio>
#include <new>

#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/fogmesh.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system_davi/gamekind.h"

namespace {

using PART_RECORD = LureAppendModelCreator::PART_RECORD;

// One texture/palette pair for all four colour slots.
#define R1(t, p, m) {{t, p, t, p, t, p, t, p, m}, 0x06}
// Fills rows that have no part, so that row arithmetic such as kind / 2 stays regular.
// GetPartRecords leaves out the kinds that would land here: kind 30 would give hook row 15 and is
// skipped.
#define ZERO {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x06}

// By lure kind / 2; the buzz bait, spinner bait and rubber jig have no hook.
const PART_RECORD s_HardLureHookChunkLabel[19] = {
    R1(9, 10, 8),   R1(11, 12, 10), R1(13, 14, 12), R1(15, 16, 14), R1(13, 14, 12), R1(13, 14, 12), R1(20, 21, 19),
    R1(16, 17, 15), R1(18, 19, 17), R1(16, 17, 15), R1(18, 19, 17), R1(15, 16, 14), R1(12, 13, 11), R1(15, 16, 14),
    R1(17, 18, 16), ZERO,           ZERO,           R1(12, 13, 11), ZERO,
};

const PART_RECORD s_PopperTailChunkLabel[2] = {
    {{12, 13, 12, 13, 12, 13, 12, 13, 11}, 0x16},
    {{14, 15, 14, 15, 14, 15, 14, 15, 13}, 0x16},
};

// Front, back.
const PART_RECORD s_DoubleSwisherPropellerChunkLabel[2] = {R1(1, 2, 7), R1(1, 2, 8)};

// By (kind − 10) / 2: the floating minnow has no lip.
const PART_RECORD s_MinnowRipChunkLabel[6] = {ZERO, R1(10, 11, 9), R1(6, 7, 5), R1(8, 9, 7), R1(6, 7, 5), R1(8, 9, 7)};

// By (kind − 24) / 2: the shallow crank has no lip.
const PART_RECORD s_CrankBaitRipChunkLabel[3] = {ZERO, R1(6, 7, 5), R1(8, 9, 7)};

// The body's own two colours.
#define R2(m) {{1, 2, 3, 4, 1, 2, 3, 4, m}, 0x06}
// Slots 0 and 2 take images 1 and 2, slots 1 and 3 take images 3 and 4. These parts therefore
// follow a colour change, while the rows with one pair look the same in every slot.
const PART_RECORD s_BuzzBaitPropellerChunkLabel[1] = {R2(14)};
const PART_RECORD s_SpinnerBaitBladeChunkLable[4] = {R2(14), R2(15), R2(16), R2(17)};
const PART_RECORD s_VibrationSplitRingChunkLabel[1] = {R2(25)};
#undef R2

// Rows m + 5 × rig (m = 0..4: straight-tail worm, grub, paddle-tail worm,
// craw, tube).
const PART_RECORD s_SoftLureHookChunkLabel[30] = {
    R1(11, 12, 10), R1(11, 12, 10), R1(11, 12, 10), R1(11, 12, 10), R1(11, 12, 10),  // no sinker
    R1(13, 14, 12), R1(12, 13, 11), R1(13, 14, 12), R1(12, 13, 11), R1(12, 13, 11),  // jig head
    R1(12, 13, 11), R1(12, 13, 11), R1(12, 13, 11), R1(12, 13, 11), R1(12, 13, 11),  // Texas
    R1(12, 13, 11), R1(11, 12, 10), R1(12, 13, 11), R1(11, 12, 10), R1(11, 12, 10),  // Carolina
    R1(12, 13, 11), R1(11, 12, 10), R1(12, 13, 11), R1(11, 12, 10), R1(11, 12, 10),  // split shot
    R1(13, 14, 12), R1(12, 13, 11), R1(13, 14, 12), R1(12, 13, 11), R1(12, 13, 11),  // drop shot
};

// Rows m + 5 × (rig − 2).
const PART_RECORD s_SoftLureSinkerChunkLabel[20] = {
    R1(12, 13, 14), R1(12, 13, 14), R1(12, 13, 14), R1(12, 13, 14), R1(12, 13, 14),  // Texas
    R1(12, 13, 14), R1(11, 12, 13), R1(12, 13, 14), R1(11, 12, 13), R1(11, 12, 13),  // Carolina
    R1(12, 13, 14), R1(11, 12, 13), R1(12, 13, 14), R1(11, 12, 13), R1(11, 12, 13),  // split shot
    R1(13, 14, 15), R1(12, 13, 14), R1(13, 14, 15), R1(12, 13, 14), R1(12, 13, 14),  // drop shot
};

// Rows m (Texas), 5 + m (Carolina).
const PART_RECORD s_BeadsChunkLabel[10] = {
    R1(12, 13, 15), R1(12, 13, 15), R1(12, 13, 15), R1(12, 13, 15), R1(12, 13, 15),
    R1(12, 13, 15), R1(11, 12, 14), R1(12, 13, 15), R1(11, 12, 14), R1(11, 12, 14),
};

// Rows m (Carolina), 5 + m (drop shot).
const PART_RECORD s_SwivelChunkLabel[10] = {
    R1(12, 13, 16), R1(11, 12, 15), R1(12, 13, 16), R1(11, 12, 15), R1(11, 12, 15),
    R1(13, 14, 16), R1(12, 13, 15), R1(13, 14, 16), R1(12, 13, 15), R1(12, 13, 15),
};
#undef R1
#undef ZERO

// Given to both mesh groups whenever a part is built, until a setter replaces it.
constexpr FOGVALUE kDefaultFog{0.0f, 0.0f, -10.0f, -100.0f, 0, 0, 0};

}  // namespace

// The pointers lead into static tables and must not be freed. True says only that kind and rig are
// in range; a slot can still be null, as slot 1 is for kind 10. On false every slot is null.
bool LureAppendModelCreator::GetPartRecords(LURE_KIND LureKind, RIG_KIND RigKind, const PART_RECORD* records[kPartNum],
                                            PART_SHAPE shapes[kPartNum]) {
  for (unsigned int i = 0; i < kPartNum; ++i) records[i] = nullptr, shapes[i] = PS_NONE;
  // As unsigned values, negative arguments become huge and fail the same upper range test.
  const unsigned int kind = LureKind;
  const unsigned int rig = RigKind;
  if (kind >= LK_MAXNUM || rig >= RK_MAXNUM) return false;
  auto put = [&](unsigned int n, const PART_RECORD* r, PART_SHAPE s) { records[n] = r, shapes[n] = s; };
  // Two neighbouring kinds share a row, since they differ in colour and not in parts: kinds 8 and
  // 9 both use row 4.
  if (kind <= 29 || kind == 34 || kind == 35) put(0, &s_HardLureHookChunkLabel[kind / 2], PS_TREBLE_HOOK);
  if (kind <= 3) put(1, &s_PopperTailChunkLabel[kind / 2], PS_POPPER_TAIL);
  if (kind == 8 || kind == 9) {
    put(1, &s_DoubleSwisherPropellerChunkLabel[0], PS_SWISHER_PROPELLER);
    put(2, &s_DoubleSwisherPropellerChunkLabel[1], PS_SWISHER_PROPELLER);
  }
  // Kind 14 gives row 2, which is texture 6, palette 7 and model 5.
  if (kind >= 12 && kind <= 21) put(1, &s_MinnowRipChunkLabel[(kind - 10) / 2], PS_LIP);
  if (kind >= 26 && kind <= 29) put(1, &s_CrankBaitRipChunkLabel[(kind - 24) / 2], PS_LIP);
  if (kind == 30 || kind == 31) put(0, &s_BuzzBaitPropellerChunkLabel[0], PS_BUZZ_PROPELLER);
  if (kind == 32 || kind == 33) {
    for (unsigned int n = 0; n < 4; ++n) put(n, &s_SpinnerBaitBladeChunkLable[n], PS_SPINNER_BLADE);
  }
  if (kind >= LK_SOFTBAIT_START) {
    // Five soft bodies in pairs of kinds, so m is the column and the rig picks the block of five.
    // For m = 1 and rig 3 the hook is row 16, the sinker row 6, the beads row 6 and the swivel row
    // 1. All four share images 11 and 12 and use models 10, 13, 14 and 15.
    const unsigned int m = (kind - LK_SOFTBAIT_START) / 2;
    put(0, &s_SoftLureHookChunkLabel[m + 5 * rig], PS_SOFT_HOOK);
    // Rigs 0 and 1 have no separate sinker, so the sinker table starts at rig 2.
    if (rig >= 2) {
      put(1, &s_SoftLureSinkerChunkLabel[m + 5 * (rig - 2)], rig == 5 ? PS_DROP_SHOT_SINKER : PS_SINKER);
    }
    if (rig == 2) put(2, &s_BeadsChunkLabel[m], PS_BEADS);
    if (rig == 3) put(2, &s_BeadsChunkLabel[5 + m], PS_BEADS);
    if (rig == 3) put(3, &s_SwivelChunkLabel[m], PS_SWIVEL);
    // The swivel sits in slot 2 here but in slot 3 for rig 3, where beads take slot 2. The slot
    // number alone does not identify a part; the shape does.
    if (rig == 5) put(2, &s_SwivelChunkLabel[5 + m], PS_SWIVEL);
  }
  if (kind == 22 || kind == 23) put(1, &s_VibrationSplitRingChunkLabel[0], PS_SPLIT_RING);
  return true;
}

// The chunk loader is borrowed and is not destroyed here. With null, labels are looked up in the
// common union chunk instead.
LureAppendModelCreator::LureAppendModelCreator(ChunkLoad* lpChunkLoad) : m_lpChunkLoad(lpChunkLoad) {}

LureAppendModelCreator::~LureAppendModelCreator() {
  for (unsigned int n = kPartNum; n-- > 0;) ReleasePart(n);
}

// Goes from user to used: meshes, their materials, the texture, then its images. Each pointer is
// tested and then cleared, so an empty or half-built slot can be released, and releasing twice
// does no harm.
void LureAppendModelCreator::ReleasePart(unsigned int n) {
  if (m_smpSelectLureLureAppendMesh[n] != nullptr) FogMesh::Destroy(m_smpSelectLureLureAppendMesh[n]);
  if (m_smpSelectLureLureAppendMaterial[n] != nullptr) IndirectMaterial::Destroy(m_smpSelectLureLureAppendMaterial[n]);
  if (m_smpLureAppendMesh[n] != nullptr) FogMesh::Destroy(m_smpLureAppendMesh[n]);
  if (m_smpLureAppendMaterial[n] != nullptr) IndirectMaterial::Destroy(m_smpLureAppendMaterial[n]);
  if (m_smpLureAppendTexture[n] != nullptr) Texture::Destroy(m_smpLureAppendTexture[n]);
  m_smpSelectLureLureAppendMesh[n] = nullptr;
  m_smpSelectLureLureAppendMaterial[n] = nullptr;
  m_smpLureAppendMesh[n] = nullptr;
  m_smpLureAppendMaterial[n] = nullptr;
  m_smpLureAppendTexture[n] = nullptr;
  for (unsigned int c = 4; c-- > 0;) {
    if (m_smpLureAppendPaletteImage[c][n] != nullptr) TextureImage::Destroy(m_smpLureAppendPaletteImage[c][n]);
    if (m_smpLureAppendTextureImage[c][n] != nullptr) TextureImage::Destroy(m_smpLureAppendTextureImage[c][n]);
    m_smpLureAppendPaletteImage[c][n] = nullptr;
    m_smpLureAppendTextureImage[c][n] = nullptr;
  }
}

// Null only when the creator itself cannot be allocated. A kind or rig out of range gives a
// creator without parts, and a part that fails to build just leaves its slot empty.
LureAppendModelCreator* LureAppendModelCreator::Create(ChunkLoad* lpChunkLoad, LURE_KIND LureKind,
                                                       RIG_KIND RigKind) {
  auto* creator = new (std::nothrow) LureAppendModelCreator(lpChunkLoad);
  if (creator == nullptr) return nullptr;
  const PART_RECORD* records[kPartNum];
  PART_SHAPE shapes[kPartNum];
  if (GetPartRecords(LureKind, RigKind, records, shapes)) {
    for (unsigned int n = 0; n < kPartNum; ++n) {
      const PART_RECORD* r = records[n];
      if (r == nullptr) continue;
      // Stored ahead of the build, so the slot keeps its status even when the part fails.
      creator->m_ushMaterialStatus[n] = r->m_ushMaterialStatus;
      const uint32_t* l = r->m_label;
      creator->CreateAppendModel(l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], r->m_ushMaterialStatus, n);
    }
  }
  creator->m_bNaturalColor = 1;
  // Odd kinds are the second colour of a pair. The toggle turns the flag just set to 0 and shows
  // slot 1. It has to follow the loop, as it works on textures already built.
  if ((static_cast<unsigned int>(LureKind) & 1u) != 0) creator->ChangeColor();
  return creator;
}

// Null is accepted, since delete ignores it.
void LureAppendModelCreator::Destroy(LureAppendModelCreator* lpCreator) { delete lpCreator; }

// The caller owns the image. Null means that the label was not found or that no image could be
// made from it.
TextureImage* LureAppendModelCreator::MakeImage(unsigned int label, bool palette) const {
  TEXTUREIMAGEHEADER* header = nullptr;
  std::size_t size = 0;
  if (m_lpChunkLoad != nullptr) {
    header = palette ? m_lpChunkLoad->GetPaletteImageHeader(label) : m_lpChunkLoad->GetTextureImageHeader(label);
    size = m_lpChunkLoad->GetChunkDataSize(label);
  } else {
    UnionChunkLoad* u = UnionChunkLoad::Instance();
    header = palette ? u->GetPaletteImageHeader(UnionChunkLoad::UCK_COMMON, label)
                     : u->GetTextureImageHeader(UnionChunkLoad::UCK_COMMON, label);
    size = u->GetChunkDataSize(UnionChunkLoad::UCK_COMMON, label);
  }
  if (header == nullptr) {
    std::fprintf(stderr, "lure part: image label %u is missing\n", label);
    return nullptr;
  }
  // Create names a broken image itself.
  return TextureImage::Create(header, size, true, -1);
}

// Builds in stages, each entered only if the one before succeeded. The old part in the slot goes
// first, so after a failure the slot is empty and does not fall back to its former model.
bool LureAppendModelCreator::CreateAppendModel(unsigned int tex, unsigned int pal, unsigned int tex2,
                                               unsigned int pal2, unsigned int tex3, unsigned int pal3,
                                               unsigned int tex4, unsigned int pal4, unsigned int model,
                                               uint16_t ushMaterialStatus, unsigned int nAppendNo) {
  if (nAppendNo >= kPartNum) return false;
  const unsigned int n = nAppendNo;
  ReleasePart(n);
  const unsigned int labels[4][2] = {{tex, pal}, {tex2, pal2}, {tex3, pal3}, {tex4, pal4}};
  bool ok = true;
  // Stops at the first missing image. A row with one pair still requests its labels four times,
  // because ReleasePart destroys the images of each colour slot separately.
  for (unsigned int c = 0; c < 4 && ok; ++c) {
    m_smpLureAppendTextureImage[c][n] = MakeImage(labels[c][0], false);
    m_smpLureAppendPaletteImage[c][n] = MakeImage(labels[c][1], true);
    ok = m_smpLureAppendTextureImage[c][n] != nullptr && m_smpLureAppendPaletteImage[c][n] != nullptr;
  }
  MESHHEADER* mesh = nullptr;
  std::size_t meshSize = 0;
  if (ok) {
    if (m_lpChunkLoad != nullptr) {
      mesh = m_lpChunkLoad->GetMeshHeader(model);
      meshSize = m_lpChunkLoad->GetChunkDataSize(model);
    } else {
      mesh = UnionChunkLoad::Instance()->GetMeshHeader(UnionChunkLoad::UCK_COMMON, model);
      meshSize = UnionChunkLoad::Instance()->GetChunkDataSize(UnionChunkLoad::UCK_COMMON, model);
    }
    // Label 0 is the lure's own body, never a part.
    if (model == 0 || mesh == nullptr || Mesh::CheckHeader(mesh, meshSize) != MeshCheck::kOk) {
      std::fprintf(stderr, "lure part: mesh label %u is missing or not a mesh\n", model);
      ok = false;
    }
  }
  if (ok) {
    // Starts on colour slot 0; ChangeColor later exchanges the images inside this same texture.
    m_smpLureAppendTexture[n] = Texture::Create(m_smpLureAppendTextureImage[0][n], m_smpLureAppendPaletteImage[0][n]);
    m_smpLureAppendMaterial[n] = IndirectMaterial::Create();
    m_smpSelectLureLureAppendMaterial[n] = IndirectMaterial::Create();
    ok = m_smpLureAppendTexture[n] != nullptr && m_smpLureAppendMaterial[n] != nullptr &&
         m_smpSelectLureLureAppendMaterial[n] != nullptr;
  }
  if (ok) {
    for (IndirectMaterial* m : {m_smpLureAppendMaterial[n], m_smpSelectLureLureAppendMaterial[n]}) {
      m->SetTexture(m_smpLureAppendTexture[n]);
      // Only adds bits, so whatever status the new material starts with is kept. A status of 0x16
      // sets 0x02, 0x04 and 0x10; bits above 0x10 are not passed on.
      for (uint16_t bit : {0x01, 0x02, 0x04, 0x08, 0x10}) {
        if ((ushMaterialStatus & bit) != 0) m->m_nStatus = static_cast<uint16_t>(m->m_nStatus | bit);
      }
      m->m_color.a = 0x80;
      m->m_bModifiedDL = 1;
    }
    // Both meshes come from one header but have their own materials, so the two groups can carry
    // different fog.
    m_smpLureAppendMesh[n] = FogMesh::Create(mesh, meshSize, m_smpLureAppendMaterial[n], 0x100000);
    m_smpSelectLureLureAppendMesh[n] = FogMesh::Create(mesh, meshSize, m_smpSelectLureLureAppendMaterial[n], 0x100000);
    ok = m_smpLureAppendMesh[n] != nullptr && m_smpSelectLureLureAppendMesh[n] != nullptr;
  }
  if (!ok) {
    ReleasePart(n);
    return false;
  }
  m_ushMaterialStatus[n] = ushMaterialStatus;
  // These setters run over every slot, so building one part also puts the default fog back on all
  // the others. Special fog has to be set after the last part is built.
  SetLureAppendFogValue(kDefaultFog);
  SetSelectLureLureAppendFogValue(kDefaultFog);
  return true;
}

// Natural is slot 0 and the other colour slot 1; special adds 2 to either. The stored colour flag
// is not touched, so the next plain toggle starts from that flag and not from what is shown.
void LureAppendModelCreator::ChangeColor(bool bNaturalColor, bool bSpecial) {
  const unsigned int slot = bNaturalColor ? (bSpecial ? 2 : 0) : (bSpecial ? 3 : 1);
  for (unsigned int n = 0; n < kPartNum; ++n) {
    // A texture exists only if the whole part was built, so the images of all four slots are
    // present past this test.
    if (m_smpLureAppendTexture[n] == nullptr) continue;
    m_smpLureAppendTexture[n]->SetTextureImage(m_smpLureAppendTextureImage[slot][n]);
    m_smpLureAppendTexture[n]->SetPaletteImage(m_smpLureAppendPaletteImage[slot][n]);
  }
}

// Flips the stored flag and shows a normal slot, which also ends a special colour.
void LureAppendModelCreator::ChangeColor() {
  m_bNaturalColor = m_bNaturalColor != 0 ? 0 : 1;
  ChangeColor(m_bNaturalColor != 0, false);
}

// The value is remembered even when no mesh is there to take it, but a part built later resets it
// to the default.
void LureAppendModelCreator::SetLureAppendFogValue(FOGVALUE fog) {
  m_LureAppendFogValue = fog;
  for (FogMesh* m : m_smpLureAppendMesh) {
    if (m != nullptr) SetFogValue(m, &fog);
  }
}

void LureAppendModelCreator::SetSelectLureLureAppendFogValue(FOGVALUE fog) {
  m_SelectLureAppendFogValue = fog;
  for (FogMesh* m : m_smpSelectLureLureAppendMesh) {
    if (m != nullptr) SetFogValue(m, &fog);
  }
}

// Null for a slot out of range or without a part. The creator keeps ownership, and the pointer is
// good only until that part is released or rebuilt.
Mesh* LureAppendModelCreator::GetLureAppendMesh(unsigned int nAppendNo) const {
  return nAppendNo < kPartNum ? m_smpLureAppendMesh[nAppendNo] : nullptr;
}

Mesh* LureAppendModelCreator::GetSelectLureLureAppendMesh(unsigned int nAppendNo) const {
  return nAppendNo < kPartNum ? m_smpSelectLureLureAppendMesh[nAppendNo] : nullptr;
}
