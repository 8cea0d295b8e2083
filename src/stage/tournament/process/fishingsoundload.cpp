/*
 * Walks kBanks one poll per call, with Done() keeping the index inside the table.
 */
#include "stage/tournament/process/fishingsoundload.h"

#include "system_davi/soundex.h"

bool FishingSoundLoad::Step() {
  if (Done()) return true;
  if (SoundEx::SdLoad(kBanks[m_nNext].bank, kBanks[m_nNext].slot)) ++m_nNext;
  return Done();
}
