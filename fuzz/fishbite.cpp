// Fuzzed fishing past two fish (of two kinds, so that one judges the lure
// while the other is held or let go): their minds judge a lure the input moves
// and the scene calls the input makes, and their bodies approach, bite,
// hold and spit it out. Header: lure kind, rig (kinds without a model are
// refused, and so is the pond), and a world byte (game mode, weather,
// month, hour). Then 4 bytes per frame, at most 48 frames (the work of one
// input stays small; the scene calls reach the bite and the fight without
// the long approach a real outing takes): the lure's move
// (63.5 + 32 × units per axis) and one scene call (low 4 bits; the top bits
// give the lure's appeal). Every fish, the lure and the line's end must stay
// finite.
//
// The engine's set-up, the camera and the fish models are kept from one
// input to the next (tools::FishPond's keepWorld), and every pond starts the
// game's random sequence from the same state (the fish draw from it), so an
// input plays the same whatever ran before it; the start-up check below
// plays the seeds on a fresh set-up and again on a kept one after other
// inputs, and stops when any frame differs.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "lib/fishpond.h"
#include "lib/keptcheck.h"
#include "stage/union/classes/luremodelcreator.h"
#include "system/heap.h"
#include "system_davi/gamework.h"

namespace {

constexpr unsigned int kMaxFrames = 48;
constexpr unsigned int kFish = 2;

bool Finite(const POINT3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void SceneCall(tools::FishPond& pond, uint8_t call, unsigned int frame) {
  const unsigned int i = frame % pond.size();
  FishOperatorProc* f = pond.fish(i);
  FishParticularMindProc* m = pond.mind(i);
  switch (call & 0x0F) {
    case 1: f->SetHookOn(); break;
    case 2: f->SetHookOff(); break;
    case 3: m->SetThoughtStep(FishParticularMindProc::FTS2_RETRIEVE); break;
    case 4: m->SetThoughtStep(FishParticularMindProc::FTS2_WAIT_FOR_ORDERS); break;
    case 5: m->InitFishReturnCasting(); m->SetThoughtStep(FishParticularMindProc::FTS2_CASTING); break;
    case 6: f->SetFishDisappointed(); break;
    case 7: f->SetFishDisappointed2(); break;
    case 8: f->DisconnectedFish((call & 0x10) != 0); break;
    case 9: f->SetFishBaitLure(); break;
    case 10: f->SetFishMoveToLure(); break;
    case 11: f->SetFishToTurnAroundLure(); break;
    case 12: m->SetOrder(static_cast<FISH_ORDER_KIND>(call >> 4)); break;
    case 13: pond.boat()->SetBoatPos(f->GetFishPosition()); break;
    case 14: f->SetFishState(static_cast<FishOperatorProc::FISH_STATE>((call >> 4) % 4)); break;
    case 15: m->SetLineThickness(static_cast<REEL_KIND>(call >> 4)); break;
    default: break;
  }
}

// Folds a frame's outcome into h (FNV-1a over the bits).
uint64_t FoldPoint(uint64_t h, const POINT3D& p) {
  const float v[3] = {p.x, p.y, p.z};
  return tools::FoldDigest(h, v, sizeof v);
}

// One input on a kept set-up or a fresh one; the digest of every frame's
// fish, lure and line.
uint64_t Play(const uint8_t* data, std::size_t size, bool keep) {
  uint64_t h = tools::kDigestStart;
  if (size < 3) return h;
  if (!keep) tools::FishPond::DropWorld();
  const auto lure = static_cast<LURE_KIND>(data[0] % 50);
  const auto rig = static_cast<RIG_KIND>(data[1] % 8);
  GameWork* gw = GameWork::Instance();
  gw->Reset();
  gw->SetGameMode(data[2] & 0x80 ? VARIETY_MODE : static_cast<GAMEMODE>(1));
  gw->m_nRule = static_cast<FISHING_RULE>(data[2] & 0x40 ? 3 : 0);
  gw->m_nWeather = static_cast<WEATHER_KIND>((data[2] >> 4) & 3);
  gw->m_nMonth = static_cast<MONTH_KIND>(data[2] % 12);
  gw->m_gametime.SetTime(static_cast<uint8_t>(5 + (data[2] & 0x0F)), 0, 0);
  if (!tools::FishPond::WorldKept()) Heap::Clear();
  {
    // The fish chunk is not fuzzed here (fishchunk fuzzes it): it stays
    // loaded from one input to the next.
    tools::FishPond pond(kFish, lure, rig, /*keepChunk=*/true, keep);
    const bool valid = LureModelCreator::GetLureModelIndex(lure, rig) >= 0;
    if (valid && !pond.ok()) __builtin_trap();
    if (pond.ok()) {
      POINT3D at(0.0f, -14.0f, -12.0f, 1.0f);
      pond.PlaceLure(at);
      unsigned int frame = 0;
      for (std::size_t i = 3; i + 4 <= size && frame < kMaxFrames; i += 4, ++frame) {
        const auto axis = [](uint8_t v) { return (static_cast<float>(v & 0x7F) - 63.5f) / 32.0f; };
        // The scene moves the lure only while no fish holds it.
        if (!pond.lure()->m_bFishBiteLureFlag) {
          const POINT3D now = pond.lure()->m_smpMeshFrame->t;
          pond.PlaceLure(POINT3D(now.x + axis(data[i]), now.y + axis(data[i + 1]), now.z + axis(data[i + 2]), 1.0f));
        }
        pond.lure()->m_fLureAppealValue = static_cast<float>(data[i + 3] >> 4) / 15.0f;
        SceneCall(pond, data[i + 3], frame);
        pond.Frame();
        for (unsigned int k = 0; k < pond.size(); ++k) {
          if (!Finite(pond.fish(k)->GetFishPosition()) || !Finite(pond.fish(k)->m_FishDirection)) __builtin_trap();
          h = FoldPoint(FoldPoint(h, pond.fish(k)->GetFishPosition()), pond.fish(k)->m_FishDirection);
          const auto order = pond.mind(k)->GetFishStatus().m_NowStatus;
          h = tools::FoldDigest(h, &order, sizeof order);
        }
        if (!Finite(pond.lure()->m_smpMeshFrame->t) || !Finite(pond.line()->m_vLurePos)) __builtin_trap();
        h = FoldPoint(FoldPoint(h, pond.lure()->m_smpMeshFrame->t), pond.line()->m_vLurePos);
      }
    }
  }
  // The game's state is reset at the next input's start.
  if (!tools::FishPond::WorldKept()) Heap::Clear();
  return h;
}

}  // namespace

// Each seed played on a fresh set-up, then every seed on a kept one twice
// over (each after the others): any difference means a pond left something
// behind that the next one met.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tools::CheckKeptAcrossInputs("fishbite", tools::FishBiteSeeds(), &Play);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Play(data, size, true);
  return 0;
}
