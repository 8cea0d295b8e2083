// The chunk container: blocks found by name and in order, and every broken
// image refused with no blocks and a message naming the fault.
#include "system/chunk.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/chunkwriter.h"
#include "system/chunkcracker.h"

namespace {

using tools::Bytes;
using tools::PutU32;

// An image in a 16-aligned buffer, as the loaders give it.
struct Image {
  explicit Image(const Bytes& b) : storage(b.size() + 16), size(static_cast<uint32_t>(b.size())) {
    auto at = reinterpret_cast<uintptr_t>(storage.data());
    data = storage.data() + ((16 - at % 16) % 16);
    std::memcpy(data, b.data(), b.size());
  }
  Bytes storage;
  uint8_t* data;
  uint32_t size;
};

TEST(Chunk, OneBlockLiesRightAfterTheFileTag) {
  Bytes tex(40, 0xAB);
  Image img(tools::ChunkWriter().Add("NOVTEX08", tex).Build());
  Chunk chunk(img.data, img.size);
  ASSERT_TRUE(chunk.IsValid());
  EXPECT_EQ(chunk.GetNumBlocks(), 1u);
  Chunk::ChunkBlock b;
  ASSERT_FALSE(chunk.EnumChunkBlock(true, &b));
  EXPECT_STREQ(b.m_sz8Cc, "NOVTEX08");
  EXPECT_EQ(b.m_lpbyData, img.data + 32);  // tag at 16, data 16 further
  EXPECT_EQ(b.m_nSize, 40u);
  EXPECT_EQ(b.m_nTotalSize, 64u);
  EXPECT_EQ(chunk.GetAlignSize(), 16u);
  EXPECT_EQ(chunk.GetTotalSize(), img.size);
}

TEST(Chunk, FindsBlocksByNameAndEnumeratesThemInOrder) {
  Image img(tools::ChunkWriter().Add("TEX5", Bytes(16, 1)).Add("MESH", Bytes(48, 2)).Add("PAL5", Bytes(3, 3)).Add("MESH", Bytes(1, 4)).Build());
  Chunk chunk(img.data, img.size);
  ASSERT_TRUE(chunk.IsValid());
  Chunk::ChunkBlock b;
  ASSERT_TRUE(chunk.Query("MESH", &b));  // a zero-padded name is found by its text
  EXPECT_EQ(b.m_nSize, 48u);             // the first of two
  EXPECT_EQ(b.m_lpbyData[0], 2);
  ASSERT_TRUE(chunk.Query("PAL5", &b));
  EXPECT_EQ(b.m_lpbyData, img.data + 16 + 32 + 64 + 16);

  Chunk::ChunkBlock untouched{};
  untouched.m_nSize = 1234;
  EXPECT_FALSE(chunk.Query("PAL6", &untouched));
  EXPECT_FALSE(chunk.Query("MES", &untouched));
  EXPECT_FALSE(chunk.Query("MESHX", &untouched));
  EXPECT_EQ(untouched.m_nSize, 1234u);  // a missing name never yields another block

  const char* order[] = {"TEX5", "MESH", "PAL5", "MESH"};
  ASSERT_FALSE(chunk.EnumChunkBlock(true, &b));
  EXPECT_STREQ(b.m_sz8Cc, order[0]);
  for (int i = 1; i < 4; ++i) {
    ASSERT_FALSE(chunk.EnumChunkBlock(false, &b));
    EXPECT_STREQ(b.m_sz8Cc, order[i]);
  }
  EXPECT_TRUE(chunk.EnumChunkBlock(false, &b));  // exhausted
  EXPECT_TRUE(chunk.EnumChunkBlock(false, &b));
  ASSERT_FALSE(chunk.EnumChunkBlock(true, &b));  // restarts
  EXPECT_STREQ(b.m_sz8Cc, "TEX5");

  ChunkCracker cracker(chunk);
  Chunk::ChunkBlock* first = cracker.Query("TEX5");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_nSize, 16u);
  Chunk::ChunkBlock* second = cracker.Query("PAL5");
  EXPECT_EQ(second, first);  // one shared result block
  EXPECT_EQ(first->m_nSize, 3u);
  EXPECT_EQ(cracker.Query("NONE"), nullptr);
}

