// What discinfo shows: the image's files, the archive's directory and a
// chunk file's blocks, and for a bad image, archive or chunk file, exactly
// what is wrong with a non-zero status.
#include "lib/inspect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "lib/binderwriter.h"
#include "lib/chunkwriter.h"
#include "lib/isobuilder.h"
#include "lib/sampledisc.h"
#include "platform/disc/discimage.h"
#include "platform/disc/tempdir.h"

namespace {

using testing_support::TempDir;
using tools::Bytes;

// Runs one inspector call against an anonymous temporary file and returns everything it printed;
// the call's own result goes out through `r`, so a test can check status, message and listing from
// a single run.
std::string Capture(const std::function<tools::InspectResult(FILE*)>& run, tools::InspectResult* r) {
  FILE* f = std::tmpfile();
  *r = run(f);
  // A stream that has just been written must be flushed or repositioned before it is read; the
  // rewind also takes reading back to the first byte of the output.
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// Binary mode keeps the bytes exactly as given. An existing file is replaced, which lets a loop
// reuse one path, and the stream closes on return, so a reader opened afterwards sees all the
// data.
void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// The image always gets the same name in `tmp`, so a second call replaces the first image: inspect
// one before writing the next. The write is checked with EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
std::string WriteIso(const TempDir& tmp, const std::vector<tools::DiscFile>& files) {
  tools::IsoBuilder iso;
  for (const auto& f : files) iso.AddFile(f.path, f.data);
  std::string path = tmp.Path("disc.iso"), error;
  EXPECT_TRUE(iso.Write(path, &error)) << error;
  return path;
}

TEST(Inspect, ListsFilesArchiveAndBlocks) {
  TempDir tmp;
  std::string iso = WriteIso(tmp, tools::SampleDiscFiles());
  tools::InspectResult r;
  std::string out = Capture([&](FILE* f) { return tools::InspectList(iso, f); }, &r);
  EXPECT_EQ(r.status, 0) << r.message;
  // These names come from both levels: full paths with a version suffix belong to the image, bare
  // names to the archive inside it.
  for (const char* want : {"\\PIKRA\\MODULES\\PADMAN.IRX;1", "\\PIKRA\\DAVI.FBD;1: ", "160 files", "UNION2D.OVL", "GFXSMPL.CHK",
                           "MOTSMPL.CHK", "ICON_D.ICO", "UNICOMMON.CHK", "LAKETOPO.CHK",
                           "WEATHER.CHK", "LAKEMDL.CHK", "LKSCENE.CHK", "CAMSCENE.CHK"}) {
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  }

  // A bare name is looked up in the archive within the image, here a chunk file whose size, block
  // count and one block label must be shown.
  out = Capture([&](FILE* f) { return tools::InspectChunkInImage(iso, "NLD001J.CHK", f); }, &r);
  EXPECT_EQ(r.status, 0) << r.message;
  EXPECT_NE(out.find("NLD001J.CHK: 66944 bytes, 2 blocks"), std::string::npos) << out;
  EXPECT_NE(out.find("NLDPAL"), std::string::npos) << out;

  // The output is compared with the whole file, so a heading or an added newline would fail. The
  // test relies on FISHING.OVL being the first of the sample archive's files.
  out = Capture([&](FILE* f) { return tools::InspectCat(iso, "FISHING.OVL", f); }, &r);
  EXPECT_EQ(r.status, 0);
  Bytes ovl = tools::SampleArchiveFiles()[0].data;
  EXPECT_EQ(out, std::string(ovl.begin(), ovl.end()));
  // A full path reaches a file of the image itself, and here no version suffix is needed to find
  // it.
  out = Capture([&](FILE* f) { return tools::InspectCat(iso, "\\PIKRA\\SOUND\\MAIN.IRX", f); }, &r);
  EXPECT_EQ(out.substr(0, 4), "MODL");

  Capture([&](FILE* f) { return tools::InspectCat(iso, "NOSUCH.CHK", f); }, &r);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.message.find("NOSUCH.CHK: no such file"), std::string::npos) << r.message;
}

// Separates the two failing statuses: 1 for a file that was read and found wrong, 2 for one that
// could not be read.
TEST(Inspect, NamesWhatIsWrongWithABadArchiveOrChunk) {
  TempDir tmp;
  Bytes archive = tools::WriteBinder({{"A.CHK", tools::ChunkWriter().Add("X", Bytes(4)).Build()}});
  // Only the count in the header is changed, to one more than the limit of 370; the archive still
  // holds a single entry, so the message must come from the count and not from a bad entry.
  tools::PutU32(archive, 12, 371);
  std::string iso = WriteIso(tmp, {{"\\PIKRA\\DAVI.FBD", archive}});
  tools::InspectResult r;
  Capture([&](FILE* f) { return tools::InspectList(iso, f); }, &r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.message, "\\PIKRA\\DAVI.FBD;1: 371 entries, more than 370");

  Bytes chunk = tools::ChunkWriter().Add("NLDTEX", Bytes(100)).Build();
  // The file tag takes 16 bytes and the block's data size sits 12 bytes into the block's own tag.
  // With 16 bytes of tag and 100 of data the block is padded from 116 to 128 bytes, so a stated
  // size of 200 cannot fit.
  tools::PutU32(chunk, 16 + 12, 200);
  WriteFile(tmp.Path("bad.chk"), chunk);
  std::string out = Capture([&](FILE* f) { return tools::InspectChunkFile(tmp.Path("bad.chk"), f); }, &r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.message, tmp.Path("bad.chk") +
                           ": block 0 (\"NLDTEX\") at offset 0x10: data size 200 does not fit in its block of 128 bytes");
  EXPECT_EQ(out, "");  // a broken file lists nothing but its fault

  Capture([&](FILE* f) { return tools::InspectChunkFile(tmp.Path("absent.chk"), f); }, &r);
  EXPECT_EQ(r.status, 2);
  // 40000 bytes reach past sector 16 (byte 32768), where ISO 9660 puts its first volume
  // descriptor, so the refusal is about what stands there and not about a file too short to hold
  // it.
  WriteFile(tmp.Path("junk.iso"), Bytes(40000, 0x41));
  Capture([&](FILE* f) { return tools::InspectList(tmp.Path("junk.iso"), f); }, &r);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.message.find("not an ISO 9660 image"), std::string::npos) << r.message;
}

