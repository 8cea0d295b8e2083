/*
 * Turns a mesh model into the bytes of a PS2MESH block, damages such blocks, and makes sample
 * geometry. WriteMeshImage asks MeshLayoutOf which register slots a vertex fills and SplitOf how a
 * run may be cut, then appends the header, the batches of each pass and a closing RET.
 * BreakMeshImage finds its targets by walking the DMA tags, so it depends on the exact quadword
 * order the writer uses. The geometry functions return vertices in the shape of MeshModel's runs
 * field, and the caller picks the matching primitive.
 */
#include "lib/meshwriter.h"

#include <cstring>
#include <stdexcept>

namespace tools {
namespace md = platform::gs::meshdata;

namespace {

void Put32(std::vector<uint8_t>& b, std::size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const std::vector<uint8_t>& b, std::size_t off) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{b.at(off + static_cast<std::size_t>(i))} << (8 * i);
  return v;
}
void PutF(std::vector<uint8_t>& b, std::size_t off, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  Put32(b, off, u);
}
void PutQw(std::vector<uint8_t>& b, uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
  const std::size_t at = b.size();
  b.resize(at + 16);
  Put32(b, at, x);
  Put32(b, at + 4, y);
  Put32(b, at + 8, z);
  Put32(b, at + 12, w);
}
void PutQwF(std::vector<uint8_t>& b, float x, float y, float z, float w) {
  const std::size_t at = b.size();
  b.resize(at + 16);
  PutF(b, at, x);
  PutF(b, at + 4, y);
  PutF(b, at + 8, z);
  PutF(b, at + 12, w);
}

bool IsShadow(uint32_t f) { return f == 0x80 || f == 0x100 || f == 0x400 || f == 0x200; }
bool IsWeighted(uint32_t f) { return (f & 0x800) != 0; }
bool IsLightMap(uint32_t f) { return f == 0x2000; }
// Vertex-colour formats that also need a normal (lit or alternative lighting).
bool VcWithNormal(uint32_t f) {
  // Format 4 qualifies and 6 does not, but 0x1006 does, since bit 0x1000 or 0x4000 overrides bit
  // 2.
  return (f & 4) != 0 && f != 0x4000000 && ((f & 2) == 0 || (f & (0x1000 | 0x4000)) != 0);
}
bool IsCascade(uint32_t f) { return (f & (0x8000 | 0x10000 | 0x20000 | 0x40000)) != 0; }

// Vertices per batch step: how a run splits so that each batch starts a
// primitive afresh with the winding the whole run has.
struct Split {
  uint32_t multiple;  // a batch holds a multiple of this many vertices
  uint32_t overlap;   // vertices repeated at the start of the next batch
};
Split SplitOf(uint32_t prim) {
  switch (prim) {
    case md::kPrimLine:
    case md::kPrimSprite:
      return {2, 0};
    case md::kPrimLineStrip:
      return {1, 1};
    case md::kPrimTriangle:
      return {3, 0};
    case md::kPrimTriStrip:
      // A triangle strip flips its winding with each vertex, so batches start at even vertices and
      // repeat two. With 6 per batch, a run of 10 becomes vertices 0 to 5 and 4 to 9, which keeps
      // all 8 triangles.
      return {2, 2};
    default:
      return {1, 0};  // points; fans are not split
  }
}

}  // namespace

MeshLayout MeshLayoutOf(uint32_t f, bool textured, bool skinned) {
  // The tests run from special to general and the first match wins. A skinned shadow must come
  // before the plain shadow test, which would give it 2 slots and no room for a second position;
  // 0x200 keeps the 2 slots even when skinned.
  if (skinned && IsShadow(f) && f != 0x200) return {md::kRegsColourExtra, 3};
  if (f == 0x4000000 || IsShadow(f)) return {md::kRegsColour, 2};
  if ((f & 0x800000) != 0) {
    return (f & 1) != 0 ? MeshLayout{md::kRegsMultiTexture, 5} : MeshLayout{md::kRegsTexturedExtra, 4};
  }
  if ((f & 1) != 0 || (f & 0x1000000) != 0) return {md::kRegsMultiTexture, 5};
  if (IsLightMap(f)) return {md::kRegsTexturedExtra, 4};
  if (IsWeighted(f)) return textured ? MeshLayout{md::kRegsTexturedExtra, 4} : MeshLayout{md::kRegsColourExtra, 3};
  if (VcWithNormal(f)) return textured ? MeshLayout{md::kRegsTexturedExtra, 4} : MeshLayout{md::kRegsColourExtra, 3};
  return textured ? MeshLayout{md::kRegsTextured, 3} : MeshLayout{md::kRegsColour, 2};
}

