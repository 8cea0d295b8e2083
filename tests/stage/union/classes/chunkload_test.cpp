// The chunk loaders scene code uses, and the shared chunk blocks that outlive
// every stage.
#include "stage/union/classes/chunkload.h"

#include <gtest/gtest.h>

#include <cstring>

#include "stage/union/classes/chunkload2.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/disc_fixture.h"
#include "system/sysfile.h"
#include "system/unionresource.h"

namespace {

using platform::Disc;
using testing_support::DiscFixture;
using testing_support::Pattern;
using tools::Bytes;

// Block data that names itself, so a test can tell which block it got.
Bytes Named(const char* name, std::size_t size) {
  Bytes b(size, 0);
  // The copy leaves out the terminator, which comes from the zero fill. The size must therefore
  // exceed the name's length: "B first" in 16 bytes leaves nine zeros.
  std::memcpy(b.data(), name, std::strlen(name));
  return b;
}

// A missing block becomes the text "(null)", so it can be compared and printed like a name.
// Non-null data must be zero-terminated.
std::string NameAt(const void* data) { return data == nullptr ? "(null)" : static_cast<const char*>(data); }

// Shares one small chunk file and a frame loop among the loader tests. The disc and archive come
// from the base fixture, and a test inserts its own archive before it loads.
class ChunkLoadTest : public DiscFixture {
 protected:
  // Runs the step first and drives the disc afterwards, as a frame would, and returns how many
  // steps were needed, counted from 1. A result above 1 therefore means the load had to wait for
  // the disc at least once. The step is a parameter because ChunkLoad2 can also be given a buffer.
  // After 10000 frames it gives up with −1, so a stuck load fails the test instead of hanging it.
  template <class Loader, class Step>
  static int LoadFrames(Loader* load, Step step) {
    for (int frame = 0; frame < 10000; ++frame) {
      if (step(load)) return frame + 1;
      CdvdFile::Drive();
    }
    return -1;
  }
  Bytes m_lure = tools::ChunkWriter()
                     .Add("TEX1", Named("TEX1", 64))
                     .Add("TEX5", Named("TEX5", 64))
                     .Add("PAL5", Named("PAL5", 32))
                     .Add("LURMESH", Named("LURMESH", 128))
                     .Build();
};

TEST_F(ChunkLoadTest, LabelsResolveInTheirOwnOrderAndMissingOnesAreNull) {
  InsertDiscWithArchive({{"LURJPOP.CHK", m_lure}});
  // The labels are in a different order from the file's blocks, so an answer by file position
  // would show up as a wrong name. NOSUCH and TOOLONGNAME have no block.
  static const CHUNKLABEL labels[] = {
      {"TEX5", CT_TEX}, {"PAL5", CT_PAL}, {"TEX1", CT_TEX}, {"NOSUCH", CT_MESH}, {"LURMESH", CT_MESH}, {"TOOLONGNAME", CT_BIN}};
  ChunkLoad* load = new ChunkLoad();
  load->SetChunkLoadInfo("LURJPOP.CHK", 6, labels);
  EXPECT_EQ(load->GetChunkData(0), nullptr);  // nothing linked yet
  ASSERT_GT(LoadFrames(load, [](ChunkLoad* l) { return l->LoadChunkData(); }), 1);
  EXPECT_EQ(load->GetStep(), CL_STEP_END);
  EXPECT_EQ(NameAt(load->GetPaletteImageHeader(1)), "PAL5");
  EXPECT_EQ(NameAt(load->GetTextureImageHeader(0)), "TEX5");
  EXPECT_EQ(NameAt(load->GetTextureImageHeader(2)), "TEX1");
  EXPECT_EQ(load->GetMeshHeader(3), nullptr);  // missing label: null, not TEX1's data
  EXPECT_EQ(NameAt(load->GetMeshHeader(4)), "LURMESH");
  EXPECT_EQ(load->GetChunkData(5), nullptr);
  EXPECT_EQ(load->GetJointInfo(6), nullptr);  // past the label list
  // The largest unsigned index would be −1 if compared as a signed number, and would then pass a
  // check against the label count.
  EXPECT_EQ(load->GetMotionData(0xFFFFFFFF), nullptr);

  // Once linked, further calls answer at once without touching the file.
  uint32_t reads = Disc::Instance().GetStats().readsAccepted;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(load->LoadChunkData());
  EXPECT_EQ(Disc::Instance().GetStats().readsAccepted, reads);
  EXPECT_TRUE(ChunkLoad::Destroy(load));
  EXPECT_TRUE(ChunkLoad::Destroy(nullptr));
}

// An exchange is a swap in both directions: the entry takes the caller's pointer and size, and the
// caller's variables receive what the entry held. Nothing is copied, which is why the test can
// compare addresses.
TEST_F(ChunkLoadTest, AnEntryExchangedAnswersTheGivenBlockUntilPutBack) {
  InsertDiscWithArchive({{"LURJPOP.CHK", m_lure}});
  static const CHUNKLABEL labels[] = {{"TEX1", CT_TEX}, {"PAL5", CT_PAL}, {"LURMESH", CT_MESH}};
  ChunkLoad* load = new ChunkLoad();
  load->SetChunkLoadInfo("LURJPOP.CHK", 3, labels);
  Bytes other = Named("OTHER", 40);
  void* data = other.data();
  uint32_t size = 40;
  EXPECT_FALSE(load->ExchangeChunkData(0, &data, &size));  // nothing linked yet
  EXPECT_EQ(data, other.data());
  ASSERT_GT(LoadFrames(load, [](ChunkLoad* l) { return l->LoadChunkData(); }), 1);
  // Kept apart from data, which the exchanges overwrite, to prove later that the very same block
  // returned.
  void* const pal = load->GetChunkData(1);

  ASSERT_TRUE(load->ExchangeChunkData(1, &data, &size));
  EXPECT_EQ(NameAt(load->GetPaletteImageHeader(1)), "OTHER");
  EXPECT_EQ(load->GetChunkDataSize(1), 40u);
  EXPECT_EQ(data, pal);  // the caller holds the linked block
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(NameAt(load->GetChunkData(0)), "TEX1");  // the others stay
  EXPECT_EQ(NameAt(load->GetChunkData(2)), "LURMESH");
  EXPECT_EQ(load->GetChunkDataSize(2), 128u);
  // An empty block, then the linked one put back.
  void* none = nullptr;
  uint32_t zero = 0;
  // The entry now holds OTHER, so this swap leaves it null and hands OTHER back through none.
  // Meanwhile data and size still hold the linked block and its 32 bytes, ready for the next call.
  ASSERT_TRUE(load->ExchangeChunkData(1, &none, &zero));
  EXPECT_EQ(load->GetChunkData(1), nullptr);
  EXPECT_EQ(none, other.data());
  ASSERT_TRUE(load->ExchangeChunkData(1, &data, &size));
  EXPECT_EQ(load->GetChunkData(1), pal);
  EXPECT_EQ(load->GetChunkDataSize(1), 32u);

  // Past the label list: refused, nothing exchanged.
  void* past = other.data();
  uint32_t pastSize = 7;
  // Index 3 is the first one past three labels. Both of the caller's variables must keep their
  // values when the call is refused.
  EXPECT_FALSE(load->ExchangeChunkData(3, &past, &pastSize));
  EXPECT_EQ(past, other.data());
  EXPECT_EQ(pastSize, 7u);
  EXPECT_EQ(load->GetChunkData(3), nullptr);
  EXPECT_TRUE(ChunkLoad::Destroy(load));
}

TEST_F(ChunkLoadTest, OfBlocksSharingANameTheFirstInTheFileIsLinked) {
  // Blocks out of label order, two names twice (with different data and
  // sizes), names that are prefixes of each other: each label links the
  // first block of its exact name, as the chunk's own query answers.
  const Bytes file = tools::ChunkWriter()
                         .Add("MOT", Named("MOT first", 48))
                         .Add("B", Named("B first", 16))
                         .Add("MOTION", Named("MOTION", 64))
                         .Add("B", Named("B second", 80))
                         .Add("A", Named("A", 32))
                         .Add("MOT", Named("MOT second", 96))
                         .Add("MOTIO", Named("MOTIO", 112))
                         .Build();
  InsertDiscWithArchive({{"DUPS.CHK", file}});
  // MOTIONS is longer than a name in the file and MO is shorter, so a prefix match in either
  // direction would wrongly link them. B is listed twice, and both entries must reach the same
  // 16-byte block.
  static const CHUNKLABEL labels[] = {{"B", CT_BIN},      {"MOTION", CT_BIN}, {"A", CT_BIN},   {"MOT", CT_BIN},
                                      {"MOTIONS", CT_BIN}, {"MO", CT_BIN},     {"MOTIO", CT_BIN}, {"B", CT_BIN},
                                      {"C", CT_BIN}};
  const struct {
    const char* data;
    uint32_t size;
  } want[] = {{"B first", 16}, {"MOTION", 64}, {"A", 32},     {"MOT first", 48}, {nullptr, 0},
              {nullptr, 0},    {"MOTIO", 112}, {"B first", 16}, {nullptr, 0}};
  ChunkLoad* load = new ChunkLoad();
  load->SetChunkLoadInfo("DUPS.CHK", 9, labels);
  ASSERT_GT(LoadFrames(load, [](ChunkLoad* l) { return l->LoadChunkData(); }), 1);
  for (uint32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(labels[i].m_lpszLabelName);
    // A null expectation is turned into the text NameAt returns, since a std::string must not be
    // compared with a null pointer.
    EXPECT_EQ(NameAt(load->GetChunkData(i)), want[i].data == nullptr ? "(null)" : want[i].data);
    EXPECT_EQ(load->GetChunkDataSize(i), want[i].size);
  }
  EXPECT_TRUE(ChunkLoad::Destroy(load));
}

TEST_F(ChunkLoadTest, TheInterleavedLoaderUsesItsOwnOrTheCallersBuffer) {
  InsertDiscWithArchive({{"LURJPOP.CHK", m_lure}});
  static const CHUNKLABEL labels[] = {{"LURMESH", CT_MESH}, {"PAL5", CT_PAL}};
  ChunkLoad2* own = ChunkLoad2::Create();
  own->SetChunkLoadInfo("LURJPOP.CHK", 2, labels);
  // Unlike the tests above, this accepts a load that finishes on the first call.
  ASSERT_GT(LoadFrames(own, [](ChunkLoad2* l) { return l->LoadChunkData(); }), 0);
  EXPECT_EQ(NameAt(own->GetMeshHeader(0)), "LURMESH");

  // One sector for the file, up to 2047 bytes lost in reaching a 2048-byte boundary, and 64 to
  // spare. A vector's storage has no such alignment, so a buffer of 2048 bytes alone could be too
  // small.
  std::vector<uint8_t> buffer(2048 + 2047 + 64);
  ChunkLoad2* given = ChunkLoad2::Create();
  given->SetChunkLoadInfo("LURJPOP.CHK", 2, labels);
  ASSERT_GT(LoadFrames(given,
                       [&](ChunkLoad2* l) {
                         return l->LoadChunkData(buffer.data(), static_cast<uint32_t>(buffer.size()));
                       }),
            0);
  auto* pal = static_cast<uint8_t*>(static_cast<void*>(given->GetPaletteImageHeader(1)));
  EXPECT_EQ(NameAt(pal), "PAL5");
  // The header points into the caller's buffer, so the buffer has to outlive any use of the
  // loader's data.
  EXPECT_GE(pal, buffer.data());
  EXPECT_LT(pal, buffer.data() + buffer.size());
  EXPECT_TRUE(ChunkLoad2::Destroy(given));
  EXPECT_TRUE(ChunkLoad2::Destroy(own));
}

TEST_F(ChunkLoadTest, AFileThatCannotBeLoadedStopsWithItsName) {
  Bytes broken = m_lure;
  // No end tag. Cut by erase, not a shrinking resize: GCC 12 under
  // link-time optimisation warns of an overflow there (-Wstringop-overflow)
  // on resize's growing path, which a cut never takes.
  broken.erase(broken.end() - 16, broken.end());
  InsertDiscWithArchive({{"BROKEN.CHK", broken}});
  static const CHUNKLABEL labels[] = {{"TEX1", CT_TEX}};
  // The statement runs in a child process, so the loader it leaves behind does not reach the later
  // checks. The message is a regular expression looked for in the child's error output.
  EXPECT_DEATH(
      {
        ChunkLoad* load = new ChunkLoad();
        load->SetChunkLoadInfo("MISSING.CHK", 1, labels);
        LoadFrames(load, [](ChunkLoad* l) { return l->LoadChunkData(); });
      },
      "chunk file cannot be loaded: \"MISSING.CHK\": not found");
  EXPECT_DEATH(
      {
        ChunkLoad2* load = ChunkLoad2::Create();
        load->SetChunkLoadInfo("BROKEN.CHK", 1, labels);
        LoadFrames(load, [](ChunkLoad2* l) { return l->LoadChunkData(); });
      },
      "\"BROKEN.CHK\": no \"CHUNKEND\" tag");
}

TEST_F(ChunkLoadTest, TheCallersBufferStopsAFileThatDoesNotFitBeforeAnyRead) {
  Bytes truncated = m_lure;
  truncated.resize(truncated.size() - 16);
  // 6144 bytes of data and 48 of chunk overhead make 6192, which needs four sectors, or 8192
  // bytes.
  Bytes big = tools::ChunkWriter().Add("LURMESH", Named("LURMESH", 3 * 2048)).Build();  // 4 sectors
  InsertDiscWithArchive({{"LURJPOP.CHK", m_lure}, {"LURJCUT.CHK", truncated}, {"LURJBIG.CHK", big}});
  static const CHUNKLABEL labels[] = {{"LURMESH", CT_MESH}};
  // A 2,048-aligned buffer of three sectors, as the lure's own buffer is
  // aligned: a file of up to three sectors fits whole.
  auto* raw = static_cast<uint8_t*>(::operator new(3 * 2048, std::align_val_t{2048}));
  // A non-empty message is used as a regular expression, which is why the parentheses in the last
  // row are escaped.
  struct Case {
    const char* file;
    const char* message;  // empty: it loads
  } cases[] = {
      {"LURJPOP.CHK", ""},
      {"LURJNONE.CHK", "chunk file cannot be loaded: \"LURJNONE.CHK\": not found"},
      {"LURJCUT.CHK", "\"LURJCUT.CHK\": no \"CHUNKEND\" tag"},
      {"LURJBIG.CHK",
       "\"LURJBIG.CHK\": 6192 bytes \\(8192 in whole sectors, 8192 past the buffer's alignment\\) do not fit "
       "in the buffer of 6144 bytes"},
  };
  // The last row quotes this size. If the writer's layout changes, the test stops here with a
  // clear number rather than at a message that does not match.
  ASSERT_EQ(big.size(), 6192u);
  for (const Case& c : cases) {
    auto load = [&] {
      ChunkLoad2* l = ChunkLoad2::Create();
      l->SetChunkLoadInfo(c.file, 1, labels);
      const int frames = LoadFrames(l, [&](ChunkLoad2* x) { return x->LoadChunkData(raw, 3 * 2048); });
      // The frame count is tested first, so the header is not asked for after a load that never
      // finished. The name is also compared before the loader is destroyed.
      const bool ok = frames > 0 && NameAt(l->GetMeshHeader(0)) == "LURMESH";
      ChunkLoad2::Destroy(l);
      return ok;
    };
    if (c.message[0] == 0) {
      EXPECT_TRUE(load()) << c.file;
    } else {
      EXPECT_DEATH(load(), c.message) << c.file;
    }
  }
  // The refused file was never read: not one sector of it reached the disc.
  const uint32_t reads = Disc::Instance().GetStats().readsAccepted;
  // The loads refused above died in child processes, whose disc counters are lost to this one. The
  // same refusal is repeated here through ChunkFile2, which reports an error and lets the process
  // go on.
  ChunkFile2* f = ChunkFile2::Create("LURJBIG.CHK", ChunkFile::READMODE_ADDRESS);
  // Read accepts the buffer although the file will not fit; the refusal shows up during the
  // updates that follow.
  ASSERT_TRUE(f->Read(raw, 3 * 2048));
  // The limit of 100 frames turns a refusal that never comes into a failed check below.
  for (int i = 0; i < 100 && !f->IsError(); ++i) {
    f->Update();
    CdvdFile::Drive();
  }
  EXPECT_EQ(f->GetError(), ChunkFile::ERROR_BUFFER);
  EXPECT_EQ(Disc::Instance().GetStats().readsAccepted, reads);
  // The file object was given raw, so it goes before that memory is released.
  ChunkFile2::Destroy(f);
  ::operator delete(raw, std::align_val_t{2048});
}

// The shared area and the table are single instances that last longer than one test. Both are
// emptied before and after, so neither blocks nor label pointers carry over from one test to the
// next.
class UnionChunkTest : public DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    UnionResource::Instance()->Reset();
    UnionChunkLoad::Instance()->Reset();
  }
  // The reverse of SetUp: the shared state is emptied while the base fixture is still standing.
  void TearDown() override {
    UnionResource::Instance()->Reset();
    UnionChunkLoad::Instance()->Reset();
    DiscFixture::TearDown();
  }
};

