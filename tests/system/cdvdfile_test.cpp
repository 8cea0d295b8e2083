// The disc file layer: opening and reading whole files one step per idle
// call, interleaved pieces, the drive lock shared with sound streaming, and
// every failure ending in a clear state without holding the drive.
#include "system/cdvdfile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "system/disc_fixture.h"
#include "system/sound.h"
#include "system/sysfile.h"

namespace {

using platform::Disc;
using testing_support::DiscFixture;
using testing_support::Format;
using testing_support::Pattern;
using tools::Bytes;

class CdvdFileTest : public DiscFixture {
 protected:
  // Opens and reads `name` whole into a buffer of its sector-rounded size.
  Bytes ReadWhole(const char* name) {
    CdvdFile* f = CdvdFile::Open(name, BM_NONBLOCK, 0, 1, 0);
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return {};
    EXPECT_GE(DriveUntil([&] { return f->IsOpenEnd() || f->IsError(); }), 0);
    Bytes buf(f->GetReadBlockSize(), 0xEE);
    EXPECT_TRUE(f->Read(buf.data()));
    EXPECT_GE(DriveUntil([&] { return f->IsReadEnd() || f->IsError(); }), 0);
    EXPECT_TRUE(f->IsReadEnd()) << name << " error " << int(f->GetError());
    buf.resize(f->GetSize());
    EXPECT_TRUE(CdvdFile::Close(f));
    return buf;
  }
};

TEST_F(CdvdFileTest, ReadsADiscFileInWholeSectors) {
  struct Case {
    std::size_t size;
    uint32_t sectors;
  } cases[] = {{2049, 2}, {2048, 1}, {1, 1}, {5000, 3}};
  std::vector<tools::DiscFile> files;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    files.push_back({Format("\\PIKRA\\F%lld.BIN", static_cast<long long>(i)), Pattern(cases[i].size, static_cast<uint8_t>(i))});
  }
  InsertDisc(files);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string name = Format("\\PIKRA\\F%lld.BIN;1", static_cast<long long>(i));
    CdvdFile* f = CdvdFile::Open(name.c_str(), BM_NONBLOCK, 0, 1, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->IsOpenEnd());  // searched on the disc: takes steps
    ASSERT_GE(DriveUntil([&] { return f->IsOpenEnd(); }, 100), 1);
    EXPECT_EQ(f->GetNumSector(), cases[i].sectors);
    EXPECT_EQ(f->GetReadBlockSize(), cases[i].sectors * 2048);
    EXPECT_EQ(f->GetSize(), cases[i].size);
    // Whole sectors land in the buffer: the tail past the file reads zero,
    // and nothing beyond the rounded size is touched.
    Bytes buf(f->GetReadBlockSize() + 64, 0xEE);
    ASSERT_TRUE(f->Read(buf.data()));
    ASSERT_GE(DriveUntil([&] { return f->IsReadEnd(); }, 100), 1);
    EXPECT_TRUE(std::equal(files[i].data.begin(), files[i].data.end(), buf.begin())) << name;
    EXPECT_TRUE(std::all_of(buf.begin() + static_cast<std::ptrdiff_t>(cases[i].size),
                            buf.begin() + f->GetReadBlockSize(), [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(buf.end() - 64, buf.end(), [](uint8_t v) { return v == 0xEE; }));
    EXPECT_TRUE(CdvdFile::Close(f));
  }
  EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 0u);
  EXPECT_TRUE(DriveLockFree());
}