std::vector<uint8_t> WriteMeshImage(const MeshModel& m) {
  // The name field runs from byte 16 to 47, so 31 characters leave a closing zero before the word
  // at 48.
  if (m.fileName.size() > 31) throw std::invalid_argument("PS2MESH: file name longer than 31");
  if (m.layers < 1 || m.layers > md::kMaxTexturePasses) throw std::invalid_argument("PS2MESH: 1 to 4 layers");
  const MeshLayout layout = MeshLayoutOf(m.format, m.textured, m.skinned);
  const uint64_t storedRegs = m.storedRegs != 0 ? m.storedRegs : layout.regs;
  const bool vc = (m.format & 4) != 0 || m.format == 0x4000000;
  const bool vcNormal = VcWithNormal(m.format);
  const bool weighted = IsWeighted(m.format) || (m.skinned && layout.regs == md::kRegsColourExtra);
  const bool lightMap = IsLightMap(m.format);
  const uint32_t passes = IsCascade(m.format) ? (m.cascadePasses < 1 ? 1 : (m.cascadePasses > 4 ? 4 : m.cascadePasses))
                                              : (lightMap ? 2 : 1);
  if (weighted) {
    for (const auto& run : m.runs) {
      for (const MeshVertex& v : run) {
        if (v.joints[0] >= md::kMaxJoints || v.joints[1] >= md::kMaxJoints) {
          throw std::invalid_argument("PS2MESH: a joint past the joint block");
        }
      }
    }
  }

  uint32_t prim = m.prim | md::kPrimIip;
  if (layout.regs != md::kRegsColour && layout.regs != md::kRegsColourExtra) prim |= md::kPrimTme;
  if (m.blend) prim |= md::kPrimAbe;

  // Takes the bare m.prim, because SplitOf compares whole values and would send prim with its
  // added flag bits to the default case.
  const Split split = SplitOf(m.prim);
  // One quadword of the batch image is the GIF tag, so the rest is divided among the vertices.
  // Rounding down comes after the caller's limit: a limit of 7 gives a triangle strip 6, while 3
  // gives 2, which is no more than the overlap and is refused because the batches would never
  // advance.
  uint32_t maxV = (md::kMaxBatchImageQwords - 1) / layout.nreg;
  if (m.maxBatchVertices != 0 && m.maxBatchVertices < maxV) maxV = m.maxBatchVertices;
  maxV -= maxV % split.multiple;
  if (maxV <= split.overlap) throw std::invalid_argument("PS2MESH: batches too small to split");

  std::vector<uint8_t> out(kMeshHeaderSize, 0);
  std::memcpy(out.data(), "PS2MESH ", 8);
  out[8] = 0x10;
  std::memcpy(out.data() + 16, m.fileName.data(), m.fileName.size());
  Put32(out, 48, m.convertSwitch);
  Put32(out, 52, m.packetSize);
  Put32(out, 56, m.packedPrim);
  // The box covers pos only, not pos1. The first vertex sets both ends, so a model far from the
  // origin does not get a box stretched to 0; without vertices the box stays all zero.
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  bool anyVertex = false;
  for (const auto& run : m.runs) {
    for (const MeshVertex& v : run) {
      for (int a = 0; a < 3; ++a) {
        if (!anyVertex || v.pos[a] < lo[a]) lo[a] = v.pos[a];
        if (!anyVertex || v.pos[a] > hi[a]) hi[a] = v.pos[a];
      }
      anyVertex = true;
    }
  }
  for (int a = 0; a < 3; ++a) {
    PutF(out, 60 + 4 * static_cast<std::size_t>(a), lo[a]);
    PutF(out, 72 + 4 * static_cast<std::size_t>(a), hi[a]);
  }

  for (uint32_t pass = 0; pass < passes; ++pass) {
    for (const auto& run : m.runs) {
      const std::size_t n = run.size();
      std::size_t start = 0;
      while (start < n) {
        const std::size_t count = (n - start) < maxV ? (n - start) : maxV;
        // An image is the GIF tag plus the vertex slots, and the CNT tag also counts the UNPACK
        // quadword before it and the MSCNT quadword after it. For 4 vertices of 3 slots the image
        // is 13 and the CNT length 15.
        const uint32_t image = 1 + static_cast<uint32_t>(count) * layout.nreg;
        PutQw(out, 0x10000000u | (image + 2), 0, md::kVifNop, md::kVifNop);  // CNT
        PutQw(out, md::kVifStcycl44, md::kVifNop, md::kVifNop, md::BatchUnpack(image));
        const md::GifTag tag = md::MakeGifTag(static_cast<uint32_t>(count), true, prim, layout.nreg & 0xF,
                                              storedRegs, m.layers, pass);
        PutQw(out, static_cast<uint32_t>(tag.lo), static_cast<uint32_t>(tag.lo >> 32),
              static_cast<uint32_t>(tag.hi), static_cast<uint32_t>(tag.hi >> 32));
        for (std::size_t i = start; i < start + count; ++i) {
          const MeshVertex& v = run[i];
          for (uint32_t r = 0; r < layout.nreg; ++r) {
            switch ((layout.regs >> (4 * r)) & 0xF) {
              case md::kRegStDesc:
                PutQwF(out, v.uv[0], v.uv[1], 0, 0);
                break;
              case md::kRegNopDesc:
                // The GIF discards a NOP slot, which leaves it free to carry the format's extra
                // value to the micro program.
                if (weighted) {
                  PutQwF(out, v.pos1[0], v.pos1[1], v.pos1[2], v.weight1);
                } else if (lightMap) {
                  PutQwF(out, v.uv2[0], v.uv2[1], 0, 0);
                } else if (vcNormal) {
                  PutQwF(out, v.normal[0], v.normal[1], v.normal[2], 0);
                } else {
                  PutQwF(out, v.uv2[0], v.uv2[1], v.uv2[2], v.uv2[3]);
                }
                break;
              case md::kRegRgbaqDesc:
                if (vc) {
                  PutQw(out, v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3]);
                } else {
                  PutQwF(out, v.normal[0], v.normal[1], v.normal[2], 0);
                }
                break;
              case md::kRegXyzf2Desc:
                if (weighted) {
                  PutQwF(out, v.pos[0], v.pos[1], v.pos[2], 0.0f);
                  Put32(out, out.size() - 4, md::PackJoints(v.joints[0], v.joints[1]));
                } else {
                  PutQwF(out, v.pos[0], v.pos[1], v.pos[2], 1.0f);
                }
                break;
              default:  // A+D: the program fills it
                PutQw(out, 0, 0, 0, 0);
                break;
            }
          }
        }
        PutQw(out, md::kVifNop, md::kVifNop, md::kVifNop, md::kVifMscnt);
        // Stops before the step back. Otherwise a triangle strip of 10 in batches of 6 would go
        // from start 4 to 8, send its last two vertices again and stay at 8 forever.
        if (start + count >= n) break;
        start += count - split.overlap;
      }
    }
  }
  // A model without vertices is just the header and this tag, 112 bytes, the smallest block
  // MeshRun::Load accepts.
  PutQw(out, 0x60000000u, 0, 0, 0);  // RET
  return out;
}

