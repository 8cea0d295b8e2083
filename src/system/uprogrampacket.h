#pragma once
// The vector unit 1 micro programs, one per mesh format, packaged as DMA
// fragments that a display list calls: FLUSHE, MPG of the program image at
// micro address 0, RET. A program is uploaded only when a mesh with another
// program follows, since micro memory keeps its content from one list to
// the next.
//
// The programs themselves are functions of the packet front end keyed by a
// program id; the image a packet uploads is that id's header (see
// platform/gs/vu1.h). A mesh format outside the table has no program, and
// Load of it appends nothing and reports false: the mesh must not be drawn.
#include <cstdint>

#include "heap.h"

class UProgramPacket : public HeapObject {
 public:
  // Formats with a program, in table order.
  static constexpr int kNumPacket = 48;
  // Program ids are 0x100 + the format's index in the table.
  static constexpr uint32_t kProgramIdBase = 0x100;

  explicit UProgramPacket(unsigned int meshFormat);
  virtual ~UProgramPacket() = default;
  UProgramPacket(const UProgramPacket&) = delete;
  UProgramPacket& operator=(const UProgramPacket&) = delete;

  // The packet of a format, or null for a format outside the table.
  static unsigned int* PacketFromMeshFormat(unsigned int meshFormat);
  // The program id a format's packet uploads; 0 for a format outside the
  // table.
  static uint32_t ProgramIdFromMeshFormat(unsigned int meshFormat);
  // The name of a format's packet ("plain_packet", ...); null when none.
  static const char* PacketName(unsigned int meshFormat);
  // The format of table entry i (0 <= i < kNumPacket).
  static unsigned int MeshFormatAt(int index);

  // Appends a call of the packet when micro memory holds another program.
  // False when there is no packet (nothing appended: skip the draw).
  bool Load();
  unsigned int* GetPacket() const { return m_lpPacket; }
  bool IsValid() const { return m_lpPacket != nullptr; }

  static unsigned int* GetLastLoadedPacket() { return m_lpLastLoadedPacket; }
  // Forgets which program micro memory holds (after a reset of the unit).
  static void InvalidateLastLoaded() { m_lpLastLoadedPacket = nullptr; }

 private:
  unsigned int* m_lpPacket;
  static unsigned int* m_lpLastLoadedPacket;
};

// The VU1 memory-map set-up packet sent once at start-up on the VIF1
// channel (a DMA chain ending with END): STCYCL 4,4, BASE 0, OFFSET 0x170.
unsigned int* InitVuMap();