TEST_F(CdvdFileTest, ArchivedNamesOpenAtOnceOtherNamesAreSearched) {
  std::vector<tools::BinderFile> archived = {{"HUMAN.CHK", Pattern(3000, 1)}, {"FISHING.OVL", Pattern(64, 2)}};
  uint32_t archiveLsn = InsertDiscWithArchive(archived, {{"\\PIKRA\\SOUND\\MAIN.IRX", Pattern(64, 3)}});
  std::vector<tools::BinderEntryLayout> layout;
  tools::WriteBinder(archived, &layout);

  Disc& disc = Disc::Instance();
  CdvdFile* human = CdvdFile::Open("HUMAN.CHK", BM_NONBLOCK, 0, 1, 0);
  ASSERT_NE(human, nullptr);
  EXPECT_TRUE(human->IsOpenEnd());
  EXPECT_TRUE(human->IsBinded());
  EXPECT_EQ(human->GetLsn(), archiveLsn + layout[0].sectorOffset);
  EXPECT_EQ(human->GetSize(), 3000u);
  EXPECT_EQ(disc.GetStats().searches, 0u);
  EXPECT_TRUE(CdvdFile::Cancel(human));

  EXPECT_EQ(ReadWhole("HUMAN.CHK"), archived[0].data);
  EXPECT_EQ(ReadWhole("FISHING.OVL"), archived[1].data);
  EXPECT_EQ(disc.GetStats().searches, 0u);
  EXPECT_EQ(ReadWhole("\\PIKRA\\SOUND\\MAIN.IRX;1"), Pattern(64, 3));
  EXPECT_EQ(disc.GetStats().searches, 1u);

  // Lookups are exact: a different case is not in the archive, and the disc
  // does not have it either.
  CdvdFile* lower = CdvdFile::Open("human.chk", BM_NONBLOCK, 0, 1, 0);
  ASSERT_NE(lower, nullptr);
  EXPECT_FALSE(lower->IsOpenEnd());
  DriveUntil([&] { return lower->IsError(); });
  EXPECT_EQ(lower->GetError(), CFE_NOT_FOUND);
}

TEST_F(CdvdFileTest, InterleavedReadGivesTheDriveBackBetweenPieces) {
  Bytes big = Pattern(600 * 2048, 7);
  uint32_t lsn = InsertDisc({{"\\PIKRA\\BIG.BIN", big}})[0];
  CdvdFile* f = CdvdFile::Open("\\PIKRA\\BIG.BIN;1", BM_NONBLOCK, 0, 1, 0);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->EnableInterleaveMode(true, 250));
  DriveUntil([&] { return f->IsOpenEnd(); });
  Bytes buf(f->GetReadBlockSize());
  Disc::Instance().ClearLog();
  ASSERT_TRUE(f->Read(buf.data()));
  EXPECT_FALSE(f->EnableInterleaveMode(false, 0));  // refused during the read
  EXPECT_TRUE(f->Read(buf.data()));                 // a second Read changes nothing

  // Between pieces the request waits at CFS_QUERY_CDVD_OWNERSHIP with the
  // drive free: sound streaming takes it there, and the file waits for it.
  int pieces = 0;
  while (!f->IsReadEnd()) {
    CdvdFile::Drive();
    if (f->GetState() == CFS_QUERY_CDVD_OWNERSHIP) {
      ++pieces;
      ASSERT_TRUE(EnterCDVDAccessSection());
      for (int i = 0; i < 5; ++i) CdvdFile::Drive();
      EXPECT_EQ(f->GetState(), CFS_READ_LOCK);
      EXPECT_FALSE(Disc::Instance().IsReading());
      ASSERT_TRUE(LeaveCDVDAccessSection());
    }
    ASSERT_FALSE(f->IsError());
  }
  EXPECT_EQ(pieces, 2);
  const auto& log = Disc::Instance().ReadLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].lsn, lsn);
  EXPECT_EQ(log[0].sectors, 250u);
  EXPECT_EQ(log[1].lsn, lsn + 250);
  EXPECT_EQ(log[1].sectors, 250u);
  EXPECT_EQ(log[2].lsn, lsn + 500);
  EXPECT_EQ(log[2].sectors, 100u);
  EXPECT_EQ(buf, big);

  EXPECT_FALSE(f->EnableInterleaveMode(true, 0));  // a piece of nothing is refused outright
  EXPECT_TRUE(CdvdFile::Close(f));
  EXPECT_TRUE(DriveLockFree());
}

