#include "system/templatelib/vector.h"

namespace orvane {
namespace {
// Constant-initialised, so vectors made by static initialisers in any order
// find the registry ready.
constinit vector_registry_link* s_lpFirstLink = nullptr;
}  // namespace

vector_registry_link::vector_registry_link(ReleaseFn release) : m_lpRelease(release) {
  // A vector inside the heap dies with it; only the others can outlive a
  // Clear with blocks in hand.
  if (Heap::Contains(this)) {
    return;
  }
  m_bLinked = true;
  m_lpNextLink = s_lpFirstLink;
  if (s_lpFirstLink != nullptr) {
    s_lpFirstLink->m_lpPrevLink = this;
  }
  s_lpFirstLink = this;
}

vector_registry_link::~vector_registry_link() {
  if (!m_bLinked) {
    return;
  }
  if (m_lpPrevLink != nullptr) {
    m_lpPrevLink->m_lpNextLink = m_lpNextLink;
  } else {
    s_lpFirstLink = m_lpNextLink;
  }
  if (m_lpNextLink != nullptr) {
    m_lpNextLink->m_lpPrevLink = m_lpPrevLink;
  }
}

void ReleaseVectorBlocks() {
  for (vector_registry_link* link = s_lpFirstLink; link != nullptr; link = link->m_lpNextLink) {
    link->m_lpRelease(link);
  }
}

}  // namespace orvane
