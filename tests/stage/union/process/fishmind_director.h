#pragma once
// The fishing scene's side of the fish minds, as tests play it: it hands
// each mind its status record and the boat, moves the thought steps as the
// angler's turn goes on (cast, retrieve), grants the wanting orders the way
// the scene does (the body is ordered, then the mind's order is set to the
// granted one), and keeps a record of every change of thought step, order
// and body step with the frame it was seen in.
#include <cmath>
#include <vector>

#include "stage/union/process/boatoperatorproc.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/fishparticularmindproc.h"

namespace fish_test {

class MindDirector {
 public:
  struct Seen {
    int frame;
    unsigned int mind;
    FishParticularMindProc::FISH_THOUGHT_STEP2 thought;
    FISH_ORDER_KIND order;
    FishOperatorProc::FISH_STATE state;
    FishOperatorProc::FISH_TOLURE_TRANS_STEP step;
    FishOperatorProc::FISH_BAIT_LURE bait;
    bool operator==(const Seen&) const = default;
  };

  explicit MindDirector(BoatOperatorProc* boat) : m_boat(boat) {}

  // A mind for a body; its record is filled (m_bSetDataFlg = 1) from the
  // body's kind, size and place.
  FishParticularMindProc* Add(FishOperatorProc* body, FishStatus fs = FishStatus()) {
    FishParticularMindProc* mind =
        FishParticularMindProc::CreateFishParticularMindProc(nullptr, body, static_cast<unsigned int>(m_minds.size()));
    fs.m_nFishKind = body->GetFishKind();
    fs.m_fLength = body->GetFishHeight();
    fs.m_DaviPosi = body->GetFishPosition();
    fs.m_bSetDataFlg = 1;
    mind->SetFishStatus(fs);
    mind->SetBoatOperatorProc(m_boat);
    m_minds.push_back(mind);
    m_bodies.push_back(body);
    m_last.push_back(Seen{});
    return mind;
  }

  // A new cast, then the retrieve: every mind starts looking for the lure.
  void Cast() {
    for (FishParticularMindProc* m : m_minds) {
      m->InitFishReturnCasting();
      m->SetThoughtStep(FishParticularMindProc::FTS2_CASTING);
    }
  }
  void Retrieve() {
    for (FishParticularMindProc* m : m_minds) m->SetThoughtStep(FishParticularMindProc::FTS2_RETRIEVE);
  }

  // The director's part of frame n, after the process walk: boat distances,
  // granted orders, then the record.
  void Frame(int n) {
    for (std::size_t i = 0; i < m_minds.size(); ++i) {
      FishParticularMindProc* m = m_minds[i];
      FishOperatorProc* body = m_bodies[i];
      if (m_boat != nullptr) {
        const POINT3D b = m_boat->GetBoatPos(), f = body->GetFishPosition();
        m->SetDistanceBoat(std::sqrt((b.x - f.x) * (b.x - f.x) + (b.y - f.y) * (b.y - f.y) + (b.z - f.z) * (b.z - f.z)));
      }
      const FISH_ORDER_KIND order = m->GetFishStatus().m_NowStatus;
      if (order == FOK_WANT_TO_MOVING_LURE && m_grantMove) {
        m->SetFishOrderMoveToLure();
        m->SetOrder(FOK_MOVE_TO_LURE);
      } else if (order == FOK_WANT_TO_BAIT_LURE && m_grantBait) {
        m->SetFishOrderBaitLure();
        m->SetOrder(FOK_BAIT_LURE);
      }
      const Seen now{n,
                     static_cast<unsigned int>(i),
                     m->GetThoughtStep(),
                     m->GetFishStatus().m_NowStatus,
                     body->GetFishState(),
                     body->GetFishToLureTransState(),
                     body->GetFishBaitLureState()};
      Seen was = m_last[i];
      was.frame = n;
      if (!(was == now)) m_record.push_back(now);
      m_last[i] = now;
    }
  }

  // The scene's turn is over: every mind ends with the next walk.
  void End() {
    for (FishParticularMindProc* m : m_minds) m->SetMindStep(FishParticularMindProc::FPMS1_STEP_OUT);
  }

  // The first recorded frame at which pred holds, or -1.
  template <class Pred>
  int FirstFrame(Pred pred) const {
    for (const Seen& s : m_record)
      if (pred(s)) return s.frame;
    return -1;
  }

  const std::vector<Seen>& Record() const { return m_record; }
  bool m_grantMove = true;
  bool m_grantBait = true;

 private:
  BoatOperatorProc* m_boat;
  std::vector<FishParticularMindProc*> m_minds;
  std::vector<FishOperatorProc*> m_bodies;
  std::vector<Seen> m_last;
  std::vector<Seen> m_record;
};

}  // namespace fish_test