TEST_F(CdvdFileTest, RequestsAdvanceOneStepAtATimeInOpenOrder) {
  InsertDisc({{"\\PIKRA\\A.BIN", Pattern(10, 1)}, {"\\PIKRA\\B.BIN", Pattern(10, 2)}});
  Disc::Instance().NotReadyFor(3);  // A waits a few steps for the drive
  CdvdFile* a = CdvdFile::Open("\\PIKRA\\A.BIN;1", BM_NONBLOCK, 0, 1, 0);
  CdvdFile* b = CdvdFile::Open("\\PIKRA\\B.BIN;1", BM_NONBLOCK, 0, 1, 0);
  ASSERT_TRUE(a && b);
  while (!a->IsOpenEnd()) {
    EXPECT_EQ(b->GetState(), CFS_OPEN_LOCK);
    CdvdFile::Drive();
  }
  EXPECT_EQ(b->GetState(), CFS_OPEN_LOCK);
  CdvdFile::Drive();
  EXPECT_TRUE(b->IsOpenEnd());
  EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 2u);
}

TEST_F(CdvdFileTest, FailuresEndTheRequestAndReleaseTheDrive) {
  struct Case {
    const char* what;
    const char* name;
    void (*arm)(Disc&);
    CDVDFILE_ERROR error;
  } cases[] = {
      {"missing file", "\\PIKRA\\NONE.BIN;1", [](Disc&) {}, CFE_NOT_FOUND},
      {"drive never ready", "\\PIKRA\\A.BIN;1", [](Disc& d) { d.NotReadyFor(1000000); }, CFE_NOT_READY},
      {"drive always busy", "\\PIKRA\\A.BIN;1", [](Disc& d) { d.BusyStatusFor(1000000); }, CFE_NOT_READY},
      {"read refused", "\\PIKRA\\A.BIN;1", [](Disc& d) { d.RefuseReads(1000000); }, CFE_READ_REFUSED},
      {"read fails", "\\PIKRA\\A.BIN;1", [](Disc& d) { d.FailReads(1000000); }, CFE_READ_FAILED},
  };
  for (const Case& c : cases) {
    SetUp();
    InsertDisc({{"\\PIKRA\\A.BIN", Pattern(5000, 1)}, {"\\PIKRA\\B.BIN", Pattern(100, 2)}});
    CdvdFile* f = CdvdFile::Open(c.name, BM_NONBLOCK, 0, 1, 0);
    ASSERT_NE(f, nullptr) << c.what;
    Bytes buf(3 * 2048, 0x5A);
    c.arm(Disc::Instance());
    int steps = DriveUntil([&] {
      if (f->IsOpenEnd()) f->Read(buf.data());
      return f->IsError() || f->IsReadEnd();
    });
    ASSERT_GE(steps, 0) << c.what;
    EXPECT_TRUE(f->IsError()) << c.what;
    EXPECT_EQ(f->GetError(), c.error) << c.what;
    EXPECT_FALSE(f->IsOpenEnd());
    EXPECT_FALSE(f->IsReadEnd());
    EXPECT_FALSE(f->Read(buf.data()));
    EXPECT_TRUE(DriveLockFree()) << c.what;
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t v) { return v == 0x5A; })) << c.what;

    // A later request still goes through once the drive behaves, and the
    // failed file is passed over, closed, and swept by CloseAll.
    Disc::Instance().NotReadyFor(0);
    Disc::Instance().BusyStatusFor(0);
    Disc::Instance().RefuseReads(0);
    Disc::Instance().FailReads(0);
    EXPECT_EQ(ReadWhole("\\PIKRA\\B.BIN;1"), Pattern(100, 2)) << c.what;
    CdvdFile* g = CdvdFile::Open("\\PIKRA\\B.BIN;1", BM_NONBLOCK, 0, 1, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(CdvdFile::Close(f));
    EXPECT_TRUE(CdvdFile::CloseAll());
    EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 0u);
    TearDown();
  }
}

