// Save-slot unpacking on arbitrary bytes: the slot check (size, checksum,
// every field) must never crash or read out of bounds, and any pack image
// the reader accepts must write back to exactly the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "system_davi/gamework.h"
#include "system_davi/savedata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static GameSaveTables tables;
  SaveData::GameOptionData options{};
  SaveData::SlotReport report;
  SaveData::InspectSlot(data, size, &tables, &options, &report);
  char text[256];
  report.m_error.Describe(text, sizeof text);

  // The pack image on its own, without the checksum in the way, at whatever
  // length the input has.
  const std::size_t n = size < GameSaveTables::kPackSize ? size : GameSaveTables::kPackSize;
  char image[GameSaveTables::kPackSize];
  std::memcpy(image, data, n);
  char* cursor = image;
  PackError err;
  err.m_lpBase = image;
  if (tables.DecompressPackData(&cursor, image + n, &err)) {
    if (cursor != image + GameSaveTables::kPackSize) __builtin_trap();
    char again[GameSaveTables::kPackSize];
    char* out = again;
    if (!tables.CompressPackData(&out, again + sizeof again)) __builtin_trap();
    if (std::memcmp(again, image, sizeof again) != 0) __builtin_trap();
    // A sound image goes into the game state like a load.
    char* c2 = image;
    if (!GameWork::Instance()->DecompressPackData(&c2, image + n)) __builtin_trap();
  } else {
    err.Describe(text, sizeof text);
  }
  return 0;
}