TEST_F(UnionChunkTest, ReservationsFollowEachOtherOn32ByteBoundaries) {
  UnionResource* res = UnionResource::Instance();
  uint8_t* top = res->GetTopOfResource();
  EXPECT_EQ(res->ReserveResource(100), top);
  // Sizes are rounded up to 32: 100 takes 128, so this block starts there; 33 takes 64, so the
  // next starts at 192; 64 more brings the used size to 256.
  EXPECT_EQ(res->ReserveResource(33), top + 128);
  EXPECT_EQ(res->ReserveResource(64), top + 192);
  EXPECT_EQ(res->GetUsedSize(), 256u);
  EXPECT_EQ(res->ReserveResource(1), nullptr);  // a fourth block
  EXPECT_EQ(res->GetNumResourceBlock(), 3);

  res->Reset();
  // Neither refusal may use up a block or any space: the reservation after them still starts at
  // the top.
  EXPECT_EQ(res->ReserveResource(-1), nullptr);
  EXPECT_EQ(res->ReserveResource(524289), nullptr);
  // 524257 bytes round up to 524288, the whole area, although 31 of them were not asked for.
  EXPECT_EQ(res->ReserveResource(524288 - 31), top);
  EXPECT_EQ(res->ReserveResource(32), nullptr);  // the area is full
  // A request for nothing succeeds even in a full area. It answers the address just past the end,
  // which must not be written to, and still counts as a block.
  EXPECT_EQ(res->ReserveResource(0), top + 524288);
  EXPECT_EQ(res->GetNumResourceBlock(), 2);
}

