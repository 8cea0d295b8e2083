// Chunk files loaded over several frames: buffers of their own or the
// caller's, interleaved reads, failures, and destruction in mid-read.
#include "system/chunkfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "system/chunkfile2.h"
#include "system/disc_fixture.h"

namespace {

using platform::Disc;
using testing_support::DiscFixture;
using testing_support::Pattern;
using tools::Bytes;

class ChunkFileTest : public DiscFixture {
 protected:
  // Updates the file once per frame, stepping the file layer in between,
  // until it has finished or failed.
  static int Load(ChunkFile* f, int maxFrames = 10000) {
    for (int frame = 0; frame < maxFrames; ++frame) {
      f->Update();
      if (f->IsReadEnd() || f->IsError()) return frame + 1;
      CdvdFile::Drive();
    }
    return -1;
  }
  Bytes m_human = tools::ChunkWriter().Add("HUMTEX", Pattern(3000, 1)).Add("HUMMESH", Pattern(500, 2)).Build();
};

TEST_F(ChunkFileTest, LoadsIntoItsOwnAlignedBuffer) {
  InsertDiscWithArchive({{"HUMAN.CHK", m_human}});
  ChunkFile* f = ChunkFile::Create("HUMAN.CHK", ChunkFile::READMODE_HEAP);
  EXPECT_EQ(f->GetState(), ChunkFile::STATE_STOP);
  ASSERT_TRUE(f->Read(nullptr));
  EXPECT_GE(Load(f), 3);  // open and buffer, read, parse: at least three frames
  ASSERT_TRUE(f->IsReadEnd());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(f->GetAddress()) % 2048, 0u);
  EXPECT_EQ(std::memcmp(f->GetAddress(), m_human.data(), m_human.size()), 0);
  EXPECT_EQ(f->GetImageSize(), m_human.size());
  Chunk::ChunkBlock b;
  ASSERT_TRUE(f->GetChunk()->Query("HUMMESH", &b));
  EXPECT_EQ(std::memcmp(b.m_lpbyData, Pattern(500, 2).data(), 500), 0);
  EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 0u);  // its file is closed once read

  // Finished files can be read again, into the same buffer.
  uint8_t* image = f->GetAddress();
  ASSERT_TRUE(f->Read(nullptr));
  EXPECT_GE(Load(f), 1);
  EXPECT_TRUE(f->IsReadEnd());
  EXPECT_EQ(f->GetAddress(), image);
  EXPECT_TRUE(ChunkFile::Destroy(f));
  EXPECT_TRUE(ChunkFile::Destroy(nullptr));
}

TEST_F(ChunkFileTest, AddressModeAlignsInsideTheCallersBuffer) {
  InsertDiscWithArchive({{"HUMAN.CHK", m_human}});
  // 2 sectors of file + 2047 of slack, starting 16 bytes past a boundary.
  auto* raw = static_cast<uint8_t*>(::operator new(3 * 2048 + 2048, std::align_val_t{2048}));
  uint8_t* buffer = raw + 16;
  ChunkFile* f = ChunkFile::Create("HUMAN.CHK", ChunkFile::READMODE_ADDRESS);
  const uint32_t size = 4 * 2048 - 16;
  EXPECT_FALSE(f->Read(nullptr, size));  // address mode needs the address
  EXPECT_FALSE(f->Read(buffer));         // and its size
  ASSERT_TRUE(f->Read(buffer, size));
  f->Update();
  EXPECT_EQ(f->GetAddress(), buffer + 2032);
  EXPECT_FALSE(f->Read(buffer, size));  // ignored while loading
  Load(f);
  ASSERT_TRUE(f->IsReadEnd());
  EXPECT_EQ(std::memcmp(buffer + 2032, m_human.data(), m_human.size()), 0);
  EXPECT_FALSE(f->DestroyHeap());  // the caller's buffer is the caller's
  ChunkFile::Destroy(f);
  ::operator delete(raw, std::align_val_t{2048});
}

TEST_F(ChunkFileTest, TheInterleavedFileReadsInPiecesOf250Sectors) {
  Bytes big = tools::ChunkWriter().Add("BIG", Pattern(600 * 2048, 5)).Build();
  uint32_t lsn = InsertDisc({{"\\PIKRA\\BIG.CHK", big}})[0];
  ChunkFile2* f = ChunkFile2::Create("\\PIKRA\\BIG.CHK;1", ChunkFile::READMODE_HEAP);
  ASSERT_TRUE(f->Read(nullptr));
  Disc::Instance().ClearLog();
  ASSERT_GT(Load(f), 0);
  ASSERT_TRUE(f->IsReadEnd());
  const auto& log = Disc::Instance().ReadLog();
  ASSERT_EQ(log.size(), 3u);  // 601 sectors: 250, 250, 101
  EXPECT_EQ(log[0].lsn, lsn);
  EXPECT_EQ(log[2].lsn, lsn + 500);
  EXPECT_EQ(log[2].sectors, 101u);
  Chunk::ChunkBlock b;
  ASSERT_TRUE(f->GetChunk()->Query("BIG", &b));
  EXPECT_EQ(b.m_nSize, 600u * 2048);
  ChunkFile2::Destroy(f);
}

