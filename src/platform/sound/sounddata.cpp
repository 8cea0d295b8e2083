/*
 * Checks and unpacks sound data that the caller has already read into memory. ParseDirectory runs
 * ParseHeader first and then reads the entries; ParseBank takes one of those entries and checks
 * the bank's bytes against it. Each parser stops at the first broken rule and fills its output
 * only after all checks have passed, so a failed call leaves the caller's object as it was. The
 * lookups and Bank::Sample then work on the parsed results.
 */
#include "platform/sound/sounddata.h"

#include <cstdio>
#include <cstring>

namespace platform::sounddata {
namespace {

// Returns false so that a parser can report and leave in one statement. A null error skips the
// formatting, and text beyond 159 characters is cut off. Arguments that a format does not use are
// ignored, which lets one signature serve every message.
bool Fail(std::string* error, const char* fmt, unsigned a = 0, unsigned b = 0, unsigned c = 0) {
  if (error != nullptr) {
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b, c);
    *error = text;
  }
  return false;
}

// The same, naming the byte of the file at which the faulty field sits.
bool FailAt(std::string* error, std::size_t at, const char* fmt, unsigned a = 0, unsigned b = 0, unsigned c = 0) {
  // Fail assigns the whole string, so the position has to be appended after it.
  Fail(error, fmt, a, b, c);
  if (error != nullptr) *error += " (field at byte " + std::to_string(at) + ")";
  return false;
}

}  // namespace

// The pointer returned points into entries and holds only while that vector is not changed or
// destroyed.
const Entry* Directory::Find(uint16_t kind, uint16_t number) const {
  for (const Entry& e : entries) {
    if (e.kind == kind && e.number == number) return &e;
  }
  return nullptr;
}

const BankSound* Bank::Find(uint16_t n) const {
  for (const BankSound& s : sounds) {
    if (s.number == n) return &s;
  }
  return nullptr;
}

// The offset counts from the start of the bank, header included, because bytes keeps the whole
// bank. A sound at offset 64 has its sample 3 at byte 70. Valid values of i run from 0 to
// s.samples - 1, the range ParseBank has checked.
int16_t Bank::Sample(const BankSound& s, uint32_t i) const {
  std::size_t off = static_cast<std::size_t>(s.offset) + 2u * static_cast<std::size_t>(i);
  return static_cast<int16_t>(ReadU16(bytes, off));
}

bool ParseHeader(std::span<const uint8_t> b, uint32_t* entries, std::string* error) {
  if (b.size() < kHeaderSize) return Fail(error, "sound data header: %u bytes, need %u", b.size(), kHeaderSize);
  if (std::memcmp(b.data(), "SDAT", 4) != 0) return Fail(error, "sound data header: no \"SDAT\" magic");
  uint32_t version = ReadU32(b, 4);
  if (version != kVersion) return FailAt(error, 4, "sound data header: version %u, expected %u", version, kVersion);
  uint32_t rate = ReadU32(b, 8);
  if (rate < kMinRate || rate > kMaxRate) {
    return FailAt(error, 8, "sound data header: sample rate %u outside %u..%u Hz", rate, kMinRate, kMaxRate);
  }
  uint32_t n = ReadU32(b, 12);
  if (n == 0 || n > kMaxEntries) return FailAt(error, 12, "sound data header: %u entries, allowed 1..%u", n, kMaxEntries);
  uint32_t fileSize = ReadU32(b, 16);
  // The size field is compared with the directory it has to hold, not with b, which may be just
  // the beginning of the file.
  if (fileSize < DirectoryBytes(n)) {
    return FailAt(error, 16, "sound data header: file size %u cannot hold %u directory entries", fileSize, n);
  }
  for (std::size_t i = 20; i < kHeaderSize; ++i) {
    if (b[i] != 0) return Fail(error, "sound data header: reserved byte %u is not zero", static_cast<unsigned>(i));
  }
  if (entries != nullptr) *entries = n;
  return true;
}

