#include "system/collision/topographieshierarchicaldivide.h"

#include <cmath>
#include <cstring>
#include <new>

#include "system/collision/jalgorithm.h"
#include "system/collision/outline.h"

namespace {

float WordFloat(const unsigned int* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

// The octant of p in the cell (lo, hi), and the child cell in (lo, hi).
unsigned int Descend(const POINT3D& p, POINT3D* lo, POINT3D* hi) {
  const float mx = lo->x + (hi->x - lo->x) * 0.5f;
  const float my = lo->y + (hi->y - lo->y) * 0.5f;
  const float mz = lo->z + (hi->z - lo->z) * 0.5f;
  const unsigned int k = (p.x > mx ? 1u : 0u) + (p.y > my ? 2u : 0u) + (p.z > mz ? 4u : 0u);
  (k & 1u ? lo->x : hi->x) = mx;
  (k & 2u ? lo->y : hi->y) = my;
  (k & 4u ? lo->z : hi->z) = mz;
  return k;
}

// The child cell of octant k of (lo, hi).
void ChildCell(unsigned int k, const POINT3D& lo, const POINT3D& hi, POINT3D* clo, POINT3D* chi) {
  const float mx = lo.x + (hi.x - lo.x) * 0.5f;
  const float my = lo.y + (hi.y - lo.y) * 0.5f;
  const float mz = lo.z + (hi.z - lo.z) * 0.5f;
  *clo = lo;
  *chi = hi;
  (k & 1u ? clo->x : chi->x) = mx;
  (k & 2u ? clo->y : chi->y) = my;
  (k & 4u ? clo->z : chi->z) = mz;
}

float Axis(const POINT3D& p, int a) { return a == 0 ? p.x : (a == 1 ? p.y : p.z); }

}  // namespace

TopographiesHierarchicalDivide::TopographyDivide::TopographyDivide() : m_wDivideNo{} {}

TopographiesHierarchicalDivide::TopographiesHierarchicalDivide()
    : m_Home(0.0f, 0.0f, 0.0f, 1.0f),
      m_Length(0.0f, 0.0f, 0.0f, 1.0f),
      m_wDivideNum(0),
      m_wBlockNum(0),
      m_bEnableCheckAnothorArea(0) {}

TopographiesHierarchicalDivide::~TopographiesHierarchicalDivide() {
  for (unsigned int i = 0; i < m_TopographyVector.size(); ++i) delete m_TopographyVector[i];
  m_TopographyVector.clear();
  FreeNodes();
}

void TopographiesHierarchicalDivide::FreeNodes() {
  for (unsigned int i = 0; i < m_TopographyDivideVector.size(); ++i) delete m_TopographyDivideVector[i];
  m_TopographyDivideVector.clear();
  m_wDivideNum = 0;
}

void TopographiesHierarchicalDivide::SetData(const unsigned int** lpCursor) {
  const unsigned int* p = *lpCursor;
  m_BoundingBox[0] = POINT3D(WordFloat(p + 1), WordFloat(p + 2), WordFloat(p + 3), 1.0f);
  m_BoundingBox[1] = POINT3D(WordFloat(p + 4), WordFloat(p + 5), WordFloat(p + 6), 1.0f);
  const unsigned int nodes = p[7];
  m_wBlockNum = p[8];
  const unsigned int* table = p + 9;
  *lpCursor = table + static_cast<std::size_t>(nodes) * 8;

  FreeNodes();
  // The walks trust the node table: a table that would lead them astray is
  // not kept (the creator has refused such a block before this point).
  if (!CheckTopographyNodes(table, nodes, m_wBlockNum).ok()) return;
  for (unsigned int i = 0; i < nodes; ++i) {
    auto* node = new (std::nothrow) TopographyDivide;
    if (node == nullptr || !m_TopographyDivideVector.push_back(node)) {
      delete node;
      FreeNodes();
      return;
    }
    std::memcpy(node->m_wDivideNo, table + static_cast<std::size_t>(i) * 8, sizeof node->m_wDivideNo);
  }
  m_wDivideNum = nodes;
}

bool TopographiesHierarchicalDivide::AddTopography(Topography* lpTopography) {
  if (!m_TopographyVector.push_back(lpTopography)) {
    delete lpTopography;
    return false;
  }
  return true;
}

Topography* TopographiesHierarchicalDivide::LeafPiece(const POINT3D& p) const {
  POINT3D lo = m_BoundingBox[0];
  POINT3D hi = m_BoundingBox[1];
  uint32_t index = 0;
  // A path from the root visits each node at most once.
  for (uint32_t step = 0; step < m_wDivideNum; ++step) {
    const TopographyDivide* node = m_TopographyDivideVector[index];
    if (node->IsLeaf()) {
      const uint32_t piece = node->m_wDivideNo[0];
      return piece < m_TopographyVector.size() ? m_TopographyVector[piece] : nullptr;
    }
    index = node->m_wDivideNo[Descend(p, &lo, &hi)];
    if (index >= m_wDivideNum) return nullptr;
  }
  return nullptr;
}

Topography* TopographiesHierarchicalDivide::GetCurrentTopographySub(const POINT3D& p) const { return LeafPiece(p); }

Topography* TopographiesHierarchicalDivide::GetCurrentTopography(const POINT3D* lpPos) {
  Topography* piece = GetCurrentTopographySub(*lpPos);
  if (piece != nullptr) piece->m_lpNext = nullptr;
  return piece;
}

bool TopographiesHierarchicalDivide::JudgeCrossLineBlock(const POINT3D& min, const POINT3D& max, const POINT3D& p0,
                                                         const POINT3D& p1) {
  // Faces in the order z min, z max, x min, x max, y min, y max.
  static const int kAxes[3] = {2, 0, 1};
  for (int a : kAxes) {
    for (int side = 0; side < 2; ++side) {
      const float c = Axis(side == 0 ? min : max, a);
      const float d0 = Axis(p0, a) - c;
      const float d1 = Axis(p1, a) - c;
      if (!((d0 >= 0.0f && d1 < 0.0f) || (d0 < 0.0f && d1 >= 0.0f))) continue;
      const float t = std::fabs(d0) / (std::fabs(d0) + std::fabs(d1));
      const float cross[3] = {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z)};
      bool inside = true;
      for (int o = 0; o < 3; ++o) {
        if (o == a) continue;
        if (!(Axis(min, o) <= cross[o] && cross[o] <= Axis(max, o))) inside = false;
      }
      if (inside) return true;
    }
  }
  return false;
}

