/*
 * Hands out page-sized pieces of video memory from a circular list whose static head is a
 * sentinel. The listed blocks, used and free, lie end to end from the start address, and
 * everything above the last one is untouched. Alloc first looks for a free hole and otherwise
 * extends the end; Free merges neighbouring holes and pulls the end back down. The nodes
 * themselves live in the main heap, so Clear has to know whether that heap was emptied first.
 */
#include "gsheap.h"

#include <cstdio>

#include "platform/fatal.h"

GSHeap GSHeap::m_gshead(0, true);
unsigned int GSHeap::m_nStartAddr = GSHeap::kDefaultStart;
unsigned int GSHeap::m_nTotalSize = GSHeap::kMemoryWords - GSHeap::kDefaultStart;
// Distance from the start address to the end of the last block, so holes between blocks count as
// well.
unsigned int GSHeap::m_nTotalHeapSize = 0;
// The main heap's epoch at the last Init; a different value now means the nodes' memory has since
// been reset.
uint32_t GSHeap::m_nHeapEpoch = 0;

GSHeap::GSHeap(int size, bool occupied)
    : m_nSize(size), m_nGSAddr(0), m_bOccupied(occupied), m_lpNext(this), m_lpPrev(this) {}

// Forgets the list without deleting its nodes, which is why Clear deletes them beforehand when
// they still exist.
void GSHeap::Init(unsigned int startAddr) {
  if (startAddr > kMemoryWords) {
    platform::Fatal("video-memory heap start 0x%x is past the chip's 0x%x words", startAddr,
                    kMemoryWords);
  }
  m_gshead.m_nSize = 0;
  m_gshead.m_nGSAddr = 0;
  m_gshead.m_bOccupied = true;
  m_gshead.m_lpNext = &m_gshead;
  m_gshead.m_lpPrev = &m_gshead;
  m_nTotalHeapSize = 0;
  m_nStartAddr = startAddr;
  m_nTotalSize = kMemoryWords - startAddr;
  m_nHeapEpoch = Heap::Epoch();
}

void GSHeap::Clear() {
  // The nodes live in the main heap: when it was emptied first they are
  // already gone and only the list is forgotten.
  if (m_nHeapEpoch == Heap::Epoch()) {
    GSHeap* last = m_gshead.m_lpPrev;
    // Opens the ring so the walk ends at null; with an empty list this clears the head's own link
    // and nothing is deleted.
    last->m_lpNext = nullptr;
    m_gshead.m_lpPrev = nullptr;
    GSHeap* node = m_gshead.m_lpNext;
    while (node != nullptr && node != &m_gshead) {
      GSHeap* next = node->m_lpNext;
      delete node;
      node = next;
    }
  }
  // The start goes back to the default, so a different start address needs another Init after
  // Clear.
  Init(kDefaultStart);
}

// Links the new node just before this one; called on the head, that appends at the end. The caller
// must still set the address.
GSHeap* GSHeap::Insert(int size, bool occupied) {
  GSHeap* node = new GSHeap(size, occupied);
  node->m_lpNext = this;
  node->m_lpPrev = m_lpPrev;
  m_lpPrev->m_lpNext = node;
  m_lpPrev = node;
  return node;
}

void GSHeap::Erase() {
  m_lpPrev->m_lpNext = m_lpNext;
  m_lpNext->m_lpPrev = m_lpPrev;
  delete this;
}

GSHeap* GSHeap::AllocFreeHeap(int words) {
  for (GSHeap* node = m_gshead.m_lpNext; node != &m_gshead; node = node->m_lpNext) {
    if (node->m_bOccupied || node->m_nSize < words) continue;
    // Sizes are whole pages, so any nonzero remainder is split off: 0x800 words from a 0x1800 hole
    // leave 0x1000. The total stays the same because the hole was already counted.
    if (node->m_nSize - words >= kPageWords) {
      // The rest stays free, right after the part handed out.
      GSHeap* rest = node->m_lpNext->Insert(node->m_nSize - words, false);
      rest->m_nGSAddr = node->m_nGSAddr + static_cast<unsigned int>(words);
      node->m_nSize = words;
    }
    node->m_bOccupied = true;
    return node;
  }
  return nullptr;
}

