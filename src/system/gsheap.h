#pragma once
// Video memory above the frame and depth buffers, handed out in whole GS
// pages of 0x800 words. Each block is a node of a circular list in address
// order, kept by its owner and handed back with Free; the owner reads the
// block's word address to form GS base pointers. The heap is emptied
// between stages.
//
// A request that does not fit in video memory stops the program with a
// message: callers never test for null, and a block past the end of the
// chip's memory would be silently wrong.
#include <cstdint>

#include "heap.h"

class GSHeap : public HeapObject {
 public:
  static constexpr int kPageWords = 0x800;
  static constexpr unsigned int kMemoryWords = 0x100000;
  static constexpr unsigned int kDefaultStart = 0x69000;

  GSHeap(int size, bool occupied);
  virtual ~GSHeap() = default;
  GSHeap(const GSHeap&) = delete;
  GSHeap& operator=(const GSHeap&) = delete;

  static void Init(unsigned int startAddr);
  static void Clear();
  static GSHeap* Alloc(int words);
  static void Free(GSHeap* block);

  int GetSize() const { return m_nSize; }
  unsigned int GetAddr() const { return m_nGSAddr; }
  bool IsOccupied() const { return m_bOccupied; }
  GSHeap* GetNext() const { return m_lpNext; }
  GSHeap* GetPrev() const { return m_lpPrev; }

  static GSHeap* GetHead() { return &m_gshead; }
  static unsigned int GetStartAddr() { return m_nStartAddr; }
  static unsigned int GetTotalSize() { return m_nTotalSize; }
  static unsigned int GetTotalHeapSize() { return m_nTotalHeapSize; }
  // Checks the list against its invariants (tests and debugging).
  static bool Check();

 private:
  static GSHeap* AllocFreeHeap(int words);
  GSHeap* Insert(int size, bool occupied);
  void Erase();
  static void Deflagmentation(GSHeap** block);
  static bool IsListed(const GSHeap* block);

  int m_nSize;
  unsigned int m_nGSAddr;
  bool m_bOccupied;
  GSHeap* m_lpNext;
  GSHeap* m_lpPrev;

  static GSHeap m_gshead;
  static unsigned int m_nStartAddr;
  static unsigned int m_nTotalSize;
  static unsigned int m_nTotalHeapSize;
  static uint32_t m_nHeapEpoch;
};
