#pragma once
// The mesh micro programs and their ids: one program per mesh format of the
// engine's program-packet table. A program packet uploads, with VIF MPG, a
// header carrying the id (platform/gs/vu1.h); the packet front end runs the
// program registered under that id.
//
// The id of table entry i is kMeshProgramIdBase + i. The engine's program
// packets (src/system/uprogrampacket) and the programs registered by
// RegisterMeshPrograms (platform/gs/vuprograms/meshprograms.h) both take
// their ids from this table, so its order is part of the contract: append,
// never reorder.
#include <cstdint>

namespace platform::gs {

struct MeshProgramEntry {
  uint32_t format;     // the mesh format value that selects the packet
  const char* packet;  // the packet's name
};

inline constexpr uint32_t kMeshProgramIdBase = 0x100;
inline constexpr int kNumMeshPrograms = 48;

inline constexpr MeshProgramEntry kMeshPrograms[kNumMeshPrograms] = {
    {0x0, "plain_packet"},
    {0x1, "opt1_packet"},
    {0x2, "opt2_packet"},
    {0x3, "opt3_packet"},
    {0x6, "mvcopt2_packet"},
    {0x8, "clipplain_packet"},
    {0x9, "clipopt1_packet"},
    {0xB, "clipopt3_packet"},
    {0xE, "mvcclipopt2_packet"},
    {0xF, "mvcclipopt3_packet"},
    {0x10, "backcullplain_packet"},
    {0x16, "mbcvcopt2_packet"},
    {0x17, "mbcvcopt3_packet"},
    {0x1E, "mbcvcclipopt2_packet"},
    {0x1F, "mbcvcclipopt3_packet"},
    {0x20, "frontcullplain_packet"},
    {0x26, "mfcvcopt2_packet"},
    {0x5E, "nfmbcvcclipopt2_packet"},
    {0x80, "frontstencilplain_packet"},
    {0x100, "backstencilplain_packet"},
    {0x200, "shadow_packet"},
    {0x400, "stencilplain_packet"},
    {0x180000F, "lakebottom_mpt_packet"},
    {0x2020000, "cascadeenv2materialplain_packet"},
    {0x800, "weightplain_packet"},
    {0x1000, "alta_packet"},
    {0x1002, "nolightalta_packet"},
    {0x2000, "lightmap_packet"},
    {0x4000, "altb_packet"},
    {0x4002, "altbopt2_packet"},
    {0x4006, "mvcaltbopt2_packet"},
    {0x8000, "cascadeplain_packet"},
    {0x8800, "cascadeweightplain_packet"},
    {0x10000, "cascadeenv1plain_packet"},
    {0x10800, "cascadeweightenv1plain_packet"},
    {0x20000, "cascadeenv2plain_packet"},
    {0x20800, "cascadeweightenv2plain_packet"},
    {0x40000, "cascadeenv3plain_packet"},
    {0x40800, "cascadeweightenv3plain_packet"},
    {0x80002, "fakerefractionmap_packet"},
    {0x88000, "cascadefakerefractionmap1_packet"},
    {0x100000, "normalizenormalsplain_packet"},
    {0x100800, "normalizenormalsweightplain_packet"},
    {0x400000, "wateralta_packet"},
    {0x80000E, "lakebottom_packet"},
    {0x80000F, "lakebottom_mt_packet"},
    {0x1000009, "multitexlightonclip_packet"},
    {0x4000000, "linevtxcol_packet"},
};

// The table index of a format, -1 for a format outside the table.
constexpr int MeshProgramIndex(uint32_t format) {
  for (int i = 0; i < kNumMeshPrograms; ++i) {
    if (kMeshPrograms[i].format == format) return i;
  }
  return -1;
}

// The program id of a format, 0 (no program) for a format outside the table.
constexpr uint32_t MeshProgramId(uint32_t format) {
  const int i = MeshProgramIndex(format);
  return i < 0 ? 0 : kMeshProgramIdBase + static_cast<uint32_t>(i);
}

static_assert(MeshProgramId(0x0) == 0x100);
static_assert(MeshProgramId(0x4000000) == 0x100 + 47);
static_assert(MeshProgramId(0x800000) == 0);

}  // namespace platform::gs
