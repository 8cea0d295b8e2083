#pragma once
// The model data inside a mesh and the VU1 data-memory contract of the mesh
// micro programs. The writers in tools/ (meshwriter) build model data to this
// layout, the programs (meshprograms.cpp) read it, and the engine's fog
// meshes walk it (WalkModelGifTags). docs/meshdata.md tells the whole story.
//
// Model data (what follows a mesh header) is a DMA chain of CNT tags ending
// with a RET tag. Each CNT carries batches; a batch is
//
//   qword   VIF STCYCL 4,4 / NOP / NOP / UNPACK V4-32 NUM n at 0, FLG (TOPS)
//   n qw    the batch image: a PACKED GIF packet (tags + register slots)
//           holding the vertices' input values in its slots
//   qword   VIF NOP / NOP / NOP / MSCNT
//
// The program transforms the image in place and kicks it from VU1 memory,
// once per pass.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::gs::meshdata {

// ---- VU1 data memory (quadword addresses) ----------------------------------
// Double-buffered batch input: the engine's map set-up gives BASE 0 and
// OFFSET 0x170, so a batch lands at 0 or 0x170 and may use 0x170 quadwords.
inline constexpr uint32_t kBatchBufferQwords = 0x170;
// A batch image is unpacked by one UNPACK, whose NUM field has 8 bits; the
// fog meshes' GIF-tag walk reads NUM as it stands, so 0 (256) is not used.
inline constexpr uint32_t kMaxBatchImageQwords = 255;

inline constexpr uint32_t kWorkArea = 0x2E0;        // 8 qw: the programs' register packets
inline constexpr uint32_t kWorkAreaQwords = 8;
inline constexpr uint32_t kModelView = 0x2F3;       // 4 qw, rows of the model-view matrix
inline constexpr uint32_t kScreenMatrix = 0x2F7;    // 4 qw, view space to GS space
inline constexpr uint32_t kFog = 0x2FB;             // (low, high, 0, A), (0, 0, 0, B)
inline constexpr uint32_t kStageCommands[3] = {0x2FE, 0x307, 0x310};  // 9 qw each
inline constexpr uint32_t kStageCommandQwords = 9;
inline constexpr uint32_t kLakeClamp = 0x30A;       // A+D CLAMP_1 of the lake bed's wrap mode
inline constexpr uint32_t kScroll = 0x317;          // lake bed: (dx, 0, dz, -); multi-texture: A+D CLAMP_1
inline constexpr uint32_t kInverseScale = 0x319;    // 3 qw, diagonal of 1/scale
inline constexpr uint32_t kLights = 0x31C;          // 8 qw light block
inline constexpr uint32_t kTex0Pairs = 0x324;       // up to 4 A+D TEX0_1 quadwords
inline constexpr uint32_t kMaxTexturePasses = 4;
inline constexpr uint32_t kJoints = 0x329;          // joint matrices, 4 qw each (mesh frames)
// Joint matrices that fit between 0x329 and the viewport matrix at 0x3E4; a
// vertex naming a joint at or past this reads joint 0.
inline constexpr uint32_t kMaxJoints = (0x3E4 - kJoints) / 4;
inline constexpr uint32_t kViewportMatrix = 0x3E4;  // 4 qw
inline constexpr uint32_t kClipBlock = 0x3EF;
inline constexpr uint32_t kStencilMatrix = 0x3F0;   // 4 qw, model space to GS space, extruded
inline constexpr uint32_t kStencilLight = 0x3F4;    // view-space light direction of the volume
inline constexpr uint32_t kTextureOffset = 0x3F5;   // (s, t, 0, 0)
inline constexpr uint32_t kMaterialColour = 0x3F6;  // (r, g, b, a) / 128, or 0..255 for shadows
inline constexpr uint32_t kTangent = 0x3F7;
// The shadow-volume material's two ALPHA_1 settings (A+D quadwords): front
// faces add, back faces subtract. They sit here, in quadwords no one else
// uses, and not over the canonical matrix at 0x3FB.
inline constexpr uint32_t kShadowAlphaFront = 0x3F9;
inline constexpr uint32_t kShadowAlphaBack = 0x3FA;
inline constexpr uint32_t kCanonicalMatrix = 0x3FB;  // 4 qw

// The lake bed's scrolled texture repeats every this many model units; the
// scroll offset the engine keeps runs over (0, 128].
inline constexpr float kScrollPeriod = 128.0f;

