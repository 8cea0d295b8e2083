/*
 * Turns a mesh format into the upload of its vector unit program. The format is looked up in
 * kTable, and its row index decides both its program id and its slot in one arena block of
 * prebuilt DMA fragments, which is filled on the first packet lookup that finds a row. Load
 * appends a call of the fragment to the display list and records it in a pointer shared by all
 * objects, so a run of meshes with one program uploads it once. InitVuMap builds a separate chain
 * and takes nothing from the table.
 */
#include "uprogrampacket.h"

#include <cstring>

#include "displaylist.h"
#include "dlptr.h"
#include "platform/arena.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/microprogram_ids.h"
#include "platform/gs/vu1.h"

namespace reg = platform::gs::reg;

// Null stands for unknown content, so the next Load with a valid packet appends its call.
unsigned int* UProgramPacket::m_lpLastLoadedPacket = nullptr;

namespace {

struct PacketEntry {
  unsigned int format;
  const char* name;
  // Constants carried in the packet and unpacked before the program: count
  // of qwords and VU1 address (0 when none).
  uint32_t constQwords;
  uint32_t constAddr;
};

// The position of a row is data: row i gets program id 0x100 + i and packet slot i. Format 0x6 is
// row 4, hence id 0x104. Formats are matched whole, not bit by bit, so a combination without its
// own row has no program.
constexpr PacketEntry kTable[UProgramPacket::kNumPacket] = {
    {0x0, "plain_packet", 0, 0},
    {0x1, "opt1_packet", 0, 0},
    {0x2, "opt2_packet", 0, 0},
    {0x3, "opt3_packet", 0, 0},
    {0x6, "mvcopt2_packet", 0, 0},
    {0x8, "clipplain_packet", 0, 0},
    {0x9, "clipopt1_packet", 0, 0},
    {0xB, "clipopt3_packet", 0, 0},
    {0xE, "mvcclipopt2_packet", 0, 0},
    {0xF, "mvcclipopt3_packet", 0, 0},
    {0x10, "backcullplain_packet", 0, 0},
    {0x16, "mbcvcopt2_packet", 0, 0},
    {0x17, "mbcvcopt3_packet", 0, 0},
    {0x1E, "mbcvcclipopt2_packet", 0, 0},
    {0x1F, "mbcvcclipopt3_packet", 0, 0},
    {0x20, "frontcullplain_packet", 0, 0},
    {0x26, "mfcvcopt2_packet", 0, 0},
    {0x5E, "nfmbcvcclipopt2_packet", 0, 0},
    {0x80, "frontstencilplain_packet", 0, 0},
    {0x100, "backstencilplain_packet", 0, 0},
    {0x200, "shadow_packet", 0, 0},
    {0x400, "stencilplain_packet", 0, 0},
    {0x180000F, "lakebottom_mpt_packet", 6, 0x2FE},
    {0x2020000, "cascadeenv2materialplain_packet", 0, 0},
    {0x800, "weightplain_packet", 0, 0},
    {0x1000, "alta_packet", 0, 0},
    {0x1002, "nolightalta_packet", 0, 0},
    {0x2000, "lightmap_packet", 0, 0},
    {0x4000, "altb_packet", 0, 0},
    {0x4002, "altbopt2_packet", 0, 0},
    {0x4006, "mvcaltbopt2_packet", 0, 0},
    {0x8000, "cascadeplain_packet", 0, 0},
    {0x8800, "cascadeweightplain_packet", 0, 0},
    {0x10000, "cascadeenv1plain_packet", 0, 0},
    {0x10800, "cascadeweightenv1plain_packet", 0, 0},
    {0x20000, "cascadeenv2plain_packet", 0, 0},
    {0x20800, "cascadeweightenv2plain_packet", 0, 0},
    {0x40000, "cascadeenv3plain_packet", 0, 0},
    {0x40800, "cascadeweightenv3plain_packet", 0, 0},
    {0x80002, "fakerefractionmap_packet", 0, 0},
    {0x88000, "cascadefakerefractionmap1_packet", 0, 0},
    {0x100000, "normalizenormalsplain_packet", 0, 0},
    {0x100800, "normalizenormalsweightplain_packet", 0, 0},
    {0x400000, "wateralta_packet", 0, 0},
    {0x80000E, "lakebottom_packet", 6, 0x310},
    {0x80000F, "lakebottom_mt_packet", 6, 0x310},
    {0x1000009, "multitexlightonclip_packet", 7, 0x310},
    {0x4000000, "linevtxcol_packet", 0, 0},
};

// The programs are registered under 0x100 + their index in the platform's
// table: both tables must list the same formats in the same order.
constexpr bool TablesAgree() {
  if (UProgramPacket::kNumPacket != platform::gs::kNumMeshPrograms) return false;
  if (UProgramPacket::kProgramIdBase != platform::gs::kMeshProgramIdBase) return false;
  for (int i = 0; i < UProgramPacket::kNumPacket; ++i) {
    if (kTable[i].format != platform::gs::kMeshPrograms[i].format) return false;
    const char* a = kTable[i].name;
    const char* b = platform::gs::kMeshPrograms[i].packet;
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    // The loop stops at the first difference or at the end of a, so this also catches a name that
    // is only the beginning of the other.
    if (*a != *b) return false;
  }
  return true;
}
static_assert(TablesAgree(), "program table differs from platform/gs/microprogram_ids.h");

int IndexOf(unsigned int format) {
  for (int i = 0; i < UProgramPacket::kNumPacket; ++i) {
    if (kTable[i].format == format) return i;
  }
  return -1;
}

// Room for the largest packet: tag, constants, VIF codes, program image,
// RET.
constexpr uint32_t kPacketBytes = 16 * 12;

// Builds every packet once, in the engine arena (a list calls them).
unsigned int* const* Packets() {
  static unsigned int* packets[UProgramPacket::kNumPacket] = {};
  static bool built = false;
  if (built) return packets;
  auto* area = static_cast<unsigned int*>(platform::Arena::Reserve(
      "micro-program packets", kPacketBytes * UProgramPacket::kNumPacket, 64));
  for (int i = 0; i < UProgramPacket::kNumPacket; ++i) {
    // The step is in 4-byte words: 192 / 4 = 48 per packet, so packet 2 starts at word 96. The
    // longest fragment carries 7 constants and takes 16 + 112 + 16 + 16 + 16 = 176 of the 192
    // bytes.
    unsigned int* start = area + i * (kPacketBytes / 4);
    DLPtr p(start, kPacketBytes);
    const PacketEntry& e = kTable[i];
    const uint64_t header =
        platform::gs::MicroProgramHeader(UProgramPacket::kProgramIdBase + static_cast<uint32_t>(i));
    if (e.constQwords != 0) {
      p.OpenDmaTag(reg::kCnt, 0, reg::Vif(reg::kVifStcycl, 0, 0x0404),
                   reg::Vif(reg::kVifUnpackV4_32, e.constQwords, e.constAddr));
      // The program's constants: the stand-in programs keep theirs in code,
      // so the block is zero.
      for (uint32_t q = 0; q < e.constQwords; ++q) p.AddQword(0, 0);
      // Two zero words (VIF NOP) push MPG into the last word, so the program image starts on the
      // next qword. FLUSHE waits for the running program to end before its code is overwritten;
      // the 2 counts 64-bit instructions, one qword in all.
      p.AddVif4(0, 0, reg::Vif(reg::kVifFlushe, 0, 0), reg::Vif(reg::kVifMpg, 2, 0));
    } else {
      p.OpenDmaTag(reg::kCnt, 0, reg::Vif(reg::kVifFlushe, 0, 0), reg::Vif(reg::kVifMpg, 2, 0));
    }
    // The program image: its header, then one empty instruction slot.
    p.AddQword(header, 0);
    p.CloseDmaTag();
    p.OpenDmaTag(reg::kRet);
    packets[i] = start;
  }
  built = true;
  return packets;
}

}  // namespace

