// Feeds arbitrary bytes to the sound driver stand-in's data parsers. Nothing
// may crash or read outside the input.
//
// Input: byte 0 selects the parser: even, the header and directory of
// "SOUND.DAT" (the rest of the input); odd, a bank image (from byte 2) read
// for a directory entry whose number is byte 1 (mod 64) and whose size is
// the image's.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/sound/sounddata.h"

namespace sd = platform::sounddata;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::span<const uint8_t> in(data, size);
  std::string error;
  if ((in[0] & 1) == 0) {
    sd::Directory dir;
    if (sd::ParseDirectory(in.subspan(1), &dir, &error)) {
      // Every entry the parser accepted lies inside the file it describes.
      for (const sd::Entry& e : dir.entries) {
        if (e.offset > dir.fileSize || e.size > dir.fileSize - e.offset) __builtin_trap();
      }
    }
    return 0;
  }
  if (size < 2) return 0;
  std::span<const uint8_t> bank = in.subspan(2);
  sd::Entry entry;
  entry.kind = sd::kBank;
  entry.number = static_cast<uint16_t>(in[1] % sd::kMaxBanks);
  entry.size = static_cast<uint32_t>(bank.size());
  sd::Bank parsed;
  if (sd::ParseBank(bank, entry, &parsed, &error)) {
    // Every sample of every accepted sound can be read.
    int64_t sum = 0;
    for (const sd::BankSound& s : parsed.sounds) {
      sum += parsed.Sample(s, 0) + parsed.Sample(s, s.samples - 1) + parsed.Sample(s, s.loopStart);
    }
    if (sum == INT64_MIN) __builtin_trap();
  }
  return 0;
}
