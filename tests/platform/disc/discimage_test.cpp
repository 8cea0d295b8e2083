// The disc's storage back ends: path normalisation, the in-memory image, the
// host directory with its manifest, and ISO 9660 images written by our own
// generator and read back with libiso9660.
#include "platform/disc/discimage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include <cstdio>
#include <fstream>

#include "lib/hostdirwriter.h"
#include "lib/isobuilder.h"
#include "platform/disc/tempdir.h"

namespace {

using platform::DiscImage;
using platform::MemoryDiscImage;
using testing_support::TempDir;
using tools::Bytes;

// Byte i is seed + 7 * i, cut to 8 bits, so files of equal length but different seeds differ in
// every byte.
Bytes ImagePattern(std::size_t n, uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// The stream is closed on return, so the text is on disk before the caller opens the file.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path);
  f << text;
}

TEST(DiscPath, NormalisesWhatCallersPass) {
  // An accepted path comes out with a leading backslash, backslashes throughout, no device prefix
  // and a version: "/PIKRA/MODULES/LIBSD.IRX" gains ";1", while a version already there is kept.
  struct Case {
    const char* in;
    const char* out;  // null: refused
  } cases[] = {
      {"\\PIKRA\\DAVI.FBD;1", "\\PIKRA\\DAVI.FBD;1"},
      {"cdrom0:\\PIKRA\\IOPRP255.IMG;1", "\\PIKRA\\IOPRP255.IMG;1"},
      {"/PIKRA/MODULES/LIBSD.IRX", "\\PIKRA\\MODULES\\LIBSD.IRX;1"},
      {"PIKRA\\SOUND\\MAIN.IRX;1", "\\PIKRA\\SOUND\\MAIN.IRX;1"},
      {"\\pikra\\davi.fbd;1", "\\pikra\\davi.fbd;1"},  // case is kept, not folded
      {"", nullptr},
      {"\\", nullptr},
      {"\\PIKRA\\\\DAVI.FBD", nullptr},      // empty component
      {"\\PIKRA;1\\DAVI.FBD", nullptr},      // version on a directory
      {"\\PIKRA\\DAVI.FBD;", nullptr},       // empty version
      {"\\PIKRA\\DAVI.FBD;1x", nullptr},     // version not a number
      {"\\PIKRA\\DA\x01VI.FBD", nullptr},    // control character
  };
  for (const Case& c : cases) {
    // Set afresh for each row so that a refusal which still wrote to the output would show.
    std::string out = "untouched";
    bool ok = platform::NormalizeDiscPath(c.in, &out);
    if (c.out == nullptr) {
      EXPECT_FALSE(ok) << c.in;
      EXPECT_EQ(out, "untouched") << c.in;
    } else {
      EXPECT_TRUE(ok) << c.in;
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
  std::string out;
  // Every character here is legal, so it is the length of 301 that gets the path refused.
  EXPECT_FALSE(platform::NormalizeDiscPath("\\" + std::string(300, 'A'), &out));
}

TEST(MemoryDiscImage, PlacesFilesAndRefusesOverlaps) {
  MemoryDiscImage img;
  std::string error;
  ASSERT_TRUE(img.AddFile("\\PIKRA\\A.BIN", 20, ImagePattern(5000, 1), &error)) << error;  // sectors 20..22
  EXPECT_EQ(img.NumSectors(), 23u);
  // Sector 22 is the last of A's three, although A fills only 904 bytes of it: overlap is judged
  // by whole sectors.
  EXPECT_FALSE(img.AddFile("\\PIKRA\\B.BIN", 22, ImagePattern(10, 2), &error));
  EXPECT_NE(error.find("overlaps"), std::string::npos) << error;
  // Sector 40 is free, so only the name can clash: the path given without a version was stored as
  // ";1", and both spellings mean one file.
  EXPECT_FALSE(img.AddFile("\\PIKRA\\A.BIN;1", 40, ImagePattern(10, 2), &error));
  EXPECT_NE(error.find("two entries"), std::string::npos) << error;
  // Two sectors from 0xFFFFFFFF would end past the 32-bit range; a wrapped end would look like a
  // small, free place.
  EXPECT_FALSE(img.AddFile("\\PIKRA\\C.BIN", 0xFFFFFFFFu, ImagePattern(4096, 2), &error));
  EXPECT_EQ(img.NumSectors(), 23u);  // refused files do not grow the disc
  ASSERT_TRUE(img.AddFile("\\PIKRA\\D.BIN", 30, ImagePattern(100, 3), &error)) << error;
  ASSERT_EQ(img.Entries().size(), 2u);

  // Sectors 19..23: a gap sector, three of A (the last zero-padded), a gap.
  Bytes buf(5 * 2048, 0xEE);
  // Any range inside the disc can be read, whether or not files cover it. A's data ends at 2048 +
  // 5000 = 7048 in the buffer, and the 1144 bytes of padding and the gap sector after it must
  // overwrite the 0xEE filler with zeros.
  ASSERT_TRUE(img.ReadSectors(19, 5, buf.data()));
  Bytes a = ImagePattern(5000, 1);
  EXPECT_TRUE(std::all_of(buf.begin(), buf.begin() + 2048, [](uint8_t v) { return v == 0; }));
  EXPECT_TRUE(std::equal(a.begin(), a.end(), buf.begin() + 2048));
  EXPECT_TRUE(std::all_of(buf.begin() + 2048 + 5000, buf.end(), [](uint8_t v) { return v == 0; }));

  EXPECT_FALSE(img.ReadSectors(30, 2, buf.data()));  // 31 is past the end
  // The start plus two wraps to 1 in 32 bits, so the range check must not rely on that sum.
  EXPECT_FALSE(img.ReadSectors(0xFFFFFFFFu, 2, buf.data()));
  Bytes d;
  // ReadFile returns the file's exact 100 bytes, not the padded sector, and takes a path without a
  // version.
  ASSERT_TRUE(img.ReadFile("\\PIKRA\\D.BIN", &d));
  EXPECT_EQ(d, ImagePattern(100, 3));
  EXPECT_FALSE(img.ReadFile("\\PIKRA\\NONE.BIN", &d));
}

TEST(HostDirImage, LoadsTheManifestWrittenByTheTools) {
  TempDir tmp;
  std::vector<tools::DiscFile> files = {{"\\PIKRA\\DAVI.FBD", ImagePattern(4097, 9)},
                                        {"\\PIKRA\\SOUND\\MAIN.IRX", ImagePattern(10, 4)},
                                        {"\\PIKRA\\EMPTY.BIN", {}}};
  std::string error;
  // 24 is the sector of the first file; the others follow in list order. 4097 bytes are one more
  // than two sectors, so DAVI.FBD takes 24 to 26 and MAIN.IRX starts at 27.
  ASSERT_TRUE(tools::WriteHostDir(tmp.Path("disc"), files, &error, 24)) << error;
  auto img = platform::OpenDiscImage(tmp.Path("disc"), &error);
  ASSERT_TRUE(img) << error;
  const DiscImage::Entry* fbd = img->Find("\\PIKRA\\DAVI.FBD;1");
  ASSERT_NE(fbd, nullptr);
  EXPECT_EQ(fbd->lsn, 24u);
  EXPECT_EQ(fbd->size, 4097u);
  const DiscImage::Entry* irx = img->Find("\\PIKRA\\SOUND\\MAIN.IRX;1");
  ASSERT_NE(irx, nullptr);
  EXPECT_EQ(irx->lsn, 27u);  // 24 + three sectors
  // Includes the empty file: it has no data to place, yet must be found and read as zero bytes.
  for (const auto& f : files) {
    Bytes got;
    ASSERT_TRUE(img->ReadFile(f.path, &got)) << f.path;
    EXPECT_EQ(got, f.data) << f.path;
  }
}

TEST(HostDirImage, NamesTheLineOfABadManifest) {
  // Most expected texts begin with the line number, so a row fails if the right complaint names
  // the wrong line. The host file is 3000 bytes, two sectors: placed at 24 it also holds 25, where
  // the overlap row puts its second file, and it needs a disc of 26 sectors, more than the 10
  // claimed.
  struct Case {
    const char* manifest;
    const char* expect;
  } cases[] = {
      {"file 24 \\A.BIN a.bin\nbogus 1\n", ":2: unknown keyword"},
      {"file x24 \\A.BIN a.bin\n", ":1: bad sector number"},
      {"file 24 \\A.BIN\n", ":1: expected: file"},
      {"file 24 \\A.BIN missing.bin\n", ":1: cannot read host file"},
      {"file 24 \\A.BIN ../a.bin\n", ":1: host file \"../a.bin\" must lie inside"},
      {"file 24 \\A.BIN a.bin\nfile 25 \\B.BIN a.bin\n", ":2: \"\\B.BIN;1\" overlaps"},
      {"file 24 \\A.BIN a.bin\nsectors 10\n", "is smaller than the files need"},
      {"type floppy\n", ":1: unknown media type"},
  };
  for (const Case& c : cases) {
    // Made anew for each row, so no file or manifest is left from the row before.
    TempDir tmp;
    WriteText(tmp.Path("a.bin"), std::string(3000, 'x'));
    WriteText(tmp.Path("MANIFEST"), c.manifest);
    std::string error;
    EXPECT_FALSE(platform::OpenHostDirImage(tmp.Path(), &error)) << c.manifest;
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.manifest << " -> " << error;
  }
  // Has to be created after the loop. TempDir names its directory after the test and process and
  // clears it first, so two alive at once in one test would share a path and wipe each other's
  // files.
  TempDir empty;
  std::string error;
  EXPECT_FALSE(platform::OpenHostDirImage(empty.Path(), &error));
  EXPECT_NE(error.find("cannot open the manifest"), std::string::npos) << error;
}

// Builds the same ISO image in memory for each test. Tests that need a broken one copy m_iso,
// patch the copy and write it out with WriteIso, leaving m_iso as the reference.
class IsoImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tools::IsoBuilder b;
    for (const auto& f : m_files) b.AddFile(f.path, f.data);
    std::string error;
    ASSERT_TRUE(b.Build(&m_iso, &error)) << error;
  }
  // Every call overwrites the same disc.iso, so the returned path stands for the latest bytes
  // only. The stream closes on return, before the caller opens the file.
  std::string WriteIso(const Bytes& bytes) {
    std::string path = m_tmp.Path("disc.iso");
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  TempDir m_tmp;
  // The sizes cover the sector edges: 70000 bytes run over 35 sectors with the last partly filled,
  // 2048 fill one exactly, and 1 is the smallest file with any data.
  std::vector<tools::DiscFile> m_files = {
      {"\\PIKRA\\DAVI.FBD", ImagePattern(70000, 1)},
      {"\\PIKRA\\IOPRP255.IMG", ImagePattern(64, 2)},
      {"\\PIKRA\\MODULES\\LIBSD.IRX", ImagePattern(2048, 3)},
      {"\\PIKRA\\SOUND\\MAIN.IRX", ImagePattern(1, 4)},
  };
  Bytes m_iso;
};

TEST_F(IsoImageTest, ListsAndReadsEveryFile) {
  std::string error;
  auto img = platform::OpenDiscImage(WriteIso(m_iso), &error);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(img->NumSectors(), m_iso.size() / 2048);
  for (const auto& f : m_files) {
    std::string norm;
    // Find compares with the stored form, so the listed path needs its ";1" first; ReadFile below
    // takes the path as it is.
    ASSERT_TRUE(platform::NormalizeDiscPath(f.path, &norm));
    const DiscImage::Entry* e = img->Find(norm);
    ASSERT_NE(e, nullptr) << norm;
    EXPECT_EQ(e->size, f.data.size());
    Bytes got;
    ASSERT_TRUE(img->ReadFile(f.path, &got));
    EXPECT_EQ(got, f.data) << f.path;
    // The extent really is where the table says: compare with the raw image.
    EXPECT_TRUE(std::equal(f.data.begin(), f.data.end(), m_iso.begin() + std::ptrdiff_t{e->lsn} * 2048));
  }
  // Directories are listed too, files only are found.
  int dirs = 0;
  for (const auto& e : img->Entries()) dirs += e.directory ? 1 : 0;
  EXPECT_EQ(dirs, 3);  // PIKRA, MODULES, SOUND
  // PIKRA is among the entries, so a null here shows that Find passes over directories.
  EXPECT_EQ(img->Find("\\PIKRA"), nullptr);
  EXPECT_EQ(img->Find("\\PIKRA\\davi.fbd;1"), nullptr);
}

TEST_F(IsoImageTest, RefusesBrokenImages) {
  std::string error;
  // Cut in the middle of the last file: the volume promises more sectors
  // than the file holds.
  Bytes cut(m_iso.begin(), m_iso.end() - 4096);
  // The cut takes off two whole sectors, so the length is still a multiple of 2048 and only the
  // volume's own count gives the damage away.
  EXPECT_FALSE(platform::OpenIsoImage(WriteIso(cut), &error));
  EXPECT_NE(error.find("claims"), std::string::npos) << error;
  // A volume size with the top bit set (both-endian field at byte 80 of the
  // descriptor) is reported as the unsigned count it is.
  Bytes huge = m_iso;
  // The count is stored twice, low byte first and then high byte first; both halves say
  // 0x80000000, or 2147483648. Read as a signed number it would turn negative and seem to fit in
  // the file.
  const std::uint8_t size[8] = {0, 0, 0, 0x80, 0x80, 0, 0, 0};
  // The volume descriptor is in sector 16, after the 16 sectors ISO 9660 leaves to the system.
  std::copy(size, size + 8, huge.begin() + 16 * 2048 + 80);
  EXPECT_FALSE(platform::OpenIsoImage(WriteIso(huge), &error));
  EXPECT_NE(error.find("claims 2147483648 sectors"), std::string::npos) << error;

  Bytes noPvd = m_iso;
  // Blanks only the descriptor's sector and keeps the length, so the image fails for what it holds
  // and not for its size.
  std::fill(noPvd.begin() + 16 * 2048, noPvd.begin() + 17 * 2048, 0);
  EXPECT_FALSE(platform::OpenIsoImage(WriteIso(noPvd), &error));
  EXPECT_NE(error.find("not an ISO 9660 image"), std::string::npos) << error;

  // Two sectors end well before sector 16, so there is no descriptor to look at.
  EXPECT_FALSE(platform::OpenIsoImage(WriteIso(Bytes(4096, 0)), &error));
  EXPECT_NE(error.find("too short"), std::string::npos) << error;

  EXPECT_FALSE(platform::OpenIsoImage(m_tmp.Path("absent.iso"), &error));
  EXPECT_NE(error.find("no such image"), std::string::npos) << error;
}

// A path that is no image at all is named for what it is: a FIFO or a
// device is no missing file, and is never opened (a FIFO would block).
TEST_F(IsoImageTest, APathThatIsNoImageFileIsNamedForWhatItIs) {
  const std::string fifo = m_tmp.Path("pipe");
  // Nobody ever writes to this pipe, so an attempt to open it for reading would hang the test
  // rather than fail it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string plain = WriteIso(m_iso);
  struct Case {
    std::string path;
    std::string error;
  };
  // The second row goes through a regular file as if it were a directory. The system reports that
  // differently from a missing name, but the message must be the same.
  const Case cases[] = {
      {m_tmp.Path("absent.iso"), m_tmp.Path("absent.iso") + ": no such image file"},
      {plain + "/under-a-file.iso", plain + "/under-a-file.iso: no such image file"},
      {fifo, fifo + ": a FIFO, not an image file"},
      {"/dev/null", "/dev/null: a character device, not an image file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(platform::OpenDiscImage(c.path, &error)) << c.path;
    EXPECT_EQ(error, c.error);
    // Cleared so that the text left by OpenDiscImage cannot satisfy the check on OpenIsoImage;
    // both entry points must give the same message.
    error.clear();
    EXPECT_FALSE(platform::OpenIsoImage(c.path, &error)) << c.path;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(IsoImageTest, RefusesDamagedDirectoryRecordsNamingTheSector) {
  std::string error;
  auto good = platform::OpenIsoImage(WriteIso(m_iso), &error);
  ASSERT_TRUE(good) << error;
  // Zero can stand for "not found" because sector 0 lies in the system area, where no directory
  // can be.
  uint32_t modules = 0, pikra = 0;
  for (const auto& e : good->Entries()) {
    if (e.path == "\\PIKRA\\MODULES") modules = e.lsn;
    if (e.path == "\\PIKRA") pikra = e.lsn;
  }
  ASSERT_NE(modules, 0u);
  ASSERT_NE(pikra, 0u);
  // Byte offset of the MODULES directory, where its "." record starts. The patches below count
  // from here.
  const std::size_t at = std::size_t{modules} * 2048;
  const std::string sector = std::to_string(modules);
  struct Case {
    const char* what;
    // A std::function because the patches capture the offset, which a plain function pointer
    // cannot hold. In a directory record byte 0 is its length, byte 2 the low byte of the sector
    // it points at, and byte 32 the length of its name. b[at] is thus the length of ".", and at +
    // b[at] the start of "..". Flipping the lowest bit of byte 2 moves the pointer to a
    // neighbouring sector.
    std::function<void(Bytes&)> patch;
    std::string message;
  } cases[] = {
      // The library would list a zeroed directory as an empty folder.
      {"zeroed", [&](Bytes& b) { std::fill(b.begin() + at, b.begin() + at + 2048, 0); },
       "directory \\PIKRA\\MODULES is damaged at sector " + sector + ": the sector is zeroed"},
      {"\".\" elsewhere", [&](Bytes& b) { b[at + 2] ^= 1; }, "its first record is not \".\""},
      {"\"..\" elsewhere", [&](Bytes& b) { b[at + b[at] + 2] ^= 1; },
       "its second record is not \"..\" pointing at its parent (sector " + std::to_string(pikra) + ")"},
      {"record too short", [&](Bytes& b) { b[at + b[at]] = 20; }, "a record of 20 bytes"},
      {"name past its record", [&](Bytes& b) { b[at + 32] = 40; }, "has a name of 40 bytes"},
  };
  for (const Case& c : cases) {
    // A fresh copy per row, so each image carries one kind of damage.
    Bytes bad = m_iso;
    c.patch(bad);
    EXPECT_FALSE(platform::OpenIsoImage(WriteIso(bad), &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("damaged"), std::string::npos) << c.what << ": " << error;
  }
}

TEST_F(IsoImageTest, SameFilesGiveTheSameBytes) {
  tools::IsoBuilder b;
  for (const auto& f : m_files) b.AddFile(f.path, f.data);
  Bytes again;
  std::string error;
  ASSERT_TRUE(b.Build(&again, &error)) << error;
  // Holds only while the image depends on nothing but the files and their order; a build time or
  // other value from the run would break it.
  EXPECT_EQ(again, m_iso);
}

TEST(IsoBuilder, RefusesNamesLevelOneCannotHold) {
  tools::IsoBuilder b;
  // Level one allows eight characters, a dot and three more, in capitals, digits and underscores,
  // and no dot in a directory name. The rows break this by length and case, case alone, a second
  // dot, a dotted directory and an empty path.
  for (const char* bad : {"\\PIKRA\\toolong123.bin", "\\PIKRA\\lower.bin", "\\PIKRA\\A.BIN.X", "\\PI.KRA\\A.BIN", ""}) {
    EXPECT_THROW(b.AddFile(bad, {}), std::invalid_argument) << bad;
  }
  // The refused names left the builder usable. The repeat below must then throw in AddFile itself,
  // without waiting for Build.
  b.AddFile("\\PIKRA\\A.BIN", {});
  EXPECT_THROW(b.AddFile("\\PIKRA\\A.BIN", {}), std::invalid_argument);
}

}  // namespace
