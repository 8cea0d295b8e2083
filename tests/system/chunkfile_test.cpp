// Chunk files loaded over several frames: buffers of their own or the
// caller's, interleaved reads, failures, and destruction in mid-read.
#include "system/chunkfile.h"

#include <gtest/gtest.h>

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
  EXPECT_FALSE(f->Read(nullptr));  // address mode needs the address
  ASSERT_TRUE(f->Read(buffer));
  f->Update();
  EXPECT_EQ(f->GetAddress(), buffer + 2032);
  EXPECT_FALSE(f->Read(buffer));  // ignored while loading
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