bool TopographiesHierarchicalDivide::SetCheckNextTopography(Topography* head, Topography* t) const {
  Topography* last = nullptr;
  // A chain holds each piece of the set at most once.
  const unsigned int limit = m_TopographyVector.size() + 1;
  unsigned int steps = 0;
  for (Topography* c = head; c != nullptr; c = c->m_lpNext) {
    if (c == t || ++steps > limit) return false;
    last = c;
  }
  if (last == nullptr) return false;
  last->m_lpNext = t;
  return true;
}

void TopographiesHierarchicalDivide::CalcTopographyCountVector(PointVector& points, CountVector& counts) {
  counts.clear();
  for (unsigned int i = 0; i < points.size(); ++i) {
    Topography* piece = points[i].topography;
    bool found = false;
    for (unsigned int j = 0; j < counts.size(); ++j) {
      if (counts[j].topography == piece) {
        ++counts[j].counter;
        found = true;
        break;
      }
    }
    if (!found) {
      TOPOGRAPHY_COUNT entry;
      entry.topography = piece;
      entry.counter = 1;
      counts.push_back(entry);
    }
  }
}

void TopographiesHierarchicalDivide::CheckAddTopography(const POINT3D& p0, const POINT3D& p1,
                                                        PieceVector& extras) const {
  if (m_wDivideNum == 0) return;
  struct Cell {
    uint32_t node = 0;
    POINT3D lo;
    POINT3D hi;
  };
  // Depth first, octants 0 to 7 in order: the children go on the stack in
  // reverse. The node table is a tree, so each node is visited once. The
  // stack is a vector used up to `top` (its first 64 cells are inline).
  orvane::vector<Cell> stack;
  unsigned int top = 0;
  auto push = [&](const Cell& cell) {
    if (top < stack.size()) {
      stack[top] = cell;
    } else if (!stack.push_back(cell)) {
      return false;
    }
    ++top;
    return true;
  };
  Cell root;
  root.lo = m_BoundingBox[0];
  root.hi = m_BoundingBox[1];
  push(root);
  unsigned int visits = 0;
  while (top > 0 && visits++ < m_wDivideNum) {
    const Cell cell = stack[--top];
    if (!JudgeCrossLineBlock(cell.lo, cell.hi, p0, p1)) continue;
    const TopographyDivide* node = m_TopographyDivideVector[cell.node];
    if (node->IsLeaf()) {
      const uint32_t piece = node->m_wDivideNo[0];
      if (piece < m_TopographyVector.size()) {
        Topography* t = m_TopographyVector[piece];
        t->m_lpNext = nullptr;
        extras.push_back(t);
      }
      continue;
    }
    for (unsigned int k = 8; k-- > 0;) {
      Cell child;
      child.node = node->m_wDivideNo[k];
      if (child.node >= m_wDivideNum) continue;
      ChildCell(k, cell.lo, cell.hi, &child.lo, &child.hi);
      if (!push(child)) return;
    }
  }
}

