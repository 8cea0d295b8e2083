#pragma once
// The list of open disc files. Every cdvdlist object shares one static
// sentinel, s_root, linked to itself from static initialisation on; a list
// object holds no data. Nodes live in the disc-file pool (Pool), never in the
// engine heap, so the list survives the heap being emptied between stages.
//
// Adding to a full pool is refused (false), removing looks the node up first,
// and destroying a list object deletes every node and leaves the sentinel
// linked to itself, so the list stays usable afterwards.
#include <cstddef>

#include "system/templatelib/freestore.h"

namespace orvane {

template <class T, class Pool = FreeStore<0, 16, 1024>>
class cdvdlist {
 public:
  class Node {
   public:
    // The sentinel: linked to itself.
    constexpr Node() : m_lpPrev(this), m_lpNext(this), m_key() {}
    explicit Node(const T& key) : m_lpPrev(nullptr), m_lpNext(nullptr), m_key(key) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // A full pool gives null; the node is then never constructed.
    static void* operator new(std::size_t size) noexcept { return Pool::Alloc(size); }
    static void operator delete(void* p) noexcept { Pool::Free(p); }

    Node* m_lpPrev;
    Node* m_lpNext;
    T m_key;
  };

  cdvdlist() = default;
  virtual ~cdvdlist() {
    for (unsigned int n = count(); n > 0; --n) {
      Node* last = s_root.m_lpPrev;
      last->m_lpPrev->m_lpNext = &s_root;
      s_root.m_lpPrev = last->m_lpPrev;
      last->m_lpPrev = nullptr;
      last->m_lpNext = nullptr;
      delete last;
    }
    s_root.m_lpPrev = &s_root;
    s_root.m_lpNext = &s_root;
  }
  cdvdlist(const cdvdlist&) = delete;
  cdvdlist& operator=(const cdvdlist&) = delete;

  // Appends key at the tail; false when the pool has no room for a node.
  static bool add(const T& key) {
    Node* n = new Node(key);
    if (n == nullptr) {
      return false;
    }
    n->m_lpPrev = s_root.m_lpPrev;
    n->m_lpNext = &s_root;
    s_root.m_lpPrev->m_lpNext = n;
    s_root.m_lpPrev = n;
    return true;
  }

  // The first node; root() when the list is empty.
  static Node* first() { return s_root.m_lpNext; }
  static Node* root() { return &s_root; }
  static bool empty() { return s_root.m_lpNext == &s_root; }

  static unsigned int count() {
    unsigned int n = 0;
    for (const Node* p = s_root.m_lpNext; p != &s_root; p = p->m_lpNext) {
      ++n;
    }
    return n;
  }

  // The node holding exactly key (the same file object), or null.
  static Node* find(const T& key) {
    for (Node* p = s_root.m_lpNext; p != &s_root; p = p->m_lpNext) {
      if (p->m_key == key) {
        return p;
      }
    }
    return nullptr;
  }

  // Unlinks and deletes node; false (and nothing done) when it is not in the
  // list. What the node names is not deleted.
  static bool remove(Node* node) {
    for (Node* p = s_root.m_lpNext; p != &s_root; p = p->m_lpNext) {
      if (p == node) {
        p->m_lpPrev->m_lpNext = p->m_lpNext;
        p->m_lpNext->m_lpPrev = p->m_lpPrev;
        p->m_lpPrev = nullptr;
        p->m_lpNext = nullptr;
        delete p;
        return true;
      }
    }
    return false;
  }

 private:
  static constinit inline Node s_root{};
};

}  // namespace orvane
