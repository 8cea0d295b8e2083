#pragma once
// The clock of the fishing day, advanced once per frame by a speed factor
// (game seconds per real second at 30 frames per second): speed 1 runs a
// game second in 30 frames, speed 3600 two game minutes a frame.
//
// The clock only runs forward and wraps at midnight; there is no day
// counter. A negative or non-finite speed holds it where it is, and a step
// of any size carries every whole minute it passes (never clamped, so no
// minute is lost and no byte leaves its range). SetTime normalises what it
// is given (seconds into minutes, minutes into hours, hours mod 24), so a
// reader never sees 24:00:01.

#include <cstdint>

class GameTime {
 public:
  explicit GameTime(float speed = 15.0f) : m_fTimeSpeed(speed) {}
  GameTime(const GameTime&) = default;
  GameTime& operator=(const GameTime&) = default;
  virtual ~GameTime() = default;

  // One frame: m_fTimeBase += speed / 30, whole minutes carried out of it.
  void Update();
  void GetTime(std::uint8_t* hour, std::uint8_t* minute, std::uint8_t* second) const;
  // Stores the time (normalised) and sets m_fTimeBase to its seconds.
  void SetTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second);
  // Seconds since midnight, 0 to 86,399.
  std::uint32_t GetTotalSeconds() const;

  float m_fTimeSpeed = 15.0f;
  // The seconds of the current minute, with their fraction: 0 <= base < 60.
  float m_fTimeBase = 0.0f;
  std::uint8_t m_bySec = 0;
  std::uint8_t m_byMin = 0;
  std::uint8_t m_byHour = 0;

 private:
  // Adds whole minutes (any count) to minute and hour, wrapping the day.
  void CarryMinutes(std::uint64_t minutes);
};
