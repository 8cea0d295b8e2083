#pragma once
// Measured values of the game: a weight in tenths of a gram, a length in
// tenths of a millimetre and a temperature in hundredths of a degree
// Celsius, each with the views the screens show. Conversions work in single
// precision, as the screens were designed around them.

#include <cstdint>

#include "packdata.h"

class Weights {
 public:
  Weights() = default;
  Weights(const Weights&) = default;
  Weights& operator=(const Weights&) = default;
  virtual ~Weights() = default;

  void SetGram(std::uint32_t grams);
  std::uint32_t GetGram() const;
  void SetOunce(std::uint32_t ounces);
  std::uint32_t GetOunce() const;
  void SetPound(std::uint16_t pounds, std::uint8_t ounces);
  void GetPound(std::uint16_t* pounds, std::uint8_t* ounces) const;

  std::uint32_t GetBase() const { return m_wWeightsBase; }
  void SetBase(std::uint32_t base) { m_wWeightsBase = base; }

  bool CompressPackData(char** cursor, char* end) const;
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr);

  bool operator==(const Weights& o) const { return m_wWeightsBase == o.m_wWeightsBase; }

  std::uint32_t m_wWeightsBase = 0;
};

class Lengthes {
 public:
  Lengthes() = default;
  Lengthes(const Lengthes&) = default;
  Lengthes& operator=(const Lengthes&) = default;
  virtual ~Lengthes() = default;

  void SetMiliMeter(std::uint32_t millimetres);
  void SetCentiMeter(float centimetres);
  void SetMeter(float metres);
  std::uint32_t GetMiliMeter() const;
  float GetCentiMeter() const;
  std::uint32_t GetInch() const;
  void GetFeet(std::uint32_t* feet, std::uint8_t* inches) const;

  std::uint32_t GetBase() const { return m_wLengthesBase; }
  void SetBase(std::uint32_t base) { m_wLengthesBase = base; }

  bool CompressPackData(char** cursor, char* end) const;
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr);

  bool operator==(const Lengthes& o) const { return m_wLengthesBase == o.m_wLengthesBase; }

  std::uint32_t m_wLengthesBase = 0;
};

class Temperature {
 public:
  Temperature() = default;
  Temperature(const Temperature&) = default;
  Temperature& operator=(const Temperature&) = default;
  virtual ~Temperature() = default;

  // Below 0 degrees and above 655.35 cannot be held; such values clamp.
  void SetCelsius(float celsius);
  float GetCelsius() const;
  float GetFahrenheit() const;

  std::uint16_t GetBase() const { return m_ushTemperatureBase; }

  std::uint16_t m_ushTemperatureBase = 0;
};

// Float to unsigned 32-bit by dropping the fraction; negative values and NaN
// give 0 and values beyond the range give the largest value.
std::uint32_t TruncToU32(float v);
// An unsigned 32-bit value as a float; values of 2^31 and more are halved,
// converted and doubled, as the screens' arithmetic did.
float U32ToFloat(std::uint32_t v);
