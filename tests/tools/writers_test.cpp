// The format writers, checked byte by byte against layouts worked out by
// hand, and the sample disc as the generator writes and reads it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/anglerchunks.h"
#include "lib/anglerscene.h"
#include "lib/binderwriter.h"
#include "lib/chunkwriter.h"
#include "lib/isobuilder.h"
#include "lib/lurechunks.h"
#include "lib/lurepartscene.h"
#include "lib/placeholders.h"
#include "lib/readback.h"
#include "lib/sampledisc.h"
#include "platform/disc/discimage.h"
#include "platform/disc/tempdir.h"
#include "stage/union/classes/lurechunklabel.h"
#include "stage/union/human/humanchunkloader.h"
#include "system/chunk.h"
#include "system/filebinder.h"

namespace {

using tools::Bytes;
using tools::GetU32;

std::string Text(const Bytes& b, std::size_t off, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data() + off), strnlen(reinterpret_cast<const char*>(b.data() + off), n));
}

TEST(ChunkWriter, LaysOutTagsBlocksAndTheEnd) {
  Bytes data(40);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
  tools::ChunkWriter w;
  w.Add("NOVTEX08", data).Add("MESH", Bytes(16, 9));
  Bytes f = w.Build();
  // 16 tag + (16 + 40 -> 64) + (16 + 16 = 32) + 16 end = 128 bytes.
  ASSERT_EQ(f.size(), 128u);
  EXPECT_EQ(std::memcmp(f.data(), "CHK ", 4), 0);
  EXPECT_EQ(GetU32(f, 4), 16u);
  EXPECT_EQ(f[8], 16);
  EXPECT_EQ(f[9], 16);
  EXPECT_EQ(f[10], 16);
  EXPECT_EQ(GetU32(f, 12), 128u);
  EXPECT_EQ(std::memcmp(f.data() + 16, "NOVTEX08", 8), 0);
  EXPECT_EQ(GetU32(f, 24), 64u);
  EXPECT_EQ(GetU32(f, 28), 40u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), f.begin() + 32));
  EXPECT_EQ(Text(f, 80, 8), "MESH");
  EXPECT_EQ(f[84], 0);  // zero-padded name
  EXPECT_EQ(GetU32(f, 88), 32u);
  EXPECT_EQ(GetU32(f, 92), 16u);
  EXPECT_EQ(std::memcmp(f.data() + 112, "CHUNKEND", 8), 0);
  EXPECT_EQ(w.TagOffset(1), 80u);

  tools::ChunkWriter wide(64);
  Bytes g = wide.Add("A", Bytes(1)).Build();
  EXPECT_EQ(GetU32(g, 16 + 8), 64u);  // 16 + 1 rounded to the 64-byte alignment
  EXPECT_EQ(g.size(), 16u + 64 + 16);

  EXPECT_THROW(w.Add("", {}), std::invalid_argument);
  EXPECT_THROW(w.Add("NINECHARS", {}), std::invalid_argument);
  EXPECT_THROW(w.Add("CHUNKEND", {}), std::invalid_argument);
  EXPECT_THROW(tools::ChunkWriter(8), std::invalid_argument);
  EXPECT_THROW(tools::ChunkWriter(48), std::invalid_argument);
  EXPECT_THROW(tools::ChunkWriter(4096), std::invalid_argument);
}

