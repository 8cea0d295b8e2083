/*
 * Builds small binary tables in memory and writes them out as fuzz seed files. The two table
 * writers share one header layout and append their records as floats, so one routine can damage
 * either kind by patching the same offsets. The seed writer packs a rectangle table, a point table
 * and pick bytes into one input, makes the scene inputs byte by byte, and stops at the first file
 * that fails, leaving earlier ones on disk.
 */
#include "lib/layouttables.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tools {

namespace {

constexpr std::size_t kHeader = 44;

// Fields sit at fixed offsets: type at 0, 32 bytes of source name at 4, count at 36, address at
// 40. BreakTxcTable relies on 36 for the count.
Bytes Header(uint32_t type, const std::string& source, std::size_t n) {
  Bytes b(kHeader, 0);
  PutU32(b, 0, type);
  PutText(b, 4, source, 32);
  PutU32(b, 36, static_cast<uint32_t>(n));
  PutU32(b, 40, 0);
  return b;
}

}  // namespace

Bytes WriteTxcTable(const std::vector<TxcRect>& records, const std::string& source, uint32_t type) {
  Bytes b = Header(type, source, records.size());
  for (const TxcRect& r : records) {
    for (float v : {r.u0, r.v0, r.u1, r.v1, r.cx, r.cy}) PutF32(b, b.size(), v);
  }
  return b;
}

Bytes WritePosTxcTable(const std::vector<PosPoint>& points, const std::string& source,
                       uint32_t type) {
  Bytes b = Header(type, source, points.size());
  for (const PosPoint& p : points) {
    PutF32(b, b.size(), p.x);
    PutF32(b, b.size(), p.y);
  }
  return b;
}

// Takes its own copy, so the caller's table stays intact for the next seed.
Bytes BreakTxcTable(Bytes valid, TxcFault fault) {
  switch (fault) {
    case TxcFault::kCountPastBlock:
      PutU32(valid, 36, GetU32(valid, 36) + 1);
      break;
    case TxcFault::kNegativeCount:
      PutU32(valid, 36, 0xFFFFFFFFu);
      break;
    case TxcFault::kHeaderOnly:
      // 40 bytes keep the type, name and count but drop the address word.
      valid.resize(40);
      break;
  }
  return valid;
}

}  // namespace tools


namespace tools {

namespace {

// The directory error is not checked, since a missing directory also makes the open fail and the
// stream then tests false.
bool PutSeed(const std::string& dir, const char* target, const char* name, const Bytes& data) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(dir) / target, ec);
  std::ofstream f(fs::path(dir) / target / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

// The layout target's input: TXC length (2 bytes), TXC, POS-TXC, then as
// many pick bytes as POS-TXC bytes (the split halves what follows the TXC).
Bytes LayoutInput(const Bytes& txc, const Bytes& pos, const Bytes& picks) {
  // The shorter part is zero-padded so that the halfway split lands on the first pick. With a
  // 68-byte POS-TXC and 15 picks, half is 68 and 53 zeros follow the picks.
  const std::size_t half = std::max(pos.size(), picks.size());
  Bytes b(2 + txc.size() + 2 * half, 0);
  b[0] = static_cast<uint8_t>(txc.size() & 0xFF);
  b[1] = static_cast<uint8_t>(txc.size() >> 8);
  std::copy(txc.begin(), txc.end(), b.begin() + 2);
  std::copy(pos.begin(), pos.end(), b.begin() + 2 + static_cast<std::ptrdiff_t>(txc.size()));
  std::copy(picks.begin(), picks.end(),
            b.begin() + 2 + static_cast<std::ptrdiff_t>(txc.size() + half));
  return b;
}

}  // namespace

bool WriteLayoutSeeds(const std::string& dir) {
  const Bytes txc = WriteTxcTable({{100, 40, 164, 72, 32, 16}, {0, 0, 1, 1, 0, 0}, {2, 2, 28, 33, 0, 31}});
  const Bytes pos = WritePosTxcTable({{200, 120}, {0, 0}, {600, 400}});
  const Bytes picks = {0, 0, 0, 1, 2, 1, 3, 3, 0, 2, 1, 2, 0xFF, 0, 0};
  bool ok = PutSeed(dir, "layouttables", "three_labels", LayoutInput(txc, pos, picks)) &&
            PutSeed(dir, "layouttables", "count_past_block",
                    LayoutInput(BreakTxcTable(txc, TxcFault::kCountPastBlock), pos, picks)) &&
            PutSeed(dir, "layouttables", "negative_count",
                    LayoutInput(txc, BreakTxcTable(pos, TxcFault::kNegativeCount), picks));
  // Scene inputs: form, frames, tracks, pool size, then the pool and the
  // tracks, then the players' picks.
  auto scene = [](uint8_t form, uint8_t frames, uint8_t tracks, uint8_t pool) {
    Bytes b(4, 0);
    b[0] = form;
    b[1] = frames;
    b[2] = tracks;
    b[3] = pool;
    // Odd forms use 4-byte pool values and three indices per key, even forms 12-byte values and
    // four indices.
    const std::size_t value = form & 1 ? 4 : 12;
    const std::size_t key = form & 1 ? 6 : 8;
    for (std::size_t i = 0; i < pool * value; ++i) b.push_back(static_cast<uint8_t>(i * 7));
    for (std::size_t t = 0; t < tracks; ++t) {
      for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t k = 0; k < key / 2; ++k) {
          // The modulo keeps each index inside the pool, so pool must not be 0 here. With a pool
          // of 20, frame 19 of an odd form gets 19, 0, 1, each stored low byte first.
          b.push_back(static_cast<uint8_t>((f + k) % pool));
          b.push_back(0);
        }
      }
    }
    for (uint8_t pick : {0, 1, 2, 1, 3, 0, 1, 2, 1, 4, 0, 1}) b.push_back(pick);
    return b;
  };
  ok = ok && PutSeed(dir, "scenetables", "compact_35", scene(1, 35, 2, 20)) &&
       PutSeed(dir, "scenetables", "float_24", scene(0, 24, 3, 10)) &&
       PutSeed(dir, "scenetables", "one_frame", scene(1, 1, 1, 3));
  return ok;
}

}  // namespace tools