UProgramPacket::UProgramPacket(unsigned int meshFormat)
    : m_lpPacket(PacketFromMeshFormat(meshFormat)) {}

unsigned int* UProgramPacket::PacketFromMeshFormat(unsigned int meshFormat) {
  // An unknown format returns before Packets() is reached, so it does not cause the arena block to
  // be built.
  const int i = IndexOf(meshFormat);
  return i < 0 ? nullptr : Packets()[i];
}

uint32_t UProgramPacket::ProgramIdFromMeshFormat(unsigned int meshFormat) {
  const int i = IndexOf(meshFormat);
  return i < 0 ? 0 : kProgramIdBase + static_cast<uint32_t>(i);
}

const char* UProgramPacket::PacketName(unsigned int meshFormat) {
  const int i = IndexOf(meshFormat);
  return i < 0 ? nullptr : kTable[i].name;
}

unsigned int UProgramPacket::MeshFormatAt(int index) {
  return (index >= 0 && index < kNumPacket) ? kTable[index].format : 0xFFFFFFFFu;
}

bool UProgramPacket::Load() {
  if (m_lpPacket == nullptr) return false;
  if (m_lpPacket == m_lpLastLoadedPacket) return true;
  if (!GetDL()->AppendCall(m_lpPacket)) return false;
  // The packet is remembered only once its call is in the list; after a failed append the next
  // Load tries again.
  m_lpLastLoadedPacket = m_lpPacket;
  return true;
}

unsigned int* InitVuMap() {
  static unsigned int* packet = [] {
    auto* start = static_cast<unsigned int*>(platform::Arena::Reserve("VU1 map set-up", 32, 64));
    DLPtr p(start, 32);
    // Four-qword cycles, the double buffer from 0 with its second half at
    // 0x170: the mesh programs' input and output areas.
    p.OpenDmaTag(reg::kEnd, 0, reg::Vif(reg::kVifStcycl, 0, 0x0404), reg::Vif(reg::kVifBase, 0, 0));
    // BASE has to come before OFFSET, which also restarts the double buffer at BASE. The three
    // zero words are NOPs that fill the qword.
    p.AddVif4(reg::Vif(reg::kVifOffset, 0, 0x170), 0, 0, 0);
    p.CloseDmaTag();
    return start;
  }();
  return packet;
}
