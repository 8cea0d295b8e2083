#pragma once
// The packet writer: appends DMA tags, VIF codes, GIF tags and register data
// to a buffer and fills in their counts when they are closed. One is made on
// the stack by each packet builder over a scratchpad page, a list half or a
// fragment page.
//
// A limit may be given (in bytes from the start); a write that would pass it
// is dropped and the writer is marked overflowed, so a packet that does not
// fit its page never spills into whatever lies behind it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gs/engine_gsreg.h"

class DLPtr {
 public:
  explicit DLPtr(void* buffer, uint32_t maxBytes = 0xFFFFFFFFu)
      : m_lpStartDl(static_cast<uint32_t*>(buffer)),
        m_nMaxSize(maxBytes),
        m_lpDl(static_cast<uint32_t*>(buffer)) {}
  virtual ~DLPtr() = default;
  DLPtr(const DLPtr&) = delete;
  DLPtr& operator=(const DLPtr&) = delete;

  uint32_t* Get() const { return m_lpDl; }
  uint32_t* GetStart() const { return m_lpStartDl; }
  void Set(uint32_t* p) { m_lpDl = p; }
  // Bytes written since the start.
  uint32_t Size() const {
    return static_cast<uint32_t>(reinterpret_cast<std::byte*>(m_lpDl) -
                                 reinterpret_cast<std::byte*>(m_lpStartDl));
  }
  bool Overflowed() const { return m_bOverflow; }