TEST_F(CdvdFileTest, AFailedPieceIsReadAgain) {
  Bytes data = Pattern(4000, 9);
  InsertDisc({{"\\PIKRA\\A.BIN", data}});
  Disc::Instance().FailReads(CdvdFile::kMaxReadTries - 1);
  EXPECT_EQ(ReadWhole("\\PIKRA\\A.BIN;1"), data);
  EXPECT_EQ(Disc::Instance().GetStats().readsAccepted, CdvdFile::kMaxReadTries);
}

TEST_F(CdvdFileTest, RefusesWhatItCannotHold) {
  InsertDisc({{"\\PIKRA\\A.BIN", Pattern(10, 1)}});
  std::string longest(CdvdFile::kFileNameSize - 1, 'A');
  std::string tooLong(CdvdFile::kFileNameSize, 'A');
  CdvdFile* ok = CdvdFile::Open(longest.c_str(), BM_NONBLOCK, 0, 1, 0);
  ASSERT_NE(ok, nullptr);
  EXPECT_STREQ(ok->GetFileName(), longest.c_str());
  EXPECT_EQ(CdvdFile::Open(tooLong.c_str(), BM_NONBLOCK, 0, 1, 0), nullptr);
  EXPECT_EQ(CdvdFile::Open(nullptr, BM_NONBLOCK, 0, 1, 0), nullptr);
  EXPECT_TRUE(CdvdFile::Cancel(ok));

  // The pool holds the promised number of files and refuses the next one
  // without disturbing those already open.
  std::vector<CdvdFile*> files;
  for (uint32_t i = 0; i < CdvdFile::kMaxOpenFiles; ++i) {
    CdvdFile* f = CdvdFile::Open("\\PIKRA\\A.BIN;1", BM_NONBLOCK, 0, 1, 0);
    ASSERT_NE(f, nullptr) << i;
    files.push_back(f);
  }
  EXPECT_EQ(CdvdFile::Open("\\PIKRA\\A.BIN;1", BM_NONBLOCK, 0, 1, 0), nullptr);
  EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), CdvdFile::kMaxOpenFiles);
  ASSERT_GE(DriveUntil([&] { return files.back()->IsOpenEnd(); }), 0);
  EXPECT_TRUE(std::all_of(files.begin(), files.end(), [](CdvdFile* f) { return f->IsOpenEnd(); }));
  EXPECT_TRUE(CdvdFile::Cancel(files[3]));
  EXPECT_NE(CdvdFile::Open("\\PIKRA\\A.BIN;1", BM_NONBLOCK, 0, 1, 0), nullptr);
  EXPECT_TRUE(CdvdFile::CloseAll());
  EXPECT_NE(CdvdFile::Open("\\PIKRA\\A.BIN;1", BM_NONBLOCK, 0, 1, 0), nullptr);
}