bool ParseDirectory(std::span<const uint8_t> b, Directory* out, std::string* error) {
  uint32_t n = 0;
  if (!ParseHeader(b, &n, error)) return false;
  std::size_t dirEnd = DirectoryBytes(n);
  // This second length check has to wait until the header has passed, since the directory's length
  // depends on the entry count. That count is already limited, which also bounds the reserve
  // below.
  if (b.size() < dirEnd) return Fail(error, "sound data directory: %u bytes, need %u", b.size(), dirEnd);
  Directory d;
  d.rate = ReadU32(b, 8);
  d.fileSize = ReadU32(b, 16);
  d.entries.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::size_t at = kHeaderSize + kEntrySize * i;
    Entry e;
    e.kind = ReadU16(b, at);
    e.number = ReadU16(b, at + 2);
    e.offset = ReadU32(b, at + 4);
    e.size = ReadU32(b, at + 8);
    e.loopStart = ReadU32(b, at + 12);
    // An unknown kind falls through to the stream and music limits here, but it is refused before
    // either limit is used.
    uint32_t maxNumber = e.kind == kBank ? kMaxBanks - 1 : kMaxStreamNumber;
    uint32_t maxSize = e.kind == kBank ? kMaxBankSize : e.kind == kVoice ? kMaxVoiceSize : kMaxMusicSize;
    if (e.kind != kBank && e.kind != kVoice && e.kind != kMusic) {
      return FailAt(error, at, "sound data entry %u: unknown kind %u", i, e.kind);
    }
    if (e.number > maxNumber) return FailAt(error, at + 2, "sound data entry %u: number %u above %u", i, e.number, maxNumber);
    // Only entries already accepted are in d, so the later of two duplicates is the one reported.
    if (d.Find(e.kind, e.number) != nullptr) {
      return FailAt(error, at, "sound data entry %u: kind %u number %u appears twice", i, e.kind, e.number);
    }
    // Offset 0 is a multiple of the sector size too; the comparison with dirEnd is what refuses
    // it.
    if (e.offset % kSectorSize != 0 || e.offset < dirEnd) {
      return FailAt(error, at + 4, "sound data entry %u: offset %u is not a sector past the directory (%u bytes)", i,
                  e.offset, static_cast<unsigned>(dirEnd));
    }
    if (e.size == 0 || e.size > maxSize) return FailAt(error, at + 8, "sound data entry %u: size %u outside 1..%u", i, e.size, maxSize);
    // Comparing the size first keeps the subtraction from wrapping. In a file of 10000 bytes, an
    // entry of 4000 may start no later than 6000.
    if (e.size > d.fileSize || e.offset > d.fileSize - e.size) {
      return FailAt(error, at + 8, "sound data entry %u: %u bytes at %u leave the file", i, e.size, e.offset);
    }
    if (e.kind != kBank && e.size % 2 != 0) return FailAt(error, at + 8, "sound data entry %u: odd PCM size %u", i, e.size);
    if (e.kind == kMusic) {
      // Loop starts count samples of two bytes, not bytes: music of 4096 bytes has 2048 samples,
      // so its loop may start at 0 to 2047.
      if (e.loopStart != kNoLoop && e.loopStart >= e.size / 2) {
        return FailAt(error, at + 12, "sound data entry %u: loop start %u is not inside its %u samples", i, e.loopStart,
                    e.size / 2);
      }
    } else if (e.loopStart != kNoLoop) {
      return FailAt(error, at + 12, "sound data entry %u: only music loops (loop start %u)", i, e.loopStart);
    }
    d.entries.push_back(e);
  }
  // A null out makes the call a pure check of the data.
  if (out != nullptr) *out = std::move(d);
  return true;
}

