/*
 * Builds a topography set from a block of lake data and holds the base and grid versions of such a
 * set. The creator checks the block, has the set read its header, then makes and adds the pieces
 * one by one. A set owns its pieces, so destroying it is enough to undo a build that stops
 * halfway.
 */
#include "system/collision/topographies.h"

#include <cstdio>

Topography* Topographies::GetCurrentTopography(const POINT3D*) { return nullptr; }

Topography* Topographies::GetCurrentTopography(const POINT3D*, const POINT3D*) { return nullptr; }

void Topographies::Destroy(Topographies* lpTopographies) { delete lpTopographies; }

namespace {
void Report(const TopographyCheck& check) {
  char text[160];
  DescribeTopographyCheck(check, text, sizeof text);
  std::fprintf(stderr, "topography block: %s: no topography set\n", text);
}
}  // namespace

Topographies* TopographiesCreator::CreateTopographies(const unsigned int* lpData, std::size_t blockSize) {
  m_lastCheck = TopographyCheck();
  if (lpData == nullptr) {
    m_lastCheck.fault = TopographyFault::kHeaderPastBlock;
  } else {
    m_lastCheck = CheckTopographies(lpData, blockSize);
  }
  if (!m_lastCheck.ok()) {
    Report(m_lastCheck);
    return nullptr;
  }
  // One cursor serves the whole build: the header step must leave it at the first record and each
  // piece at the next, so the order of these calls cannot change.
  const unsigned int* cursor = lpData;
  Topographies* set = MakeTopographies(&cursor);
  if (set != nullptr) {
    const unsigned int many = set->GetTopographyMany();
    for (unsigned int i = 0; i < many; ++i) {
      Topography* piece = MakeTopography(&cursor);
      // A refused piece has already been destroyed by AddTopography, so only the set is released
      // here; deleting the piece as well would free it twice.
      if (piece == nullptr || !set->AddTopography(piece)) {
        Topographies::Destroy(set);
        set = nullptr;
        break;
      }
    }
  }
  // Reached with null both when the set could not be made and when a piece failed, so a partly
  // filled set is never returned.
  if (set == nullptr) {
    m_lastCheck.fault = TopographyFault::kNoRoom;
    Report(m_lastCheck);
  }
  return set;
}

TopographiesRectangle::TopographiesRectangle()
    : m_Home(0.0f, 0.0f, 0.0f, 1.0f), m_Length(0.0f, 0.0f, 0.0f, 1.0f), m_Delta(0.0f, 0.0f, 0.0f, 1.0f) {}

TopographiesRectangle::~TopographiesRectangle() {
  for (unsigned int i = 0; i < m_TopographyVector.size(); ++i) delete m_TopographyVector[i];
  m_TopographyVector.clear();
}

void TopographiesRectangle::SetData(const unsigned int**) {}

// With 0 announced, the creator's loop makes no pieces for this set.
unsigned int TopographiesRectangle::GetTopographyMany() const { return 0; }

bool TopographiesRectangle::AddTopography(Topography* lpTopography) {
  if (!m_TopographyVector.push_back(lpTopography)) {
    delete lpTopography;
    return false;
  }
  return true;
}

Topography* TopographiesRectangle::GetCurrentTopography(Outline*) { return nullptr; }

void TopographiesRectangle::Destroy(TopographiesRectangle* lpTopographies) { delete lpTopographies; }
