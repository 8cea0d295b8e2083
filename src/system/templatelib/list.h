#pragma once
// A circular doubly linked list with a sentinel node. The sentinel and every
// node come from the engine heap; the list has no count and counts by
// walking. A list of pointers never deletes what it points to.
//
// Its memory dies with Heap::Clear: a list used after the heap was emptied
// stops the program with a message, and one destroyed after that (a static
// at exit) forgets its nodes instead of freeing memory it no longer owns.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>

#include "platform/fatal.h"
#include "system/heap.h"
#include "system/templatelib/allocator.h"

namespace orvane {

template <class T, class Alloc = allocator<T>>
class list {
 public:
  struct node {
    node* m_lpPrev;
    node* m_lpNext;
    T m_key;
  };

  class iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    iterator() = default;
    explicit iterator(node* n) : m_lpNode(n) {}
    T& operator*() const { return m_lpNode->m_key; }
    T* operator->() const { return &m_lpNode->m_key; }
    iterator& operator++() {
      m_lpNode = m_lpNode->m_lpNext;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      m_lpNode = m_lpNode->m_lpNext;
      return old;
    }
    iterator& operator--() {
      m_lpNode = m_lpNode->m_lpPrev;
      return *this;
    }
    iterator operator--(int) {
      iterator old = *this;
      m_lpNode = m_lpNode->m_lpPrev;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.m_lpNode == b.m_lpNode; }

    node* m_lpNode = nullptr;
  };

  list() {
    void* mem = Alloc::allocate(sizeof(node));
    if (mem == nullptr) {
      platform::Fatal("engine heap exhausted: no room for a list of %zu-byte nodes", sizeof(node));
    }
    m_lpRoot = new (mem) node{nullptr, nullptr, T()};
    m_lpRoot->m_lpPrev = m_lpRoot;
    m_lpRoot->m_lpNext = m_lpRoot;
    m_nEpoch = Heap::Epoch();  // after the first allocation, which may make the heap
  }

  virtual ~list() {
    if (m_lpRoot == nullptr || m_nEpoch != Heap::Epoch()) {
      return;  // the heap was emptied: the nodes are gone already
    }
    // Take the last node off, one at a time, then the sentinel.
    for (unsigned int n = size(); n > 0; --n) {
      node* last = m_lpRoot->m_lpPrev;
      if (last == m_lpRoot) {
        continue;
      }
      last->m_lpPrev->m_lpNext = m_lpRoot;
      m_lpRoot->m_lpPrev = last->m_lpPrev;
      release(last);
    }
    release(m_lpRoot);
    m_lpRoot = nullptr;
  }

  list(const list&) = delete;
  list& operator=(const list&) = delete;

  iterator begin() { return iterator(live()->m_lpNext); }
  iterator end() { return iterator(live()); }

  // Appends a copy of key before the sentinel; false when the heap is full.
  bool push_back(const T& key) {
    node* root = live();
    void* mem = Alloc::allocate(sizeof(node));
    if (mem == nullptr) {
      return false;
    }
    node* last = root->m_lpPrev;
    node* n = new (mem) node{last, root, key};
    last->m_lpNext = n;
    root->m_lpPrev = n;
    return true;
  }

  // Unlinks and frees the element at it (not end()); returns the next one.
  iterator erase(iterator it) {
    node* root = live();
    node* n = it.m_lpNode;
    if (n == root) {
      return it;
    }
    node* next = n->m_lpNext;
    n->m_lpPrev->m_lpNext = next;
    next->m_lpPrev = n->m_lpPrev;
    release(n);
    return iterator(next);
  }

  unsigned int size() {
    node* root = live();
    unsigned int n = 0;
    for (node* p = root->m_lpNext; p != root; p = p->m_lpNext) {
      ++n;
    }
    return n;
  }
  bool empty() { return live()->m_lpNext == m_lpRoot; }

 private:
  node* live() {
    if (m_nEpoch != Heap::Epoch()) {
      platform::Fatal("a list is used after the engine heap was emptied (its nodes are gone)");
    }
    return m_lpRoot;
  }

  static void release(node* n) {
    n->m_lpPrev = nullptr;
    n->m_lpNext = nullptr;
    std::destroy_at(&n->m_key);
    Alloc::deallocate(n, 0);
  }

  node* m_lpRoot = nullptr;
  uint32_t m_nEpoch = 0;
};

}  // namespace orvane
