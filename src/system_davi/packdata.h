#pragma once
// Little-endian field access for the save image, with the cursor checked
// against the end of the buffer before every byte. Readers also report the
// first thing that is wrong with an image (a field that runs past the end,
// or a value out of range for its enumeration), so that a damaged save can
// be named precisely and refused before it reaches the game state.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>

static_assert(std::endian::native == std::endian::little,
              "the save slot is stored in the host's byte order, which must be little-endian");

struct PackError {
  enum KIND : std::uint8_t { NONE = 0, TRUNCATED, OUT_OF_RANGE, RESERVED_BITS };

  KIND m_nKind = NONE;
  const char* m_lpszField = "";  // static text naming the field
  int m_nIndex = -1;             // entry index inside a table, -1 for none
  std::uint32_t m_wValue = 0;
  std::uint32_t m_wLimit = 0;    // values must be below this
  std::ptrdiff_t m_nOffset = -1;  // byte offset from m_lpBase
  const char* m_lpBase = nullptr;  // start of the image, set by the caller

  bool IsSet() const { return m_nKind != NONE; }
  void Clear() {
    const char* base = m_lpBase;
    *this = PackError{};
    m_lpBase = base;
  }
  // Records the first fault only; later ones are consequences of it.
  void Set(KIND kind, const char* field, int index, std::uint32_t value, std::uint32_t limit,
           const char* at) {
    if (IsSet()) return;
    m_nKind = kind;
    m_lpszField = field;
    m_nIndex = index;
    m_wValue = value;
    m_wLimit = limit;
    m_nOffset = (m_lpBase != nullptr && at != nullptr) ? at - m_lpBase : -1;
  }
  // One line in plain words, e.g. "byte 1033: angler record 7 class is 5 (must be below 4)".
  int Describe(char* out, std::size_t size) const;
};

namespace packdata {

inline bool Room(char** cursor, const char* end, std::size_t n) {
  return *cursor != nullptr && end != nullptr && *cursor <= end &&
         static_cast<std::size_t>(end - *cursor) >= n;
}

inline bool Put8(char** cursor, char* end, std::uint8_t v) {
  if (!Room(cursor, end, 1)) return false;
  *(*cursor)++ = static_cast<char>(v);
  return true;
}
inline bool Put16(char** cursor, char* end, std::uint16_t v) {
  if (!Room(cursor, end, 2)) return false;
  for (int i = 0; i < 2; ++i) *(*cursor)++ = static_cast<char>((v >> (8 * i)) & 0xFF);
  return true;
}
inline bool Put32(char** cursor, char* end, std::uint32_t v) {
  if (!Room(cursor, end, 4)) return false;
  for (int i = 0; i < 4; ++i) *(*cursor)++ = static_cast<char>((v >> (8 * i)) & 0xFF);
  return true;
}
inline bool PutBytes(char** cursor, char* end, const void* src, std::size_t n) {
  if (!Room(cursor, end, n)) return false;
  const auto* s = static_cast<const unsigned char*>(src);
  for (std::size_t i = 0; i < n; ++i) *(*cursor)++ = static_cast<char>(s[i]);
  return true;
}

// Readers leave *v untouched and record a truncation when the image ends early.
inline bool Get8(char** cursor, char* end, std::uint8_t* v, PackError* err, const char* field) {
  if (!Room(cursor, end, 1)) {
    if (err) err->Set(PackError::TRUNCATED, field, -1, 0, 0, *cursor);
    return false;
  }
  *v = static_cast<std::uint8_t>(*(*cursor)++);
  return true;
}
inline bool Get16(char** cursor, char* end, std::uint16_t* v, PackError* err, const char* field) {
  if (!Room(cursor, end, 2)) {
    if (err) err->Set(PackError::TRUNCATED, field, -1, 0, 0, *cursor);
    return false;
  }
  std::uint16_t r = 0;
  for (int i = 0; i < 2; ++i) r |= static_cast<std::uint16_t>(static_cast<unsigned char>(*(*cursor)++) << (8 * i));
  *v = r;
  return true;
}
inline bool Get32(char** cursor, char* end, std::uint32_t* v, PackError* err, const char* field) {
  if (!Room(cursor, end, 4)) {
    if (err) err->Set(PackError::TRUNCATED, field, -1, 0, 0, *cursor);
    return false;
  }
  std::uint32_t r = 0;
  for (int i = 0; i < 4; ++i) r |= static_cast<std::uint32_t>(static_cast<unsigned char>(*(*cursor)++)) << (8 * i);
  *v = r;
  return true;
}
inline bool GetBytes(char** cursor, char* end, void* dst, std::size_t n, PackError* err,
                     const char* field) {
  if (!Room(cursor, end, n)) {
    if (err) err->Set(PackError::TRUNCATED, field, -1, 0, 0, *cursor);
    return false;
  }
  auto* d = static_cast<unsigned char*>(dst);
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(*(*cursor)++);
  return true;
}

// A value read from, or about to be written at, position `at` must be
// below `limit`. Writers use it to refuse a value the reader would refuse.
inline bool Below(std::uint32_t value, std::uint32_t limit, PackError* err, const char* field,
                  int index, const char* at) {
  if (value < limit) return true;
  if (err) err->Set(PackError::OUT_OF_RANGE, field, index, value, limit, at);
  return false;
}

// Writers: a counter above its cap is stored at the cap (the game caps
// every such counter; a larger one can only come from a fault).
inline std::uint32_t Cap(std::uint32_t value, std::uint32_t max) { return value > max ? max : value; }

// Bits that are always written as zero must read back as zero.
inline bool ZeroBits(std::uint32_t value, std::uint32_t mask, PackError* err, const char* field,
                     int index, const char* at) {
  if ((value & mask) == 0) return true;
  if (err) err->Set(PackError::RESERVED_BITS, field, index, value & mask, mask, at);
  return false;
}

}  // namespace packdata
