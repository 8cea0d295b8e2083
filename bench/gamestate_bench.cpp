// The save slot's round trip (commit, pack, checksum, check and unpack of a
// whole slot) and one career year of the ranking simulation.
#include <benchmark/benchmark.h>

#include "platform/timer.h"
#include "system_davi/gamework.h"
#include "system_davi/rankingcalculation.h"
#include "system_davi/savedata.h"

namespace {

void BM_SaveSlotPackChecksumUnpack(benchmark::State& state) {
  GameWork* gw = GameWork::Instance();
  gw->Reset();
  gw->m_homeCache.SetPlayerName("Bench");
  gw->m_watertankCache.SetFullFish();
  SaveData* sd = SaveData::Instance();
  static GameSaveTables tables;
  SaveData::GameOptionData options{};
  for (auto _ : state) {
    // The order matters: the checksum is made after the pack has filled the slot, and InspectSlot
    // then reads those same bytes in memory.
    sd->CompressPackData();
    sd->CreateCheckSum();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&sd->m_gameSaveData);
    const SaveData::SLOT_STATE s = SaveData::InspectSlot(bytes, SaveData::kSlotSize, &tables, &options, nullptr);
    benchmark::DoNotOptimize(s);
    // Reading a field of the unpacked tables keeps the unpacking from being optimised away as
    // unused.
    benchmark::DoNotOptimize(tables.m_home.m_wMoney);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(SaveData::kSlotSize));
}
BENCHMARK(BM_SaveSlotPackChecksumUnpack);

void BM_RankingSimulationYear(benchmark::State& state) {
  // A fixed timer value gives code that reads the timer the same start in each run; it is set to 0
  // after the loop.
  platform::SetHardwareTimer(12345u);
  GameWork* gw = GameWork::Instance();
  for (auto _ : state) {
    // The reset is kept out of the measured time, and it gives each iteration a fresh first year
    // instead of one piled on the last.
    state.PauseTiming();
    gw->Reset();
    gw->SetGameMode(TOURNAMENT_MODE);
    gw->InitializeTournamentMode(true);
    state.ResumeTiming();
    // The month is counted up only after both calculations, so they work on the month still
    // current, and the year follows after the last month.
    for (int month = 0; month < MONTH_KIND_MAX; ++month) {
      RankingCalculation* rc = RankingCalculation::CreateRankingCalculation();
      rc->CalculateRankingThisMonth();
      rc->CalculateRankingPlayerNoEntry();
      RankingCalculation::Destroy(rc);
      gw->m_homeCache.CountUpMonth();
    }
    gw->m_homeCache.CountUpYear();
    benchmark::DoNotOptimize(gw->m_anglerTableCache.m_anRankingYear[0]);
  }
  platform::SetHardwareTimer(0);
}
BENCHMARK(BM_RankingSimulationYear)->Unit(benchmark::kMicrosecond);

}  // namespace
