#pragma once
// A small fixed pool of 16-byte units kept apart from the engine heap, so the
// objects it serves (disc files, their list nodes, the file binder) survive
// the heap being emptied between stages. First fit over runs of units kept in
// address order in a table indexed by unit; a freed run merges with free
// neighbours at once.
//
// Everything is static per instantiation: FreeStore<ID, ALIGN, COUNT> is one
// pool of COUNT units. Size a pool from the objects it must hold with
// FreeStoreUnits(sizeof(T)), never from hand-counted units: object sizes
// differ between 32- and 64-bit builds.
//
// Alloc returns null when no run fits (never a short block); Free ignores
// null, pointers from elsewhere, pointers into the middle of a run and runs
// that are already free, so a stray free cannot break the run table.
#include <cstddef>
#include <cstdint>

#include "platform/asan.h"

// Units of 16 bytes that an object of `bytes` bytes takes.
constexpr uint32_t FreeStoreUnits(std::size_t bytes) {
  return static_cast<uint32_t>((bytes + 15) / 16);
}

template <uint32_t ID, uint32_t ALIGN, uint32_t COUNT>
class FreeStore {
  static_assert(ALIGN == 16, "a pool is made of 16-byte units, so its blocks are 16-aligned");
  static_assert(COUNT > 0 && COUNT < (1u << 27), "unit count out of range");

 public:
  static constexpr uint32_t kUnit = 16;
  static constexpr uint32_t kCount = COUNT;
  static constexpr uint32_t kBytes = COUNT * kUnit;

  // One entry per unit; meaningful only at the first unit of a run.
  struct Node {
    uint32_t m_nNext = 0;   // next run in address order (COUNT: the sentinel)
    uint32_t m_nPrev = 0;   // previous run (COUNT: the sentinel)
    uint32_t m_nSize = 0;   // bytes, a multiple of 16
    uint8_t m_bOccupied = 0;
  };

  // Makes the pool one free run. Also forgets every allocation without
  // running any destructor: owners release what they hold first.
  static void Init() {
    m_nID = ID;
    m_lpFreeStore = reinterpret_cast<uint8_t*>(Align(reinterpret_cast<uintptr_t>(m_byFreeStore)));
    for (Node& n : m_node) {
      n = Node{};
    }
    m_head = &m_node[COUNT];
    m_head->m_nNext = 0;
    m_head->m_nPrev = 0;
    m_head->m_nSize = 0;
    m_head->m_bOccupied = 1;
    m_node[0].m_nNext = COUNT;
    m_node[0].m_nPrev = COUNT;
    m_node[0].m_nSize = kBytes;
    m_node[0].m_bOccupied = 0;
    ENGINE_POISON(m_lpFreeStore, kBytes);
  }
  static void Clear() { Init(); }

  static uintptr_t Align(uintptr_t n) { return (n + ALIGN - 1) & ~static_cast<uintptr_t>(ALIGN - 1); }
  static uint32_t ArrayDiffFromHeapSize(uint32_t bytes) { return bytes / kUnit; }

  // First fit. A size of 0 takes one unit; a size beyond the pool is refused.
  static void* Alloc(std::size_t size) noexcept {
    if (m_head == nullptr) {
      Init();
    }
    if (size > kBytes) {
      return nullptr;
    }
    const uint32_t n = size == 0 ? kUnit : static_cast<uint32_t>(Align(size));
    for (uint32_t i = m_head->m_nNext; i != COUNT; i = m_node[i].m_nNext) {
      Node& run = m_node[i];
      if (run.m_bOccupied != 0 || run.m_nSize < n) {
        continue;
      }
      if (run.m_nSize > n) {
        // The front is handed out; the rest becomes a free run.
        const uint32_t j = i + n / kUnit;
        m_node[j].m_nPrev = i;
        m_node[j].m_nNext = run.m_nNext;
        m_node[j].m_bOccupied = 0;
        m_node[j].m_nSize = run.m_nSize - n;
        m_node[run.m_nNext].m_nPrev = j;
        run.m_nNext = j;
        run.m_nSize = n;
      }
      run.m_bOccupied = 1;
      uint8_t* p = m_lpFreeStore + std::size_t{i} * kUnit;
      ENGINE_UNPOISON(p, size);
      return p;
    }
    return nullptr;
  }

  static void Free(void* p) noexcept {
    if (p == nullptr || m_head == nullptr) {
      return;
    }
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto b = reinterpret_cast<uintptr_t>(m_lpFreeStore);
    if (a < b || a - b >= kBytes || (a - b) % kUnit != 0) {
      return;  // not from this pool
    }
    const auto i = static_cast<uint32_t>((a - b) / kUnit);
    Node& run = m_node[i];
    // Only the first unit of an allocated run: a unit inside a run was never
    // handed out, and a free run was already given back.
    if (run.m_bOccupied == 0 || run.m_nPrev > COUNT || m_node[run.m_nPrev].m_nNext != i) {
      return;
    }
    run.m_bOccupied = 0;
    ENGINE_POISON(p, run.m_nSize);
    Deflagmentation(i);
  }

  // Merges the free run at index with a free previous run, then with a free
  // next run, so no two free runs are ever adjacent.
  static void Deflagmentation(uint32_t index) {
    if (m_node[index].m_bOccupied != 0) {
      return;
    }
    const uint32_t p = m_node[index].m_nPrev;
    if (m_node[p].m_bOccupied == 0) {
      m_node[p].m_nNext = m_node[index].m_nNext;
      m_node[m_node[index].m_nNext].m_nPrev = p;
      m_node[p].m_nSize += m_node[index].m_nSize;
      index = p;
    }
    const uint32_t n = m_node[index].m_nNext;
    if (m_node[n].m_bOccupied == 0) {
      m_node[m_node[n].m_nNext].m_nPrev = index;
      m_node[index].m_nSize += m_node[n].m_nSize;
      m_node[index].m_nNext = m_node[n].m_nNext;
    }
  }

  // Free runs and the largest of them, in bytes (for tests and diagnostics).
  static uint32_t FreeRunCount() { return Walk(false); }
  static uint32_t LargestFreeRun() { return Walk(true); }
  static uint8_t* Base() {
    if (m_head == nullptr) {
      Init();
    }
    return m_lpFreeStore;
  }

 private:
  static uint32_t Walk(bool largest) {
    if (m_head == nullptr) {
      Init();
    }
    uint32_t count = 0;
    uint32_t best = 0;
    for (uint32_t i = m_head->m_nNext; i != COUNT; i = m_node[i].m_nNext) {
      if (m_node[i].m_bOccupied == 0) {
        ++count;
        best = m_node[i].m_nSize > best ? m_node[i].m_nSize : best;
      }
    }
    return largest ? best : count;
  }

  static inline uint8_t m_byFreeStore[std::size_t{COUNT} * kUnit + ALIGN];
  static inline uint8_t* m_lpFreeStore = nullptr;
  static inline Node m_node[COUNT + 1];
  static inline Node* m_head = nullptr;
  static inline uint32_t m_nID = 0;
};

// The base of a class whose objects live in pool Pool. Its operator new is
// noexcept, so a full pool makes the new-expression give null and the
// constructor never runs.
template <class Pool>
struct FreeStoreObject {
  static void* operator new(std::size_t size) noexcept { return Pool::Alloc(size); }
  static void operator delete(void* p) noexcept { Pool::Free(p); }
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}
};
