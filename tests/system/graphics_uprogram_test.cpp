// Micro-program packets: the format table, the upload only when the program
// changes, the skip of formats without a program, and what a packet puts in
// vector unit 1.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "graphics_testutil.h"
#include "platform/gs/vu1.h"
#include "uprogrampacket.h"

namespace {

using gfxtest::Qword;

// Tests how UProgramPacket maps a mesh format to a micro-program packet and when Load puts a CALL
// to it into the display list. The last loaded packet is remembered for all objects together, so a
// Load appends a CALL only if its packet differs from that one. Creating a gfxtest::Lists forgets
// it, so each test begins with nothing loaded. The last test sends the list and reads the result
// from vector unit 1.
int CallsIn(const std::vector<Qword>& q) {
  int n = 0;
  for (const Qword& t : q) n += gfxtest::DmaId(t) == 5;
  return n;
}

TEST(UProgramPacket, TableGivesOnePacketPerListedFormat) {
  // Sets drop duplicates, so 48 entries in each show that no two listed formats share a packet or
  // a name.
  std::set<unsigned int*> packets;
  std::set<std::string> names;
  for (int i = 0; i < UProgramPacket::kNumPacket; ++i) {
    const unsigned int f = UProgramPacket::MeshFormatAt(i);
    unsigned int* p = UProgramPacket::PacketFromMeshFormat(f);
    ASSERT_NE(p, nullptr) << std::hex << f;
    packets.insert(p);
    names.insert(UProgramPacket::PacketName(f));
    EXPECT_NE(UProgramPacket::ProgramIdFromMeshFormat(f), 0u);
  }
  EXPECT_EQ(packets.size(), 48u);
  EXPECT_EQ(names.size(), 48u);
  EXPECT_STREQ(UProgramPacket::PacketName(0x0), "plain_packet");
  EXPECT_STREQ(UProgramPacket::PacketName(0x1000009), "multitexlightonclip_packet");
  EXPECT_NE(UProgramPacket::PacketFromMeshFormat(0x80000E),
            UProgramPacket::PacketFromMeshFormat(0x80000F));
  // Formats no entry lists, among them values chunk attributes produce.
  for (unsigned int f : {0x800000u, 0xCu, 0x22u, 0x180000Eu, 0x4u, 0xFFFFFFFFu}) {
    EXPECT_EQ(UProgramPacket::PacketFromMeshFormat(f), nullptr) << std::hex << f;
    EXPECT_EQ(UProgramPacket::ProgramIdFromMeshFormat(f), 0u);
    EXPECT_EQ(UProgramPacket::PacketName(f), nullptr);
  }
}

// Load returns true whether or not it had to upload. Here plain2 finds the packet of plain in
// place, clip replaces it, and plain must then be called again, which makes three.
TEST(UProgramPacket, AProgramIsUploadedOnlyWhenItChanges) {
  gfxtest::Lists lists;
  UProgramPacket plain(0x0), plain2(0x0), clip(0x8);
  EXPECT_TRUE(plain.Load());
  EXPECT_TRUE(plain2.Load());
  EXPECT_EQ(CallsIn(lists.Frame()), 1);
  EXPECT_TRUE(clip.Load());
  EXPECT_TRUE(plain.Load());
  EXPECT_EQ(CallsIn(lists.Frame()), 3);
  // Micro memory keeps its content into the next frame.
  lists.dl().Open();
  EXPECT_TRUE(plain2.Load());
  EXPECT_EQ(CallsIn(lists.Frame()), 0);
  const auto q = lists.Frame();
  (void)q;
}

// The failed Load must also leave the remembered packet alone, or the next valid one would be
// judged against the wrong program.
TEST(UProgramPacket, AFormatWithoutProgramAppendsNothing) {
  gfxtest::Lists lists;
  UProgramPacket plain(0x0), none(0x22);
  EXPECT_FALSE(none.IsValid());
  EXPECT_FALSE(none.Load());
  EXPECT_TRUE(lists.Frame().empty()) << "never a CALL of address 0";
  EXPECT_TRUE(plain.Load());
  EXPECT_FALSE(none.Load());
  EXPECT_EQ(UProgramPacket::GetLastLoadedPacket(), plain.GetPacket());
  EXPECT_EQ(lists.Frame().size(), 1u);
}

TEST(UProgramPacket, PacketsLoadTheirProgramAndConstantsIntoVectorUnit1) {
  gfxtest::Lists lists;
  auto& dma = platform::gs::TheDma();
  // Sent ahead of the programs, whose packets follow on the same vector unit.
  ASSERT_TRUE(dma.SendChain(1, platform::Arena::Addr32(InitVuMap())).ok());
  for (unsigned int f : {0x0u, 0x80000Eu, 0x1000009u, 0x180000Fu}) {
    SCOPED_TRACE(f);
    UProgramPacket program(f);
    // Non-zero where the constants go, to see the unpack land.
    for (uint32_t q = 0x2FE; q < 0x318; ++q) dma.vu1().WriteU32(q, 0, 0xFFFFFFFFu);
    lists.dl().Open();
    ASSERT_TRUE(program.Load());
    lists.dl().Close();
    lists.dl().SendToVU();
    ASSERT_TRUE(dma.LastResult().ok()) << dma.LastResult().message;
    EXPECT_EQ(dma.vu1().MicroWord(0),
              platform::gs::MicroProgramHeader(UProgramPacket::ProgramIdFromMeshFormat(f)));
    const uint32_t at = f == 0x180000Fu ? 0x2FE : 0x310;
    // Number of constant quadwords each format brings. Format 0 has none, so the check after the
    // loop tests the first address itself. The longest case ends at 0x310 + 7 = 0x317, the last
    // quadword filled above.
    const uint32_t n = f == 0x0u ? 0 : (f == 0x1000009u ? 7 : 6);
    for (uint32_t q = 0; q < n; ++q) EXPECT_EQ(dma.vu1().ReadU32(at + q, 0), 0u) << q;
    EXPECT_EQ(dma.vu1().ReadU32(at + n, 0), 0xFFFFFFFFu) << "nothing past the block";
  }
}

}  // namespace
