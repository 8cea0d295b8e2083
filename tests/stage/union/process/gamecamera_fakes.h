#pragma once
// Fakes around the game camera: an operator and a lake-bed set that record
// every call made on them, and a camera on that operator in a fresh process
// tree. The fuzz target and the benchmark use the fakes too.
#include <cmath>
#include <cstdint>
#include <vector>

#include "stage/union/process/gamecameraproc.h"
#include "system/cameraoperatorproc.h"
#include "system/collision/topographies.h"
#include "system/collision/topography.h"

namespace gamecam_test {

// The operator's pose is plain state; every write is recorded in order.
class FakeOperator : public CameraOperatorProc {
 public:
  struct Call {
    char what;  // 'E' eye, 'L' look-at, 'F' field of view
    POINT3D p;
    float f;
  };
  using CameraOperatorProc::GetLookPos;
  using CameraOperatorProc::GetPosition;
  using CameraOperatorProc::SetLookPos;
  using CameraOperatorProc::SetPosition;

  void SetPosition(const POINT3D* p) override {
    eye = *p;
    calls.push_back({'E', *p, 0.0f});
  }
  void SetLookPos(const POINT3D* p) override {
    look = *p;
    calls.push_back({'L', *p, 0.0f});
  }
  void SetFovy(float f) override {
    fovy = f;
    calls.push_back({'F', POINT3D(), f});
  }
  POINT3D GetPosition() override { return eye; }
  POINT3D GetLookPos() override { return look; }
  float GetFovy() override { return fovy; }

  int Count(char what) const {
    int n = 0;
    for (const Call& c : calls) n += c.what == what ? 1 : 0;
    return n;
  }
  bool AllFinite() const {
    for (const Call& c : calls) {
      if (!std::isfinite(c.p.x) || !std::isfinite(c.p.y) || !std::isfinite(c.p.z) || !std::isfinite(c.f)) return false;
    }
    return true;
  }

  POINT3D eye{0.0f, 10.0f, 30.0f, 1.0f};
  POINT3D look{0.0f, 0.0f, 0.0f, 1.0f};
  float fovy = 0.6f;
  std::vector<Call> calls;
};

// One piece that answers a fixed list of hits to every segment.
class FakePiece : public Topography {
 public:
  struct Hit {
    float distance;
    uint16_t id;
    POINT3D cross;
  };
  explicit FakePiece(std::vector<Hit> h = {}) : hits(std::move(h)) {
    polys.resize(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) polys[i].id = hits[i].id;
  }
  void CheckCollision(Outline*) override {}
  void CheckCollision(const POINT3D* a, const POINT3D* b) override { checks.push_back({*a, *b}); }
  void CheckHeight(Outline*) override {}
  void CheckHeight(const POINT3D*) override {}
  void SetData(const unsigned int**) override {}
  bool IsContain(const POINT3D&) const override { return true; }
  void BeginCollisionInfoIterator() override { next = 0; }
  bool LetCollisionInfo(Colobstacle* info) override {
    if (next >= hits.size()) return false;
    info->m_fDistance = hits[next].distance;
    info->m_Poly = &polys[next];
    info->m_CrossPos = hits[next].cross;
    ++next;
    return true;
  }
  bool LetHeightInfo(Colobstacle*) override { return false; }
  void BeginHeightInfoIterator() override {}

  struct Segment {
    POINT3D a, b;
  };
  std::vector<Hit> hits;
  std::vector<TPOLY> polys;
  std::vector<Segment> checks;
  std::size_t next = 0;
};

// A set that records the pieces of a probe and answers `piece` for each
// (null for the piece indices listed in `missing`).
class FakeSet : public Topographies {
 public:
  explicit FakeSet(FakePiece* p = nullptr) : piece(p) {}
  void SetData(const unsigned int**) override {}
  unsigned int GetTopographyMany() const override { return 0; }
  bool AddTopography(Topography*) override { return false; }
  Topography* GetCurrentTopography(Outline*) override { return nullptr; }
  Topography* GetCurrentTopography(const POINT3D* a) override { return Topographies::GetCurrentTopography(a); }
  Topography* GetCurrentTopography(const POINT3D* a, const POINT3D* b) override {
    const int i = static_cast<int>(segments.size());
    segments.push_back({*a, *b});
    for (int m : missing) {
      if (m == i) return nullptr;
    }
    return piece;
  }
  FakePiece* piece;
  std::vector<int> missing;
  std::vector<FakePiece::Segment> segments;
};

}  // namespace gamecam_test
