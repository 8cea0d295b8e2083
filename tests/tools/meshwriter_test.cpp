// The "PS2MESH " writer, the bounded walk of model data that the lake fog
// meshes rewrite, and the sample chunk file.
#include "lib/meshwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/gfxsamples.h"
#include "platform/gs/vuprograms/meshdata.h"

namespace {

namespace md = platform::gs::meshdata;
using tools::MeshFault;
using tools::MeshModel;

// Reads a little-endian word byte by byte, whatever the host's byte order or the offset's
// alignment. `at` throws when the offset is past the end, so a short image fails the test instead
// of reading stray memory.
uint32_t U32(const std::vector<uint8_t>& b, std::size_t o) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{b.at(o + static_cast<std::size_t>(i))} << (8 * i);
  return v;
}
// Copies the bits rather than casting the pointer, which would break the aliasing rules.
float F32(const std::vector<uint8_t>& b, std::size_t o) {
  const uint32_t u = U32(b, o);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// What one packet's GIF tag says: `nloop` vertices of `nreg` registers each, with the register
// list in `regs`. `pass` and `layers` are taken from bits 20..21 and 16..18 of the tag's low half.
struct Batch {
  uint32_t image;  // unpacked quadwords
  uint32_t nloop, nreg, pass, layers;
  uint64_t regs;
};

// Reads the model data as the VIF would: CNT tags, each [VIF qword ending in
// UNPACK][image][MSCNT qword], a RET at the end. Empty on any inconsistency.
std::vector<Batch> ReadBatches(const std::vector<uint8_t>& b) {
  std::vector<Batch> out;
  std::size_t pos = tools::kMeshHeaderSize;
  for (;;) {
    if (pos + 16 > b.size()) return {};
    const uint32_t tag = U32(b, pos);
    // RET counts only as the very last quadword; bytes left after it make the whole image
    // inconsistent.
    if (tag == 0x60000000u) return pos + 16 == b.size() ? out : std::vector<Batch>{};
    if ((tag >> 28) != 1) return {};
    // The quadword count leaves out the DMA tag itself, hence the extra 16 bytes when finding the
    // end.
    const std::size_t qwc = tag & 0xFFFF;
    const std::size_t end = pos + 16 + 16 * qwc;
    if (end > b.size()) return {};
    const uint32_t code = U32(b, pos + 16 + 12);
    // The mask drops bits 16..23, which hold the number of quadwords to unpack and differ from
    // batch to batch.
    if ((code & 0xFF00FFFF) != 0x6C008000u) return {};
    Batch bt;
    bt.image = (code >> 16) & 0xFF;
    // Besides the image, the packet holds the VIF quadword before it and the MSCNT quadword after
    // it. A batch of 36 vertices with 3 registers has an image of 1 + 108 = 109 and a count of
    // 111.
    if (qwc != bt.image + 2 || U32(b, end - 4) != 0x17000000u) return {};
    const std::size_t gif = pos + 32;
    const uint64_t lo = U32(b, gif) | uint64_t{U32(b, gif + 4)} << 32;
    bt.regs = U32(b, gif + 8) | uint64_t{U32(b, gif + 12)} << 32;
    bt.nloop = lo & 0x7FFF;
    bt.nreg = static_cast<uint32_t>(lo >> 60);
    bt.pass = (lo >> 20) & 3;
    bt.layers = (lo >> 16) & 7;
    // EOP (bit 15) and PRE (bit 46) must both be set, and the image must be exactly the GIF tag
    // plus one quadword for each register of each vertex.
    if (((lo >> 15) & 1) == 0 || ((lo >> 46) & 1) == 0 || 1 + bt.nloop * bt.nreg != bt.image) return {};
    out.push_back(bt);
    pos = end;
  }
}

// A cube as separate triangles, 12 of them, so 36 vertices. The tests vary the format, and where
// needed the texture flag or pass count, on top of it.
MeshModel Cube(uint32_t format) {
  MeshModel m;
  m.fileName = "cube.mdl";
  m.format = format;
  m.prim = md::kPrimTriangle;
  m.runs = tools::CubeTriangles();
  return m;
}

// Checks which register list each format gives. Format 0x800 appears twice because its list also
// depends on whether the mesh is textured.
TEST(MeshWriter, HeaderAndBatchesParseBackForEveryLayout) {
  struct Case {
    uint32_t format;
    bool textured;
    uint64_t regs;
    uint32_t nreg;
  } cases[] = {
      {0x0, true, md::kRegsTextured, 3},           {0x2, false, md::kRegsColour, 2},
      {0x6, true, md::kRegsTextured, 3},           {0x80000E, true, md::kRegsTexturedExtra, 4},
      {0x80000F, true, md::kRegsMultiTexture, 5},  {0x1000009, true, md::kRegsMultiTexture, 5},
      {0x400, false, md::kRegsColour, 2},          {0x4000000, false, md::kRegsColour, 2},
      {0x200, false, md::kRegsColour, 2},          {0x1000, true, md::kRegsTextured, 3},
      {0x4006, true, md::kRegsTexturedExtra, 4},   {0x800, true, md::kRegsTexturedExtra, 4},
      {0x800, false, md::kRegsColourExtra, 3},
  };
  for (const Case& c : cases) {
    MeshModel m = Cube(c.format);
    m.textured = c.textured;
    const std::vector<uint8_t> b = tools::WriteMeshImage(m);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 8), "PS2MESH ");
    EXPECT_EQ(b[8], 0x10);
    EXPECT_EQ(U32(b, 12), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 16), "cube.mdl");
    // The bounding box: three floats for the least corner from offset 60, three for the greatest
    // from 72.
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(F32(b, 60 + 4 * static_cast<std::size_t>(a)), -0.5f);
      EXPECT_EQ(F32(b, 72 + 4 * static_cast<std::size_t>(a)), 0.5f);
    }
    EXPECT_EQ(b.size() % 16, 0u);
    const std::vector<Batch> batches = ReadBatches(b);
    // Checked with ASSERT because the first batch is used next, and ReadBatches returns nothing
    // when the image is inconsistent.
    ASSERT_EQ(batches.size(), 1u) << std::hex << c.format;
    EXPECT_EQ(batches[0].nloop, 36u);
    EXPECT_EQ(batches[0].regs, c.regs);
    EXPECT_EQ(batches[0].nreg, c.nreg);
  }
  // The light map sends every batch twice: base pass, then light-map pass.
  const std::vector<Batch> lightMap = ReadBatches(tools::WriteMeshImage(Cube(0x2000)));
  ASSERT_EQ(lightMap.size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lightMap[i].regs, md::kRegsTexturedExtra);
    EXPECT_EQ(lightMap[i].pass, i);
  }
}

