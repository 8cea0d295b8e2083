// What discinfo shows: the image's files, the archive's directory and a
// chunk file's blocks, and for a bad image, archive or chunk file, exactly
// what is wrong with a non-zero status.
#include "lib/inspect.h"

#include <gtest/gtest.h>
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

std::string Capture(const std::function<tools::InspectResult(FILE*)>& run, tools::InspectResult* r) {
  FILE* f = std::tmpfile();
  *r = run(f);
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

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
  for (const char* want : {"\\PIKRA\\MODULES\\PADMAN.IRX;1", "\\PIKRA\\DAVI.FBD;1: ", "160 files", "UNION2D.OVL", "GFXSMPL.CHK",
                           "MOTSMPL.CHK", "ICON_D.ICO", "UNICOMMON.CHK", "LAKETOPO.CHK",
                           "WEATHER.CHK", "LAKEMDL.CHK", "LKSCENE.CHK", "CAMSCENE.CHK"}) {
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  }

  out = Capture([&](FILE* f) { return tools::InspectChunkInImage(iso, "NLD001J.CHK", f); }, &r);
  EXPECT_EQ(r.status, 0) << r.message;
  EXPECT_NE(out.find("NLD001J.CHK: 66944 bytes, 2 blocks"), std::string::npos) << out;
  EXPECT_NE(out.find("NLDPAL"), std::string::npos) << out;

  out = Capture([&](FILE* f) { return tools::InspectCat(iso, "FISHING.OVL", f); }, &r);
  EXPECT_EQ(r.status, 0);
  Bytes ovl = tools::SampleArchiveFiles()[0].data;
  EXPECT_EQ(out, std::string(ovl.begin(), ovl.end()));
  out = Capture([&](FILE* f) { return tools::InspectCat(iso, "\\PIKRA\\SOUND\\MAIN.IRX", f); }, &r);
  EXPECT_EQ(out.substr(0, 4), "MODL");

  Capture([&](FILE* f) { return tools::InspectCat(iso, "NOSUCH.CHK", f); }, &r);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.message.find("NOSUCH.CHK: no such file"), std::string::npos) << r.message;
}

TEST(Inspect, NamesWhatIsWrongWithABadArchiveOrChunk) {
  TempDir tmp;
  Bytes archive = tools::WriteBinder({{"A.CHK", tools::ChunkWriter().Add("X", Bytes(4)).Build()}});
  tools::PutU32(archive, 12, 371);
  std::string iso = WriteIso(tmp, {{"\\PIKRA\\DAVI.FBD", archive}});
  tools::InspectResult r;
  Capture([&](FILE* f) { return tools::InspectList(iso, f); }, &r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.message, "\\PIKRA\\DAVI.FBD;1: 371 entries, more than 370");

  Bytes chunk = tools::ChunkWriter().Add("NLDTEX", Bytes(100)).Build();
  tools::PutU32(chunk, 16 + 12, 200);
  WriteFile(tmp.Path("bad.chk"), chunk);
  std::string out = Capture([&](FILE* f) { return tools::InspectChunkFile(tmp.Path("bad.chk"), f); }, &r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.message, tmp.Path("bad.chk") +
                           ": block 0 (\"NLDTEX\") at offset 0x10: data size 200 does not fit in its block of 128 bytes");
  EXPECT_EQ(out, "");  // a broken file lists nothing but its fault

  Capture([&](FILE* f) { return tools::InspectChunkFile(tmp.Path("absent.chk"), f); }, &r);
  EXPECT_EQ(r.status, 2);
  WriteFile(tmp.Path("junk.iso"), Bytes(40000, 0x41));
  Capture([&](FILE* f) { return tools::InspectList(tmp.Path("junk.iso"), f); }, &r);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.message.find("not an ISO 9660 image"), std::string::npos) << r.message;
}

TEST(Inspect, AZeroedDirectoryIsDamagedNotEmpty) {
  TempDir tmp;
  std::string iso = WriteIso(tmp, {{"\\PIKRA\\SOUND\\MAIN.IRX", Bytes(10, 1)}, {"\\PIKRA\\A.BIN", Bytes(4)}});
  std::string error;
  auto disc = platform::OpenDiscImage(iso, &error);
  ASSERT_TRUE(disc) << error;
  uint32_t lsn = 0;
  for (const auto& e : disc->Entries()) {
    if (e.path == "\\PIKRA\\SOUND") lsn = e.lsn;
  }
  ASSERT_NE(lsn, 0u);
  disc.reset();
  {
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

TEST(Inspect, TheCommandExitsNonZeroOnBadInput) {
  TempDir tmp;
  Bytes chunk = tools::ChunkWriter().Add("NLDTEX", Bytes(100)).Build();
  // Cut by erase, not a shrinking resize: GCC 12 under link-time
  // optimisation follows resize's growing path there and warns of an
  // overflow (-Wstringop-overflow) that a cut never reaches.
  chunk.erase(chunk.end() - 16, chunk.end());
  WriteFile(tmp.Path("cut.chk"), chunk);
  std::string cmd = std::string(ENGINE_BINARY_DIR) + "/discinfo chunk " + tmp.Path("cut.chk") + " 2>" +
                    tmp.Path("err.txt") + " >/dev/null";
  int status = std::system(cmd.c_str());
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
