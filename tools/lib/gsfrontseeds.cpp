/*
 * Assembles small DMA chains word by word, as inputs for the packet front end, and writes them to
 * numbered files. Each builder appends tags and data to an Image, whose append methods return the
 * address of what they wrote. A tag that points forward is written with address 0 and patched
 * through SetAddr once its target exists, and Take ends the building. A tag's quadword count must
 * match the data appended after it, since nothing here checks it.
 */
#include "lib/gsfrontseeds.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/gs/vu1.h"

namespace tools {
namespace {

// The fuzz target copies the image to arena offset 0x40.
constexpr uint32_t kImageBase = 0x40;

// The fields are not masked, so a num above 0xFF would spill into the command. Vif(0x6C, 3,
// 0x8000) gives 0x6C038000.
constexpr uint32_t Vif(uint32_t cmd, uint32_t num = 0, uint32_t imm = 0) {
  return cmd << 24 | num << 16 | imm;
}

// Only the low half of the tag; the register list goes in the high half, passed to Qw64 beside it.
// GifTag(3, true, 0, 1) is 0x1000000000008003.
constexpr uint64_t GifTag(uint32_t nloop, bool eop, uint32_t flg, uint32_t nreg, bool pre = false,
                          uint32_t prim = 0) {
  return uint64_t{nloop} | uint64_t{eop} << 15 | uint64_t{pre} << 46 | uint64_t{prim} << 47 |
         uint64_t{flg} << 58 | uint64_t{nreg} << 60;
}

enum : uint32_t { REFE = 0, CNT = 1, NEXT = 2, REF = 3, CALL = 5, RET = 6, END = 7 };

class Image {
 public:
  Image(uint8_t mode, uint32_t startOffset = 0, uint32_t qwc = 0) : m_bytes(16, 0) {
    m_bytes[0] = mode;
    Put32(4, startOffset);
    Put32(8, qwc);
  }
  // The 16 header bytes are not part of the memory image, so the first tag is at 0x40 and the one
  // after it at 0x50.
  uint32_t Here() const { return kImageBase + static_cast<uint32_t>(m_bytes.size() - 16); }
  uint32_t W32(uint32_t v) {
    uint32_t a = Here();
    m_bytes.resize(m_bytes.size() + 4);
    Put32(m_bytes.size() - 4, v);
    return a;
  }
  uint32_t W64(uint64_t v) {
    uint32_t a = W32(static_cast<uint32_t>(v));
    W32(static_cast<uint32_t>(v >> 32));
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
  // The last two words of the tag carry VIF codes in the VIF1 lists; GIF chains leave them zero.
  uint32_t Tag(uint32_t id, uint32_t qwc, uint32_t addr = 0, uint32_t v0 = 0, uint32_t v1 = 0) {
    return Qw(id << 28 | qwc, addr, v0, v1);
  }
  // Patches the ADDR of a tag written earlier.
  void SetAddr(uint32_t tag, uint32_t addr) { Put32(tag - kImageBase + 16 + 4, addr); }
  std::vector<uint8_t> Take() { return std::move(m_bytes); }

 private:
  void Put32(std::size_t at, uint32_t v) { std::memcpy(&m_bytes[at], &v, 4); }
  std::vector<uint8_t> m_bytes;
};

// A frame's list: program upload, a direct GS packet, a double-buffered
// UNPACK that program 1 kicks, narrow UNPACK formats, a texture upload.
std::vector<uint8_t> DisplayListSeed() {
  Image m(0);
  uint32_t callProg = m.Tag(CALL, 0);
  // DIRECT's 4 quadwords are the GIF tag and its three register writes, the same count as in the
  // DMA tag.
  m.Tag(CNT, 4, 0, Vif(0), Vif(0x50, 0, 4));
  m.Qw64(GifTag(3, true, 0, 1), 0xE);
  m.Qw64(0x000A0000, 0x4C);         // FRAME_1
  m.Qw64(0x0000000100000000, 0x47);  // TEST_1
  m.Qw64(6, 0x00);                   // PRIM sprite
  m.Tag(CNT, 5, 0, Vif(0x01, 0, 0x0404), Vif(0x03, 0, 0x000));
  m.Qw(Vif(0x02, 0, 0x200), Vif(0x04, 0, 3), Vif(0), Vif(0x6C, 3, 0x8000));
  m.Qw64(GifTag(1, true, 0, 2, true, 6), 0x51);
  m.Qw(0x80, 0x40, 0x20, 0x80);
  m.Qw(0x8000, 0x8000, 0, 0);
  m.Qw(Vif(0x14, 0, 0), Vif(0x6D, 1, 0x10), 0x00020001, 0x00040003);
  // STCYCL with CL 1 and WL 2 selects filling writes, so the UNPACK below writes two quadwords
  // from a single packed element.
  m.Tag(CNT, 2, 0, Vif(0x01, 0, 0x0201), Vif(0x20));
  m.Qw(0xE4, Vif(0x30), 1, 2);
  m.Qw(3, 4, Vif(0x7F, 2, 0x20), 0x0600801F);
  uint32_t refTex = m.Tag(REF, 3, 0, Vif(0x17), Vif(0));
  m.Tag(END, 0, 0, Vif(0x11), Vif(0));
  // The program packet and the texture level data.
  uint32_t prog = m.Tag(CNT, 1, 0, Vif(0x10), Vif(0x4A, 2, 0));
  m.W64(platform::gs::MicroProgramHeader(1));
  m.W64(0);
  m.Tag(RET, 0);
  // DIRECT sits in the last word so that its data starts on the next quadword.
  uint32_t tex = m.Qw(0, 0, 0, Vif(0x50, 0, 2));
  m.Qw64(GifTag(1, true, 2, 0), 0);
  m.Qw(0x11111111, 0x22222222, 0x33333333, 0x44444444);
  m.SetAddr(callProg, prog);
  m.SetAddr(refTex, tex);
  return m.Take();
}

// A GIF chain: PACKED with ST/RGBAQ/XYZF2, REGLIST, IMAGE.
std::vector<uint8_t> GifChainSeed() {
  Image m(1);
  m.Tag(CNT, 4);
  m.Qw64(GifTag(1, false, 0, 3, true, 0x15E), 0x412);
  m.Qw(0x3F000000, 0x3F000000, 0x3F800000, 0);
  m.Qw(0x80, 0x80, 0x80, 0x80);
  m.Qw(0x8000, 0x8000, 0x10, 0x800);
  uint32_t next = m.Tag(NEXT, 3);
  m.Qw64(GifTag(1, true, 1, 3), 0x431);
  m.Qw64(0x80808080, 0x00100010);
  // Three 64-bit registers fill one and a half quadwords; the zero pads the second.
  m.Qw64(0x0000800000008000, 0);
  uint32_t target = m.Tag(END, 2);
  m.Qw64(GifTag(1, true, 2, 0), 0);
  m.Qw(1, 2, 3, 4);
  // The NEXT tag at 0x90 carries three quadwords, so its target is 0xD0.
  m.SetAddr(next, target);
  return m.Take();
}

// Nested calls two deep, RET with data, REFE.
std::vector<uint8_t> CallSeed() {
  // The walk goes from 0x40 to the call at 0x60, then to 0xA0, whose RET sends its data and
  // returns to 0x70. That RET sends the packet at 0x80 and returns to 0x50, where REFE sends the
  // same packet again and ends the chain.
  Image m(1);
  uint32_t c1 = m.Tag(CALL, 0);
  uint32_t refe = m.Tag(REFE, 2);
  uint32_t f1 = m.Tag(CALL, 0);
  m.Tag(RET, 2);
  uint32_t pkt = m.Qw64(GifTag(1, true, 0, 1), 0xE);
  m.Qw64(7, 0x62);
  uint32_t f2 = m.Tag(RET, 2);
  m.Qw64(GifTag(1, true, 0, 1), 0xE);
  m.Qw64(8, 0x62);
  m.SetAddr(c1, f1);
  m.SetAddr(f1, f2);
  m.SetAddr(refe, pkt);
  return m.Take();
}

// Normal-mode sends: DIRECT through VIF1, and a bare GIF packet.
std::vector<uint8_t> NormalSeed(bool vif) {
  // The quadword count includes the VIF code quadword when there is one: 3 against 2.
  Image m(vif ? 2 : 3, 0, vif ? 3 : 2);
  if (vif) {
    m.Qw(Vif(0x11), Vif(0), Vif(0), Vif(0x51, 0, 2));
  }
  m.Qw64(GifTag(1, true, 0, 1), 0xE);
  m.Qw64(0x123, 0x3F);
  return m.Take();
}

}  // namespace

std::vector<std::vector<uint8_t>> DmaChainSeeds() {
  return {DisplayListSeed(), GifChainSeed(), CallSeed(), NormalSeed(true), NormalSeed(false)};
}

bool WriteDmaChainSeeds(const std::string& dir) {
  std::filesystem::path out = std::filesystem::path(dir) / "dmachain";
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  int n = 0;
  for (const auto& seed : DmaChainSeeds()) {
    std::string name = (out / ("seed-" + std::to_string(n++))).string();
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) {
      return false;
    }
    bool ok = std::fwrite(seed.data(), 1, seed.size(), f) == seed.size();
    // The file is closed even after a short write, and a failed close counts because buffered
    // bytes may reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
      return false;
    }
  }
  return true;
}

}  // namespace tools