TEST_F(ChunkFileTest, FailuresEndInAnErrorThatSaysWhy) {
  Bytes broken = m_human;
  tools::PutU32(broken, 16 + 8, 0);  // first block total 0
  InsertDiscWithArchive({{"HUMAN.CHK", m_human}, {"BROKEN.CHK", broken}});
  struct Case {
    std::string name;
    ChunkFile::ERROR_KIND error;
    const char* message;
  } cases[] = {
      {"NONE.CHK", ChunkFile::ERROR_DISC, "\"NONE.CHK\": not found on the disc or in the archive"},
      {"BROKEN.CHK", ChunkFile::ERROR_CHUNK, "\"BROKEN.CHK\": block 0 (\"HUMTEX\") at offset 0x10: total 0"},
      {std::string(300, 'L'), ChunkFile::ERROR_NAME, "the name is longer than 255 characters"},
  };
  for (const Case& c : cases) {
    ChunkFile* f = ChunkFile::Create(c.name.c_str(), ChunkFile::READMODE_HEAP);
    f->Read(nullptr);
    ASSERT_GT(Load(f), 0) << c.name;
    EXPECT_TRUE(f->IsError()) << c.name;
    EXPECT_EQ(f->GetError(), c.error) << c.name;
    char message[256];
    f->DescribeError(message, sizeof message);
    EXPECT_NE(std::strstr(message, c.message), nullptr) << message;
    EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 0u);
    EXPECT_TRUE(DriveLockFree());
    ChunkFile::Destroy(f);
  }
}

TEST_F(ChunkFileTest, ACallersBufferTooSmallFailsBeforeAnyRead) {
  // 3,584 bytes: two whole sectors are transferred.
  InsertDiscWithArchive({{"HUMAN.CHK", m_human}});
  ASSERT_EQ(m_human.size(), 3584u);
  auto* raw = static_cast<uint8_t*>(::operator new(4 * 2048, std::align_val_t{2048}));
  struct Case {
    uint32_t offset;  // of the buffer past a 2,048 boundary
    uint32_t size;    // the buffer's
    bool fits;
  } cases[] = {
      {0, 4096, true},          // exactly two sectors
      {0, 4095, false},         // one byte short of the second sector
      {16, 2032 + 4096, true},  // 2,032 bytes to the boundary, then two sectors
      {16, 2032 + 4095, false},
      {16, 4096, false},  // the file's own size, but not past the alignment
  };
  for (const Case& c : cases) {
    std::memset(raw, 0xA5, 4 * 2048);
    ChunkFile* f = ChunkFile::Create("HUMAN.CHK", ChunkFile::READMODE_ADDRESS);
    const uint32_t reads = Disc::Instance().GetStats().readsAccepted;
    ASSERT_TRUE(f->Read(raw + c.offset, c.size));
    ASSERT_GT(Load(f), 0);
    EXPECT_EQ(f->IsReadEnd(), c.fits) << c.offset << " " << c.size;
    if (!c.fits) {
      EXPECT_EQ(f->GetError(), ChunkFile::ERROR_BUFFER);
      EXPECT_EQ(Disc::Instance().GetStats().readsAccepted, reads);
      for (uint32_t i = 0; i < 4 * 2048; ++i) ASSERT_EQ(raw[i], 0xA5) << i;  // nothing written
      char message[256];
      f->DescribeError(message, sizeof message);
      char expected[160];
      std::snprintf(expected, sizeof expected,
                    "\"HUMAN.CHK\": 3584 bytes (4096 in whole sectors, %u past the buffer's alignment) do not fit in "
                    "the buffer of %u bytes",
                    c.offset == 0 ? 4096 : 2032 + 4096, c.size);
      EXPECT_STREQ(message, expected);
      EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 0u);
    }
    ChunkFile::Destroy(f);
  }
  ::operator delete(raw, std::align_val_t{2048});
}

TEST_F(ChunkFileTest, DestroyedMidReadItsBufferIsNeverWritten) {
  Bytes big = tools::ChunkWriter().Add("BIG", Pattern(100 * 2048, 5)).Build();
  InsertDisc({{"\\PIKRA\\BIG.CHK", big}});
  Disc::Instance().SetLatency(20, 4);
  for (bool interleave : {false, true}) {
    ChunkFile* f = interleave ? ChunkFile2::Create("\\PIKRA\\BIG.CHK;1", ChunkFile::READMODE_HEAP)
                              : ChunkFile::Create("\\PIKRA\\BIG.CHK;1", ChunkFile::READMODE_HEAP);
    f->Read(nullptr);
    for (int i = 0; i < 200 && !Disc::Instance().IsReading(); ++i) {
      f->Update();
      CdvdFile::Drive();
    }
    ASSERT_TRUE(Disc::Instance().IsReading());
    ASSERT_EQ(f->GetState(), ChunkFile::STATE_READING);
    ChunkFile::Destroy(f);  // frees the heap buffer at once
    EXPECT_FALSE(Disc::Instance().IsReading());
    EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 0u);
    EXPECT_TRUE(DriveLockFree());
    // Stepping on would write into the freed buffer if the read were still
    // alive; AddressSanitizer watches the heap.
    for (int i = 0; i < 300; ++i) CdvdFile::Drive();
  }
}

}  // namespace
