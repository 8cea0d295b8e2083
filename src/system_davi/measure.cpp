/*
 * Converts weights, lengths and temperatures between display units and the unsigned base integers
 * that hold them. Setters scale to base units and drop the fraction; the whole-number getters add
 * one half before truncating, so they round. The two float helpers at the top carry the 32-bit
 * conversions and keep out-of-range values from reaching a cast.
 */
#include "measure.h"

#include <cmath>

namespace {
constexpr float kGramsPerOunce = 28.3495f;
constexpr float kCentimetresPerInch = 2.54f;
}  // namespace

std::uint32_t TruncToU32(float v) {
  if (!(v > 0.0f)) return 0;  // negative, zero and NaN
  // The constant is 2^32, the first float too large for the result; casting it or more would be
  // undefined behaviour.
  if (v >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(v);
}

float U32ToFloat(std::uint32_t v) {
  if (v >= 0x80000000u) {
    // Halve keeping the low bit so the rounding matches a direct conversion.
    return static_cast<float>(static_cast<std::int32_t>((v >> 1) | (v & 1u))) * 2.0f;
  }
  return static_cast<float>(static_cast<std::int32_t>(v));
}

// Weights ---------------------------------------------------------------

void Weights::SetGram(std::uint32_t grams) {
  // Saturate instead of wrapping: 429,496,729 g is far beyond any fish.
  m_wWeightsBase = grams > 0xFFFFFFFFu / 10u ? 0xFFFFFFFFu : grams * 10u;
}

std::uint32_t Weights::GetGram() const { return TruncToU32(U32ToFloat(m_wWeightsBase) / 10.0f + 0.5f); }

void Weights::SetOunce(std::uint32_t ounces) {
  m_wWeightsBase = TruncToU32(10.0f * (kGramsPerOunce * U32ToFloat(ounces)));
}

std::uint32_t Weights::GetOunce() const {
  // Rounding undoes the truncation in SetOunce: 1 ounce is stored as 283, and 28.3 / 28.3495 + 0.5
  // gives 1 again, where plain truncation would give 0.
  return TruncToU32((U32ToFloat(m_wWeightsBase) / 10.0f) / kGramsPerOunce + 0.5f);
}

void Weights::SetPound(std::uint16_t pounds, std::uint8_t ounces) {
  // Ounces above 15 simply carry: 1 pound 20 ounces is stored as 36 ounces and reads back as 2
  // pounds 4.
  SetOunce(static_cast<std::uint32_t>(pounds) * 16u + ounces);
}

void Weights::GetPound(std::uint16_t* pounds, std::uint8_t* ounces) const {
  // Rounded to whole ounces before the split, so the remainder never shows as 16: 15.6 ounces
  // becomes 1 pound 0. Pounds beyond 16 bits are capped.
  const std::uint32_t o = GetOunce();
  *pounds = static_cast<std::uint16_t>(o / 16u > 0xFFFFu ? 0xFFFFu : o / 16u);
  *ounces = static_cast<std::uint8_t>(o % 16u);
}

bool Weights::CompressPackData(char** cursor, char* end) const {
  return packdata::Put32(cursor, end, m_wWeightsBase);
}

bool Weights::DecompressPackData(char** cursor, char* end, PackError* err) {
  return packdata::Get32(cursor, end, &m_wWeightsBase, err, "weight");
}

// Lengthes --------------------------------------------------------------

void Lengthes::SetMiliMeter(std::uint32_t millimetres) {
  m_wLengthesBase = millimetres > 0xFFFFFFFFu / 10u ? 0xFFFFFFFFu : millimetres * 10u;
}

void Lengthes::SetCentiMeter(float centimetres) { m_wLengthesBase = TruncToU32(centimetres * 100.0f); }

void Lengthes::SetMeter(float metres) { m_wLengthesBase = TruncToU32(metres * 10000.0f); }

std::uint32_t Lengthes::GetMiliMeter() const {
  return TruncToU32(U32ToFloat(m_wLengthesBase) / 10.0f + 0.5f);
}

float Lengthes::GetCentiMeter() const { return U32ToFloat(m_wLengthesBase) / 100.0f; }

std::uint32_t Lengthes::GetInch() const { return TruncToU32(GetCentiMeter() / kCentimetresPerInch + 0.5f); }

void Lengthes::GetFeet(std::uint32_t* feet, std::uint8_t* inches) const {
  // Split after rounding, as with pounds: a base of 4000 is 40 cm, 15.7 inches, rounded to 16 and
  // shown as 1 foot 4.
  const std::uint32_t i = GetInch();
  *feet = i / 12u;
  *inches = static_cast<std::uint8_t>(i % 12u);
}

bool Lengthes::CompressPackData(char** cursor, char* end) const {
  return packdata::Put32(cursor, end, m_wLengthesBase);
}

bool Lengthes::DecompressPackData(char** cursor, char* end, PackError* err) {
  return packdata::Get32(cursor, end, &m_wLengthesBase, err, "length");
}

// Temperature -------------------------------------------------------------

void Temperature::SetCelsius(float celsius) {
  const float base = celsius * 100.0f;
  // Written as a negated comparison so that NaN lands here too, along with zero and negative
  // values.
  if (!(base > 0.0f)) {
    m_ushTemperatureBase = 0;
  } else if (base >= 65535.0f) {
    m_ushTemperatureBase = 0xFFFF;
  } else {
    m_ushTemperatureBase = static_cast<std::uint16_t>(base);
  }
}

float Temperature::GetCelsius() const { return static_cast<float>(m_ushTemperatureBase) / 100.0f; }

float Temperature::GetFahrenheit() const { return 32.0f + 1.8f * GetCelsius(); }
