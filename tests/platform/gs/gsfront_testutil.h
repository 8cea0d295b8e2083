#pragma once
// Helpers for the packet front-end tests: a GsPort that records what the GIF
// sends, and a writer that lays packets out in a region of the arena.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/arena.h"
#include "platform/gs/gs.h"

namespace gsfront_test {

struct RegWrite {
  uint8_t reg;
  uint64_t value;
  bool operator==(const RegWrite& o) const { return reg == o.reg && value == o.value; }
};

class RecordingPort final : public platform::gs::GsPort {
 public:
  void WriteRegister(uint8_t reg, uint64_t value) override { regs.push_back({reg, value}); }
  // Counted, then recorded as the writes it stands for.
  void WriteVertex(bool hasSt, uint64_t st, uint64_t rgbaq, uint8_t xyzReg, uint64_t xyz) override {
    ++vertexCalls;
    GsPort::WriteVertex(hasSt, st, rgbaq, xyzReg, xyz);
  }
  void WriteImageData(const uint64_t* data, std::size_t count64) override {
    image.insert(image.end(), data, data + count64);
    ++imageCalls;
  }
  std::size_t ReadImageData(uint64_t* out, std::size_t count64) override {
    std::size_t n = count64 < readBack.size() ? count64 : readBack.size();
    std::memcpy(out, readBack.data(), n * 8);
    readBack.erase(readBack.begin(), readBack.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
  }

  std::vector<RegWrite> regs;
  std::vector<uint64_t> image;
  int imageCalls = 0;
  int vertexCalls = 0;
  std::vector<uint64_t> readBack;
};

constexpr uint32_t Vif(uint32_t cmd, uint32_t num = 0, uint32_t imm = 0) {
  return cmd << 24 | num << 16 | imm;
}

struct GifTagWords {
  uint64_t lo;
  uint64_t hi;
};

constexpr GifTagWords GifTag(uint32_t nloop, bool eop, uint32_t flg, uint32_t nreg, uint64_t regs,
                             bool pre = false, uint32_t prim = 0) {
  return {uint64_t{nloop & 0x7FFF} | uint64_t{eop} << 15 | uint64_t{pre} << 46 |
              uint64_t{prim & 0x7FF} << 47 | uint64_t{flg & 3} << 58 | uint64_t{nreg & 0xF} << 60,
          regs};
}

enum TagId : uint32_t { REFE = 0, CNT = 1, NEXT = 2, REF = 3, REFS = 4, CALL = 5, RET = 6, END = 7 };

// A bump writer over 1 MB of arena memory, zeroed for each writer.
class Mem {
 public:
  static constexpr std::size_t kSize = 1 << 20;

  Mem() : m_base(Region()), m_pos(0) { std::memset(m_base, 0, kSize); }

  uint32_t Base() const { return platform::Arena::Addr32(m_base); }
  uint32_t Here() const { return Base() + m_pos; }
  std::byte* Ptr(uint32_t addr) { return m_base + (addr - Base()); }
  void Seek(uint32_t addr) { m_pos = addr - Base(); }
  // Moves to an address `offset` bytes into the region.
  uint32_t At(uint32_t offset) {
    m_pos = offset;
    return Here();
  }

  uint32_t W32(uint32_t v) {
    uint32_t a = Here();
    std::memcpy(m_base + m_pos, &v, 4);
    m_pos += 4;
    return a;
  }
  uint32_t W64(uint64_t v) {
    uint32_t a = Here();
    std::memcpy(m_base + m_pos, &v, 8);
    m_pos += 8;
    return a;
  }
  uint32_t Qw(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    uint32_t a = W32(x);
    W32(y);
    W32(z);
    W32(w);
    return a;
  }
  uint32_t Qw64(uint64_t lo, uint64_t hi) {
    uint32_t a = W64(lo);
    W64(hi);
    return a;
  }
  uint32_t Gif(GifTagWords t) { return Qw64(t.lo, t.hi); }
  // One A+D quadword.
  uint32_t Ad(uint8_t reg, uint64_t value) { return Qw64(value, reg); }
  // A DMA tag; vif0/vif1 are the codes in its upper half.
  uint32_t Tag(uint32_t id, uint32_t qwc, uint32_t addr = 0, uint32_t vif0 = 0,
               uint32_t vif1 = 0) {
    return Qw(qwc | id << 28, addr, vif0, vif1);
  }
  // A two-quadword GIF packet writing one register through A+D.
  uint32_t AdPacket(uint8_t reg, uint64_t value) {
    uint32_t a = Gif(GifTag(1, true, 0, 1, 0xE));
    Ad(reg, value);
    return a;
  }

 private:
  static std::byte* Region() {
    static std::byte* r = static_cast<std::byte*>(platform::Arena::Reserve("gsfront tests", kSize, 64));
    return r;
  }

  std::byte* m_base;
  uint32_t m_pos;
};

}  // namespace gsfront_test