TEST_F(CdvdFileTest, CloseMatchesTheFileItselfAndOnlyWhenFinished) {
  InsertDisc({{"\\PIKRA\\A.BIN", Pattern(10, 1)}});
  CdvdFile* first = CdvdFile::Open("\\PIKRA\\A.BIN;1", BM_NONBLOCK, 0, 1, 0);
  CdvdFile* second = CdvdFile::Open("\\PIKRA\\A.BIN;1", BM_NONBLOCK, 0, 1, 0);
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(CdvdFile::Close(second));  // still opening
  DriveUntil([&] { return second->IsOpenEnd(); });
  EXPECT_FALSE(CdvdFile::Close(second));  // open but not read: stays listed
  EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 2u);
  EXPECT_FALSE(second->Read(nullptr));
  Bytes a(2048), b(2048);
  ASSERT_TRUE(first->Read(a.data()));
  ASSERT_TRUE(second->Read(b.data()));
  DriveUntil([&] { return first->IsReadEnd() && second->IsReadEnd(); });

  // Two files of one name: closing the second removes the second.
  EXPECT_EQ(CdvdFile::FindOpenedFileHandle("\\PIKRA\\A.BIN;1"), first);
  EXPECT_TRUE(CdvdFile::Close(second));
  EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 1u);
  EXPECT_EQ(CdvdFile::FindOpenedFileHandle("\\PIKRA\\A.BIN;1"), first);
  EXPECT_FALSE(CdvdFile::Close(second));  // no longer listed
  EXPECT_TRUE(first->IsReadEnd());
  EXPECT_TRUE(CdvdFile::Close(first));
  EXPECT_EQ(CdvdFile::FindOpenedFileHandle("\\PIKRA\\A.BIN;1"), nullptr);
}

TEST_F(CdvdFileTest, ClosingAFileMidReadStopsTheRead) {
  InsertDisc({{"\\PIKRA\\A.BIN", Pattern(40 * 2048, 1)}, {"\\PIKRA\\B.BIN", Pattern(100, 2)}});
  Disc::Instance().SetLatency(5, 8);
  SysFile* f = SysFile::Open("\\PIKRA\\A.BIN;1");
  ASSERT_NE(f, nullptr);
  DriveUntil([&] { return f->IsOpenEnd(); });
  auto buf = std::make_unique<Bytes>(f->GetFileSize(), 0x77);
  ASSERT_TRUE(f->Read(buf->data()));
  DriveUntil([&] { return f->GetCdvdFile()->GetState() == CFS_READING; });
  CdvdFile::Drive();
  ASSERT_TRUE(Disc::Instance().IsReading());

  EXPECT_TRUE(SysFile::Close(f));  // the truth: the file is closed and its read stopped
  EXPECT_FALSE(Disc::Instance().IsReading());
  EXPECT_EQ(Disc::Instance().GetStats().readsBroken, 1u);
  EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 0u);
  EXPECT_TRUE(DriveLockFree());
  // The buffer is never written afterwards (under AddressSanitizer, a freed
  // one would be reported here).
  Bytes* raw = buf.get();
  for (int i = 0; i < 100; ++i) CdvdFile::Drive();
  EXPECT_TRUE(std::all_of(raw->begin(), raw->end(), [](uint8_t v) { return v == 0x77; }));
  buf.reset();
  EXPECT_EQ(ReadWhole("\\PIKRA\\B.BIN;1"), Pattern(100, 2));
  EXPECT_FALSE(SysFile::Close(nullptr));
}

TEST_F(CdvdFileTest, CloseAllEndsEveryRequestWhateverItWaitsFor) {
  InsertDisc({{"\\PIKRA\\A.BIN", Pattern(40 * 2048, 1)}, {"\\PIKRA\\B.BIN", Pattern(100, 2)}});
  Disc::Instance().SetLatency(50, 1);
  CdvdFile* reading = CdvdFile::Open("\\PIKRA\\A.BIN;1", BM_NONBLOCK, 0, 1, 0);
  DriveUntil([&] { return reading->IsOpenEnd(); });
  Bytes buf(reading->GetReadBlockSize(), 0x33);
  reading->Read(buf.data());
  DriveUntil([&] { return Disc::Instance().IsReading(); });
  CdvdFile* waiting = CdvdFile::Open("\\PIKRA\\B.BIN;1", BM_NONBLOCK, 0, 1, 0);
  CdvdFile* opened = CdvdFile::Open("\\PIKRA\\B.BIN;1", BM_NONBLOCK, 0, 1, 0);
  ASSERT_TRUE(reading && waiting && opened);

  EXPECT_TRUE(CdvdFile::CloseAll());
  EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 0u);
  EXPECT_FALSE(Disc::Instance().IsReading());
  EXPECT_TRUE(DriveLockFree());
  EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t v) { return v == 0x33; }));

  // With sound streaming holding the drive, CloseAll still returns at once
  // and leaves the streaming's lock alone.
  CdvdFile* blocked = CdvdFile::Open("\\PIKRA\\B.BIN;1", BM_NONBLOCK, 0, 1, 0);
  ASSERT_NE(blocked, nullptr);
  ASSERT_TRUE(EnterCDVDAccessSection());
  for (int i = 0; i < 10; ++i) CdvdFile::Drive();
  EXPECT_EQ(blocked->GetState(), CFS_OPEN_LOCK);
  EXPECT_TRUE(CdvdFile::CloseAll());
  EXPECT_EQ(CdvdFile::GetNumOpenedFiles(), 0u);
  EXPECT_FALSE(Cdvd::InstanceCDVDSemaphore()->Lock(false));  // still the streaming's
  EXPECT_TRUE(LeaveCDVDAccessSection());
}

