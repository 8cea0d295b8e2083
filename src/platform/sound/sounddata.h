#pragma once
// The sound data the sound driver stand-in reads from the disc: one file,
// "SOUND.DAT", in the directory the engine names with its host-path command
// (\PIKRA\SOUND on the sample disc). The format is ours (docs/sound.md):
//
// Header, 64 bytes, little-endian:
//   0  "SDAT"
//   4  u32 version (1)
//   8  u32 sample rate in Hz (8000..48000); every sound in the file is mono
//      signed 16-bit PCM at this rate
//   12 u32 entry count n (1..kMaxEntries)
//   16 u32 file size in bytes
//   20 44 bytes zero
// Directory at 64: n entries of 16 bytes:
//   0  u16 kind (1 bank, 2 voice, 3 music)
//   2  u16 number (bank 0..63, voice and music 0..0xFFF), unique per kind
//   4  u32 offset from the file start, a multiple of 2048, past the directory
//   8  u32 size in bytes (> 0); offset + size within the file
//   12 u32 loop start in samples for music (kNoLoop: plays once); banks and
//      voices: kNoLoop
// Voice and music entries are raw PCM (an even size). A bank entry is:
//   0  "BANK"
//   4  u32 bank number (the directory's)
//   8  u32 sound count m (1..kMaxBankSounds)
//   12 u32 bank size (the directory's)
//   16 m sound records of 16 bytes: u16 sound number (0..0x3FF an effect,
//      or a banked voice's whole id, 0x4000..0x4FFF or 0xD000..0xDFFF; unique),
//      u16 flags (bit 0: loops), u32 data offset from the bank start (even,
//      past the records), u32 sample count (> 0), u32 loop start (< count)
//   then the PCM data.
//
// The parsers check every field, offset and size against the bytes they are
// given and report what was wrong; they never read outside them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::sounddata {

inline constexpr char kFileName[] = "SOUND.DAT";
inline constexpr uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kEntrySize = 16;
inline constexpr std::size_t kBankHeaderSize = 16;
inline constexpr std::size_t kBankSoundSize = 16;
inline constexpr uint32_t kSectorSize = 2048;
inline constexpr uint32_t kMinRate = 8000;
inline constexpr uint32_t kMaxRate = 48000;
inline constexpr uint32_t kMaxEntries = 1024;
inline constexpr uint32_t kMaxBanks = 64;
inline constexpr uint32_t kMaxStreamNumber = 0xFFF;
inline constexpr uint32_t kMaxBankSounds = 256;
inline constexpr uint32_t kMaxSoundNumber = 0x3FF;
inline constexpr uint32_t kNoLoop = 0xFFFFFFFFu;
// The driver's sound memory holds four banks of at most 512 KB; a voice is
// read whole into a 1 MB voice buffer; music streams and may be longer.
inline constexpr uint32_t kMaxBankSize = 512 * 1024;
inline constexpr uint32_t kMaxVoiceSize = 1024 * 1024;
inline constexpr uint32_t kMaxMusicSize = 64 * 1024 * 1024;
inline constexpr uint16_t kFlagLoop = 1;

// The angler's voices (request ids 0x4000 | n and 0xD000 | n) are short and
// must start on the frame their motion reaches them, so they sit in banks
// like effects, under their whole id; effects keep the numbers 0..0x3FF.
inline constexpr bool IsBankedVoice(uint32_t id) {
  return (id & 0xF000u) == 0x4000u || (id & 0xF000u) == 0xD000u;
}
inline constexpr bool IsBankSoundNumber(uint32_t n) { return n <= kMaxSoundNumber || (n <= 0xFFFFu && IsBankedVoice(n)); }

enum Kind : uint16_t { kBank = 1, kVoice = 2, kMusic = 3 };

struct Entry {
  uint16_t kind = 0;
  uint16_t number = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t loopStart = kNoLoop;
};

struct Directory {
  uint32_t rate = 0;
  uint32_t fileSize = 0;
  std::vector<Entry> entries;

  // The entry of a kind and number, or null.
  const Entry* Find(uint16_t kind, uint16_t number) const;
};

struct BankSound {
  uint16_t number = 0;
  uint16_t flags = 0;
  uint32_t offset = 0;  // from the bank start
  uint32_t samples = 0;
  uint32_t loopStart = 0;
};

struct Bank {
  uint32_t number = 0;
  std::vector<BankSound> sounds;
  std::vector<uint8_t> bytes;  // the whole bank image, PCM included

  const BankSound* Find(uint16_t number) const;
  // Sample i of a sound (i < samples).
  int16_t Sample(const BankSound& s, uint32_t i) const;
};

// Bytes the header and directory take for `entries` entries.
inline constexpr std::size_t DirectoryBytes(uint32_t entries) { return kHeaderSize + kEntrySize * entries; }

// Reads the entry count from a header alone (the first kHeaderSize bytes),
// so a reader knows how much directory to fetch. False with *error when the
// header is not one of ours.
bool ParseHeader(std::span<const uint8_t> bytes, uint32_t* entries, std::string* error);

// Parses the header and the whole directory. `bytes` holds at least the
// header and directory (more is ignored).
bool ParseDirectory(std::span<const uint8_t> bytes, Directory* out, std::string* error);

// Parses a bank image read for directory entry `entry` (its number and
// size must match).
bool ParseBank(std::span<const uint8_t> bytes, const Entry& entry, Bank* out, std::string* error);

inline uint32_t ReadU32(std::span<const uint8_t> b, std::size_t off) {
  return static_cast<uint32_t>(b[off]) | static_cast<uint32_t>(b[off + 1]) << 8 |
         static_cast<uint32_t>(b[off + 2]) << 16 | static_cast<uint32_t>(b[off + 3]) << 24;
}
inline uint16_t ReadU16(std::span<const uint8_t> b, std::size_t off) {
  return static_cast<uint16_t>(b[off] | b[off + 1] << 8);
}

}  // namespace platform::sounddata