std::vector<uint8_t> BreakMeshImage(std::vector<uint8_t> valid, MeshFault fault) {
  // Find the last CNT tag (the one before the closing RET).
  std::size_t pos = kMeshHeaderSize, last = kMeshHeaderSize;
  // Follows the CNT tags, each step skipping the tag and the quadwords it counts, and stops at the
  // RET. The faults in the UNPACK and GIF tags need at least one batch, as without one last is the
  // position of the RET itself.
  while (pos + 16 <= valid.size() && ((Get32(valid, pos) >> 28) & 7) == 1) {
    last = pos;
    pos += 16 * (1 + (Get32(valid, pos) & 0xFFFF));
  }
  const std::size_t ret = pos;
  const std::size_t unpack = last + 16;
  const std::size_t firstGif = kMeshHeaderSize + 32;
  switch (fault) {
    case MeshFault::kBadSignature:
      valid[7] = '!';
      break;
    case MeshFault::kBadVersion:
      valid[8] = 0x11;
      break;
    case MeshFault::kTruncated:
      valid.resize(last + 16 * 3 + 8);
      break;
    case MeshFault::kNoRet:
      valid.resize(ret);
      break;
    case MeshFault::kUnpackPastBlock: {
      const uint32_t code = Get32(valid, unpack + 12);
      Put32(valid, unpack + 12, (code & 0xFF00FFFFu) | 0xFFu << 16);
      break;
    }
    case MeshFault::kGifPastBlock: {
      const std::size_t gif = unpack + 16;
      Put32(valid, gif, (Get32(valid, gif) & ~0xFFFFu) | 0x7FFFu);  // NLOOP max, no EOP
      break;
    }
    case MeshFault::kGifPastUnpack: {
      // Raises NLOOP by one and keeps EOP: 4 vertices become 5, which asks for one vertex of data
      // the UNPACK did not bring.
      const uint32_t lo = Get32(valid, firstGif);
      Put32(valid, firstGif, (lo & ~0x7FFFu) | ((lo & 0x7FFF) + 1));
      break;
    }
    case MeshFault::kZeroTag:
      for (std::size_t i = 0; i < 16; ++i) valid[kMeshHeaderSize + i] = 0;
      break;
  }
  return valid;
}