bool ParseBank(std::span<const uint8_t> b, const Entry& entry, Bank* out, std::string* error) {
  if (entry.kind != kBank) return Fail(error, "bank: directory entry of kind %u", entry.kind);
  // The span must be exactly the bank, without sector padding after it, because the later limits
  // are taken from b.size().
  if (b.size() != entry.size) return Fail(error, "bank %u: %u bytes read, directory says %u", entry.number, b.size(), entry.size);
  if (b.size() < kBankHeaderSize) return Fail(error, "bank %u: %u bytes, shorter than its header", entry.number, b.size());
  const std::size_t base = entry.offset;  // where the bank sits in the file
  if (std::memcmp(b.data(), "BANK", 4) != 0) return FailAt(error, base, "bank %u: no \"BANK\" magic", entry.number);
  uint32_t number = ReadU32(b, 4);
  if (number != entry.number) return FailAt(error, base + 4, "bank %u: says it is bank %u", entry.number, number);
  uint32_t m = ReadU32(b, 8);
  if (m == 0 || m > kMaxBankSounds) return FailAt(error, base + 8, "bank %u: %u sounds, allowed 1..%u", entry.number, m, kMaxBankSounds);
  uint32_t size = ReadU32(b, 12);
  if (size != b.size()) return FailAt(error, base + 12, "bank %u: size field %u, the bank has %u bytes", entry.number, size, b.size());
  // The sound count was limited above, before it is used to size the records and the reserve.
  std::size_t recordsEnd = kBankHeaderSize + kBankSoundSize * m;
  if (recordsEnd > b.size()) return FailAt(error, base + 8, "bank %u: %u sound records leave the bank", entry.number, m);
  Bank bank;
  bank.number = number;
  bank.sounds.reserve(m);
  for (uint32_t i = 0; i < m; ++i) {
    std::size_t at = kBankHeaderSize + kBankSoundSize * i;
    BankSound s;
    s.number = ReadU16(b, at);
    s.flags = ReadU16(b, at + 2);
    s.offset = ReadU32(b, at + 4);
    s.samples = ReadU32(b, at + 8);
    s.loopStart = ReadU32(b, at + 12);
    if (!IsBankSoundNumber(s.number)) {
      return FailAt(error, base + at, "bank %u sound %u: number %u above 0x3FF and not a banked voice (0x4000..0x4FFF, 0xD000..0xDFFF)",
                    entry.number, i, s.number);
    }
    if (bank.Find(s.number) != nullptr) return FailAt(error, base + at, "bank %u: sound number %u appears twice", entry.number, s.number);
    // Any bit besides kFlagLoop is refused.
    if ((s.flags & ~kFlagLoop) != 0) return FailAt(error, base + at + 2, "bank %u sound %u: unknown flags 0x%x", entry.number, i, s.flags);
    // An offset equal to the bank's size gets through here, but it leaves room for 0 samples, so
    // the next check refuses it.
    if (s.offset % 2 != 0 || s.offset < recordsEnd || s.offset > b.size()) {
      return FailAt(error, base + at + 4, "bank %u sound %u: data offset %u is not inside the bank's data", entry.number, i, s.offset);
    }
    // Halving the room instead of doubling the count avoids a 32-bit overflow, where 0x80000000
    // samples would double to 0. In a bank of 1000 bytes, a sound at offset 200 may have up to 400
    // samples.
    if (s.samples == 0 || s.samples > (b.size() - s.offset) / 2) {
      return FailAt(error, base + at + 8, "bank %u sound %u: %u samples leave the bank", entry.number, i, s.samples);
    }
    // This holds whether or not kFlagLoop is set, so a sound that does not loop must still carry a
    // start below its sample count.
    if (s.loopStart >= s.samples) {
      return FailAt(error, base + at + 12, "bank %u sound %u: loop start %u is not inside the sound", entry.number, i, s.loopStart);
    }
    bank.sounds.push_back(s);
  }
  // The bank keeps its own copy of all the bytes, header and records too, so the sounds' offsets
  // index it unchanged and the caller's buffer may go.
  bank.bytes.assign(b.begin(), b.end());
  if (out != nullptr) *out = std::move(bank);
  return true;
}

}  // namespace platform::sounddata
