#pragma once
// One piece of the lake bed: a box holding a triangle mesh that the lure,
// the sinker, the fish and the boat test against, used in place from the
// lake's topography data.
//
// A piece answers where a segment (or every sweeping point of an Outline)
// crosses its obstacle triangles between its start and its end, and which
// obstacle triangles lie under a point. Every query also searches the
// pieces chained behind it through m_lpNext (the topography set links the
// pieces a query needs), and fills ONE shared hit list, sorted by distance
// from the start: the next query on any piece discards it, so a caller reads
// its hits right away:
//   piece->CheckCollision(p0, p1);        // or CheckHeight(...)
//   piece->BeginCollisionInfoIterator();  // or BeginHeightInfoIterator()
//   Colobstacle hit;
//   while (piece->LetCollisionInfo(&hit)) { ... nearest first ... }
//
// Collision (a segment): a hit per obstacle triangle that the segment meets,
// an endpoint on the plane and a crossing on an edge or a vertex included,
// whichever the triangle's winding. Height (a point): a vertical probe from
// the point down 100 units; a hit per obstacle triangle that faces up and
// lies under the point in plan view, whose plane is not more than 0.0001
// above the point (any depth below counts). m_bIsOnGround tells that the
// plane lies less than 100 below the point. A triangle that is a line from
// above (a wall) and a probe parallel to a triangle's plane give nothing.
//
// The ground list of a piece is loaded, kept and counted; no query reads it.
//
// Piece record (little-endian, 4-byte aligned; N vertices, G ground and O
// obstacle triangles; docs/topography.md):
//   0   float corner A x, y, z       12  float corner B x, y, z
//   24  u32 N                        28  N vertices (TVERTEX, 20 bytes)
//   28+20N        two u32, not read (absent in the octree set's records)
//   36+20N        u32 G, then G TPOLY (28 bytes)
//   40+20N+28G    u32 O, then O TPOLY
// The box is the component-wise minimum of A and B and |B − A|. The
// vertices and triangles are used in place: plain structs (no vtable, as
// POINT3D has one) with fixed offsets, and the data must stay loaded while
// the piece lives. SetData trusts its record: check it first (the set's
// creator checks a whole block, topographycheck.h).
#include <cstddef>
#include <cstdint>

#include "system/collision/collision.h"
#include "system/heap.h"
#include "system/templatelib/vector.h"
#include "system/type.h"

class Outline;

// A vertex in place: a word not read, then x, y, z, w.
struct TVERTEX {
  uint32_t reserved;
  float x;
  float y;
  float z;
  float w;

  POINT3D Point() const { return POINT3D(x, y, z, 1.0f); }
};
static_assert(sizeof(TVERTEX) == 20);
static_assert(offsetof(TVERTEX, x) == 4);
static_assert(offsetof(TVERTEX, w) == 16);

// A triangle's plane normal in place (w not read).
struct TNORMAL {
  float x;
  float y;
  float z;
  float w;

  POINT3D Point() const { return POINT3D(x, y, z, 1.0f); }
};
static_assert(sizeof(TNORMAL) == 16);

// A triangle in place: three vertex indices, an identifier handed to the
// caller, a word not read and the plane normal.
struct TPOLY {
  uint16_t v0;
  uint16_t v1;
  uint16_t v2;
  uint16_t id;
  uint32_t reserved;
  TNORMAL normal;
};
static_assert(sizeof(TPOLY) == 28);
static_assert(offsetof(TPOLY, id) == 6);
static_assert(offsetof(TPOLY, reserved) == 8);
static_assert(offsetof(TPOLY, normal) == 12);

class Topography;
class TopographyNormal;

// One hit, as the caller receives it.
class Colobstacle {
 public:
  // Numbers 0, points (0, 0, 0, 1), pointers null, flag false.
  Colobstacle();

  float m_fDistance;           // from the query's start to the crossing
  const TPOLY* m_Poly;         // the triangle hit (in the lake data)
  POINT3D m_PrePos;            // the query segment's start (probe: the point)
  POINT3D m_PostPos;           // its end (probe: 100 below the point)
  POINT3D m_CrossPos;          // where the line meets the triangle's plane
  POINT3D m_Offset;            // outline queries: centre − point; else 0
  POINT3D m_aVertexes[3];      // copies of the triangle's vertices
  uint8_t m_bIsOnGround;       // height hits: the plane less than 100 below
  Topography* m_lpTopography;  // the piece whose triangle was hit
  FANGLE m_GroundRotate;       // zero here; the callers fill it
};