// Alternative lighting A (0x1000): the exponent of the highlights.
inline constexpr float kSpecularPower = 16.0f;
// The flat shadow (0x200) moves each projected point this fraction of its
// distance toward the camera, so that it wins the GREATER depth test of its
// material over the ground it lies on without moving on the screen.
inline constexpr float kFlatShadowPull = 1.0f / 1024.0f;
// The light-map pass (0x2000) blends Cd x As (ALPHA_1 A = Cd, B = 0, C = As,
// D = 0): the light map's alpha scales what the base pass drew, 128 = 1.0.
inline constexpr uint64_t kLightMapAlpha = 0x89;
// The pass number (tag bits 20-21) of a light-mapped batch's light-map pass.
inline constexpr uint32_t kLightMapPass = 1;

// ---- GIF tags of a batch image ------------------------------------------------
inline constexpr uint32_t kRegStDesc = 0x2;
inline constexpr uint32_t kRegRgbaqDesc = 0x1;
inline constexpr uint32_t kRegXyzf2Desc = 0x4;
inline constexpr uint32_t kRegXyz2Desc = 0x5;
inline constexpr uint32_t kRegAdDesc = 0xE;
inline constexpr uint32_t kRegNopDesc = 0xF;

// Register lists of the slot layouts the writers use.
inline constexpr uint64_t kRegsColour = 0x41;        // RGBAQ XYZF2
inline constexpr uint64_t kRegsTextured = 0x412;     // ST RGBAQ XYZF2
inline constexpr uint64_t kRegsTexturedExtra = 0x41F2;   // ST NOP RGBAQ XYZF2
inline constexpr uint64_t kRegsColourExtra = 0x41F;      // NOP RGBAQ XYZF2
inline constexpr uint64_t kRegsMultiTexture = 0x41F2E;   // A+D ST NOP RGBAQ XYZF2

// Vertex-weight formats (0x800): the XYZF2 slot holds the position in the
// space of joint j0 and, in its w lane, j0 | j1 << 8; the NOP slot holds the
// position in the space of joint j1 and, in its w lane, j1's weight (float,
// 0 to 1; j0 takes the rest); RGBAQ holds the normal.
constexpr uint32_t PackJoints(uint32_t j0, uint32_t j1) { return (j0 & 0xFF) | (j1 & 0xFF) << 8; }

// GS primitive types and PRIM attribute bits.
inline constexpr uint32_t kPrimPoint = 0, kPrimLine = 1, kPrimLineStrip = 2, kPrimTriangle = 3,
                          kPrimTriStrip = 4, kPrimTriFan = 5, kPrimSprite = 6;
inline constexpr uint32_t kPrimIip = 1u << 3, kPrimTme = 1u << 4, kPrimFge = 1u << 5,
                          kPrimAbe = 1u << 6;

// Bits 16-31 of a GIF tag are not read by the GIF; a batch's first tag uses
// them for what the programs must know of the batch:
//   bits 16-18  texture layers of a multi-texture vertex (0 and 1: one)
//   bits 20-21  cascade pass of the batch (0 base, 1-3 material stage 0-2)
inline constexpr unsigned kLayersShift = 16;
inline constexpr unsigned kPassShift = 20;

struct GifTag {
  uint64_t lo = 0;
  uint64_t hi = 0;

  uint32_t nloop() const { return static_cast<uint32_t>(lo & 0x7FFF); }
  bool eop() const { return (lo >> 15) & 1; }
  bool pre() const { return (lo >> 46) & 1; }
  uint32_t prim() const { return static_cast<uint32_t>((lo >> 47) & 0x7FF); }
  uint32_t flg() const { return static_cast<uint32_t>((lo >> 58) & 3); }
  // NREG 0 means 16.
  uint32_t nreg() const {
    uint32_t n = static_cast<uint32_t>(lo >> 60);
    return n == 0 ? 16 : n;
  }
  uint32_t reg(uint32_t i) const { return static_cast<uint32_t>((hi >> (4 * (i & 15))) & 0xF); }
  uint32_t layers() const {
    uint32_t n = static_cast<uint32_t>((lo >> kLayersShift) & 7);
    return n == 0 ? 1 : n;
  }
  uint32_t pass() const { return static_cast<uint32_t>((lo >> kPassShift) & 3); }
  uint32_t regsLow() const { return static_cast<uint32_t>(hi); }
  uint32_t regsHigh() const { return static_cast<uint32_t>(hi >> 32); }

  void setPrim(uint32_t prim) {
    lo = (lo & ~(uint64_t{0x7FF} << 47)) | uint64_t{prim & 0x7FF} << 47;
  }
};

