#pragma once
// A lake's collision data: a set of topography pieces with an index that
// answers which piece (or chain of pieces, linked through m_lpNext) covers a
// point, a segment or an outline's sweeps; and the creator that builds a set
// and its pieces from one block of lake data.
//
//   Topographies* set = TopographiesHierarchicalDivideCreator().CreateTopographies(block, blockSize);
//   ...
//   Topographies::Destroy(set);
//
// The creator checks the whole block against its size before it builds
// anything; a bad block gives no set and one message naming the fault. It
// then lets the set read its header, and makes and adds one piece per
// announced record in data order (piece k is the k-th record). It reads
// exactly the header and the announced pieces. The block must stay loaded
// while the set lives: the pieces use their vertices and triangles in place.
// A set is made once per scene, shared by every lure and fish of the scene
// and destroyed by the scene.
#include <cstddef>

#include "system/collision/topography.h"
#include "system/collision/topographycheck.h"
#include "system/heap.h"
#include "system/templatelib/vector.h"
#include "system/type.h"

class Outline;

class Topographies : public HeapObject {
 public:
  Topographies() = default;
  Topographies(const Topographies&) = delete;
  Topographies& operator=(const Topographies&) = delete;

  // Reads the set's own header at the cursor and advances it.
  virtual void SetData(const unsigned int** lpCursor) = 0;
  // The number of piece records that follow the header.
  virtual unsigned int GetTopographyMany() const = 0;
  // Appends a piece; the set owns it from then on. False when the set has
  // no room for it (the piece is then destroyed).
  virtual bool AddTopography(Topography* lpTopography) = 0;
  // The head of the piece chain for an outline's sweeps, a point, a segment
  // (null: no piece). The point and segment forms answer null in the base.
  virtual Topography* GetCurrentTopography(Outline* lpOutline) = 0;
  virtual Topography* GetCurrentTopography(const POINT3D* lpPos);
  virtual Topography* GetCurrentTopography(const POINT3D* lpPrePos, const POINT3D* lpPostPos);
  virtual ~Topographies() = default;

  // Null does nothing; else destroys the set with its pieces.
  static void Destroy(Topographies* lpTopographies);
};

class TopographiesCreator {
 public:
  virtual ~TopographiesCreator() = default;

  // The set built from a block of blockSize bytes, or null (with one message
  // on stderr naming the fault) when the block fails its check or the heap
  // has no room.
  virtual Topographies* CreateTopographies(const unsigned int* lpData, std::size_t blockSize);
  // Makes the concrete set and lets it read its header; null without room.
  virtual Topographies* MakeTopographies(const unsigned int** lpCursor) = 0;
  // Makes the concrete piece and lets it read its record; null without room.
  virtual Topography* MakeTopography(const unsigned int** lpCursor) = 0;
  // Checks a whole block of this creator's format against its size.
  virtual TopographyCheck CheckTopographies(const unsigned int* lpData, std::size_t blockSize) const = 0;

  // The check of the last CreateTopographies (kOk after a success).
  const TopographyCheck& GetLastCheck() const { return m_lastCheck; }

 private:
  TopographyCheck m_lastCheck;
};

// A set over a uniform grid. No scene uses it (the lakes use the octree
// set): it keeps its pieces and the grid's description, reads no header,
// and answers null to every query.
class TopographiesRectangle : public Topographies {
 public:
  struct TOPOGRAPHY_COUNT {
    Topography* topography = nullptr;
    int counter = 0;
  };
  struct TOPOGRAPHY_POINT {
    Topography* topography = nullptr;
    POINT3D point;
  };

  TopographiesRectangle();
  ~TopographiesRectangle() override;

  void SetData(const unsigned int** lpCursor) override;
  unsigned int GetTopographyMany() const override;
  bool AddTopography(Topography* lpTopography) override;
  Topography* GetCurrentTopography(Outline* lpOutline) override;
  using Topographies::GetCurrentTopography;

  static void Destroy(TopographiesRectangle* lpTopographies);

  orvane::vector<Topography*> m_TopographyVector;
  POINT3D m_Home;
  POINT3D m_Length;
  POINT3DI m_Div;  // cells per axis
  POINT3D m_Delta;
};
