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
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "lib/fishpond.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto lure = static_cast<LURE_KIND>(data[0] % 50);
  const auto rig = static_cast<RIG_KIND>(data[1] % 8);
  GameWork* gw = GameWork::Instance();
  gw->Reset();
  gw->SetGameMode(data[2] & 0x80 ? VARIETY_MODE : static_cast<GAMEMODE>(1));
  gw->m_nRule = static_cast<FISHING_RULE>(data[2] & 0x40 ? 3 : 0);
  gw->m_nWeather = static_cast<WEATHER_KIND>((data[2] >> 4) & 3);
  gw->m_nMonth = static_cast<MONTH_KIND>(data[2] % 12);
  gw->m_gametime.SetTime(static_cast<uint8_t>(5 + (data[2] & 0x0F)), 0, 0);
  Heap::Clear();
  {
    // The fish chunk is not fuzzed here (fishchunk fuzzes it): it stays
    // loaded from one input to the next.
    tools::FishPond pond(kFish, lure, rig, /*keepChunk=*/true);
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
        }
        if (!Finite(pond.lure()->m_smpMeshFrame->t) || !Finite(pond.line()->m_vLurePos)) __builtin_trap();
      }
    }
  }
  // The game's state is reset at the next input's start.
  Heap::Clear();
  return 0;
}
