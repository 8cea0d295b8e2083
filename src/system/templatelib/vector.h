#pragma once
// The segmented vector: elements live in blocks of N slots (64 in every use).
// The first block is inside the vector object, further blocks come from the
// engine heap one at a time and are chained in a ring. Appending never moves
// a stored element, so element addresses stay valid until clear(); indexing
// walks i / N links from the first block.
//
// Slots of element types with a constructor are constructed when their block
// comes into being (all N at once) and destroyed, from the last slot down,
// when it is released; plain types are raw storage. clear() releases every
// block but the inline one, whose slots keep their contents.
//
// Heap blocks die with Heap::Clear. A vector that outlives a stage (a static,
// a member of a singleton) must give its blocks back before that:
// orvane::ReleaseVectorBlocks() empties every such vector; the stage manager
// calls it at the end of every stage, just before it empties the heap. A
// vector that still holds blocks from
// before a Clear drops them unread (they no longer exist) instead of freeing
// or writing to memory that now belongs to someone else.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>

#include "system/heap.h"
#include "system/templatelib/allocator.h"

namespace orvane {

// Empties every vector outside the heap that holds heap blocks (their inline
// elements stay). Call before the heap is emptied.
void ReleaseVectorBlocks();

// Keeps track of the vectors that live outside the heap, so their blocks can
// be released before the heap is emptied.
class vector_registry_link {
 public:
  vector_registry_link(const vector_registry_link&) = delete;
  vector_registry_link& operator=(const vector_registry_link&) = delete;

 protected:
  using ReleaseFn = void (*)(vector_registry_link*);
  explicit vector_registry_link(ReleaseFn release);
  ~vector_registry_link();

 private:
  friend void ReleaseVectorBlocks();
  vector_registry_link* m_lpNextLink = nullptr;
  vector_registry_link* m_lpPrevLink = nullptr;
  ReleaseFn m_lpRelease;
  bool m_bLinked = false;
};

template <class T, unsigned int N = 64, class Alloc = allocator<T>>
class vector : private vector_registry_link {
  static_assert(N > 0, "a block needs slots");
  static_assert(alignof(T) <= Heap::kAlign, "heap blocks are 16-byte aligned");

 public:
  class array_list {
   public:
    array_list() : m_lpNext(this), m_lpPrev(this) {}
    ~array_list() {}
    array_list(const array_list&) = delete;
    array_list& operator=(const array_list&) = delete;

    void construct_slots() { std::uninitialized_default_construct_n(m_contain, N); }
    void destroy_slots() {
      if constexpr (!std::is_trivially_destructible_v<T>) {
        for (unsigned int s = N; s-- > 0;) {
          std::destroy_at(&m_contain[s]);
        }
      }
    }

    array_list* m_lpNext;
    array_list* m_lpPrev;
    union {
      T m_contain[N];
    };
    static inline Alloc s_allocator;
  };

  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    iterator() = default;
    iterator(unsigned int current, vector* v) : m_nCurrent(current), m_lpCurrent(v) {}

    T& operator*() const { return m_lpCurrent->at(m_nCurrent); }
    T* operator->() const { return &m_lpCurrent->at(m_nCurrent); }
    T& operator[](difference_type n) const { return *(*this + n); }
    iterator& operator++() {
      ++m_nCurrent;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++m_nCurrent;
      return old;
    }
    iterator& operator--() {
      --m_nCurrent;
      return *this;
    }
    iterator operator--(int) {
      iterator old = *this;
      --m_nCurrent;
      return old;
    }
    iterator& operator+=(difference_type n) {
      m_nCurrent = static_cast<unsigned int>(static_cast<difference_type>(m_nCurrent) + n);
      return *this;
    }
    iterator& operator-=(difference_type n) { return *this += -n; }
    friend iterator operator+(iterator it, difference_type n) { return it += n; }
    friend iterator operator+(difference_type n, iterator it) { return it += n; }
    friend iterator operator-(iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const iterator& a, const iterator& b) {
      return static_cast<difference_type>(a.m_nCurrent) - static_cast<difference_type>(b.m_nCurrent);
    }
    // Iterators compare by index alone.
    friend bool operator==(const iterator& a, const iterator& b) { return a.m_nCurrent == b.m_nCurrent; }
    friend auto operator<=>(const iterator& a, const iterator& b) { return a.m_nCurrent <=> b.m_nCurrent; }