// A PACKED tag with PRE set.
constexpr GifTag MakeGifTag(uint32_t nloop, bool eop, uint32_t prim, uint32_t nreg, uint64_t regs,
                            uint32_t layers = 0, uint32_t pass = 0) {
  GifTag t;
  t.lo = uint64_t{nloop & 0x7FFF} | uint64_t{eop} << 15 | uint64_t{layers & 7} << kLayersShift |
         uint64_t{pass & 3} << kPassShift | uint64_t{1} << 46 | uint64_t{prim & 0x7FF} << 47 |
         uint64_t{nreg & 0xF} << 60;
  t.hi = regs;
  return t;
}

inline GifTag LoadGifTag(const void* p) {
  GifTag t;
  std::memcpy(&t.lo, p, 8);
  std::memcpy(&t.hi, static_cast<const uint8_t*>(p) + 8, 8);
  return t;
}

inline void StoreGifTag(void* p, const GifTag& t) {
  std::memcpy(p, &t.lo, 8);
  std::memcpy(static_cast<uint8_t*>(p) + 8, &t.hi, 8);
}

// Number of non-zero hexadecimal digits of a register list (the fog meshes
// set NREG from their list this way).
constexpr uint32_t CountRegisterDigits(uint64_t regs) {
  uint32_t n = 0;
  for (; regs != 0; regs >>= 4) n += (regs & 0xF) != 0 ? 1 : 0;
  return n;
}

// ---- VIF codes of a batch ---------------------------------------------------
inline constexpr uint32_t kVifNop = 0x00000000;
inline constexpr uint32_t kVifStcycl44 = 0x01000404;
inline constexpr uint32_t kVifMscnt = 0x17000000;
constexpr uint32_t BatchUnpack(uint32_t qwords) {
  return 0x6C000000u | (qwords & 0xFF) << 16 | 0x8000u;  // V4-32, TOPS-relative, at 0
}

// ---- The GIF-tag walk of the fog meshes -------------------------------------
enum class WalkStatus : uint8_t {
  kOk,            // ended at a RET tag or a tag of quadword count 0
  kOutOfBounds,   // a tag, an UNPACK or a GIF tag would leave the block
  kNoEop,         // the GIF tags of an UNPACK never reached EOP inside it
};

// Walks the model data [data, data + size) as the lake fog meshes do: every
// DMA tag from the first up to a later RET (or a tag of count 0); inside each tag's quadwords a
// quadword whose last word is a VIF code with NUM n, n quadwords of GIF
// packet and one more quadword; for each GIF tag of the packet up to the
// one with EOP, `visit(uint8_t* tag)` (tags may be rewritten; the step to
// the next tag uses the NREG read before the visit). Every step is checked
// against the block first: nothing outside [data, data + size) is read or
// handed out, and the GIF tags of an UNPACK, with their data, must stay
// inside its n quadwords. A caller that rewrites should walk once with a no-op visitor
// and rewrite only when that walk ends kOk.
template <class Visit>
WalkStatus WalkModelGifTags(uint8_t* data, std::size_t size, Visit&& visit) {
  constexpr std::size_t kQ = 16;
  // Every step moves forward, so the walk ends within the block.
  std::size_t pos = 0;
  for (bool first = true;; first = false) {
    if (size < kQ || pos > size - kQ) return WalkStatus::kOutOfBounds;
    uint32_t tagWord;
    std::memcpy(&tagWord, data + pos, 4);
    const uint32_t qwc = tagWord & 0xFFFF;
    const uint32_t id = (tagWord >> 28) & 7;
    if ((!first && id == 6) || qwc == 0) return WalkStatus::kOk;
    const std::size_t begin = pos + kQ;
    const std::size_t end = begin + std::size_t{qwc} * kQ;
    if (end > size) return WalkStatus::kOutOfBounds;
    std::size_t q = begin;
    while (q < end) {
      uint32_t code;
      std::memcpy(&code, data + q + 12, 4);
      const std::size_t num = (code >> 16) & 0xFF;
      const std::size_t unpacked = q + kQ;
      const std::size_t unpackedEnd = unpacked + num * kQ;
      if (unpackedEnd + kQ > end) return WalkStatus::kOutOfBounds;
      std::size_t t = unpacked;
      for (;;) {
        if (t + kQ > unpackedEnd) return WalkStatus::kNoEop;
        const GifTag tag = LoadGifTag(data + t);
        const std::size_t next = t + kQ * (1 + std::size_t{tag.nloop()} * tag.nreg());
        if (next > unpackedEnd) return WalkStatus::kOutOfBounds;
        visit(data + t);
        if (tag.eop()) break;
        t = next;
      }
      q = unpackedEnd + kQ;
    }
    pos = end;
  }
}

}  // namespace platform::gs::meshdata