// The sort key of the hit list.
inline bool operator<(const Colobstacle& a, const Colobstacle& b) { return a.m_fDistance < b.m_fDistance; }

using ObstacleVector = orvane::vector<Colobstacle>;

class Topography : public HeapObject {
 public:
  Topography() : m_lpNext(nullptr) {}
  virtual ~Topography() = default;
  Topography(const Topography&) = delete;
  Topography& operator=(const Topography&) = delete;

  virtual void CheckCollision(Outline* lpOutline) = 0;
  // Nothing in the base.
  virtual void CheckCollision(const POINT3D* lpPrePos, const POINT3D* lpPostPos);
  virtual void CheckHeight(Outline* lpOutline) = 0;
  virtual void CheckHeight(const POINT3D* lpPos) = 0;
  virtual void SetData(const unsigned int** lpCursor) = 0;
  virtual bool IsContain(const POINT3D& p) const = 0;
  virtual bool LetCollisionInfo(Colobstacle* lpInfo) = 0;
  virtual void BeginCollisionInfoIterator() = 0;
  virtual bool LetHeightInfo(Colobstacle* lpInfo) = 0;
  virtual void BeginHeightInfoIterator() = 0;

  // The next piece of a query chain; null ends it. The sets write it.
  Topography* m_lpNext;

  // This piece as a TopographyNormal (the kind with triangles), or null for
  // any other kind: the collision scans, which run over a chain several
  // times a frame, tell the kinds apart by this call instead of a dynamic
  // type test per piece. A virtual function rather than a member set by the
  // constructor: a piece's size counts in the engine heap's use.
  virtual const TopographyNormal* TrianglePiece() const { return nullptr; }
};

class TopographyNormal : public Topography {
 public:
  // Probe depth of the height query.
  static constexpr float kProbeDepth = 100.0f;
  // A plane up to this far above the point still counts as under it.
  static constexpr double kAboveTolerance = 0.0001;

  TopographyNormal();
  ~TopographyNormal() override = default;

  void CheckCollision(Outline* lpOutline) override;
  void CheckCollision(const POINT3D* lpPrePos, const POINT3D* lpPostPos) override;
  void CheckHeight(Outline* lpOutline) override;
  void CheckHeight(const POINT3D* lpPos) override;
  // Reads one piece record at the cursor (with the two unread words) and
  // leaves the cursor just past its last obstacle triangle.
  void SetData(const unsigned int** lpCursor) override;
  // m_Home <= p < m_Home + m_Length on every axis.
  bool IsContain(const POINT3D& p) const override;
  const TopographyNormal* TrianglePiece() const override { return this; }
  // A copy of the hit at the read position and one step on; false (and the
  // record untouched) once the list is read.
  bool LetCollisionInfo(Colobstacle* lpInfo) override;
  void BeginCollisionInfoIterator() override;
  bool LetHeightInfo(Colobstacle* lpInfo) override;
  void BeginHeightInfoIterator() override;

  // Appends one hit per obstacle triangle the segment meets, in this piece
  // and every chained piece; neither clears nor sorts.
  virtual void RegistCollisionObstacle(const POINT3D& prePos, const POINT3D& postPos,
                                       ObstacleVector* lpObstacleSet, const POINT3D& offset) const;
  // Appends one hit per obstacle triangle under the point, in this piece and
  // every chained piece; neither clears nor sorts. The float is not read.
  virtual void CheckOnGround(const POINT3D& curPos, ObstacleVector* lpObstacleSet, const POINT3D& offset,
                             float fPreY) const;

  // The shared hit list of the last query on any piece, and its read
  // position. Its heap blocks are given back with the template library's
  // ReleaseVectorBlocks before the heap is emptied.
  static ObstacleVector m_ObstacleSet;
  static ObstacleVector::iterator m_ObstaclesetIteratr;

  POINT3D m_Home;
  POINT3D m_Length;
  const TVERTEX* m_paVertex;
  int m_nVertexMany;
  const TPOLY* m_paGround;
  int m_nGroundMany;
  const TPOLY* m_paObstacle;
  int m_nObstacleMany;
  POINT3D m_aGroundVertex[3];
  Collision m_Collision;

 protected:
  // Reads a record; `unreadWords` is the number of words between the
  // vertices and the ground count (2 here, 0 in the octree set's records).
  void ReadRecord(const unsigned int** lpCursor, int unreadWords);
  // Empties the hit list, then sorts it after the query.
  static void ClearObstacles();
  static void SortObstacles();
  static bool LetInfo(Colobstacle* lpInfo);
};