// A directory sector always starts with the records for the directory itself and its parent, so
// one full of zeros cannot be an empty directory and must be reported as damage.
TEST(Inspect, AZeroedDirectoryIsDamagedNotEmpty) {
  TempDir tmp;
  std::string iso = WriteIso(tmp, {{"\\PIKRA\\SOUND\\MAIN.IRX", Bytes(10, 1)}, {"\\PIKRA\\A.BIN", Bytes(4)}});
  std::string error;
  auto disc = platform::OpenDiscImage(iso, &error);
  ASSERT_TRUE(disc) << error;
  uint32_t lsn = 0;
  // Directories appear among the entries too, without the version suffix that files carry.
  for (const auto& e : disc->Entries()) {
    if (e.path == "\\PIKRA\\SOUND") lsn = e.lsn;
  }
  // Stop here if the directory was not found: the zeros would otherwise go over sector 0 and the
  // test would check something else.
  ASSERT_NE(lsn, 0u);
  // Let go of the image before changing it on disk.
  disc.reset();
  {
    // Opening for both reading and writing keeps the existing contents; output alone would
    // truncate the image. The enclosing block closes the stream, so the zeros are in the file
    // before it is inspected.
    std::fstream f(iso, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff{lsn} * 2048);
    const std::string zeros(2048, '\0');
    f.write(zeros.data(), 2048);
  }
  tools::InspectResult r;
  std::string out = Capture([&](FILE* f) { return tools::InspectList(iso, f); }, &r);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.message.find("directory \\PIKRA\\SOUND is damaged at sector " + std::to_string(lsn) +
                           ": the sector is zeroed"),
            std::string::npos)
      << r.message;
  EXPECT_EQ(out, "");
}

