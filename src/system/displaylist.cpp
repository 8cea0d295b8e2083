/*
 * Builds a DMA chain in one half of a fixed arena block and sends it to VIF1. A frame runs Open,
 * then appends or direct writes followed by SetCurrentPtr, then Close and SendToVU. Appends go
 * through Reserve, which keeps a quadword back so that Close can always write the END tag.
 */
#include "displaylist.h"

#include <cstdio>
#include <cstring>

#include "platform/arena.h"
#include "platform/fatal.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"

namespace {

DisplayList::SendHook s_sendHook = nullptr;
constexpr uint32_t kEndRoom = 16;
// A page of slack after the second half: a direct writer that ignores the
// room left can only reach this, never other memory.
constexpr uint32_t kGuardBytes = 0x1000;

}  // namespace

unsigned int* DisplayList::GetBuffer() {
  static unsigned int* buffer = static_cast<unsigned int*>(
      platform::Arena::Reserve("display list", 2 * kHalfBytes + kGuardBytes, 64));
  return buffer;
}

// Starts on half 0, so the first Open moves to half 1.
DisplayList::DisplayList()
    : m_lpStartPtr(GetBuffer()), m_lpCurrentPtr(GetBuffer()), m_nSize(kHalfWords) {}

DisplayList::~DisplayList() {
  m_lpStartPtr = nullptr;
  m_lpCurrentPtr = nullptr;
  m_nSize = 0;
}

int DisplayList::GetHalf() const { return m_lpStartPtr == GetBuffer() ? 0 : 1; }

// Nothing here waits for the DMA, so the caller must know that the half being entered has already
// been read.
void DisplayList::Open() {
  unsigned int* first = GetBuffer();
  m_lpStartPtr = (m_lpStartPtr == first) ? first + kHalfWords : first;
  m_lpCurrentPtr = m_lpStartPtr;
  m_bOverflow = false;
}

uint32_t DisplayList::GetUsedBytes() const {
  return static_cast<uint32_t>(m_lpCurrentPtr - m_lpStartPtr) * 4;
}

// The comparison comes first because the unsigned subtraction would wrap on a full half. An empty
// half offers 262128 bytes.
uint32_t DisplayList::GetRoom() const {
  uint32_t used = GetUsedBytes();
  return used + kEndRoom >= kHalfBytes ? 0 : kHalfBytes - kEndRoom - used;
}

// Checks only and moves nothing. The message appears once per frame, and a smaller append may
// still fit after a drop.
bool DisplayList::Reserve(uint32_t bytes) {
  if (bytes > GetRoom()) {
    if (!m_bOverflow) {
      std::fprintf(stderr, "display list: half %d full at %u bytes, drawing dropped\n", GetHalf(),
                   GetUsedBytes());
    }
    m_bOverflow = true;
    return false;
  }
  return true;
}

void DisplayList::SetCurrentPtr(unsigned int* p) {
  if (p < m_lpStartPtr || p > m_lpStartPtr + (kHalfWords - kEndRoom / 4)) {
    platform::Fatal("display list: write position %td words from the half's start is outside it",
                    p - m_lpStartPtr);
  }
  m_lpCurrentPtr = p;
}

// The rounded size is also what gets copied, so the source must be readable that far: 20 bytes
// copy 32.
bool DisplayList::Append(const void* data, uint32_t bytes) {
  bytes = (bytes + 15) & ~15u;
  if (!Reserve(bytes)) return false;
  std::memcpy(m_lpCurrentPtr, data, bytes);
  m_lpCurrentPtr += bytes / 4;
  return true;
}

// The fragment must end in a RET tag and stay intact until the list has been sent, since only its
// address is stored.
bool DisplayList::AppendCall(const void* fragment) {
  if (!Reserve(16)) return false;
  const uint64_t tag = platform::gs::reg::DmaTag(0, platform::gs::reg::kCall,
                                                 platform::Arena::Addr32(fragment));
  const uint64_t vif = 0;
  std::memcpy(m_lpCurrentPtr, &tag, 8);
  std::memcpy(m_lpCurrentPtr + 2, &vif, 8);
  m_lpCurrentPtr += 4;
  return true;
}

void DisplayList::Close() {
  // The room for this tag is always kept back.
  const uint64_t tag = platform::gs::reg::DmaTag(0, platform::gs::reg::kEnd, 0);
  const uint64_t vif = 0;
  std::memcpy(m_lpCurrentPtr, &tag, 8);
  std::memcpy(m_lpCurrentPtr + 2, &vif, 8);
  m_lpCurrentPtr += 4;
}

// Sends the half that m_lpStartPtr names, so it belongs after Close and before the next Open. The
// hook runs even when nothing was sent.
void DisplayList::SendToVU() {
  if (m_lpStartPtr != m_lpCurrentPtr) {
    platform::gs::SendDmaChain(1, platform::Arena::Addr32(m_lpStartPtr));
  }
  if (s_sendHook != nullptr) s_sendHook(this);
}

// Returns the previous hook so that the caller can put it back; null turns observing off.
DisplayList::SendHook DisplayList::SetSendHook(SendHook hook) {
  SendHook old = s_sendHook;
  s_sendHook = hook;
  return old;
}
