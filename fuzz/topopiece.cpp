// Arbitrary bytes as one lone lake-bed piece record (the form with two
// unread words after the vertices): the record check must refuse anything
// the piece would read outside the bytes; an accepted record is read in
// place, ends exactly where the check said, and answers segment and height
// queries through its box with finite crossings.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "lib/testoutline.h"
#include "system/collision/topography.h"
#include "system/collision/topographycheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::unique_ptr<uint8_t[]> record(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(record.get(), data, size);
  std::size_t bytes = 0;
  if (!CheckTopographyPiece(record.get(), size, 2, &bytes).ok()) return 0;
  if (bytes > size) __builtin_trap();

  TopographyNormal piece;
  const auto* cursor = reinterpret_cast<const unsigned int*>(record.get());
  piece.SetData(&cursor);
  if (reinterpret_cast<const uint8_t*>(cursor) != record.get() + bytes) __builtin_trap();

  const POINT3D lo = piece.m_Home;
  const POINT3D hi(lo.x + piece.m_Length.x, lo.y + piece.m_Length.y, lo.z + piece.m_Length.z);
  const POINT3D mid(lo.x + piece.m_Length.x * 0.5f, hi.y, lo.z + piece.m_Length.z * 0.5f);
  const POINT3D segments[][2] = {{lo, hi}, {hi, lo}, {mid, POINT3D(mid.x, lo.y, mid.z)}};
  Colobstacle hit;
  for (const auto& s : segments) {
    piece.CheckCollision(&s[0], &s[1]);
    piece.BeginCollisionInfoIterator();
    while (piece.LetCollisionInfo(&hit)) {
      if (!std::isfinite(hit.m_CrossPos.y) || hit.m_lpTopography != &piece) __builtin_trap();
    }
  }
  piece.CheckHeight(&mid);
  piece.BeginHeightInfoIterator();
  while (piece.LetHeightInfo(&hit)) {
    if (!std::isfinite(hit.m_CrossPos.y) || hit.m_CrossPos.y >= mid.y + 0.001f) __builtin_trap();
  }
  tools::TwoPointOutline o(POINT3D(1, 0, 0), POINT3D(-1, 0, 0), POINT3D(0, -1, 0));
  o.SetGlobalPos(mid);
  o.Pass();
  o.SetGlobalPos(lo);
  piece.CheckCollision(&o);
  piece.CheckHeight(&o);
  TopographyNormal::m_ObstacleSet.clear();
  return 0;
}