// The loaders' sorted index answers every name as the list walk does: the
// first block of that exact name, or none (names of every length, bytes
// above 0x7F, which order after letters, a name with bytes after its zero,
// a name longer than any block's).
TEST(Chunk, TheNameIndexFindsWhatQueryFinds) {
  tools::ChunkWriter w;
  for (const char* n : {"MESH", "M", "MESHES01", "\xE9TE", "ZZZZZZZZ", "MESH", "AB", "MESHES0", "ABQQ"}) w.Add(n, Bytes(4, 0));
  Bytes file = w.Build();
  // The last block's name becomes "AB", a zero, then "QQ" left over.
  const std::size_t lastTag = w.TagOffset(8);
  file[lastTag + 2] = 0;
  Image img(file);
  Chunk chunk(img.data, img.size);
  ASSERT_TRUE(chunk.IsValid());
  Chunk::NameIndex index;
  Chunk::ChunkBlock b;
  for (bool first = true; !chunk.EnumChunkBlock(first, &b); first = false) index.Add(b);
  index.Seal();
  for (const char* name : {"MESH", "M", "MESHES01", "MESHES0", "MESHES", "\xE9TE", "\xE9T", "ZZZZZZZZ", "AB", "ABQQ",
                           "A", "", "MESHES012", "ZZZZZZZZZ", "NONE", "\xFF"}) {
    SCOPED_TRACE(name);
    Chunk::ChunkBlock walked{};
    const bool found = chunk.Query(name, &walked);
    const Chunk::ChunkBlock* indexed = index.Find(name);
    ASSERT_EQ(indexed != nullptr, found);
    if (found) {
      EXPECT_EQ(indexed->m_lpbyData, walked.m_lpbyData);
    }
  }
  // Of the two blocks named "MESH", the first; of "AB" (written as such and
  // as "AB", a zero, "QQ"), the first too.
  EXPECT_EQ(index.Find("MESH")->m_lpbyData, img.data + w.TagOffset(0) + 16);
  EXPECT_EQ(index.Find("AB")->m_lpbyData, img.data + w.TagOffset(6) + 16);
  EXPECT_EQ(index.Find(nullptr), nullptr);
}

// A loader reuses one index row after row: once cleared it answers from the
// next file's blocks only, a name both files hold and one only the first
// held alike.
TEST(Chunk, TheNameIndexClearedAnswersOnlyTheNextFile) {
  tools::ChunkWriter first, second;
  for (const char* n : {"MESH", "GONE", "TEX"}) first.Add(n, Bytes(4, 1));
  for (const char* n : {"TEX", "MESH"}) second.Add(n, Bytes(8, 2));
  Image a(first.Build()), b(second.Build());
  Chunk ca(a.data, a.size), cb(b.data, b.size);
  ASSERT_TRUE(ca.IsValid() && cb.IsValid());
  Chunk::NameIndex index;
  Chunk::ChunkBlock block;
  for (bool f = true; !ca.EnumChunkBlock(f, &block); f = false) index.Add(block);
  index.Seal();
  ASSERT_NE(index.Find("GONE"), nullptr);
  index.Clear();
  for (bool f = true; !cb.EnumChunkBlock(f, &block); f = false) index.Add(block);
  index.Seal();
  EXPECT_EQ(index.Find("GONE"), nullptr);
  ASSERT_NE(index.Find("MESH"), nullptr);
  EXPECT_EQ(index.Find("MESH")->m_lpbyData, b.data + second.TagOffset(1) + 16);
  EXPECT_EQ(index.Find("TEX")->m_lpbyData, b.data + second.TagOffset(0) + 16);
}

TEST(Chunk, AnEmptyChunkHasNothingToEnumerate) {
  Image img(tools::ChunkWriter().Build());
  Chunk chunk(img.data, img.size);
  EXPECT_TRUE(chunk.IsValid());
  Chunk::ChunkBlock b{};
  EXPECT_TRUE(chunk.EnumChunkBlock(true, &b));
  EXPECT_TRUE(chunk.EnumChunkBlock(false, &b));
  EXPECT_FALSE(chunk.Query("", &b));
}