TEST_F(UnionChunkTest, SharedBlocksAreIndexedByKindAndOutliveTheHeap) {
  // The shared-data stage's work: each kind's file into its block, in order.
  std::vector<tools::BinderFile> files;
  for (int k = 0; k < 3; ++k) files.push_back({tools::kSharedChunks[k].fileName, tools::SharedChunkFile(k)});
  InsertDiscWithArchive(files);
  UnionResource* res = UnionResource::Instance();
  UnionChunkLoad* ucl = UnionChunkLoad::Instance();
  std::vector<std::vector<std::string>> names(3);
  std::vector<std::vector<CHUNKLABEL>> labels(3);
  for (int k = 0; k < 3; ++k) {
    SysFile* f = SysFile::Open(tools::kSharedChunks[k].fileName);
    ASSERT_NE(f, nullptr);
    // The size is needed for the reservation, so the open has to finish first.
    DriveUntil([&] { return f->IsOpenEnd(); });
    uint8_t* block = res->ReserveResource(static_cast<int>(f->GetFileSize()));
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(f->Read(block));
    // The read completes over several drives; the block is not ready for linking, nor the file for
    // closing, until it ends.
    DriveUntil([&] { return f->IsReadEnd(); });
    SysFile::Close(f);
    int count = k == 0 ? 5 : 2;
    // Common entries from 60 on: the ones before hold the water effects' blocks.
    const int first = k == 0 ? 60 : 0;
    // Every second label is taken: 60, 62, 64, 66 and 68 from the common file, 0 and 2 from the
    // others.
    for (int i = 0; i < count; ++i) names[static_cast<std::size_t>(k)].push_back(tools::SharedLabel(k, first + i * 2));
    names[static_cast<std::size_t>(k)].push_back("ABSENT");
    // The labels point into the strings in names, so this waits until the kind's list is complete.
    // Another push_back there could move the strings and leave the pointers dangling.
    for (const auto& n : names[static_cast<std::size_t>(k)]) labels[static_cast<std::size_t>(k)].push_back({n.c_str(), CT_TEX});
    auto kind = static_cast<UnionChunkLoad::UNIONCHUNKKIND>(k);
    ASSERT_TRUE(ucl->SetChunkLoadInfo(kind, static_cast<int>(labels[static_cast<std::size_t>(k)].size()),
                                      labels[static_cast<std::size_t>(k)].data()));
  }
  EXPECT_EQ(ucl->GetRunStart(UnionChunkLoad::UCK_COMMON), 0);
  // The runs lie one after another in a single table: six entries, then three, so the third kind
  // starts at 9.
  EXPECT_EQ(ucl->GetRunStart(UnionChunkLoad::UCK_SIGNBOARD), 6);  // after 5 common labels and the absent one
  EXPECT_EQ(ucl->GetRunStart(UnionChunkLoad::UCK_LANGUAGE), 9);

  // Run twice, before and after the heap is emptied, to show that the same entries still answer.
  auto check = [&] {
    for (int k = 0; k < 3; ++k) {
      auto kind = static_cast<UnionChunkLoad::UNIONCHUNKKIND>(k);
      const auto& n = names[static_cast<std::size_t>(k)];
      for (std::size_t i = 0; i + 1 < n.size(); ++i) {
        auto* data = static_cast<const char*>(ucl->GetChunkData(kind, static_cast<uint32_t>(i)));
        ASSERT_NE(data, nullptr) << n[i];
        // The data starts with a four-byte mark followed by the label. A label of eight characters
        // may have no terminator, so the length is bounded.
        EXPECT_EQ(std::memcmp(data, "PLHD", 4), 0);
        EXPECT_EQ(std::string(data + 4, strnlen(data + 4, 8)), n[i]);
      }
      EXPECT_EQ(ucl->GetChunkData(kind, static_cast<uint32_t>(n.size() - 1)), nullptr);  // the absent label
      // The index has to be checked against the kind's own run. For the common kind, 6 is a filled
      // place in the table, the first signboard entry, and a check against the whole table would
      // return that block.
      EXPECT_EQ(ucl->GetTextureImageHeader(kind, static_cast<uint32_t>(n.size())), nullptr);  // past the run
    }
  };
  check();
  // A stage ends: files closed, the heap emptied. The shared blocks stay.
  CdvdFile::CloseAll();
  Heap::Clear();
  check();
  EXPECT_EQ(ucl->GetChunkData(UnionChunkLoad::MAX_NUM_UNIONCHUNKKIND, 0), nullptr);
  // Three blocks were reserved, numbered 0 to 2, so block 3 does not exist.
  EXPECT_EQ(res->Query("UC000", 3), nullptr);
  EXPECT_EQ(res->Query(nullptr, 0), nullptr);
}