// Damage the engine's own parsers let through, since the engine never
// needs to look: archive entries that overlap the directory or each other,
// run past the archive or state a block size their size does not give; a
// chunk file tag that states tag sizes the walk does not use, or a total
// past the file's end. Each is refused, naming the entry or the field.
TEST(Inspect, RefusesArchiveEntriesAndChunkTagsThatDoNotFitTheFile) {
  TempDir tmp;
  const std::vector<tools::BinderFile> files = {{"A.CHK", Bytes(3000, 1)}, {"B.CHK", Bytes(2048, 2)}};
  // Header sector 0, A at sectors 1..2, B at 3.
  const Bytes archive = tools::WriteBinder(files);
  // Within an entry, the cases below change the start sector at offset 256 and the block size at
  // offset 264.
  const std::size_t a = tools::BinderEntryOffset(0), b = tools::BinderEntryOffset(1);
  // One way to damage a good archive: `damage` edits a copy in place, `message` is the complete
  // text expected, and `what` only labels a failure.
  struct ArchiveCase {
    const char* what;
    std::function<void(Bytes&)> damage;
    std::string message;
  };
  const std::string prefix = "\\PIKRA\\DAVI.FBD;1: ";
  // The good archive is four sectors, 8192 bytes. Sector ranges exclude their end, so A at 1..3
  // covers sectors 1 and 2, and B moved to 2 collides with it. Cutting 100 bytes leaves 8092,
  // while B needs bytes 6144 to 8192. A's 3000 bytes fill two sectors, 4096 bytes, so a block size
  // of 8192 is wrong.
  const ArchiveCase archiveCases[] = {
      {"an entry in the directory", [&](Bytes& x) { tools::PutU32(x, a + 256, 0); },
       prefix + "entry 0 (\"A.CHK\"): starts at sector 0, before the directory's end at sector 1"},
      {"an entry over another", [&](Bytes& x) { tools::PutU32(x, b + 256, 2); },
       prefix + "entry 1 (\"B.CHK\") at sector 2 overlaps entry 0 (\"A.CHK\") (sectors 1..3)"},
      {"an entry past the archive's bytes", [&](Bytes& x) { x.erase(x.end() - 100, x.end()); },
       prefix + "entry 1 (\"B.CHK\"): 2048 bytes at sector 3 run past the archive's 8092 bytes"},
      {"a block size its size does not give", [&](Bytes& x) { tools::PutU32(x, a + 264, 8192); },
       prefix + "entry 0 (\"A.CHK\"): block size 8192 is not its 3000 bytes in whole sectors (4096)"},
  };
  for (const ArchiveCase& c : archiveCases) {
    // Each case starts from the good archive, so exactly one thing is wrong at a time.
    Bytes damaged = archive;
    c.damage(damaged);
    const std::string iso = WriteIso(tmp, {{"\\PIKRA\\DAVI.FBD", damaged}});
    tools::InspectResult r;
    Capture([&](FILE* f) { return tools::InspectList(iso, f); }, &r);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.message, c.message) << c.what;
  }
  {
    // The undamaged archive must pass, which shows that the refusals above come from the damage
    // and not from the sample.
    const std::string iso = WriteIso(tmp, {{"\\PIKRA\\DAVI.FBD", archive}});
    tools::InspectResult r;
    Capture([&](FILE* f) { return tools::InspectList(iso, f); }, &r);
    EXPECT_EQ(r.status, 0) << r.message;
  }

  // This file is 160 bytes: a 16-byte file tag, a block of 128 and a 16-byte end tag.
  const Bytes chunk = tools::ChunkWriter().Add("NLDTEX", Bytes(100)).Build();
  // One field of the file tag to overwrite: `at` is its byte offset, and `word` chooses a 32-bit
  // write over a single byte. The neighbouring tag sizes are one byte each, so a wider write would
  // damage more than the field under test.
  struct ChunkCase {
    std::size_t at;
    uint32_t value;
    bool word;
    std::string fault;
  };
  // The total of 161 is the smallest that fails, one byte more than the file has.
  const ChunkCase chunkCases[] = {
      {8, 159, false, "the file tag gives the file tag size as 159, not 16"},
      {9, 159, false, "the file tag gives the block tag size as 159, not 16"},
      {10, 0, false, "the file tag gives the end tag size as 0, not 16"},
      {12, 161, true, "the file tag's total size 161 runs past the file's end (160 bytes)"},
  };
  const std::string path = tmp.Path("tag.chk");
  for (const ChunkCase& c : chunkCases) {
    Bytes damaged = chunk;
    if (c.word) {
      tools::PutU32(damaged, c.at, c.value);
    } else {
      damaged[c.at] = static_cast<uint8_t>(c.value);
    }
    WriteFile(path, damaged);
    tools::InspectResult r;
    const std::string out = Capture([&](FILE* f) { return tools::InspectChunkFile(path, f); }, &r);
    EXPECT_EQ(r.status, 1) << c.fault;
    EXPECT_EQ(r.message, path + ": " + c.fault);
    EXPECT_EQ(out, "");
  }
}