TEST(Chunk, BrokenImagesGiveNoBlocksAndNameTheFault) {
  const Bytes good = tools::ChunkWriter().Add("A", Bytes(20, 1)).Add("MESH", Bytes(40, 2)).Build();
  // Layout: tag 0, block A at 16 (total 48), MESH at 64 (total 64), end at 128.
  struct Case {
    const char* what;
    void (*patch)(Bytes&);
    CHUNK_ERROR error;
    const char* message;
  } cases[] = {
      {"bad tag", [](Bytes& b) { b[3] = 'X'; }, CE_BAD_TAG, "not \"CHK \""},
      {"short", [](Bytes& b) { b.resize(15); }, CE_SHORT, "15 bytes"},
      {"no end tag", [](Bytes& b) { b.resize(128); }, CE_NO_END, "no \"CHUNKEND\" tag before the end of the image (128 bytes, after 2 blocks)"},
      {"end tag cut", [](Bytes& b) { b.resize(140); }, CE_NO_END, "after 2 blocks"},
      // A renamed end tag reads as a block of its own, and the image then ends.
      {"end tag renamed", [](Bytes& b) { b[128] = 'X'; }, CE_NO_END, "(144 bytes, after 3 blocks)"},
      {"total 0", [](Bytes& b) { PutU32(b, 64 + 8, 0); }, CE_TOTAL_TOO_SMALL, "block 1 (\"MESH\") at offset 0x40: total 0 is smaller than its 16-byte tag"},
      {"total 8", [](Bytes& b) { PutU32(b, 16 + 8, 8); }, CE_TOTAL_TOO_SMALL, "block 0 (\"A\")"},
      {"total misaligned", [](Bytes& b) { PutU32(b, 16 + 8, 40); }, CE_TOTAL_MISALIGNED, "total 40 is not a multiple of the alignment 16"},
      // Only powers of two from 16 to the 2,048-byte sector keep the data
      // the fixed 16-byte tags place aligned.
      {"alignment 185", [](Bytes& b) { PutU32(b, 4, 185); }, CE_BAD_ALIGN, "block alignment 185 in the file tag"},
      {"alignment 0", [](Bytes& b) { PutU32(b, 4, 0); }, CE_BAD_ALIGN, "alignment 0"},
      {"alignment 8", [](Bytes& b) { PutU32(b, 4, 8); }, CE_BAD_ALIGN, "alignment 8"},
      {"alignment 48", [](Bytes& b) { PutU32(b, 4, 48); }, CE_BAD_ALIGN, "alignment 48"},
      {"alignment 4096", [](Bytes& b) { PutU32(b, 4, 4096); }, CE_BAD_ALIGN, "alignment 4096"},
      // A larger alignment holds every block to it: block A's 48 is no
      // multiple of 32.
      {"total off a wider alignment", [](Bytes& b) { PutU32(b, 4, 32); }, CE_TOTAL_MISALIGNED,
       "block 0 (\"A\") at offset 0x10: total 48 is not a multiple of the alignment 32"},
      {"total past the end", [](Bytes& b) { PutU32(b, 64 + 8, 0x100); }, CE_TOTAL_PAST_END, "total 256 runs past the end of the image (144 bytes)"},
      {"total wraps", [](Bytes& b) { PutU32(b, 64 + 8, 0xFFFFFFF0); }, CE_TOTAL_PAST_END, "runs past the end"},
      {"size past its block", [](Bytes& b) { PutU32(b, 16 + 12, 33); }, CE_SIZE_PAST_BLOCK, "data size 33 does not fit in its block of 48 bytes"},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.patch(b);
    Image img(b);
    Chunk chunk(img.data, img.size);
    EXPECT_FALSE(chunk.IsValid()) << c.what;
    EXPECT_EQ(chunk.GetResult().error, c.error) << c.what;
    EXPECT_EQ(chunk.GetNumBlocks(), 0u) << c.what;  // not even the blocks before the fault
    Chunk::ChunkBlock out{};
    EXPECT_TRUE(chunk.EnumChunkBlock(true, &out)) << c.what;
    EXPECT_FALSE(chunk.Query("A", &out)) << c.what;
    char message[200];
    chunk.DescribeError(message, sizeof message);
    EXPECT_NE(std::strstr(message, c.message), nullptr) << c.what << ": " << message;
  }
  // The walk stops at the size it is given, not at the buffer's end.
  Image img(good);
  EXPECT_EQ(Chunk::Walk(img.data, 130, nullptr, nullptr).error, CE_NO_END);
  EXPECT_EQ(Chunk::Walk(img.data, img.size, nullptr, nullptr).error, CE_NONE);
  EXPECT_EQ(Chunk::Walk(nullptr, 100, nullptr, nullptr).error, CE_NO_IMAGE);
}

TEST(Chunk, AcceptsEveryAlignmentItsTagsCanKeep) {
  for (uint32_t align : {16u, 32u, 64u, 2048u}) {
    const Bytes b = tools::ChunkWriter(align).Add("A", Bytes(20, 1)).Add("MESH", Bytes(40, 2)).Build();
    Image img(b);
    Chunk chunk(img.data, img.size);
    EXPECT_TRUE(chunk.IsValid()) << align;
    EXPECT_EQ(chunk.GetNumBlocks(), 2u) << align;
    EXPECT_EQ(chunk.GetAlignSize(), align);
  }
}

}  // namespace
