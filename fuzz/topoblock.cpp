// Arbitrary bytes as a lake's octree topography block through the creator:
// the block check must refuse anything the set and its pieces would read
// outside the block or walk forever; an accepted block becomes a set that
// answers point, segment, outline and height queries over its own box with
// finite crossings and chains that end.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "lib/testoutline.h"
#include "system/collision/topographieshierarchicaldivide.h"
#include "system/heap.h"

namespace {

POINT3D Lerp(const POINT3D& a, const POINT3D& b, float t) {
  return POINT3D(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Every hit read back lies on a finite crossing; the chain ends within the
// set's piece count.
void Read(Topography* head, unsigned int pieces, bool height) {
  if (head == nullptr) return;
  unsigned int length = 0;
  for (const Topography* t = head; t != nullptr; t = t->m_lpNext) {
    if (++length > pieces) __builtin_trap();
  }
  Colobstacle hit;
  if (height) {
    head->BeginHeightInfoIterator();
    while (head->LetHeightInfo(&hit)) {
      if (!std::isfinite(hit.m_CrossPos.y) || hit.m_Poly == nullptr) __builtin_trap();
    }
  } else {
    head->BeginCollisionInfoIterator();
    while (head->LetCollisionInfo(&hit)) {
      if (!std::isfinite(hit.m_CrossPos.x) || hit.m_Poly == nullptr) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // An exact-size, 16-aligned copy as a loaded chunk block would be.
  std::unique_ptr<uint8_t[]> block(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(block.get(), data, size);
  const auto* words = reinterpret_cast<const unsigned int*>(block.get());

  TopographiesHierarchicalDivideCreator creator;
  if (!creator.CheckTopographies(words, size).ok()) return 0;  // refused (its message is tested elsewhere)
  auto* set = static_cast<TopographiesHierarchicalDivide*>(creator.CreateTopographies(words, size));
  if (set == nullptr) __builtin_trap();
  const unsigned int pieces = set->m_TopographyVector.size();
  if (pieces != set->GetTopographyMany()) __builtin_trap();

  const POINT3D lo = set->m_BoundingBox[0];
  const POINT3D hi = set->m_BoundingBox[1];
  const POINT3D probes[] = {Lerp(lo, hi, 0.5f), Lerp(lo, hi, 0.25f), Lerp(lo, hi, 0.9f), Lerp(lo, hi, -0.2f)};
  for (int flag = 0; flag < 2; ++flag) {
    set->m_bEnableCheckAnothorArea = static_cast<uint8_t>(flag);
    for (const POINT3D& p : probes) {
      Topography* t = set->GetCurrentTopography(&p);
      if (t != nullptr) {
        t->CheckHeight(&p);
        Read(t, pieces, true);
      }
      const POINT3D below(p.x, p.y - (hi.y - lo.y), p.z);
      t = set->GetCurrentTopography(&p, &below);
      if (t != nullptr) {
        t->CheckCollision(&p, &below);
        Read(t, pieces, false);
      }
    }
    const POINT3D a = Lerp(lo, hi, -0.1f), b = Lerp(lo, hi, 1.1f);
    Topography* t = set->GetCurrentTopography(&a, &b);
    if (t != nullptr) {
      t->CheckCollision(&a, &b);
      Read(t, pieces, false);
    }
    tools::TwoPointOutline o(Lerp(lo, hi, 0.1f), Lerp(lo, hi, -0.1f), POINT3D(0, -1, 0));
    o.SetGlobalPos(Lerp(lo, hi, 0.2f));
    o.Pass();
    o.SetAngle(FANGLE(0.3f, 1.0f, -0.5f));
    o.SetGlobalPos(Lerp(lo, hi, 0.7f));
    t = set->GetCurrentTopography(&o);
    if (t != nullptr) {
      t->CheckCollision(&o);
      Read(t, pieces, false);
      t->CheckHeight(&o);
      Read(t, pieces, true);
    }
  }
  Topographies::Destroy(set);
  TopographyNormal::m_ObstacleSet.clear();
  return 0;
}