// Two files of an image that share sectors (a directory record's extent
// pointed at another file's) are refused, naming both.
TEST(Inspect, RefusesImageFilesThatShareSectors) {
  TempDir tmp;
  // Ten bytes each, so both files take one whole sector and can only overlap if they start at the
  // same one.
  const std::string iso = WriteIso(tmp, {{"\\PIKRA\\A.BIN", Bytes(10, 1)}, {"\\PIKRA\\B.BIN", Bytes(10, 2)}});
  std::string error;
  auto disc = platform::OpenDiscImage(iso, &error);
  ASSERT_TRUE(disc) << error;
  uint32_t dirLsn = 0, aLsn = 0;
  for (const auto& e : disc->Entries()) {
    if (e.path == "\\PIKRA") dirLsn = e.lsn;
    if (e.path == "\\PIKRA\\A.BIN;1") aLsn = e.lsn;
  }
  disc.reset();
  // Without the directory's sector the patch below would go to sector 0.
  ASSERT_NE(dirLsn, 0u);
  std::fstream f(iso, std::ios::in | std::ios::out | std::ios::binary);
  std::string sector(2048, '\0');
  f.seekg(std::streamoff{dirLsn} * 2048);
  f.read(sector.data(), 2048);
  // B's record: its name 33 bytes in; the extent's sector, both-endian, 2 in.
  const std::size_t name = sector.find("B.BIN;1");
  ASSERT_NE(name, std::string::npos);
  const std::size_t record = name - 33;
  // ISO 9660 stores the number twice, low byte first in bytes 2 to 5 and high byte first in 6 to
  // 9. Sector 0x1234 becomes 34 12 00 00 00 00 12 34. Both copies are changed so that they still
  // agree and the overlap is the only fault.
  for (int i = 0; i < 4; ++i) {
    sector[record + 2 + static_cast<std::size_t>(i)] = static_cast<char>(aLsn >> (8 * i));
    sector[record + 9 - static_cast<std::size_t>(i)] = static_cast<char>(aLsn >> (8 * i));
  }
  f.seekp(std::streamoff{dirLsn} * 2048);
  f.write(sector.data(), 2048);
  // The stream stays in scope, so it must be closed by hand for the inspector to see the patched
  // sector.
  f.close();
  tools::InspectResult r;
  Capture([&](FILE* out) { return tools::InspectList(iso, out); }, &r);
  EXPECT_EQ(r.status, 1);
  // The end sector is exclusive: a one-sector file at 30 reads as 30..31.
  EXPECT_EQ(r.message, "\\PIKRA\\B.BIN;1: sectors " + std::to_string(aLsn) + ".." + std::to_string(aLsn + 1) +
                           " overlap \\PIKRA\\A.BIN;1 (sectors up to " + std::to_string(aLsn + 1) + ")");
}