namespace {
// The segment and outline queries' vectors, one set for the process. A query
// used to build three of its own, each constructing its 64 inline slots and
// joining the registry of vectors outside the heap only to undo both on
// return, and the lake's moving bodies ask several times a frame. Every
// query starts with them empty and leaves them empty (clear() gives back
// any heap block, in the order the query's own vectors once died in), so
// nothing of one query reaches the next and the heap's use is what it was.
// The game's logic runs on one thread, like the engine heap it allocates
// from, and no query starts another.
struct OctreeQueryScratch {
  TopographiesHierarchicalDivide::PointVector points;
  TopographiesHierarchicalDivide::PieceVector extras;
  TopographiesHierarchicalDivide::CountVector counts;
};

OctreeQueryScratch& OctreeScratch() {
  static OctreeQueryScratch s;
  return s;
}

void EmptyOctreeScratch(OctreeQueryScratch& s) {
  s.counts.clear();
  s.extras.clear();
  s.points.clear();
}
}  // namespace

Topography* TopographiesHierarchicalDivide::Resolve(PointVector& points, PieceVector& extras) {
  if (points.size() == 0) return nullptr;
  CountVector& counts = OctreeScratch().counts;
  CalcTopographyCountVector(points, counts);
  Topography* head = nullptr;
  bool single = false;
  if (counts.size() == 1) {
    head = counts[0].topography;
    single = true;
  } else {
    auto best = orvane::j_max_element(counts.begin(), counts.end(),
                                      [](const TOPOGRAPHY_COUNT& a, const TOPOGRAPHY_COUNT& b) {
                                        return a.counter < b.counter;
                                      });
    Topography* bestPiece = best->topography;
    for (unsigned int i = 0; i < points.size(); ++i) {
      TOPOGRAPHY_POINT& point = points[i];
      if (point.topography == bestPiece) continue;
      if (bestPiece->IsContain(point.point)) {
        ++best->counter;
        point.topography = bestPiece;
      }
    }
    if (best->counter == static_cast<int>(points.size())) {
      head = bestPiece;
      single = true;
    } else {
      CalcTopographyCountVector(points, counts);
      for (unsigned int i = 0; i + 1 < counts.size(); ++i) {
        counts[i].topography->m_lpNext = counts[i + 1].topography;
      }
      counts[counts.size() - 1].topography->m_lpNext = nullptr;
      head = counts[0].topography;
    }
  }
  if (!m_bEnableCheckAnothorArea) {
    if (single) head->m_lpNext = nullptr;
    return head;
  }
  Topography* lastLinked = nullptr;
  for (unsigned int i = 0; i < extras.size(); ++i) {
    if (SetCheckNextTopography(head, extras[i])) lastLinked = extras[i];
  }
  if (lastLinked != nullptr) {
    lastLinked->m_lpNext = nullptr;
  } else if (single) {
    head->m_lpNext = nullptr;
  }
  return head;
}

