// The file-binder archive: its directory read at start-up, lookups, and every
// kind of broken archive refused with a message that names the fault.
#include "system/filebinder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/fatal.h"
#include "system/disc_fixture.h"
#include "system/filebindermanager.h"

namespace {

using testing_support::DiscFixture;
using testing_support::Format;
using testing_support::Pattern;
using tools::Bytes;
using tools::PutU32;

// File i is 100 + 1500 * i bytes long, giving 100, 1600, 3100 and so on. No two files share a size
// or a name, so a lookup that lands on the wrong entry shows up in the size.
std::vector<tools::BinderFile> SomeFiles(int n) {
  std::vector<tools::BinderFile> files;
  for (int i = 0; i < n; ++i) {
    files.push_back({Format("FILE%lld.CHK", i), Pattern(static_cast<std::size_t>(100 + 1500 * i), static_cast<uint8_t>(i))});
  }
  return files;
}

TEST(BinderDirectory, RefusesEveryBrokenHeaderAndEntry) {
  // Seven is the largest count whose directory fits one sector: 16 + 7 * 268 = 1892 bytes, while
  // an eighth entry makes it 2160. The data takes 1 + 1 + 2 + 3 + 3 + 4 + 5 = 19 sectors, so with
  // the header sector the archive has the 20 sectors that the messages below quote.
  const Bytes good = tools::WriteBinder(SomeFiles(7));
  const uint32_t sectors = static_cast<uint32_t>(good.size() / 2048);
  // Entry 6 normally starts at sector 15 and its 9100 bytes take 5 sectors, ending exactly at 20;
  // moved to 16 it ends one sector too far. The size 0xFFFFFFFF guards against wrapping: rounded
  // up to sectors in 32 bits it would become 0 and seem to fit.
  struct Case {
    const char* what;
    void (*patch)(Bytes&);
    BINDER_ERROR error;
    const char* message;
  } cases[] = {
      {"bad magic", [](Bytes& b) { b[0] = 'X'; }, BE_BAD_MAGIC, "not \"BNDR\""},
      {"no header sectors", [](Bytes& b) { PutU32(b, 8, 0); }, BE_BAD_HEADER_SECTORS, "header sectors 0"},
      {"header sectors past the archive", [](Bytes& b) { PutU32(b, 8, 40); }, BE_BAD_HEADER_SECTORS,
       "header sectors 40, not within 1..20"},
      {"371 entries", [](Bytes& b) { PutU32(b, 12, 371); }, BE_TOO_MANY_ENTRIES, "371 entries, more than 370"},
      {"huge entry count", [](Bytes& b) { PutU32(b, 12, 0xFFFFFFFF); }, BE_TOO_MANY_ENTRIES, "more than 370"},
      {"entries beyond the header sectors", [](Bytes& b) { PutU32(b, 12, 8); }, BE_ENTRIES_PAST_HEADER,
       "needs 2160 bytes but the header sectors hold 2048"},
      {"unterminated name", [](Bytes& b) { std::memset(b.data() + tools::BinderEntryOffset(2), 'N', 16); },
       BE_NAME_UNTERMINATED, "entry 2: the name has no terminating zero"},
      {"empty name", [](Bytes& b) { b[tools::BinderEntryOffset(4)] = 0; }, BE_NAME_EMPTY, "entry 4: empty name"},
      {"entry offset leaves the archive", [](Bytes& b) { PutU32(b, tools::BinderEntryOffset(6) + 256, 16); },
       BE_ENTRY_OUTSIDE, "entry 6 (\"FILE6.CHK\"): sectors 16..21 leave the archive of 20 sectors"},
      {"entry size leaves the archive", [](Bytes& b) { PutU32(b, tools::BinderEntryOffset(0) + 260, 0xFFFFFFFF); },
       BE_ENTRY_OUTSIDE, "entry 0 (\"FILE0.CHK\")"},
  };
  // The rows also fix the order of the checks. Counts of 371 and 0xFFFFFFFF would overrun the
  // single header sector too, yet must be reported as too many entries, so the limit of 370 comes
  // before any size is worked out from the count.
  for (const Case& c : cases) {
    Bytes b = good;
    c.patch(b);
    BinderHeader header{};
    // Preset to a count the archive does not have, so a header filled in before the last check has
    // passed is noticed.
    header.m_nNumFileInfo = 99;
    FileBinder::ParseResult r = FileBinder::ParseDirectory(b.data(), b.size(), sectors, true, &header);
    EXPECT_EQ(r.error, c.error) << c.what;
    char message[200];
    FileBinder::DescribeError(r, b.data(), b.size(), message, sizeof message);
    EXPECT_NE(std::strstr(message, c.message), nullptr) << c.what << ": " << message;
    EXPECT_EQ(header.m_nNumFileInfo, 99u) << c.what;  // nothing taken from a bad directory
  }
  // Fewer bytes than the header or the directory need.
  EXPECT_EQ(FileBinder::ParseDirectory(good.data(), 15, sectors, false, nullptr).error, BE_SHORT);
  // 1000 bytes hold the 16-byte header but not the 1892-byte directory, so the length has to be
  // checked again once the entry count is known.
  EXPECT_EQ(FileBinder::ParseDirectory(good.data(), 1000, sectors, true, nullptr).error, BE_SHORT);
  EXPECT_EQ(FileBinder::ParseDirectory(nullptr, 0, sectors, true, nullptr).error, BE_SHORT);

  BinderHeader header{};
  // The unpatched archive parses, which ties the refusals above to their patches.
  ASSERT_EQ(FileBinder::ParseDirectory(good.data(), good.size(), sectors, true, &header).error, BE_NONE);
  EXPECT_EQ(header.m_nNumFileInfo, 7u);
  EXPECT_EQ(header.m_nNumSector, 1u);
}

TEST(BinderDirectory, LooksNamesUpExactlyFirstMatchWinning) {
  // Duplicate names are legal in a directory; the sizes 10 and 30 tell which of the two entries a
  // lookup returned.
  std::vector<tools::BinderFile> files = {{"HUMAN.CHK", Pattern(10, 1)},
                                          {"FIFTEEN_CHARS.X", Pattern(20, 2)},
                                          {"HUMAN.CHK", Pattern(30, 3)}};
  Bytes b = tools::WriteBinder(files);
  BinderHeader header{};
  ASSERT_EQ(FileBinder::ParseDirectory(b.data(), b.size(), static_cast<uint32_t>(b.size() / 2048), true, &header).error,
            BE_NONE);
  const FileInfo* human = FileBinder::FindEntry(header, "HUMAN.CHK");
  ASSERT_NE(human, nullptr);
  EXPECT_EQ(human->m_nFileSize, 10u);
  // 15 characters and the terminating zero take 16 bytes, the same stretch that the
  // unterminated-name row above fills with letters.
  ASSERT_NE(FileBinder::FindEntry(header, "FIFTEEN_CHARS.X"), nullptr);
  // The whole name must match: case counts, a prefix is not enough, and a ";1" version suffix is
  // not stripped, so callers pass the bare name.
  EXPECT_EQ(FileBinder::FindEntry(header, "human.chk"), nullptr);
  EXPECT_EQ(FileBinder::FindEntry(header, "HUMAN.CH"), nullptr);
  EXPECT_EQ(FileBinder::FindEntry(header, "HUMAN.CHK;1"), nullptr);
  EXPECT_EQ(FileBinder::FindEntry(header, nullptr), nullptr);
}

class FileBinderTest : public DiscFixture {};

TEST_F(FileBinderTest, ReadsTheDirectoryAndResolvesAbsoluteSectors) {
  std::vector<tools::BinderFile> files = SomeFiles(7);
  std::vector<tools::BinderEntryLayout> layout;
  // Called for the layout alone. The expected sectors hold as long as InsertDiscWithArchive packs
  // the same list in the same way.
  tools::WriteBinder(files, &layout);
  uint32_t lsn = InsertDiscWithArchive(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    uint32_t at = 0, size = 0;
    ASSERT_TRUE(FileBinderManager::Instance()->Find(files[i].name.c_str(), &at, &size)) << files[i].name;
    // Entries store sectors counted from the start of the archive, and Find returns disc sectors.
    // FILE1.CHK lies behind one header sector and the one sector of FILE0.CHK, so it is found at
    // lsn + 2.
    EXPECT_EQ(at, lsn + layout[i].sectorOffset);
    EXPECT_EQ(size, files[i].data.size());
  }
  // A miss leaves both outputs as they were, so callers must go by the return value.
  uint32_t at = 77, size = 77;
  EXPECT_FALSE(FileBinderManager::Instance()->Find("NOPE.CHK", &at, &size));
  EXPECT_EQ(at, 77u);
  EXPECT_EQ(size, 77u);
}

TEST_F(FileBinderTest, ALongDirectoryIsReadAgainWhole) {
  // 8 entries need 2 sectors; 370 need 49.
  for (int n : {8, 370}) {
    // gtest has already run SetUp once; the extra SetUp and TearDown give each count a fresh disc
    // and read log, on which the exact log size below depends.
    SetUp();
    std::vector<tools::BinderFile> files;
    for (int i = 0; i < n; ++i) files.push_back({Format("F%lld", i), Pattern(1, static_cast<uint8_t>(i))});
    uint32_t headerSectors = tools::SectorsFor(16 + 268 * static_cast<uint64_t>(n));
    Bytes archive = tools::WriteBinder(files);
    uint32_t lsn = InsertDisc({{"\\PIKRA\\DAVI.FBD", archive}})[0];
    char message[256] = "";
    ASSERT_TRUE(FileBinderManager::Instance()->Initialize(message, sizeof message)) << message;
    const auto& log = platform::Disc::Instance().ReadLog();
    // The directory's length is unknown until its header is read, so one sector comes first; the
    // second read starts over at the same sector and takes the whole directory, not just the rest.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].lsn, lsn);
    EXPECT_EQ(log[0].sectors, 1u);
    EXPECT_EQ(log[1].lsn, lsn);
    EXPECT_EQ(log[1].sectors, headerSectors);
    uint32_t at = 0, size = 0;
    // One-byte files take a sector each, so with 8 entries the last is at lsn + 2 + 7. Its entry
    // begins at byte 1892 and its offset field at 2148, in the second sector, so finding it proves
    // the longer read was used.
    std::string last = Format("F%lld", n - 1);
    ASSERT_TRUE(FileBinderManager::Instance()->Find(last.c_str(), &at, &size));
    EXPECT_EQ(at, lsn + headerSectors + static_cast<uint32_t>(n - 1));
    TearDown();
  }
}

TEST_F(FileBinderTest, ABrokenOrMissingArchiveIsRefusedAndForgotten) {
  struct Case {
    const char* what;
    bool present;
    void (*patch)(Bytes&);
    void (*arm)(platform::Disc&);
    const char* message;
  } cases[] = {
      {"missing", false, [](Bytes&) {}, [](platform::Disc&) {}, "\\PIKRA\\DAVI.FBD;1: the archive is not on the disc"},
      {"bad magic", true, [](Bytes& b) { b[3] = 'Q'; }, [](platform::Disc&) {}, "bad magic"},
      {"too many entries", true, [](Bytes& b) { PutU32(b, 12, 400); }, [](platform::Disc&) {}, "400 entries"},
      {"entry outside", true, [](Bytes& b) { PutU32(b, tools::BinderEntryOffset(1) + 256, 5000); },
       [](platform::Disc&) {}, "entry 1 (\"FILE1.CHK\"): sectors 5000"},
      {"unreadable", true, [](Bytes&) {}, [](platform::Disc& d) { d.FailReads(1000); }, "could not be read"},
  };
  for (const Case& c : cases) {
    SetUp();
    Bytes archive = tools::WriteBinder(SomeFiles(3));
    c.patch(archive);
    // FILE1.CHK exists both inside the archive and loose on the disc, so Find failing below means
    // the archive was dropped, not that the name is unknown.
    std::vector<tools::DiscFile> disc = {{"\\PIKRA\\FILE1.CHK", Pattern(10, 9)}};
    if (c.present) disc.push_back({"\\PIKRA\\DAVI.FBD", archive});
    InsertDisc(disc);
    // Read failures are armed once the disc is in place and just before Initialize, the call they
    // are meant to hit.
    c.arm(platform::Disc::Instance());
    char message[256] = "";
    EXPECT_FALSE(FileBinderManager::Instance()->Initialize(message, sizeof message)) << c.what;
    EXPECT_NE(std::strstr(message, c.message), nullptr) << c.what << ": " << message;
    EXPECT_NE(std::strstr(message, "file-binder archive"), nullptr) << message;
    // Disarmed so that leftover failures cannot reach the Open below.
    platform::Disc::Instance().FailReads(0);
    // Nothing is found in a refused archive: names go to the disc search.
    uint32_t at = 0, size = 0;
    EXPECT_FALSE(FileBinderManager::Instance()->Find("FILE1.CHK", &at, &size)) << c.what;
    CdvdFile* f = CdvdFile::Open("FILE1.CHK", BM_NONBLOCK, 0, 1, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->IsOpenEnd());
    EXPECT_TRUE(DriveLockFree());
    TearDown();
  }
}

TEST_F(FileBinderTest, StartUpStopsOnABadArchive) {
  Bytes archive = tools::WriteBinder(SomeFiles(2));
  // The archive holds two entries; only its count is changed. Called without a message buffer,
  // Initialize ends the process instead of returning false. The expected text is a regular
  // expression, so each backslash of the path is escaped once for C++ and once more for the
  // pattern.
  PutU32(archive, 12, 371);
  InsertDisc({{"\\PIKRA\\DAVI.FBD", archive}});
  EXPECT_DEATH(FileBinderManager::Instance()->Initialize(),
               "fatal: file-binder archive \\\\PIKRA\\\\DAVI.FBD;1: 371 entries, more than 370");
}

}  // namespace