    unsigned int m_nCurrent = 0;
    vector* m_lpCurrent = nullptr;
  };

  vector() : vector_registry_link(&ReleaseIfHoldingBlocks) { m_headArrayList.construct_slots(); }
  virtual ~vector() {
    clear();
    m_headArrayList.destroy_slots();
  }
  vector(const vector&) = delete;
  vector& operator=(const vector&) = delete;

  // Appends a copy of x. False only when the tail block is full and no new
  // block can be had from the heap; nothing is stored then.
  bool push_back(const T& x) {
    drop_stale_blocks();
    if (m_nTailArrayOffset >= static_cast<int32_t>(N) && !insert_array()) {
      return false;
    }
    m_headArrayList.m_lpPrev->m_contain[m_nTailArrayOffset] = x;
    ++m_nNumElement;
    ++m_nTailArrayOffset;
    if (m_nTailArrayOffset >= static_cast<int32_t>(N)) {
      insert_array();  // when this fails, the next push_back tries again
    }
    return true;
  }

  // Appends one empty block at the tail; false when the heap has no room.
  bool insert_array() {
    drop_stale_blocks();
    void* mem = array_list::s_allocator.allocate(sizeof(array_list));
    if (mem == nullptr) {
      return false;
    }
    auto* block = new (mem) array_list;
    block->construct_slots();
    array_list* tail = m_headArrayList.m_lpPrev;
    block->m_lpPrev = tail;
    block->m_lpNext = &m_headArrayList;
    tail->m_lpNext = block;
    m_headArrayList.m_lpPrev = block;
    ++m_nNumArray;
    m_nTailArrayOffset = 0;
    m_nEpoch = Heap::Epoch();
    return true;
  }

  // Releases every block but the inline one, the tail block first, and
  // empties the vector.
  void clear() {
    if (m_nNumArray > 1 && m_nEpoch == Heap::Epoch()) {
      array_list* block = m_headArrayList.m_lpPrev;
      while (block != &m_headArrayList) {
        array_list* prev = block->m_lpPrev;
        block->destroy_slots();
        block->~array_list();
        array_list::s_allocator.deallocate(block, 0);
        block = prev;
      }
    }
    reset_ring();
  }

  // No bounds test: i must be below size().
  T& operator[](unsigned int i) { return at(i); }
  const T& operator[](unsigned int i) const { return at(i); }
  T& at(unsigned int i) { return block_of(i)->m_contain[i % N]; }
  const T& at(unsigned int i) const {
    return const_cast<vector*>(this)->block_of(i)->m_contain[i % N];
  }

  unsigned int size() const { return m_nNumElement; }
  iterator begin() { return iterator(0, this); }
  iterator end() { return iterator(m_nNumElement, this); }

  // The ring's shape, for owners and tests that check it.
  unsigned int block_count() const { return m_nNumArray; }
  int tail_offset() const { return m_nTailArrayOffset; }

 private:
  array_list* block_of(unsigned int i) {
    array_list* block = &m_headArrayList;
    for (unsigned int b = i / N; b > 0; --b) {
      block = block->m_lpNext;
    }
    return block;
  }

  // Blocks taken before the last Heap::Clear are gone: forget them.
  void drop_stale_blocks() {
    if (m_nNumArray > 1 && m_nEpoch != Heap::Epoch()) {
      reset_ring();
    }
  }

  void reset_ring() {
    m_headArrayList.m_lpNext = &m_headArrayList;
    m_headArrayList.m_lpPrev = &m_headArrayList;
    m_nNumElement = 0;
    m_nNumArray = 1;
    m_nTailArrayOffset = 0;
  }

  static void ReleaseIfHoldingBlocks(vector_registry_link* link) {
    auto* v = static_cast<vector*>(link);
    if (v->m_nNumArray > 1) {
      v->clear();
    }
  }

  uint32_t m_nNumElement = 0;
  uint32_t m_nNumArray = 1;
  int32_t m_nTailArrayOffset = 0;
  uint32_t m_nEpoch = 0;  // the heap's epoch when the heap blocks were taken
  array_list m_headArrayList;
};

}  // namespace orvane