TEST_F(UnionChunkTest, OfBlocksSharingANameTheFirstIsLinked) {
  // A shared block whose names repeat and prefix each other: each label
  // gets the first block of its exact name, with that block's size.
  const Bytes file = tools::ChunkWriter()
                         .Add("TEX", Named("TEX first", 32))
                         .Add("TEXA", Named("TEXA", 48))
                         .Add("PAL", Named("PAL", 16))
                         .Add("TEX", Named("TEX second", 64))
                         .Add("PAL", Named("PAL second", 80))
                         .Build();
  uint8_t* block = UnionResource::Instance()->ReserveResource(static_cast<int>(file.size()));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, file.data(), file.size());
  // TE and TEXAB are near misses on either side of real names and stay null. PAL is listed twice
  // and gets the 16-byte block both times.
  static const CHUNKLABEL labels[] = {{"PAL", CT_PAL}, {"TEXA", CT_TEX}, {"TE", CT_TEX},
                                      {"TEX", CT_TEX}, {"TEXAB", CT_TEX}, {"PAL", CT_PAL}};
  const struct {
    const char* data;
    uint32_t size;
  } want[] = {{"PAL", 16}, {"TEXA", 48}, {nullptr, 0}, {"TEX first", 32}, {nullptr, 0}, {"PAL", 16}};
  UnionChunkLoad* ucl = UnionChunkLoad::Instance();
  ASSERT_TRUE(ucl->SetChunkLoadInfo(UnionChunkLoad::UCK_COMMON, 6, labels));
  for (uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(labels[i].m_lpszLabelName);
    EXPECT_EQ(NameAt(ucl->GetChunkData(UnionChunkLoad::UCK_COMMON, i)), want[i].data == nullptr ? "(null)" : want[i].data);
    EXPECT_EQ(ucl->GetChunkDataSize(UnionChunkLoad::UCK_COMMON, i), want[i].size);
  }
}