TEST(MeshWriter, LongRunsSplitIntoBatchesThatFitOneUnpack) {
  MeshModel m;
  m.fileName = "grid";
  m.format = 0x1000009;
  m.runs = tools::GridStrips(1, 1.0f);
  // Only the length matters here, so the strip is filled up with copies of its first vertex.
  m.runs[0].resize(400, m.runs[0][0]);
  m.layers = 3;
  const std::vector<Batch> batches = ReadBatches(tools::WriteMeshImage(m));
  // Five registers a vertex: 50 vertices (an even number) a batch, each
  // batch after the first repeating two.
  uint32_t drawn = 0;
  for (const Batch& bt : batches) {
    EXPECT_LE(bt.image, md::kMaxBatchImageQwords);
    EXPECT_EQ(bt.layers, 3u);
    // A strip of n vertices draws n - 2 triangles, and the two repeated vertices carry the strip
    // over each cut. The first batch takes 50 vertices and the later ones 48 new each: eight
    // batches cover 386, the ninth takes the last 14 plus 2 repeated. That gives 8 * 48 + 14 = 398
    // triangles, the same as 400 vertices uncut.
    drawn += bt.nloop - 2;  // triangles of the strip
  }
  EXPECT_EQ(batches.size(), 9u);
  EXPECT_EQ(drawn, 398u);

  // Cascade formats repeat the batches once per pass, pass by pass.
  MeshModel c = Cube(0x20000);
  c.cascadePasses = 3;
  const std::vector<Batch> passes = ReadBatches(tools::WriteMeshImage(c));
  ASSERT_EQ(passes.size(), 3u);
  for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(passes[p].pass, p);
}