// A lure file with one block replaced is the file the chunk writer lays out
// with that block: first, middle and last labels, blocks shorter, longer,
// empty and off the alignment; a label past the list leaves the file whole.
TEST(LureChunkFileWithBlock, IsTheFileTheWriterBuildsWithThatBlock) {
  struct Case {
    int model;
    int label;
    tools::Bytes data;
  };
  const int last = static_cast<int>(lurechunk::LureChunkLabelNum(20)) - 1;
  const Case cases[] = {
      {0, 0, tools::Bytes(5, 0xAB)},  {3, 1, {}},
      {20, last, tools::Bytes(4097, 7)}, {48, 2, tools::Bytes(31, 1)},
      {7, 200, tools::Bytes(9, 2)},
  };
  for (const Case& c : cases) {
    const unsigned int m = static_cast<unsigned int>(c.model);
    tools::ChunkWriter w(16);
    for (unsigned int i = 0; i < lurechunk::LureChunkLabelNum(m); ++i) {
      w.Add(lurechunk::LureChunkLabelList(m)[i].m_lpszLabelName,
            static_cast<int>(i) == c.label ? c.data : tools::LureChunkBlock(c.model, static_cast<int>(i)));
    }
    EXPECT_EQ(tools::LureChunkFileWithBlock(c.model, c.label, c.data), w.Build())
        << "model " << c.model << " label " << c.label;
  }
}

// A row with one block replaced (spliced into the row's file as written
// once) is byte for byte the row the writer builds from its blocks with that
// block's data replaced; a label past the row's last is no replacement.
TEST(AnglerChunks, ARowWithOneBlockReplacedIsTheRowWrittenSo) {
  for (int row : {0, 14, 15}) {
    const Bytes whole = tools::AnglerChunkFile(row);
    Bytes image = whole;
    Chunk chunk(image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_TRUE(chunk.IsValid());
    std::vector<Chunk::ChunkBlock> blocks;
    Chunk::ChunkBlock b;
    for (bool first = true; !chunk.EnumChunkBlock(first, &b); first = false) blocks.push_back(b);
    const int count = s_aHumanChunkLabelTbl[row].m_nNumChunkData;
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(count));
    for (int label : {0, count / 2, count - 1, count, 0xFF}) {
      for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{5000}}) {
        SCOPED_TRACE(testing::Message() << "row " << row << " label " << label << " size " << size);
        Bytes data(size);
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
        tools::ChunkWriter w(16);
        for (int i = 0; i < count; ++i) {
          const Chunk::ChunkBlock& k = blocks[static_cast<std::size_t>(i)];
          w.Add(k.m_sz8Cc, i == label ? data : Bytes(k.m_lpbyData, k.m_lpbyData + k.m_nSize));
        }
        EXPECT_EQ(tools::AnglerChunkFileWithBlock(row, label, data), w.Build());
      }
    }
  }
}

TEST(BinderWriter, PutsTheDirectoryAndFilesOnSectors) {
  std::vector<tools::BinderFile> files;
  for (int i = 0; i < 7; ++i) {
    // Built by appending: gcc 12 warns (-Wrestrict, a known false alarm)
    // on "literal" + std::string when this file is batched with others.
    std::string name = "F";
    name += std::to_string(i);
    name += ".BIN";
    files.push_back({name, Bytes(static_cast<std::size_t>(i) * 1000, static_cast<uint8_t>(i))});
  }
  std::vector<tools::BinderEntryLayout> layout;
  Bytes a = tools::WriteBinder(files, &layout);
  // 16 + 7 * 268 = 1892 bytes: one header sector.
  EXPECT_EQ(std::memcmp(a.data(), "BNDR", 4), 0);
  EXPECT_EQ(GetU32(a, 4), 2048u);
  EXPECT_EQ(GetU32(a, 8), 1u);
  EXPECT_EQ(GetU32(a, 12), 7u);
  // Sizes 0, 1000, 2000, 3000, 4000, 5000, 6000 take 0, 1, 1, 2, 2, 3, 3 sectors.
  const uint32_t wantSector[7] = {1, 1, 2, 3, 5, 7, 10};
  for (std::size_t i = 0; i < 7; ++i) {
    std::size_t e = tools::BinderEntryOffset(i);
    EXPECT_EQ(Text(a, e, 256), files[i].name);
    EXPECT_EQ(GetU32(a, e + 256), wantSector[i]) << i;
    EXPECT_EQ(GetU32(a, e + 260), i * 1000);
    EXPECT_EQ(GetU32(a, e + 264), tools::SectorsFor(i * 1000) * 2048);
    EXPECT_EQ(layout[i].sectorOffset, wantSector[i]);
    EXPECT_TRUE(std::equal(files[i].data.begin(), files[i].data.end(), a.begin() + std::ptrdiff_t{wantSector[i]} * 2048));
  }
  EXPECT_EQ(a.size(), 13u * 2048);

  files.push_back({"EIGHTH.BIN", Bytes(1)});
  Bytes b = tools::WriteBinder(files);
  EXPECT_EQ(GetU32(b, 8), 2u);  // 16 + 8 * 268 = 2160 bytes
  std::vector<tools::BinderFile> many(370, tools::BinderFile{"X", {}});
  EXPECT_EQ(GetU32(tools::WriteBinder(many), 8), 49u);  // the largest directory needs 49 sectors
  many.push_back({"X", {}});
  EXPECT_THROW(tools::WriteBinder(many), std::invalid_argument);
  EXPECT_NO_THROW(tools::WriteBinder({{"FIFTEEN_CHARS.X", {}}}));
  EXPECT_THROW(tools::WriteBinder({{"SIXTEEN_CHARS.XY", {}}}), std::invalid_argument);
}