TEST_F(CdvdFileTest, AnEmptyFileReadsWithoutTouchingTheDrive) {
  InsertDisc({{"\\PIKRA\\EMPTY.BIN", {}}});
  CdvdFile* f = CdvdFile::Open("\\PIKRA\\EMPTY.BIN;1", BM_NONBLOCK, 0, 1, 0);
  DriveUntil([&] { return f->IsOpenEnd(); });
  EXPECT_EQ(f->GetReadBlockSize(), 0u);
  uint8_t dummy = 0;
  ASSERT_TRUE(f->Read(&dummy));
  ASSERT_GE(DriveUntil([&] { return f->IsReadEnd(); }, 10), 0);
  EXPECT_EQ(Disc::Instance().GetStats().readsAccepted, 0u);
  EXPECT_TRUE(DriveLockFree());
}

TEST(Cdvd, OverlayNamesAndPolling) {
  const char* expected[17] = {"FISHING.OVL", "BAGPTGET.OVL", "COMING.OVL",   "CHARASEL.OVL", "GAMEMENU.OVL",
                              "HOME.OVL",    "ITEMGET.OVL",  "LOGO.OVL",     "SAVEAQUA.OVL", "TITLE.OVL",
                              "TNMRANK.OVL", "TNMINTRO.OVL", "UNICL.OVL",    "WTANK.OVL",    "TOURNAME.OVL",
                              "OPENING.OVL", "UNION2D.OVL"};
  for (int n = 0; n < 17; ++n) EXPECT_STREQ(Cdvd::OVBNoToOVLFileName(n), expected[n]);
  EXPECT_EQ(Cdvd::OVBNoToOVLFileName(-1), nullptr);
  EXPECT_EQ(Cdvd::OVBNoToOVLFileName(17), nullptr);

  platform::Disc::Instance().Reset();
  auto img = std::make_unique<platform::MemoryDiscImage>();
  img->AddFile("\\A.BIN", 20, {1});
  platform::Disc::Instance().Insert(std::move(img));
  Cdvd::Init();
  EXPECT_TRUE(Cdvd::IsReady());
  Cdvd* cdvd = Cdvd::Instance();
  cdvd->PollingStatus();  // off by default: nothing read
  EXPECT_EQ(cdvd->GetStatus(), 0);
  cdvd->SetPollingStatus(true);
  cdvd->SetPollingDiskType(true);
  cdvd->PollingStatus();
  cdvd->PollingDiskType();
  EXPECT_EQ(cdvd->GetStatus(), platform::Disc::kStatusPause);
  EXPECT_EQ(cdvd->GetDiskType(), platform::Disc::kTypeConsoleDvd);
  cdvd->SetPollingStatus(false);
  cdvd->SetPollingDiskType(false);
  Cdvd::Exit();
  EXPECT_FALSE(Cdvd::IsReady());
  platform::Disc::Instance().Reset();
}

}  // namespace
