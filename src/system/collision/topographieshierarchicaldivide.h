#pragma once
// The lake's topography set: pieces indexed by an octree over the lake's
// bounding box. A point gets the one piece whose leaf cell holds it; a
// segment or the sweeps of an outline get a chain of the pieces involved,
// linked through m_lpNext, so that one query on the head tests them all.
//
// Block (docs/topography.md): a 36-byte header (a word not read, the
// bounding box min and max, the node count D, the piece count B), D nodes of
// eight words, then B piece records of the lone record's form without its
// two unread words. A node whose word 1 is 0 is a leaf naming piece word 0;
// any other node is inner and word k is its child for octant k.
//
// Cells: mid = min + (max − min) × 0.5; the octant of p is (p.x > mid.x) +
// 2 (p.y > mid.y) + 4 (p.z > mid.z), so a point on a mid plane falls low.
// A point outside the root box goes, at each level, to the octant on its
// side.
//
// Segment and outline queries collect the tested points with their pieces
// (a segment's two ends; an outline's sweeping points before and after),
// count points per piece, and let the piece holding the most points (the
// first of equals) absorb every other point its box holds. If it then holds
// them all it is returned alone; otherwise the distinct pieces are chained
// in order of first appearance, the first point's piece at the head. With
// m_bEnableCheckAnothorArea set (nothing sets it by default), the pieces of
// every leaf cell that a sweep between two different pieces crosses are
// chained behind, each once. Every query rewrites the links of the pieces
// it touches: a chain is valid until the next query on the set. The segment
// and outline queries share one set of scratch vectors for the process (the
// game's logic, like the engine heap, runs on one thread), empty between
// queries.
//
// Robustness: the node walks are bounded by the node table (a set whose
// nodes fail their check when it reads them keeps none), and a set with no
// nodes, or a leaf naming a piece the set does not hold, answers null.
#include <cstdint>

#include "system/collision/topographies.h"

class TopographiesHierarchicalDivide : public Topographies {
 public:
  class TopographyDivide : public HeapObject {
   public:
    TopographyDivide();
    bool IsLeaf() const { return m_wDivideNo[1] == 0; }
    uint32_t m_wDivideNo[8];
  };
  struct TOPOGRAPHY_POINT {
    Topography* topography = nullptr;
    POINT3D point;
  };
  struct TOPOGRAPHY_COUNT {
    Topography* topography = nullptr;
    int counter = 0;
  };
  using PointVector = orvane::vector<TOPOGRAPHY_POINT>;
  using CountVector = orvane::vector<TOPOGRAPHY_COUNT>;
  using PieceVector = orvane::vector<Topography*>;

  TopographiesHierarchicalDivide();
  // Frees every piece and every node.
  ~TopographiesHierarchicalDivide() override;

  // Reads the header and copies the D nodes (each into a node of its own);
  // leaves the cursor at the first piece record. A node table that fails its
  // check (or does not get room) is dropped: the set then answers null.
  void SetData(const unsigned int** lpCursor) override;
  unsigned int GetTopographyMany() const override { return m_wBlockNum; }
  bool AddTopography(Topography* lpTopography) override;
  Topography* GetCurrentTopography(Outline* lpOutline) override;
  // The piece of p's leaf cell with its m_lpNext set to null.
  Topography* GetCurrentTopography(const POINT3D* lpPos) override;
  Topography* GetCurrentTopography(const POINT3D* lpPrePos, const POINT3D* lpPostPos) override;
  // The piece of p's leaf cell; its m_lpNext is left as it was.
  virtual Topography* GetCurrentTopographySub(const POINT3D& p) const;

  // Whether the segment p0 → p1 crosses a face of the cell (min, max): the
  // faces z = min.z, z = max.z, x = min.x, x = max.x, y = min.y, y = max.y
  // in this order, each counting when the segment's ends lie on opposite
  // sides (one may be on it) and the crossing lies within the face, edges
  // included. A segment wholly inside or wholly outside gives false.
  static bool JudgeCrossLineBlock(const POINT3D& min, const POINT3D& max, const POINT3D& p0, const POINT3D& p1);
  // Links t behind the last piece of head's chain; false (no change) when t
  // is head or already in the chain.
  bool SetCheckNextTopography(Topography* head, Topography* t) const;
  // Pieces per piece of the points, in order of first appearance.
  static void CalcTopographyCountVector(PointVector& points, CountVector& counts);
  // Appends the piece of every leaf cell that the segment crosses, depth
  // first with the octants in order 0 to 7 (a piece may come more than once),
  // each with its m_lpNext set to null.
  void CheckAddTopography(const POINT3D& p0, const POINT3D& p1, PieceVector& extras) const;

  TopographyDivide* GetNode(uint32_t i) const { return m_TopographyDivideVector[i]; }
  unsigned int GetDivideNum() const { return m_wDivideNum; }

  PieceVector m_TopographyVector;
  orvane::vector<TopographyDivide*> m_TopographyDivideVector;
  POINT3D m_BoundingBox[2];
  POINT3D m_Home;
  POINT3D m_Length;
  unsigned int m_wDivideNum;
  unsigned int m_wBlockNum;
  uint8_t m_bEnableCheckAnothorArea;

 private:
  Topography* LeafPiece(const POINT3D& p) const;
  Topography* Resolve(PointVector& points, PieceVector& extras);
  void FreeNodes();
};

// The octree set's piece: reads the record without the two unread words.
class TopographyHierarchicalDivide : public TopographyNormal {
 public:
  void SetData(const unsigned int** lpCursor) override;
};

class TopographiesHierarchicalDivideCreator : public TopographiesCreator {
 public:
  Topographies* MakeTopographies(const unsigned int** lpCursor) override;
  Topography* MakeTopography(const unsigned int** lpCursor) override;
  TopographyCheck CheckTopographies(const unsigned int* lpData, std::size_t blockSize) const override;
};
