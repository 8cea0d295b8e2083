/*
 * Builds packets in scratchpad RAM and hands them on. Open picks a page, the caller writes from
 * the current pointer and stores the new end with SetCurrentPtr, then CopyToDL or CopyTo moves the
 * span between start and current pointer. Until the first Open both pointers are null and the
 * copies return false. A copy changes neither pointer, so the same packet can be copied again.
 */
#include "scratchpad.h"

#include <cstdio>

#include "displaylist.h"
#include "platform/scratchpad.h"

ScratchPad::ScratchPad()
    : m_nPage(0),
      m_lpFirstPageStartAddr(reinterpret_cast<unsigned int*>(platform::Scratchpad::Base())),
      m_lpSecondPageStartAddr(
          reinterpret_cast<unsigned int*>(platform::Scratchpad::Base() + kPageBytes)),
      m_lpStartPtr(nullptr),
      m_lpCurrentPtr(nullptr),
      m_nAPageSize(kPageBytes) {}

void ScratchPad::Open() {
  m_lpStartPtr = (m_nPage == 1) ? m_lpSecondPageStartAddr : m_lpFirstPageStartAddr;
  m_lpCurrentPtr = m_lpStartPtr;
  // m_nPage holds the page the next Open will take, not the one now open.
  m_nPage ^= 1;
}

uint32_t ScratchPad::GetPacketBytes() const {
  if (m_lpStartPtr == nullptr || m_lpCurrentPtr < m_lpStartPtr) return 0;
  return static_cast<uint32_t>(m_lpCurrentPtr - m_lpStartPtr) * 4;
}

bool ScratchPad::PacketOk() const {
  if (m_lpStartPtr == nullptr || m_lpCurrentPtr < m_lpStartPtr) return false;
  const uint32_t bytes = static_cast<uint32_t>(m_lpCurrentPtr - m_lpStartPtr) * 4;
  // Transfers count 16-byte quadwords: 40 bytes leave 40 & 15 = 8 and are refused, 48 pass as
  // three.
  if (bytes > m_nAPageSize || (bytes & 15) != 0) {
    std::fprintf(stderr, "scratchpad: packet of %u bytes is not whole quadwords in its page\n",
                 bytes);
    return false;
  }
  return true;
}

bool ScratchPad::CopyToDL(DisplayList* dl) {
  if (!PacketOk() || dl == nullptr) return false;
  const uint32_t bytes = GetPacketBytes();
  if (bytes == 0) return true;
  unsigned int* dst = dl->GetCurrentPtr();
  if (bytes > dl->GetRoom()) {
    return dl->Append(m_lpStartPtr, bytes);  // refused and recorded by the list
  }
  if (!platform::Scratchpad::FromScratchpad(m_lpStartPtr, dst, bytes / 16).ok()) return false;
  // Moved only after the transfer succeeds, so a failed copy leaves the list's end where it was.
  dl->SetCurrentPtr(dst + bytes / 4);
  return true;
}

bool ScratchPad::CopyTo(void* dst, uint32_t maxBytes) {
  if (!PacketOk() || dst == nullptr) return false;
  const uint32_t bytes = GetPacketBytes();
  if (bytes > maxBytes) {
    std::fprintf(stderr, "scratchpad: packet of %u bytes does not fit its %u-byte page\n", bytes,
                 maxBytes);
    return false;
  }
  if (bytes == 0) return true;
  return platform::Scratchpad::FromScratchpad(m_lpStartPtr, dst, bytes / 16).ok();
}
