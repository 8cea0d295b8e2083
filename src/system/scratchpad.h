#pragma once
// The packet builder over the processor's scratchpad RAM: two 8 KB pages on
// which packets are assembled, then moved to the end of the display list (or
// into a fragment page) by the from-scratchpad DMA. Each Open takes the
// other page, so one packet is built while the previous copy may still run.
//
// Copies move exactly the packet's quadwords: a copy rounded up to 64 bytes
// would overwrite whatever was appended right after it (a direct CALL), and
// a packet that does not fit where it goes is dropped, never spilled.
#include <cstdint>

class DisplayList;

class ScratchPad {
 public:
  static constexpr uint32_t kPageBytes = 0x2000;

  ScratchPad();
  virtual ~ScratchPad() = default;
  ScratchPad(const ScratchPad&) = delete;
  ScratchPad& operator=(const ScratchPad&) = delete;

  // Takes the next page: the write position is reset to its start.
  void Open();
  unsigned int* GetCurrentPtr() const { return m_lpCurrentPtr; }
  void SetCurrentPtr(unsigned int* p) { m_lpCurrentPtr = p; }
  unsigned int* GetStartPtr() const { return m_lpStartPtr; }
  // Bytes of the packet built on the open page.
  uint32_t GetPacketBytes() const;
  uint32_t GetPageBytes() const { return m_nAPageSize; }

  // Copies the packet (page start to write position) to the end of the
  // list and advances the list by its length. False, with nothing copied,
  // when the list has no room or the packet is not whole quadwords inside
  // the page.
  bool CopyToDL(DisplayList* dl);
  // Copies the packet to dst, which has room for maxBytes (a fragment page).
  bool CopyTo(void* dst, uint32_t maxBytes);

 private:
  bool PacketOk() const;

  int m_nPage;
  unsigned int* m_lpFirstPageStartAddr;
  unsigned int* m_lpSecondPageStartAddr;
  unsigned int* m_lpStartPtr;
  unsigned int* m_lpCurrentPtr;
  uint32_t m_nAPageSize;
};

// The scratchpad builder the renderer uses (the core owns it; the boot
// screen installs its own for its lifetime).
ScratchPad* GetSPR();
void SetSPR(ScratchPad* spr);
