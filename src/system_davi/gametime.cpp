#include "gametime.h"

#include "measure.h"

void GameTime::Update() {
  // One thirtieth of a second per frame, as a float: with the decimal
  // 0.0333333 the clock would lose a frame every minute or so and show
  // 9:49 where 230 game minutes have passed.
  m_fTimeBase += m_fTimeSpeed * (1.0f / 30.0f);
  // A negative speed or a base beyond a byte would not convert; the clock
  // only runs forward and holds at most a few minutes in its base.
  if (!(m_fTimeBase >= 0.0f)) m_fTimeBase = 0.0f;
  if (m_fTimeBase >= 255.0f) m_fTimeBase = 255.0f;
  m_bySec = static_cast<std::uint8_t>(m_fTimeBase);
  if (m_bySec >= 60) {
    const std::uint8_t c = static_cast<std::uint8_t>(m_bySec / 60);
    m_fTimeBase -= 60.0f * static_cast<float>(c);
    m_bySec = static_cast<std::uint8_t>(m_fTimeBase);
    m_byMin = static_cast<std::uint8_t>(m_byMin + c);
  }
  if (m_byMin >= 60) {
    m_byHour = static_cast<std::uint8_t>(m_byHour + m_byMin / 60);
    m_byMin = static_cast<std::uint8_t>(m_byMin % 60);
  }
  if (m_byHour >= 24) m_byHour = static_cast<std::uint8_t>(m_byHour % 24);
}

void GameTime::GetTime(std::uint8_t* hour, std::uint8_t* minute, std::uint8_t* second) const {
  *hour = m_byHour;
  *minute = m_byMin;
  *second = m_bySec;
}

void GameTime::SetTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
  m_byHour = hour;
  m_byMin = minute;
  m_bySec = second;
  m_fTimeBase = static_cast<float>(second);
}