namespace {
// Appends (piece of p, p), the piece's link cleared; a point without a piece
// is left out.
template <class Set, class Points>
Topography* AddTestedPoint(const Set& set, Points& points, const POINT3D& p) {
  Topography* piece = set.GetCurrentTopographySub(p);
  if (piece == nullptr) return nullptr;
  piece->m_lpNext = nullptr;
  typename Set::TOPOGRAPHY_POINT entry;
  entry.topography = piece;
  entry.point = p;
  points.push_back(entry);
  return piece;
}
}  // namespace

Topography* TopographiesHierarchicalDivide::GetCurrentTopography(const POINT3D* lpPrePos, const POINT3D* lpPostPos) {
  OctreeQueryScratch& s = OctreeScratch();
  PointVector& points = s.points;
  PieceVector& extras = s.extras;
  Topography* a = AddTestedPoint(*this, points, *lpPrePos);
  Topography* b = AddTestedPoint(*this, points, *lpPostPos);
  if (a != nullptr && b != nullptr && a != b && m_bEnableCheckAnothorArea) {
    CheckAddTopography(*lpPrePos, *lpPostPos, extras);
  }
  Topography* head = Resolve(points, extras);
  EmptyOctreeScratch(s);
  return head;
}

Topography* TopographiesHierarchicalDivide::GetCurrentTopography(Outline* lpOutline) {
  OctreeQueryScratch& s = OctreeScratch();
  PointVector& points = s.points;
  PieceVector& extras = s.extras;
  lpOutline->BeginIterator();
  for (OutlinePoint* point = lpOutline->GetNextOutlinePoint(); point != nullptr;
       point = lpOutline->GetNextOutlinePoint()) {
    const POINT3D pre = point->GetGlobalPrePos();
    const POINT3D post = point->GetGlobalPos();
    Topography* a = AddTestedPoint(*this, points, pre);
    Topography* b = AddTestedPoint(*this, points, post);
    if (a != nullptr && b != nullptr && a != b && m_bEnableCheckAnothorArea) {
      CheckAddTopography(pre, post, extras);
    }
  }
  Topography* head = Resolve(points, extras);
  EmptyOctreeScratch(s);
  return head;
}

void TopographyHierarchicalDivide::SetData(const unsigned int** lpCursor) { ReadRecord(lpCursor, 0); }

Topographies* TopographiesHierarchicalDivideCreator::MakeTopographies(const unsigned int** lpCursor) {
  auto* set = new (std::nothrow) TopographiesHierarchicalDivide;
  if (set != nullptr) set->SetData(lpCursor);
  return set;
}

Topography* TopographiesHierarchicalDivideCreator::MakeTopography(const unsigned int** lpCursor) {
  auto* piece = new (std::nothrow) TopographyHierarchicalDivide;
  if (piece != nullptr) piece->SetData(lpCursor);
  return piece;
}

TopographyCheck TopographiesHierarchicalDivideCreator::CheckTopographies(const unsigned int* lpData,
                                                                         std::size_t blockSize) const {
  return CheckTopographyOctreeBlock(lpData, blockSize);
}
