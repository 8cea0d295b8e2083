/*
 * Turns a listener, a viewing direction and a set of source positions into three surround bytes
 * and sends them to the sound driver. Compute does all the arithmetic, and SetSurround forwards
 * its result even when out of range, so each call updates the driver. No state is kept between
 * calls.
 */
#include "tournamentlakesound.h"

#include <cmath>
#include <numbers>

#include "system/mathlib.h"
#include "system/matrix.h"
#include "system_davi/soundex.h"

namespace {

constexpr TournamentLakeSound::Surround kOutOfRange{64, 64, 255, false};

bool Finite(const POINT3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// 64 − 63·v truncated, kept to a byte (a Look longer than 1 would leave it).
unsigned char SideByte(float v) {
  const float b = 64.0f - 63.0f * v;
  // Negated so that NaN also gives 0 and never reaches the cast. In range, v = 0.5 gives 32.5,
  // sent as 32.
  if (!(b > 0.0f)) return 0;
  if (b >= 255.0f) return 255;
  return static_cast<unsigned char>(b);
}

}  // namespace

TournamentLakeSound* TournamentLakeSound::CreateTournamentLakeSound() { return new TournamentLakeSound(); }

bool TournamentLakeSound::Destroy(TournamentLakeSound* lpSound) {
  SoundEx::SdSet(kEndSurroundA);
  SoundEx::SdSet(kEndSurroundB);
  delete lpSound;
  return true;
}

TournamentLakeSound::Surround TournamentLakeSound::Compute(int Num, const POINT3D* Pos0, const POINT3D* Pos1,
                                                           const POINT3D* Look, float Dist, float AddVolume) {
  if (Num <= 0 || Pos0 == nullptr || Pos1 == nullptr || Look == nullptr || !(Dist > 0.0f) ||
      !std::isfinite(Dist) || !std::isfinite(AddVolume) || !Finite(*Pos1) || !Finite(*Look)) {
    return kOutOfRange;
  }
  // The nearest source; a later one wins only when strictly nearer.
  POINT3D v;
  float best = 0.0f;
  bool found = false;
  for (int i = 0; i < Num; ++i) {
    // One bad source is skipped by itself; the others still count.
    if (!Finite(Pos0[i])) continue;
    const POINT3D d(Pos1->x - Pos0[i].x, Pos1->y - Pos0[i].y, Pos1->z - Pos0[i].z, 1.0f);
    const float sq = d.x * d.x + d.y * d.y + d.z * d.z;
    if (!found || sq < best) {
      v = d;
      best = sq;
      found = true;
    }
  }
  if (!found) return kOutOfRange;
  float a = std::sqrt(best) / Dist;
  if (!(a <= 1.0f)) a = 1.0f;
  // The ratio is capped at 1 before AddVolume is added, so a negative AddVolume keeps even distant
  // sources in range: 255 - 55 sends 200. At half the range with AddVolume 20, 147.5 is sent as
  // 147.
  float dv = 255.0f * a + AddVolume;
  if (dv < 0.0f) dv = 0.0f;
  if (dv > 255.0f) dv = 255.0f;
  const unsigned char distance = static_cast<unsigned char>(dv);
  if (distance == 255) return kOutOfRange;

  // The mask wraps the bearing into 0 .. 1023, 1024 steps to a turn, so -256 becomes 768, three
  // quarters of a turn.
  const int phi = LutArcTan2F(v.x, v.z) & 0x3FF;
  Matrix yaw;
  yaw.CreateYawMatrix(2.0f * std::numbers::pi_v<float> * static_cast<float>(phi) / 1024.0f);
  float l[4] = {Look->x, Look->y, Look->z, 0.0f};
  yaw.MulMatrixVect(l);
  return Surround{SideByte(l[0]), SideByte(l[2]), distance, true};
}

bool TournamentLakeSound::SetSurround(int Code, int Num, const POINT3D* Pos0, const POINT3D* Pos1,
                                      const POINT3D* Look, float Dist, float AddVolume) {
  const Surround s = Compute(Num, Pos0, Pos1, Look, Dist, AddVolume);
  SoundEx::SdSetSurround(Code, s.pan, s.frontBack, s.distance);
  return s.inRange;
}

bool TournamentLakeSound::PlayBackCheck(int Code) {
  return SoundEx::SdPlayBackCheck(static_cast<uint16_t>(Code & 0xFFFF)) != 0;
}
