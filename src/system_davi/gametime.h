#pragma once
// The clock of the fishing day, advanced once per frame by a speed factor
// (game seconds per real second at 30 frames per second).

#include <cstdint>

class GameTime {
 public:
  explicit GameTime(float speed = 15.0f) : m_fTimeSpeed(speed) {}
  GameTime(const GameTime&) = default;
  GameTime& operator=(const GameTime&) = default;
  virtual ~GameTime() = default;

  void Update();
  void GetTime(std::uint8_t* hour, std::uint8_t* minute, std::uint8_t* second) const;
  void SetTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second);

  float m_fTimeSpeed = 15.0f;
  float m_fTimeBase = 0.0f;
  std::uint8_t m_bySec = 0;
  std::uint8_t m_byMin = 0;
  std::uint8_t m_byHour = 0;
};
