#pragma once
// A fixed-capacity array kept inside its owner: the per-camera frame lists,
// the frame's camera list and the dead-process list.
//
// It holds plain values (pointers, in every use) and owns nothing: the
// destructor releases nothing, and a full array refuses a new element with
// false. Like the rest of the template library it never tests an index,
// throws nothing and prints nothing; owners keep indices below
// m_nNumElement, and empty the array by setting m_nNumElement to 0.
#include <cstdint>

namespace orvane {

template <class T, uint32_t N>
class array {
 public:
  array() : m_nNumElement(0) {}
  virtual ~array() {}

  array(const array&) = default;
  array& operator=(const array&) = default;

  // Stores the value at the end and returns true, or returns false and
  // stores nothing when N elements are held.
  bool push_back(const T& value) {
    if (m_nNumElement >= N) {
      return false;
    }
    m_contain[m_nNumElement] = value;
    ++m_nNumElement;
    return true;
  }

  // Slot i, with no bound test.
  T& operator[](uint32_t i) { return m_contain[i]; }
  const T& operator[](uint32_t i) const { return m_contain[i]; }
  T& at(uint32_t i) { return m_contain[i]; }
  const T& at(uint32_t i) const { return m_contain[i]; }

  T m_contain[N];
  uint32_t m_nNumElement;
};

}  // namespace orvane
