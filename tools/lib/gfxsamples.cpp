/*
 * Builds sample textures and meshes in memory, packs them into one chunk file, and derives fuzz
 * inputs from the meshes and from hand-placed vertices. MeshSamples is the one source of both the
 * mesh blocks and their formats; it is rebuilt in the same order on each call, and WriteGfxSeeds
 * relies on that to pair the two lists by index. WrapChunkFile puts the tags around the finished
 * images. The seed writer uses a mesh image in three ways: without its header, damaged and then
 * without its header, and as the first batch inside a VU1 memory image.
 */
#include "lib/gfxsamples.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <fstream>

#include "lib/meshwriter.h"
#include "lib/texwriter.h"
#include "platform/gs/microprogram_ids.h"
#include "platform/gs/vuprograms/meshdata.h"

namespace tools {
namespace md = platform::gs::meshdata;

namespace {

// Stores the low byte first whatever the host's byte order. A field that ends past the vector
// grows it with zeros, so an offset equal to the size appends; ClipSeed builds its whole vertex
// list that way.
void Put32(std::vector<uint8_t>& b, std::size_t off, uint32_t v) {
  if (b.size() < off + 4) b.resize(off + 4, 0);
  for (int i = 0; i < 4; ++i) b[off + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The colours follow from the index alone, so each run gives the same palette. Red is the low byte
// and alpha, fixed at 0x80, the top one: entry 0 is r 0, g 40, b 255, which packs to 0x80FF2800.
// Blue wraps below zero, so entry 20 gets 251.
std::vector<uint32_t> Colours(std::size_t n) {
  std::vector<uint32_t> c(n);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t r = static_cast<uint32_t>((i * 37) & 0xFF);
    const uint32_t g = static_cast<uint32_t>((i * 91 + 40) & 0xFF);
    const uint32_t b = static_cast<uint32_t>((255 - i * 13) & 0xFF);
    c[i] = r | g << 8 | b << 16 | 0x80u << 24;
  }
  return c;
}

MeshModel Model(const std::string& name, uint32_t format, std::vector<std::vector<MeshVertex>> runs,
                uint32_t prim, bool textured = true, uint32_t layers = 1) {
  MeshModel m;
  m.fileName = name;
  m.format = format;
  m.runs = std::move(runs);
  m.prim = prim;
  m.textured = textured;
  m.layers = layers;
  return m;
}

struct MeshSample {
  const char* label;
  MeshModel model;
};

// The order matters: SampleMeshBlocks and SampleMeshFormats each call this, and entry i of one
// must describe entry i of the other. The sixteen line points keep their colours within a byte,
// red falling from 255 to 105 and green rising from 0 to 240.
std::vector<MeshSample> MeshSamples() {
  const uint32_t tri = md::kPrimTriangle;
  const uint32_t strip = md::kPrimTriStrip;
  std::vector<MeshVertex> line;
  for (int i = 0; i < 16; ++i) {
    MeshVertex v;
    v.pos[0] = static_cast<float>(i) * 0.25f;
    v.pos[1] = 0.1f * static_cast<float>(i % 3);
    v.rgba[0] = static_cast<uint8_t>(255 - 10 * i);
    v.rgba[1] = static_cast<uint8_t>(16 * i);
    line.push_back(v);
  }
  // A label serves as the chunk block name and as the seed's file name, so it must be unique and
  // no longer than 8 characters; MSLAKEMT just fits. The format must agree with the arguments
  // after it: the two samples with two layers are the ones whose format has bit 0 set.
  return {
      {"MSLITTEX", Model("mdl_littex.mdl", 0x0, CubeTriangles(), tri)},
      {"MSUNLIT", Model("mdl_unlit.mdl", 0x2, CubeTriangles(), tri)},
      {"MSVCOL", Model("mdl_vcol.mdl", 0x6, CubeTriangles(), tri)},
      {"MSCLIP", Model("mdl_clip.mdl", 0xE, GridStrips(8, 16.0f), strip)},
      {"MSFOGLIT", Model("mdl_foglit.mdl", 0x8, CubeTriangles(), tri, false)},
      {"MSBCULL", Model("mdl_bcull.mdl", 0x16, CubeTriangles(), tri)},
      {"MSFCULL", Model("mdl_fcull.mdl", 0x26, CubeTriangles(), tri)},
      {"MSNFOG", Model("mdl_nofog.mdl", 0x5E, GridStrips(4, 8.0f), strip)},
      {"MSLAKE", Model("mdl_lakebed.mdl", 0x80000E, GridStrips(24, 96.0f), strip)},
      {"MSLAKEMT", Model("mdl_lakebedmt.mdl", 0x80000F, GridStrips(8, 32.0f), strip, true, 2)},
      {"MSMTEX", Model("mdl_multitex.mdl", 0x1000009, GridStrips(6, 12.0f), strip, true, 2)},
      {"MSCASENV", Model("mdl_cascenv.mdl", 0x10000, CubeTriangles(), tri)},
      {"MSSHADOW", Model("mdl_shadow.mdl", 0x400, CubeTriangles(), tri, false)},
      {"MSLINE", Model("mdl_line.mdl", 0x4000000, {line}, md::kPrimLineStrip, false)},
      {"MSFLATSH", Model("mdl_flatshadow.mdl", 0x200, CubeTriangles(), tri, false)},
      {"MSALTA", Model("mdl_alta.mdl", 0x1000, CubeTriangles(), tri)},
      {"MSALTANL", Model("mdl_altanolight.mdl", 0x1002, CubeTriangles(), tri)},
      {"MSALTB", Model("mdl_altb.mdl", 0x4000, CubeTriangles(), tri)},
      {"MSALTB2", Model("mdl_altbopt2.mdl", 0x4002, CubeTriangles(), tri)},
      {"MSALTBVC", Model("mdl_altbvcol.mdl", 0x4006, CubeTriangles(), tri)},
      {"MSLMAP", Model("mdl_lightmap.mdl", 0x2000, GridStrips(8, 16.0f), strip)},
      {"MSWEIGHT", Model("mdl_weight.mdl", 0x800, SkinnedRibbon(8), strip)},
      {"MSCASWT", Model("mdl_cascweight.mdl", 0x8800, SkinnedRibbon(8), strip)},
      {"MSCWENV1", Model("mdl_cwenv1.mdl", 0x10800, SkinnedRibbon(8), strip)},
      {"MSCWENV2", Model("mdl_cwenv2.mdl", 0x20800, SkinnedRibbon(8), strip)},
      {"MSCWENV3", Model("mdl_cwenv3.mdl", 0x40800, SkinnedRibbon(8), strip)},
      {"MSNNWT", Model("mdl_nnweight.mdl", 0x100800, SkinnedRibbon(8), strip)},
  };
}

}  // namespace

std::vector<GfxBlock> SampleTextureBlocks() {
  std::vector<GfxBlock> out;
  auto add = [&](const char* label, const TexImage& img) { out.push_back({label, WriteTexImage(img)}); };
  add("TXCT32", MakePatternTexture("tex_ct32.dsm", kPsmCt32, 64, 64, 3));
  add("TXCT24", MakePatternTexture("tex_ct24.dsm", kPsmCt24, 32, 32, 1));
  add("TXCT16", MakePatternTexture("tex_ct16.dsm", kPsmCt16, 32, 32, 2));
  add("TXCT16S", MakePatternTexture("tex_ct16s.dsm", kPsmCt16s, 32, 32, 1));
  add("TXT8", MakePatternTexture("tex_t8.dsm", kPsmT8, 64, 64, 4));
  // An 8-bit index can select 256 colours and a 4-bit one 16, hence the two palette sizes.
  add("PLT8", MakePalette("pal_t8.dsm", Colours(256)));
  add("TXT4", MakePatternTexture("tex_t4.dsm", kPsmT4, 32, 32, 2));
  add("PLT4", MakePalette("pal_t4.dsm", Colours(16)));
  add("TXT8H", MakePatternTexture("tex_t8h.dsm", kPsmT8h, 32, 32, 1));
  add("TXT4HL", MakePatternTexture("tex_t4hl.dsm", kPsmT4hl, 32, 32, 1));
  add("TXT4HH", MakePatternTexture("tex_t4hh.dsm", kPsmT4hh, 32, 32, 1));
  add("TXT4W", MakePatternTexture("tex_t4wide.dsm", kPsmT4, 256, 128, 1, true));
  add("TXT8W", MakePatternTexture("tex_t8wide.dsm", kPsmT8, 128, 64, 1, true));
  add("TXZ32", MakePatternTexture("tex_z32.dsm", kPsmZ32, 16, 16, 1));
  add("TXZ24", MakePatternTexture("tex_z24.dsm", kPsmZ24, 16, 16, 1));
  add("TXZ16", MakePatternTexture("tex_z16.dsm", kPsmZ16, 16, 16, 1));
  add("TXZ16S", MakePatternTexture("tex_z16s.dsm", kPsmZ16s, 16, 16, 1));
  // Seven levels take 64x64 all the way down: 64, 32, 16, 8, 4, 2, 1.
  add("TXMIP7", MakePatternTexture("tex_mip7.dsm", kPsmCt32, 64, 64, 7));
  add("TXSCROLL", MakePatternTexture("tex_scroll.dsm", kPsmT8, 64, 64, 1));
  return out;
}

std::vector<GfxBlock> SampleMeshBlocks() {
  std::vector<GfxBlock> out;
  for (const MeshSample& s : MeshSamples()) out.push_back({s.label, WriteMeshImage(s.model)});
  return out;
}

std::vector<GfxSampleMesh> SampleMeshFormats() {
  std::vector<GfxSampleMesh> out;
  for (const MeshSample& s : MeshSamples()) out.push_back({s.label, s.model.format});
  return out;
}

// With no blocks the result is still a complete file of 32 bytes, the file tag and the end tag.
std::vector<uint8_t> WrapChunkFile(const std::vector<GfxBlock>& blocks) {
  constexpr std::size_t kTag = 16;
  std::vector<uint8_t> out(kTag, 0);
  std::memcpy(out.data(), "CHK ", 4);
  Put32(out, 4, 16);
  // These bytes state the sizes of the file, block and end tags in turn; ListChunk in inspect.cpp
  // rejects a file where one of them is not 16.
  out[8] = kTag;
  out[9] = kTag;
  out[10] = kTag;
  for (const GfxBlock& b : blocks) {
    const std::size_t tag = out.size();
    // The total covers the tag and the padding, so that stepping by it lands on the next tag. For
    // 20 bytes of data: 16 + 20 + 15 = 51, which rounds down to 48, leaving 12 bytes of zero
    // padding.
    const std::size_t total = (kTag + b.data.size() + 15) / 16 * 16;
    out.resize(tag + total, 0);
    // A label of 8 characters fills the field with no terminator; a shorter one is followed by the
    // zeros from the resize.
    std::memcpy(out.data() + tag, b.label.data(), b.label.size() < 8 ? b.label.size() : 8);
    Put32(out, tag + 8, static_cast<uint32_t>(total));
    Put32(out, tag + 12, static_cast<uint32_t>(b.data.size()));
    std::memcpy(out.data() + tag + kTag, b.data.data(), b.data.size());
  }
  const std::size_t end = out.size();
  out.resize(end + kTag, 0);
  std::memcpy(out.data() + end, "CHUNKEND", 8);
  Put32(out, end + 8, kTag);
  // The file's total size is known only once the end tag is in place, so this field of the first
  // tag is filled last.
  Put32(out, 12, static_cast<uint32_t>(out.size()));
  return out;
}

// Textures come first, then meshes. The loop may move the blocks out because the temporary vector
// lives until the loop ends.
std::vector<uint8_t> GfxSampleChunkFile() {
  std::vector<GfxBlock> blocks = SampleTextureBlocks();
  for (GfxBlock& b : SampleMeshBlocks()) blocks.push_back(std::move(b));
  return WrapChunkFile(blocks);
}

namespace {

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

// Copies the bit pattern instead of converting the value: 1.0f is stored as 0x3F800000.
void PutF(std::vector<uint8_t>& b, std::size_t off, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  Put32(b, off, u);
}

// A VU1 image for the program fuzzer: 3 header bytes (program index, TOP)
// and 16 KB of data memory with the camera blocks of a plain view and the
// first batch of a mesh at 0.
std::vector<uint8_t> ProgramSeed(int index, const std::vector<uint8_t>& mesh) {
  std::vector<uint8_t> seed(3 + 16384, 0);
  seed[0] = static_cast<uint8_t>(index);
  seed[1] = 0;
  seed[2] = 0;
  // Turns a quadword address of VU1 data memory into a byte offset in the seed, past the 3 header
  // bytes: address 2 becomes 3 + 32 = 35.
  auto q = [](uint32_t qaddr) { return 3 + std::size_t{qaddr} * 16; };
  // Ones on the diagonal give an identity rotation; the line after it puts -10 in the z of the
  // last row, which moves the model 10 units along negative z.
  for (int i = 0; i < 4; ++i) PutF(seed, q(md::kModelView + i) + 4 * static_cast<std::size_t>(i), 1.0f);
  PutF(seed, q(md::kModelView + 3) + 8, -10.0f);
  // Screen: x 320, y -224 around 2048, w = view z, depth to 1e6.
  PutF(seed, q(md::kScreenMatrix + 0) + 0, -320.0f);
  PutF(seed, q(md::kScreenMatrix + 1) + 4, 224.0f);
  // With the rows weighted by x, y, z and 1, the 2048 terms are multiplied by z and divided by it
  // again, which leaves a fixed centre. A view point at x 1, z -10 gives (-320 - 20480) / -10 =
  // 2080, 32 to the right of 2048.
  PutF(seed, q(md::kScreenMatrix + 2) + 0, 2048.0f);
  PutF(seed, q(md::kScreenMatrix + 2) + 4, 2048.0f);
  PutF(seed, q(md::kScreenMatrix + 2) + 8, -1000.0f);
  PutF(seed, q(md::kScreenMatrix + 2) + 12, 1.0f);
  PutF(seed, q(md::kScreenMatrix + 3) + 8, 1.0e6f);
  for (int i = 0; i < 3; ++i) PutF(seed, q(md::kInverseScale + i) + 4 * static_cast<std::size_t>(i), 1.0f);
  for (int c = 0; c < 4; ++c) PutF(seed, q(md::kMaterialColour) + 4 * static_cast<std::size_t>(c), 1.0f);
  for (int c = 0; c < 3; ++c) PutF(seed, q(md::kLights) + 4 * static_cast<std::size_t>(c), 64.0f);
  // The first batch image: after the CNT tag and the UNPACK quadword.
  const std::size_t image = kMeshHeaderSize + 32;
  // The UNPACK code is the last word of the quadword just before the batch, so an image no longer
  // than this offset has no batch to copy, and the seed keeps zeros there.
  if (mesh.size() > image) {
    const uint32_t code = uint32_t{mesh[image - 4]} | uint32_t{mesh[image - 3]} << 8 |
                          uint32_t{mesh[image - 2]} << 16 | uint32_t{mesh[image - 1]} << 24;
    // The count is the code's NUM byte, in quadwords: 0x30 means 48 quadwords or 768 bytes. One
    // byte allows at most 255, or 4080 bytes, which stays well inside the 16 KB.
    const std::size_t n = std::size_t{(code >> 16) & 0xFF} * 16;
    if (image + n <= mesh.size()) std::memcpy(seed.data() + 3, mesh.data() + image, n);
  }
  return seed;
}

// An input of the clipping fuzz target (fuzz/meshclip.cpp): the format's
// index among the clipping formats, the primitive's index (triangle, strip,
// fan, line, line strip), mode 0 (the test camera, a model-view translation)
// and the vertices' x, y, z, s, t.
std::vector<uint8_t> ClipSeed(uint8_t format, uint8_t prim, const float translation[3],
                              const std::vector<MeshVertex>& vertices) {
  // The floats start at offset 3, unaligned, three for the translation and five for each vertex,
  // so a triangle makes 3 + 12 + 60 = 75 bytes.
  std::vector<uint8_t> seed = {format, prim, 0};
  auto f = [&seed](float v) { PutF(seed, seed.size(), v); };
  for (int i = 0; i < 3; ++i) f(translation[i]);
  for (const MeshVertex& v : vertices) {
    for (float c : v.pos) f(c);
    f(v.uv[0]);
    f(v.uv[1]);
  }
  return seed;
}

// Texture coordinates are taken from x and z, so the vertices of a clipped edge differ in s and t
// as well as in position.
std::vector<MeshVertex> At(std::initializer_list<std::array<float, 3>> points) {
  std::vector<MeshVertex> out;
  for (const auto& p : points) {
    MeshVertex v;
    for (int i = 0; i < 3; ++i) v.pos[i] = p[static_cast<std::size_t>(i)];
    v.uv[0] = p[0];
    v.uv[1] = p[2];
    out.push_back(v);
  }
  return out;
}

}  // namespace

// After the first failed write, ok stays false and the short circuit skips the later writes, while
// files already written remain.
bool WriteGfxSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path walk = fs::path(dir) / "meshwalk";
  const fs::path prog = fs::path(dir) / "meshprogram";
  fs::create_directories(walk, ec);
  if (ec) return false;
  fs::create_directories(prog, ec);
  if (ec) return false;
  bool ok = true;
  const MeshFault faults[] = {MeshFault::kTruncated,     MeshFault::kNoRet,
                              MeshFault::kUnpackPastBlock, MeshFault::kGifPastBlock,
                              MeshFault::kGifPastUnpack,   MeshFault::kZeroTag};
  for (const GfxBlock& b : SampleMeshBlocks()) {
    const std::vector<uint8_t> data(b.data.begin() + kMeshHeaderSize, b.data.end());
    ok = ok && WriteFile(walk / b.label, data);
    int k = 0;
    for (MeshFault f : faults) {
      // The damage is done on the full image and the header cut afterwards, so that broken and
      // whole seeds start at the same place. The number in the file name is the position in
      // faults: _broken0 is the truncated one, _broken5 the zero tag.
      const std::vector<uint8_t> broken = BreakMeshImage(b.data, f);
      const std::vector<uint8_t> bd(broken.begin() + static_cast<std::ptrdiff_t>(kMeshHeaderSize), broken.end());
      ok = ok && WriteFile(walk / (b.label + "_broken" + std::to_string(k++)), bd);
    }
  }
  const fs::path clip = fs::path(dir) / "meshclip";
  fs::create_directories(clip, ec);
  if (ec) return false;
  const float still[3] = {0, 0, 0}, down[3] = {0, -2, 0};
  // A ground strip under the camera, a triangle through the near plane, one
  // past the guard band, a line through the near plane.
  ok = ok && WriteFile(clip / "ground", ClipSeed(0, 1, down, GridStrips(8, 40.0f)[3]));
  // The vertices lie on both sides of z = 0: two at -5 and one at 5, so two of the three edges
  // cross it at their midpoints.
  ok = ok && WriteFile(clip / "near", ClipSeed(3, 0, still, At({{-1, -1, -5}, {1, -1, -5}, {0, 1, 5}})));
  ok = ok && WriteFile(clip / "guard", ClipSeed(0, 0, still, At({{0, 0, -10}, {100, 0, -10}, {0, 1, -10}})));
  // Primitive index 3 is a line; its ends at z -5 and 5 meet z = 0 at x 0.
  ok = ok && WriteFile(clip / "line", ClipSeed(0, 3, still, At({{-1, 0.5f, -5}, {1, 0.5f, 5}})));
  const std::vector<GfxSampleMesh> formats = SampleMeshFormats();
  const std::vector<GfxBlock> meshes = SampleMeshBlocks();
  // Index i names the same sample in both lists; the format picks the program that the seed's
  // first byte selects.
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    const int index = platform::gs::MeshProgramIndex(formats[i].format);
    ok = ok && WriteFile(prog / meshes[i].label, ProgramSeed(index, meshes[i].data));
  }
  return ok;
}

}  // namespace tools