TEST(SharedArchive, ReadsAsTheArchiveWithOneFileReplaced) {
  // An archive read in place with one file replaced: the engine's binder
  // finds every entry inside the archive, the replaced one's bytes are the
  // replacement (longer, shorter or empty, at the start, middle or end of
  // the directory) and every other file is unchanged.
  const std::vector<tools::BinderFile> files = {
      {"FIRST.CHK", Bytes(3000, 0x11)}, {"MIDDLE.CHK", Bytes(5000, 0x22)}, {"LAST.CHK", Bytes(100, 0x33)}};
  const auto archive = std::make_shared<const Bytes>(tools::WriteBinder(files));
  const struct {
    std::size_t replaced;
    std::size_t size;
  } cases[] = {{~std::size_t{0}, 0}, {0, 9000}, {1, 10}, {2, 4096}, {1, 0}, {3, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "replaced " << c.replaced << ", " << c.size << " bytes");
    Bytes replacement(c.size);
    for (std::size_t i = 0; i < c.size; ++i) replacement[i] = static_cast<uint8_t>(i * 7 + 1);
    // The replacement given whole, and as pieces read in place: a few
    // bytes held in the piece, then two runs of the caller's bytes (pieces
    // that end inside a sector and span sectors), then nothing.
    const std::size_t held = std::min<std::size_t>(c.size, tools::kFilePieceInline);
    const std::size_t half = held + (c.size - held) / 2;
    tools::FilePiece first{nullptr, held, {}};
    std::copy(replacement.begin(), replacement.begin() + std::ptrdiff_t(held), first.bytes);
    const std::vector<tools::FilePiece> pieces = {first,
                                                  {replacement.data() + held, half - held, {}},
                                                  {replacement.data() + half, c.size - half, {}},
                                                  {nullptr, 0, {}}};
    for (bool inPieces : {false, true}) {
      SCOPED_TRACE(inPieces ? "in pieces" : "whole");
      auto image = tools::MakeSharedArchiveImage(inPieces ? tools::SharedArchive{archive, c.replaced, {}, pieces}
                                                          : tools::SharedArchive{archive, c.replaced, replacement});
      Bytes read;
      ASSERT_TRUE(image->ReadFile("\\PIKRA\\DAVI.FBD", &read));
      ASSERT_EQ(read.size() % 2048, 0u);
      BinderHeader header{};
      const FileBinder::ParseResult r =
          FileBinder::ParseDirectory(read.data(), read.size(), static_cast<uint32_t>(read.size() / 2048), true, &header);
      ASSERT_EQ(r.error, BE_NONE);
      ASSERT_EQ(header.m_nNumFileInfo, files.size());
      for (std::size_t k = 0; k < files.size(); ++k) {
        const FileInfo& f = header.m_fileInfo[k];
        EXPECT_STREQ(f.m_szFileName, files[k].name.c_str());
        const Bytes& want = k == c.replaced ? replacement : files[k].data;
        ASSERT_EQ(f.m_nFileSize, want.size()) << files[k].name;
        const Bytes got(read.begin() + std::ptrdiff_t{f.m_nLsn} * 2048,
                        read.begin() + std::ptrdiff_t{f.m_nLsn} * 2048 + std::ptrdiff_t(f.m_nFileSize));
        EXPECT_EQ(got, want) << files[k].name;
      }
      // Sectors before the archive and past the disc's end: zeros, and a refusal.
      Bytes sector(2048, 0xFF);
      ASSERT_TRUE(image->ReadSectors(0, 1, sector.data()));
      EXPECT_EQ(sector, Bytes(2048, 0));
      EXPECT_FALSE(image->ReadSectors(image->NumSectors(), 1, sector.data()));
    }
  }
}

