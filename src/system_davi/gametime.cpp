#include "gametime.h"

#include <cmath>

namespace {
constexpr std::uint64_t kMinutesPerDay = 24 * 60;
constexpr float kSnap = 1.0f / 1024.0f;
}

void GameTime::Update() {
  // One thirtieth of a second per frame, as a float: with the decimal
  // 0.0333333 the clock would lose a frame every minute or so and show
  // 9:49 where 230 game minutes have passed.
  const float step = m_fTimeSpeed * (1.0f / 30.0f);
  // A negative or non-finite speed would run the clock backwards or poison
  // it: the clock stands instead.
  if (std::isfinite(step) && step > 0.0f) m_fTimeBase += step;
  if (!std::isfinite(m_fTimeBase) || m_fTimeBase < 0.0f) m_fTimeBase = 0.0f;
  // Thirty float steps from 59.0 sum to 59.99999: a sum within 1/1024 below
  // a whole second counts as that second, so speed 1 gains exactly one
  // second every 30 frames wherever in the minute it starts. At any speed a
  // second is counted at most 1/1024 s early.
  const float whole = std::floor(m_fTimeBase + kSnap);
  if (whole > m_fTimeBase) m_fTimeBase = whole;
  if (m_fTimeBase >= 60.0f) {
    // Carry by integer division, however many minutes the step passed;
    // whole days drop out before the count meets a byte.
    const double minutes = std::floor(static_cast<double>(m_fTimeBase) / 60.0);
    m_fTimeBase = static_cast<float>(static_cast<double>(m_fTimeBase) - 60.0 * minutes);
    // A huge float keeps no fraction: what rounding leaves stays in range.
    if (!(m_fTimeBase >= 0.0f) || m_fTimeBase >= 60.0f) m_fTimeBase = 0.0f;
    CarryMinutes(static_cast<std::uint64_t>(std::fmod(minutes, static_cast<double>(kMinutesPerDay))));
  }
  m_bySec = static_cast<std::uint8_t>(m_fTimeBase);
}

void GameTime::CarryMinutes(std::uint64_t minutes) {
  const std::uint64_t total = (static_cast<std::uint64_t>(m_byHour) * 60 + m_byMin + minutes) % kMinutesPerDay;
  m_byHour = static_cast<std::uint8_t>(total / 60);
  m_byMin = static_cast<std::uint8_t>(total % 60);
}

void GameTime::GetTime(std::uint8_t* hour, std::uint8_t* minute, std::uint8_t* second) const {
  *hour = m_byHour;
  *minute = m_byMin;
  *second = m_bySec;
}

void GameTime::SetTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
  m_byHour = 0;
  m_byMin = 0;
  CarryMinutes(static_cast<std::uint64_t>(hour) * 60 + minute + second / 60);
  m_bySec = static_cast<std::uint8_t>(second % 60);
  m_fTimeBase = static_cast<float>(m_bySec);
}

std::uint32_t GameTime::GetTotalSeconds() const {
  return 3600u * m_byHour + 60u * m_byMin + m_bySec;
}
