/*
 * Places one ambience from four fixed shore points for a listener given on each call. Create has
 * to come first, as Place and Playing return false without the sound object; m_bSounding carries
 * the last placement's outcome into the next.
 */
#include "stage/tournament/process/fishinglakesound.h"

#include <cmath>

#include "stage/tournament/process/tournamentlakesound.h"
#include "system_davi/soundex.h"

namespace {

bool s_bEnabled = true;

}  // namespace

const POINT3D FishingLakeSound::kSources[kSourceNum] = {
    POINT3D(512.0f, 0.0f, 0.0f, 1.0f),
    POINT3D(1024.0f, 0.0f, 512.0f, 1.0f),
    POINT3D(512.0f, 0.0f, 1024.0f, 1.0f),
    POINT3D(0.0f, 0.0f, 512.0f, 1.0f),
};

void FishingLakeSound::SetEnabled(bool bEnabled) { s_bEnabled = bEnabled; }

void FishingLakeSound::Create() {
  if (s_bEnabled && m_lpSound == nullptr) m_lpSound = TournamentLakeSound::CreateTournamentLakeSound();
}

bool FishingLakeSound::Place(const POINT3D& eye, const POINT3D& look) {
  if (m_lpSound == nullptr) return false;
  const float dx = look.x - eye.x, dy = look.y - eye.y, dz = look.z - eye.z;
  const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The negated test also turns away a NaN length, which a plain len <= 0 would let through to the
  // division.
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  const POINT3D dir(dx / len, dy / len, dz / len, 1.0f);
  const POINT3D at(eye.x, eye.y, eye.z, 1.0f);
  // Counts placements out of range too, while m_nInRange counts only those SetSurround accepted.
  ++m_nPlacements;
  if (!TournamentLakeSound::Compute(kSourceNum, kSources, &at, &dir, kRange, 0.0f).inRange) {
    if (m_bSounding) SoundEx::SdSetSurround(kAmbience, 64, 0, 255);
    m_bSounding = false;
    return false;
  }
  m_bSounding = m_lpSound->SetSurround(kAmbience, kSourceNum, kSources, &at, &dir, kRange, 0.0f);
  if (m_bSounding) ++m_nInRange;
  return m_bSounding;
}

bool FishingLakeSound::Playing() const { return m_lpSound != nullptr && m_lpSound->PlayBackCheck(kAmbience); }

void FishingLakeSound::End() {
  if (m_lpSound == nullptr) return;
  TournamentLakeSound::Destroy(m_lpSound);
  // A later Create can then make a new sound; both counters run on.
  m_lpSound = nullptr;
  m_bSounding = false;
}
