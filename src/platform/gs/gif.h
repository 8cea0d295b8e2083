#pragma once
// The GIF: turns GIF packets into GS register writes and image data.
//
// Three paths feed it: PATH1 (XGKICK of a packet in VU1 data memory), PATH2
// (VIF1 DIRECT/DIRECTHL data) and PATH3 (the GIF DMA channel). Everything
// runs synchronously, so the paths never interleave inside a packet; each
// keeps its own parsing state so that a packet continued by a later DIRECT
// of the same path goes on where it stopped, as on the hardware.
//
// A packet is a run of GIF tags, each followed by its data, up to and
// including the tag with EOP set:
//   tag bits 0-14 NLOOP, 15 EOP, 46 PRE, 47-57 PRIM, 58-59 FLG (0 PACKED,
//   1 REGLIST, 2 IMAGE, 3 behaves as IMAGE), 60-63 NREG (0 means 16),
//   64-127 REGS (4-bit register descriptors, first in the low bits).
#include <cstddef>
#include <cstdint>

#include "platform/gs/gs.h"

namespace platform::gs {

class Gif {
 public:
  enum Path : uint8_t { kPath1 = 0, kPath2 = 1, kPath3 = 2 };
  enum Flg : uint8_t { kPacked = 0, kReglist = 1, kImage = 2 };
  // Register descriptors with a conversion of their own in PACKED mode.
  enum Desc : uint8_t {
    kDescPrim = 0x0, kDescRgbaq = 0x1, kDescSt = 0x2, kDescUv = 0x3, kDescXyzf2 = 0x4,
    kDescXyz2 = 0x5, kDescFog = 0xA, kDescXyzf3 = 0xC, kDescXyz3 = 0xD, kDescAd = 0xE,
    kDescNop = 0xF,
  };

  explicit Gif(GsPort& port) { SetPort(port); }

  GsPort& port() const { return *m_port; }
  void SetPort(GsPort& port) {
    m_port = &port;
    m_chip = dynamic_cast<Gs*>(&port);
  }

  // Feeds count whole quadwords (16 bytes each, any alignment) to a path.
  void Feed(Path path, const std::byte* qwords, std::size_t count);

  // PATH1: runs the packet that starts at quadword qaddr of VU1 data memory
  // (memQwords quadwords, a power of two), wrapping at its end as the
  // hardware does. False, with nothing more sent, when the packet has not
  // ended after one pass over the whole memory.
  bool Kick(const std::byte* vuMem, uint32_t memQwords, uint32_t qaddr);

  // True while a path is inside a packet: a tag's data is pending, or the
  // last tag had no EOP.
  bool InPacket(Path path) const;
  // Drops what a path had half read; its next quadword is a tag.
  void ResetPath(Path path);
  void Reset();

 private:
  struct PathState {
    uint64_t regs = 0;      // descriptors of the open tag
    uint32_t left = 0;      // PACKED/IMAGE: loops left; REGLIST: 64-bit words left
    uint32_t q = 0x3F800000;  // Q kept from the last PACKED ST (1.0 at every tag)
    uint8_t nreg = 16;
    uint8_t reg = 0;        // next descriptor index
    uint8_t flg = kPacked;
    bool tagOpen = false;   // data of the current tag pending
    bool eop = true;        // the last tag ended the packet
  };

  // Consumes up to count quadwords of one path; returns how many it used.
  std::size_t Step(PathState& st, const std::byte* q, std::size_t count);
  // A PACKED tag's data through one kind of port (Step).
  template <class Port>
  std::size_t StepPacked(Port& port, PathState& st, const std::byte* q, std::size_t count);
  void ReadTag(PathState& st, uint64_t lo, uint64_t hi);
  void Reglist(PathState& st, unsigned desc, uint64_t value);
  void Image(const std::byte* q, std::size_t count);

  GsPort* m_port = nullptr;
  // The port when it is the chip itself (Gs is final: no port derives
  // from it), else null.
  Gs* m_chip = nullptr;
  PathState m_path[3];
};

}  // namespace platform::gs