std::vector<std::vector<MeshVertex>> CubeTriangles() {
  // Faces as (normal, u axis, v axis); corners wound counter-clockwise seen
  // from outside.
  static const float faces[6][3][3] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  std::vector<MeshVertex> tris;
  for (const auto& f : faces) {
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    MeshVertex q[4];
    for (int c = 0; c < 4; ++c) {
      for (int a = 0; a < 3; ++a) {
        // Corner 0 of the +x face is 0.5 * ((1,0,0) - (0,0,-1) - (0,1,0)), or (0.5, -0.5, 0.5).
        // For each face u cross v equals the normal, and the outward winding depends on that.
        q[c].pos[a] = 0.5f * (f[0][a] + corner[c][0] * f[1][a] + corner[c][1] * f[2][a]);
        q[c].normal[a] = f[0][a];
      }
      q[c].uv[0] = 0.5f + 0.5f * corner[c][0];
      q[c].uv[1] = 0.5f - 0.5f * corner[c][1];
      q[c].rgba[0] = static_cast<uint8_t>(64 + 48 * c);
      q[c].rgba[1] = 128;
      q[c].rgba[2] = static_cast<uint8_t>(200 - 40 * c);
      q[c].rgba[3] = 128;
    }
    // Both triangles share the diagonal from 0 to 2. The 36 vertices form a single run that needs
    // kPrimTriangle, not MeshModel's default strip.
    for (int i : {0, 1, 2, 0, 2, 3}) tris.push_back(q[i]);
  }
  return {tris};
}

std::vector<std::vector<MeshVertex>> GridStrips(int n, float size) {
  std::vector<std::vector<MeshVertex>> runs;
  const float step = size / static_cast<float>(n);
  for (int row = 0; row < n; ++row) {
    std::vector<MeshVertex> strip;
    for (int col = 0; col <= n; ++col) {
      for (int k = 0; k < 2; ++k) {
        // Near row first, then far (smaller z): counter-clockwise from above.
        MeshVertex v;
        // The first of each pair has the smaller z: with n 2 and size 2, row 0 sends z 0 and then
        // z 1. Swapping them would turn the strip to face down.
        const int r = row + (k == 0 ? 1 : 0);
        v.pos[0] = static_cast<float>(col) * step - 0.5f * size;
        v.pos[1] = 0.0f;
        v.pos[2] = 0.5f * size - static_cast<float>(r) * step;
        v.normal[0] = 0;
        v.normal[1] = 1;
        v.normal[2] = 0;
        v.uv[0] = static_cast<float>(col) / static_cast<float>(n);
        v.uv[1] = static_cast<float>(r) / static_cast<float>(n);
        v.uv2[0] = v.uv[0] * 4.0f;
        v.uv2[1] = v.uv[1] * 4.0f;
        v.rgba[0] = static_cast<uint8_t>(40 + (col * 80) / (n == 0 ? 1 : n));
        v.rgba[1] = static_cast<uint8_t>(60 + (r * 60) / (n == 0 ? 1 : n));
        v.rgba[2] = 100;
        v.rgba[3] = 128;
        strip.push_back(v);
      }
    }
    runs.push_back(std::move(strip));
  }
  return runs;
}

std::vector<std::vector<MeshVertex>> SkinnedRibbon(int segments) {
  std::vector<MeshVertex> strip;
  const int n = segments < 1 ? 1 : segments;
  for (int i = 0; i <= n; ++i) {
    const float x = -2.0f + 4.0f * static_cast<float>(i) / static_cast<float>(n);
    for (int k = 0; k < 2; ++k) {
      MeshVertex v;
      v.pos[0] = x;
      v.pos[1] = k == 0 ? -0.25f : 0.25f;
      v.pos[2] = 0.0f;
      v.normal[0] = 0;
      v.normal[1] = 0;
      v.normal[2] = 1;
      v.uv[0] = static_cast<float>(i) / static_cast<float>(n);
      v.uv[1] = static_cast<float>(k);
      // The weight rises from 0 at x -0.5 to 1 at x 0.5, so 8 segments put a vertex pair at x 0
      // with weight 0.5. One segment has pairs only at -2 and 2, and then no vertex blends.
      float w = (x + 0.5f) / 1.0f;
      w = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
      v.joints[0] = 0;
      v.joints[1] = 1;
      v.weight1 = w;
      for (int a = 0; a < 3; ++a) v.pos1[a] = v.pos[a];
      strip.push_back(v);
    }
  }
  return {strip};
}

}  // namespace tools