  void Add32(uint32_t v) {
    if (!Room(4)) return;
    std::memcpy(m_lpDl, &v, 4);
    ++m_lpDl;
  }
  void Add64(uint64_t v) {
    if (!Room(8)) return;
    std::memcpy(m_lpDl, &v, 8);
    m_lpDl += 2;
  }
  void AddQword(uint64_t lo, uint64_t hi) {
    Add64(lo);
    Add64(hi);
  }
  void AddVif4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Add32(a);
    Add32(b);
    Add32(c);
    Add32(d);
  }
  // One A+D quadword: the value, then the register number.
  void AddAD(uint8_t reg, uint64_t value) { AddQword(value, reg); }
  // Pads with zero words (VIF NOPs) up to the next quadword.
  void AlignQword() {
    while ((Size() & 15) != 0 && !m_bOverflow) Add32(0);
  }

  // DMA tag of an ID (QWC 0 until closed), with its two VIF words.
  void OpenDmaTag(uint32_t id, uint32_t addr = 0, uint32_t vif0 = 0, uint32_t vif1 = 0) {
    m_lpDmaTag = m_lpDl;
    Add64(platform::gs::reg::DmaTag(0, id, addr));
    Add32(vif0);
    Add32(vif1);
    if (m_bOverflow) m_lpDmaTag = nullptr;
  }
  // QWC = quadwords written after the tag.
  void CloseDmaTag() {
    if (m_lpDmaTag == nullptr) return;
    m_lpDmaTag[0] |= QwordsAfter(m_lpDmaTag, 16) & 0xFFFF;
    m_lpDmaTag = nullptr;
  }

  // A quadword NOP, NOP, NOP, DIRECT; IMMEDIATE = quadwords after it.
  void OpenDirect() {
    m_lpDirect = m_lpDl;
    AddVif4(0, 0, 0, platform::gs::reg::Vif(platform::gs::reg::kVifDirect, 0, 0));
    if (m_bOverflow) m_lpDirect = nullptr;
  }
  void CloseDirect() {
    if (m_lpDirect == nullptr) return;
    m_lpDirect[3] |= QwordsAfter(m_lpDirect, 16) & 0xFFFF;
    m_lpDirect = nullptr;
  }

  // The direct GS packet in which small register settings travel: a DMA CNT
  // tag, VIF FLUSH, VIF DIRECT and a PACKED A+D GIF tag; AddAD the settings,
  // then CloseDirectGsPacket.
  void OpenDirectGsPacket() {
    OpenDmaTag(platform::gs::reg::kCnt);
    AddVif4(platform::gs::reg::Vif(platform::gs::reg::kVifFlush, 0, 0), 0, 0, 0);
    OpenDirect();
    OpenGifTag(1, platform::gs::reg::kPacked, 0, 0, platform::gs::reg::kGifAd);
  }
  void CloseDirectGsPacket() {
    CloseGifTag(true);
    CloseDirect();
    CloseDmaTag();
  }

  // GIF tag with NLOOP 0 until closed.
  void OpenGifTag(uint32_t nreg, uint32_t flg, uint32_t pre, uint32_t prim, uint64_t regs) {
    m_lpGifTag = m_lpDl;
    m_nGifNreg = nreg == 0 ? 16 : nreg;
    m_nGifFlg = flg;
    AddQword(platform::gs::reg::GifTagLo(0, 0, pre, prim, flg, nreg), regs);
    if (m_bOverflow) m_lpGifTag = nullptr;
  }
  // NLOOP from the data written: quadwords / NREG for PACKED, quadwords for
  // IMAGE, 64-bit words / NREG for REGLIST.
  void CloseGifTag(bool eop) {
    if (m_lpGifTag == nullptr) return;
    uint32_t nloop = 0;
    if (m_nGifFlg == platform::gs::reg::kPacked) {
      nloop = QwordsAfter(m_lpGifTag, 16) / m_nGifNreg;
    } else if (m_nGifFlg == platform::gs::reg::kReglist) {
      nloop = BytesAfter(m_lpGifTag, 16) / 8 / m_nGifNreg;
    } else {
      nloop = QwordsAfter(m_lpGifTag, 16);
    }
    uint64_t lo = 0;
    std::memcpy(&lo, m_lpGifTag, 8);
    lo &= ~uint64_t{0xFFFF};
    lo |= (nloop & 0x7FFF) | (eop ? 0x8000u : 0u);
    std::memcpy(m_lpGifTag, &lo, 8);
    m_lpGifTag = nullptr;
  }

  // An UNPACK code (NUM 0 until closed) at the current word; its data starts
  // at the next quadword. NUM = quadwords written after it (V4-32).
  void OpenUnpack(uint32_t cmd, uint32_t addr) {
    m_lpUnpack = m_lpDl;
    Add32(platform::gs::reg::Vif(cmd, 0, addr));
    if (m_bOverflow) m_lpUnpack = nullptr;
  }
  void CloseUnpack() {
    if (m_lpUnpack == nullptr) return;
    // The data starts at the first quadword boundary after the code.
    auto code = reinterpret_cast<std::uintptr_t>(m_lpUnpack) + 4;
    auto data = reinterpret_cast<const uint32_t*>((code + 15) & ~std::uintptr_t{15});
    auto now = reinterpret_cast<const std::byte*>(m_lpDl);
    auto from = reinterpret_cast<const std::byte*>(data);
    const uint32_t qwords = now > from ? static_cast<uint32_t>((now - from + 15) / 16) : 0;
    m_lpUnpack[0] |= (qwords & 0xFF) << 16;
    m_lpUnpack = nullptr;
  }

 private:
  bool Room(uint32_t bytes) {
    if (m_bOverflow || Size() > m_nMaxSize || bytes > m_nMaxSize - Size()) {
      m_bOverflow = true;
      return false;
    }
    return true;
  }
  uint32_t BytesAfter(const uint32_t* mark, uint32_t markBytes) const {
    auto after = reinterpret_cast<const std::byte*>(mark) + markBytes;
    auto now = reinterpret_cast<const std::byte*>(m_lpDl);
    return now > after ? static_cast<uint32_t>(now - after) : 0;
  }
  uint32_t QwordsAfter(const uint32_t* mark, uint32_t markBytes) const {
    return (BytesAfter(mark, markBytes) + 15) / 16;
  }

  uint32_t* m_lpStartDl;
  uint32_t m_nMaxSize;
  uint32_t* m_lpDl;
  uint32_t* m_lpDmaTag = nullptr;
  uint32_t* m_lpGifTag = nullptr;
  uint32_t* m_lpUnpack = nullptr;
  uint32_t* m_lpDirect = nullptr;
  uint32_t m_nGifNreg = 1;
  uint32_t m_nGifFlg = 0;
  bool m_bOverflow = false;
};