// A path that is no image (missing, a FIFO, a device), or a chunk file that
// is no regular file, cannot be read at all (and is never opened: a FIFO
// would block); a name holding control bytes is listed printably.
TEST(Inspect, APathThatIsNoImageCannotBeReadAndNamesArePrintable) {
  TempDir tmp;
  const std::string fifo = tmp.Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, std::string> unreadable[] = {
      {tmp.Path("absent.iso"), ": no such image file"},
      {fifo, ": a FIFO, not an image file"},
      {"/dev/null", ": a character device, not an image file"},
  };
  for (const auto& c : unreadable) {
    // Named, not bound: a lambda cannot capture a structured binding here.
    const std::string& path = c.first;
    const std::string& why = c.second;
    tools::InspectResult r;
    Capture([&](FILE* f) { return tools::InspectList(path, f); }, &r);
    EXPECT_EQ(r.status, 2) << path;
    EXPECT_EQ(r.message, path + why);
  }
  // Reading /dev/zero would never come to an end, so the kind of file has to be checked before its
  // contents.
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    tools::InspectResult r;
    Capture([&](FILE* f) { return tools::InspectChunkFile(path, f); }, &r);
    EXPECT_EQ(r.status, 2) << path;
    EXPECT_EQ(r.message, path + ": not a regular file");
  }
  // One control byte and one byte outside ASCII. A hex escape runs on for as long as hex digits
  // follow, so a letter from A to F straight after either would change the name.
  Bytes archive = tools::WriteBinder({{"A\x01\xE9.CHK", tools::ChunkWriter().Add("X", Bytes(4)).Build()}});
  const std::string iso = WriteIso(tmp, {{"\\PIKRA\\DAVI.FBD", archive}});
  tools::InspectResult r;
  const std::string out = Capture([&](FILE* f) { return tools::InspectList(iso, f); }, &r);
  EXPECT_EQ(r.status, 0) << r.message;
  // The escapes must appear as visible text, a backslash followed by x and two digits, and the raw
  // control byte must not reach the output at all.
  EXPECT_NE(out.find("A\\x01\\xE9.CHK"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x01'), std::string::npos);
}

// Runs the built command through the shell, to check that a failed result becomes the process's
// exit code and that its message goes to standard error.
TEST(Inspect, TheCommandExitsNonZeroOnBadInput) {
  TempDir tmp;
  Bytes chunk = tools::ChunkWriter().Add("NLDTEX", Bytes(100)).Build();
  // Cut by erase, not a shrinking resize: GCC 12 under link-time
  // optimisation follows resize's growing path there and warns of an
  // overflow (-Wstringop-overflow) that a cut never reaches.
  chunk.erase(chunk.end() - 16, chunk.end());
  // Without its 16-byte end tag the file is 144 bytes, so the walk passes one whole block and then
  // finds no tag to stop at.
  WriteFile(tmp.Path("cut.chk"), chunk);
  std::string cmd = std::string(ENGINE_BINARY_DIR) + "/discinfo chunk " + tmp.Path("cut.chk") + " 2>" +
                    tmp.Path("err.txt") + " >/dev/null";
  int status = std::system(cmd.c_str());
  // std::system returns a wait status, and the exit code in it means something only if the process
  // ended normally.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream err(tmp.Path("err.txt"));
  std::string line;
  std::getline(err, line);
  EXPECT_NE(line.find("no \"CHUNKEND\" tag before the end of the image (144 bytes, after 1 blocks)"),
            std::string::npos)
      << line;
}

}  // namespace