// Rewrites the register list in place as the lake fog meshes do, then walks broken copies of the
// same data to check that the bounds hold.
TEST(MeshWriterWalk, FogMeshRewriteVisitsEveryTagAndStaysInsideTheBlock) {
  MeshModel m;
  m.fileName = "lake";
  m.format = 0x80000F;
  m.runs = tools::GridStrips(3, 8.0f);
  m.layers = 2;
  m.maxBatchVertices = 4;
  m.storedRegs = 0x41F2A;  // as a converter might leave it: rewritten at construction
  std::vector<uint8_t> b = tools::WriteMeshImage(m);
  const std::size_t batches = ReadBatches(b).size();
  ASSERT_EQ(batches, 9u);  // 8-vertex strips in steps of 4 with 2 repeated
  // The walk takes the model data alone, so the file header is skipped and its size taken off.
  uint8_t* data = b.data() + tools::kMeshHeaderSize;
  const std::size_t size = b.size() - tools::kMeshHeaderSize;
  std::size_t visits = 0, rewritten = 0;
  // Changes a tag only if its low register word is not yet the wanted one, so running it again
  // over the same data is harmless.
  auto rewrite = [&](uint8_t* tag) {
    ++visits;
    md::GifTag t = md::LoadGifTag(tag);
    if (t.regsLow() != 0x41F2E) {
      t.hi = 0x41F2E | uint64_t{0x44} << 32;
      // The top four bits of the low half hold the register count and must agree with the new
      // list: 0x41F2E has five digits, so five registers a vertex.
      t.lo = (t.lo & ~(uint64_t{0xF} << 60)) | uint64_t{md::CountRegisterDigits(0x41F2E)} << 60;
      md::StoreGifTag(tag, t);
      ++rewritten;
    }
  };
  ASSERT_EQ(md::WalkModelGifTags(data, size, rewrite), md::WalkStatus::kOk);
  EXPECT_EQ(visits, batches);
  EXPECT_EQ(rewritten, batches);
  // A second construction over the same header finds the tags rewritten.
  visits = rewritten = 0;
  ASSERT_EQ(md::WalkModelGifTags(data, size, rewrite), md::WalkStatus::kOk);
  EXPECT_EQ(rewritten, 0u);
  for (const Batch& bt : ReadBatches(b)) EXPECT_EQ(bt.regs, 0x41F2E | uint64_t{0x44} << 32);

  // Broken model data: the walk reports it without touching anything
  // outside the block (the sanitiser builds check the reads).
  const std::vector<uint8_t> valid = tools::WriteMeshImage(m);
  struct Case {
    MeshFault fault;
    md::WalkStatus status;
  } cases[] = {
      {MeshFault::kTruncated, md::WalkStatus::kOutOfBounds},
      {MeshFault::kNoRet, md::WalkStatus::kOutOfBounds},
      {MeshFault::kUnpackPastBlock, md::WalkStatus::kOutOfBounds},
      {MeshFault::kGifPastBlock, md::WalkStatus::kOutOfBounds},
      {MeshFault::kGifPastUnpack, md::WalkStatus::kOutOfBounds},
      {MeshFault::kZeroTag, md::WalkStatus::kOk},  // a tag of count 0 ends the walk
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> broken = tools::BreakMeshImage(valid, c.fault);
    // The model data gets a buffer of exactly its own size, so a read past its end leaves the
    // allocation and a sanitiser can catch it.
    std::vector<uint8_t> data2(broken.begin() + tools::kMeshHeaderSize, broken.end());
    std::size_t n = 0;
    EXPECT_EQ(md::WalkModelGifTags(data2.data(), data2.size(), [&](uint8_t*) { ++n; }), c.status)
        << static_cast<int>(c.fault);
    // ReadBatches is stricter than the walk: it wants a RET at the very end, so it refuses even
    // the zero tag at which the walk stops with kOk.
    EXPECT_TRUE(ReadBatches(broken).empty() || c.fault == MeshFault::kBadSignature) << static_cast<int>(c.fault);
  }
  // A GIF tag without EOP as the last thing of its UNPACK.
  std::vector<uint8_t> noEop = valid;
  // The first GIF tag comes after a 16-byte DMA tag and a 16-byte VIF quadword. EOP is bit 15 of
  // the tag, so clearing the top bit of its second byte removes it.
  const std::size_t gif = tools::kMeshHeaderSize + 32;
  noEop[gif + 1] &= 0x7F;
  EXPECT_EQ(md::WalkModelGifTags(noEop.data() + 96, noEop.size() - 96, [](uint8_t*) {}),
            md::WalkStatus::kNoEop);
  // Eight bytes cannot hold even one DMA tag.
  EXPECT_EQ(md::WalkModelGifTags(noEop.data(), 8, [](uint8_t*) {}), md::WalkStatus::kOutOfBounds);
}