GSHeap* GSHeap::Alloc(int words) {
  if (words < 0) {
    platform::Fatal("video-memory request of %d words", words);
  }
  if (words == 0) words = 1;
  // Tested before rounding, so the addition below cannot overflow an int.
  if (static_cast<unsigned int>(words) > kMemoryWords) {
    platform::Fatal("video-memory request of 0x%x words is larger than the chip's memory",
                    static_cast<unsigned int>(words));
  }
  // Rounds up to whole pages: 1 becomes 0x800 and 0x801 becomes 0x1000.
  const int rounded = (words + kPageWords - 1) & ~(kPageWords - 1);
  if (GSHeap* found = AllocFreeHeap(rounded)) return found;
  // Only the room above the last block counts here, so a request can fail although smaller holes
  // add up to enough.
  if (static_cast<unsigned int>(rounded) > m_nTotalSize - m_nTotalHeapSize) {
    platform::Fatal("video memory exhausted: 0x%x words asked, 0x%x of 0x%x in use above 0x%x",
                    static_cast<unsigned int>(rounded), m_nTotalHeapSize, m_nTotalSize,
                    m_nStartAddr);
  }
  GSHeap* node = m_gshead.Insert(rounded, true);
  node->m_nGSAddr = m_nStartAddr + m_nTotalHeapSize;
  m_nTotalHeapSize += static_cast<unsigned int>(rounded);
  return node;
}

// Compares pointers without reading through block, so Free must call it before looking at the
// block's fields.
bool GSHeap::IsListed(const GSHeap* block) {
  for (GSHeap* node = m_gshead.m_lpNext; node != &m_gshead; node = node->m_lpNext) {
    if (node == block) return true;
  }
  return false;
}

// The block may be absorbed into its predecessor and deleted, so the surviving node is passed back
// through the pointer.
void GSHeap::Deflagmentation(GSHeap** block) {
  GSHeap* b = *block;
  if (b->m_lpPrev != &m_gshead && !b->m_lpPrev->m_bOccupied) {
    GSHeap* prev = b->m_lpPrev;
    prev->m_nSize += b->m_nSize;
    b->Erase();
    b = prev;
  }
  if (b->m_lpNext != &m_gshead && !b->m_lpNext->m_bOccupied) {
    b->m_nSize += b->m_lpNext->m_nSize;
    b->m_lpNext->Erase();
  }
  *block = b;
}

void GSHeap::Free(GSHeap* block) {
  if (block == nullptr) return;
  // A block that is not ours or already free would corrupt the list.
  if (block == &m_gshead || !IsListed(block) || !block->m_bOccupied) {
    std::fprintf(stderr, "video-memory heap: free of a block it does not hold, ignored\n");
    return;
  }
  block->m_bOccupied = false;
  Deflagmentation(&block);
  // A free block is never left last. With used 0x800, free 0x800 and used 0x1000, freeing the last
  // merges 0x1800 words, and the total drops from 0x2000 to 0x800.
  if (block == m_gshead.m_lpPrev) {
    m_nTotalHeapSize -= static_cast<unsigned int>(block->m_nSize);
    block->Erase();
  }
}

bool GSHeap::Check() {
  unsigned int addr = m_nStartAddr;
  bool prevFree = false;
  for (GSHeap* node = m_gshead.m_lpNext; node != &m_gshead; node = node->m_lpNext) {
    if (node->m_lpNext->m_lpPrev != node) return false;
    if (node->m_nSize <= 0 || node->m_nSize % kPageWords != 0) return false;
    if (node->m_nGSAddr != addr) return false;
    // Two free neighbours in a row mean a merge was missed.
    if (!node->m_bOccupied && prevFree) return false;
    prevFree = !node->m_bOccupied;
    addr += static_cast<unsigned int>(node->m_nSize);
  }
  if (m_gshead.m_lpPrev != &m_gshead && !m_gshead.m_lpPrev->m_bOccupied) return false;
  return addr == m_nStartAddr + m_nTotalHeapSize && m_nTotalHeapSize <= m_nTotalSize;
}