TEST_F(UnionChunkTest, TheTableRefusesWhatItCannotHold) {
  UnionChunkLoad* ucl = UnionChunkLoad::Instance();
  // Long enough for the largest count passed below, so no accepted call reads past the array.
  std::vector<CHUNKLABEL> labels(999, CHUNKLABEL{"X", CT_BIN});
  EXPECT_FALSE(ucl->SetChunkLoadInfo(UnionChunkLoad::MAX_NUM_UNIONCHUNKKIND, 1, labels.data()));
  EXPECT_FALSE(ucl->SetChunkLoadInfo(UnionChunkLoad::UCK_COMMON, -1, labels.data()));
  EXPECT_FALSE(ucl->SetChunkLoadInfo(UnionChunkLoad::UCK_COMMON, 1, nullptr));
  // This large run starts at entry 0, so the refused calls before it took no entries.
  ASSERT_TRUE(ucl->SetChunkLoadInfo(UnionChunkLoad::UCK_COMMON, 998, labels.data()));
  // The table holds 999 entries. With 998 taken, two more would make 1000 and are refused as a
  // whole, while the single label tried next fits exactly.
  EXPECT_FALSE(ucl->SetChunkLoadInfo(UnionChunkLoad::UCK_SIGNBOARD, 2, labels.data()));
  EXPECT_EQ(ucl->GetRunStart(UnionChunkLoad::UCK_SIGNBOARD), -1);  // nothing recorded
  EXPECT_TRUE(ucl->SetChunkLoadInfo(UnionChunkLoad::UCK_SIGNBOARD, 1, labels.data()));
  EXPECT_EQ(ucl->GetChunkDataBufferIndex(), 999);
  // The last entry of the run is valid, but with no block reserved there was nothing to link it
  // to.
  EXPECT_EQ(ucl->GetChunkData(UnionChunkLoad::UCK_COMMON, 997), nullptr);  // no resource block: null data
  EXPECT_EQ(ucl->GetNumChunkData(UnionChunkLoad::UCK_COMMON), 998);
}

}  // namespace