// A lure fuzz disc reads as the model's archive whose one file is the file
// with that block replaced, its sector's tail zeros: blocks empty, short,
// across several sectors, at the first, a middle and the last label; a
// label past the list leaves the built file; a model past the list has no
// disc.
TEST(LureArchive, ReadsAsTheArchiveOfTheFileWithThatBlock) {
  const int last = static_cast<int>(lurechunk::LureChunkLabelNum(20)) - 1;
  const struct {
    int model;
    int label;
    std::size_t size;
  } cases[] = {{0, 0, 5}, {3, 1, 0}, {20, last, 5000}, {48, 2, 31}, {7, 200, 9}, {11, 0xFF, 0}, {30, 4, 4097}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << " label " << c.label << ", " << c.size << " bytes");
    Bytes data(c.size);
    for (std::size_t i = 0; i < c.size; ++i) data[i] = static_cast<uint8_t>(i * 13 + 5);
    const Bytes want = tools::LureChunkFileWithBlock(c.model, c.label, data);
    auto image = tools::LureArchive(static_cast<unsigned int>(c.model), static_cast<unsigned int>(c.label), data);
    ASSERT_NE(image, nullptr);
    Bytes read;
    ASSERT_TRUE(image->ReadFile("\\PIKRA\\DAVI.FBD", &read));
    BinderHeader header{};
    const FileBinder::ParseResult r =
        FileBinder::ParseDirectory(read.data(), read.size(), static_cast<uint32_t>(read.size() / 2048), true, &header);
    ASSERT_EQ(r.error, BE_NONE);
    ASSERT_EQ(header.m_nNumFileInfo, 1u);
    const FileInfo& f = header.m_fileInfo[0];
    EXPECT_STREQ(f.m_szFileName, "LURE.CHK");
    ASSERT_EQ(f.m_nFileSize, want.size());
    const std::size_t at = std::size_t{f.m_nLsn} * 2048;
    ASSERT_LE(at + (want.size() + 2047) / 2048 * 2048, read.size());
    EXPECT_EQ(Bytes(read.begin() + std::ptrdiff_t(at), read.begin() + std::ptrdiff_t(at + want.size())), want);
    EXPECT_EQ(Bytes(read.begin() + std::ptrdiff_t(at + want.size()),
                    read.begin() + std::ptrdiff_t(at + (want.size() + 2047) / 2048 * 2048)),
              Bytes((2048 - want.size() % 2048) % 2048, 0));
  }
  EXPECT_EQ(tools::LureArchive(lurechunk::kModelNum, 0, {}), nullptr);
}