TEST(GfxSamples, ChunkFileHoldsEverySampleAligned) {
  const std::vector<uint8_t> f = tools::GfxSampleChunkFile();
  ASSERT_GE(f.size(), 32u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), 4), "CHK ");
  EXPECT_EQ(U32(f, 12), f.size());
  std::vector<std::string> labels;
  std::size_t pos = 16;
  for (;;) {
    ASSERT_LE(pos + 16, f.size());
    std::string name(reinterpret_cast<const char*>(f.data() + pos), 8);
    // Labels shorter than eight characters are padded with zeros, so the name is cut at the first
    // one; a full eight, as in CHUNKEND, stays whole.
    name.resize(std::strlen(name.c_str()));
    const uint32_t total = U32(f, pos + 8);
    // The end tag has no data and must be the last 16 bytes of the file.
    if (name == "CHUNKEND") {
      EXPECT_EQ(pos + 16, f.size());
      break;
    }
    // The total includes the block's own tag. As a multiple of 16 it keeps the next tag, and the
    // data after it, on a 16-byte boundary from the start of the file.
    ASSERT_EQ(total % 16, 0u);
    ASSERT_LE(pos + total, f.size());
    const uint32_t dataSize = U32(f, pos + 12);
    // The data size leaves out both the tag and the padding, so it may be smaller than the room in
    // the block.
    EXPECT_LE(16 + dataSize, total);
    const std::string magic(reinterpret_cast<const char*>(f.data() + pos + 16), 6);
    EXPECT_TRUE(magic == "PS2TEX" || magic == "PS2MES") << name;
    labels.push_back(name);
    pos += total;
  }
  EXPECT_EQ(labels.size(), tools::SampleTextureBlocks().size() + tools::SampleMeshBlocks().size());

  // A local type is enough here: AddGfxSampleFiles is used with a vector of any element that has
  // this name and data.
  struct File {
    std::string name;
    std::vector<uint8_t> data;
  };
  std::vector<File> files;
  tools::AddGfxSampleFiles(files);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "GFXSMPL.CHK");
  EXPECT_EQ(files[0].data, f);
}

}  // namespace

namespace {

TEST(GfxSamples, FuzzSeedsAreWrittenAndTheValidOnesWalk) {
  const std::string dir = std::string(ENGINE_BINARY_DIR) + "/gfxseeds_test";
  // Seeds left by an earlier run would be counted below.
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(tools::WriteGfxSeeds(dir));
  std::size_t walked = 0, programs = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/meshwalk")) {
    // Seeds made broken on purpose are left out, since the walk need not accept them.
    if (e.path().filename().string().find("_broken") != std::string::npos) continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(md::WalkModelGifTags(data.data(), data.size(), [](uint8_t*) {}), md::WalkStatus::kOk) << e.path();
    ++walked;
  }
  for (const auto& e : std::filesystem::directory_iterator(dir + "/meshprogram")) {
    EXPECT_EQ(std::filesystem::file_size(e.path()), 3u + 16384u);
    ++programs;
  }
  EXPECT_EQ(walked, tools::SampleMeshBlocks().size());
  // There is one program seed for each valid walk seed.
  EXPECT_EQ(programs, walked);
  std::size_t clips = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/meshclip")) {
    // Each of these seeds is 15 bytes followed by whole groups of 20.
    EXPECT_EQ((std::filesystem::file_size(e.path()) - 15) % 20, 0u) << e.path();
    ++clips;
  }
  EXPECT_EQ(clips, 4u);
  std::filesystem::remove_all(dir);
}

}  // namespace