TEST(Placeholders, HeadersNameWhatTheyStandFor) {
  Bytes m = tools::ModulePlaceholder("PADMAN.IRX", tools::kModuleKindModule);
  EXPECT_EQ(m.size(), 64u);
  EXPECT_EQ(Text(m, 0, 4), "MODL");
  EXPECT_EQ(GetU32(m, 8), 1u);
  EXPECT_EQ(Text(m, 16, 32), "PADMAN.IRX");

  struct Case {
    int number;
    uint32_t address;
    const char* name;
  } cases[] = {{1, 0x1D04980, "FISHING.OVL"}, {14, 0x1D04980, "WTANK.OVL"}, {15, 0x1D67700, "TOURNAME.OVL"},
               {17, 0x1D67700, "UNION2D.OVL"}};
  for (const Case& c : cases) {
    Bytes o = tools::OverlayPlaceholder(c.number);
    ASSERT_EQ(o.size(), 64u);
    EXPECT_EQ(Text(o, 0, 3), "OVL");
    EXPECT_EQ(GetU32(o, 4), static_cast<uint32_t>(c.number));
    EXPECT_EQ(GetU32(o, 8), c.address) << c.name;
    EXPECT_EQ(GetU32(o, 12) + GetU32(o, 16) + GetU32(o, 20), 0u);
    EXPECT_EQ(GetU32(o, 24), c.address + 64);
    EXPECT_EQ(GetU32(o, 28), c.address + 64);
    EXPECT_EQ(Text(o, 32, 32), c.name);
  }
  EXPECT_THROW(tools::OverlayPlaceholder(0), std::invalid_argument);
  EXPECT_THROW(tools::OverlayPlaceholder(18), std::invalid_argument);
  EXPECT_EQ(tools::IconPlaceholder("ICON_N.ICO").size(), 63912u);
}

TEST(SampleDisc, HasTheLayoutAndReadsBack) {
  testing_support::TempDir tmp;
  std::vector<tools::DiscFile> files = tools::SampleDiscFiles();
  tools::IsoBuilder iso;
  for (const auto& f : files) iso.AddFile(f.path, f.data);
  std::string image = tmp.Path("sample.iso"), error;
  ASSERT_TRUE(iso.Write(image, &error)) << error;
  ASSERT_TRUE(tools::ReadBackImage(image, files, &error)) << error;

  auto disc = platform::OpenIsoImage(image, &error);
  ASSERT_TRUE(disc) << error;
  for (const char* path : {"\\PIKRA\\IOPRP255.IMG;1", "\\PIKRA\\MODULES\\LIBSD.IRX;1", "\\PIKRA\\MODULES\\SDRDRV.IRX;1",
                           "\\PIKRA\\MODULES\\SIO2MAN.IRX;1", "\\PIKRA\\MODULES\\MTAPMAN.IRX;1",
                           "\\PIKRA\\MODULES\\PADMAN.IRX;1", "\\PIKRA\\MODULES\\MCMAN.IRX;1",
                           "\\PIKRA\\MODULES\\MCSERV.IRX;1", "\\PIKRA\\SOUND\\MAIN.IRX;1", "\\PIKRA\\DAVI.FBD;1",
                           "\\PIKRA\\MOVIE\\DOLBY.PSS;1", "\\PIKRA\\MOVIE\\OPENING.PSS;1"}) {
    EXPECT_NE(disc->Find(path), nullptr) << path;
  }
  // The archive holds the seventeen overlays by name.
  Bytes fbd;
  ASSERT_TRUE(disc->ReadFile("\\PIKRA\\DAVI.FBD", &fbd));
  uint32_t count = GetU32(fbd, 12);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) names.push_back(Text(fbd, tools::BinderEntryOffset(i), 16));
  for (const auto& ovl : tools::kOverlays) {
    EXPECT_NE(std::find(names.begin(), names.end(), ovl.fileName), names.end()) << ovl.fileName;
  }

  // The engine's own drive, archive directory and file layer find and read
  // every file, and every archived chunk file parses.
  std::vector<tools::BinderFile> archived = tools::SampleArchiveFiles();
  ASSERT_TRUE(tools::ReadBackThroughEngine(image, files, archived, &error)) << error;

  // A changed file is caught by both read-backs.
  archived[20].data[40] ^= 1;
  EXPECT_FALSE(tools::ReadBackThroughEngine(image, files, archived, &error));
  EXPECT_EQ(error, archived[20].name + ": the file layer reads different bytes from the archive");
  files[1].data[3] ^= 1;
  EXPECT_FALSE(tools::ReadBackImage(image, files, &error));
  EXPECT_NE(error.find("different bytes"), std::string::npos) << error;
}

}  // namespace
