/*
 * Multiplexes a video stream and a PCM sound stream into one byte vector, and can spoil the result
 * in chosen ways. The small helpers append fields, headers and packets to the end of a caller's
 * vector; WritePss drives them, picking video or sound for each pack by the share of each stream
 * already written. FakePssInput builds a matching input, and WritePssSeeds runs it through
 * WritePss once per seed and saves the results.
 */
#include "lib/psswriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tools {
namespace {

constexpr int64_t kTicksPerSecond = 90000;
constexpr int64_t kTicksPerPicture = 3003;  // 29.97 pictures a second
// Three picture periods (3 * 3003), the common starting time of both streams.
constexpr int64_t kFirstPts = 9009;

void Be16(std::vector<uint8_t>* o, int v) {
  o->push_back(static_cast<uint8_t>(v >> 8));
  o->push_back(static_cast<uint8_t>(v));
}

void Le32(std::vector<uint8_t>* o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Appends n bytes (resize and copy: gcc 12 misreads range inserts here).
void Append(std::vector<uint8_t>* o, const uint8_t* p, std::size_t n) {
  // Pes passes null pointers with zero lengths, and memcpy must not be given a null pointer.
  if (n == 0) return;
  const std::size_t at = o->size();
  o->resize(at + n);
  std::memcpy(o->data() + at, p, n);
}

void StartCode(std::vector<uint8_t>* o, int id) {
  const uint8_t code[4] = {0x00, 0x00, 0x01, static_cast<uint8_t>(id)};
  Append(o, code, 4);
}

// MPEG-2 pack header, no stuffing: system clock reference and a mux rate.
void PackHeader(std::vector<uint8_t>* o, int64_t scr) {
  StartCode(o, 0xBA);
  // The 33-bit clock is spread over five bytes with marker bits (0x04) in between: bits 32-30 and
  // 29-28 here, then 27-20, then 19-15 and 14-13, then 12-5, then 4-0.
  o->push_back(static_cast<uint8_t>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03)));
  o->push_back(static_cast<uint8_t>(scr >> 20));
  o->push_back(static_cast<uint8_t>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03)));
  o->push_back(static_cast<uint8_t>(scr >> 5));
  o->push_back(static_cast<uint8_t>(((scr << 3) & 0xF8) | 0x04));  // extension 0
  o->push_back(0x01);
  constexpr int kMuxRate = 25200;  // 50-byte units a second
  o->push_back(static_cast<uint8_t>(kMuxRate >> 14));
  o->push_back(static_cast<uint8_t>(kMuxRate >> 6));
  o->push_back(static_cast<uint8_t>(((kMuxRate << 2) & 0xFC) | 0x03));
  o->push_back(0xF8);  // reserved, no stuffing
}

void SystemHeader(std::vector<uint8_t>* o) {
  StartCode(o, 0xBB);
  const uint8_t body[] = {0x80, 0xC4, 0xE1,   // rate bound
                          0x04,               // audio bound 1, fixed 0, CSPS 0
                          0xE1,               // locks, video bound 1
                          0xFF,               // no restriction, reserved
                          0xE0, 0xE0, 0xE8,   // video 0: buffer 232 KB
                          0xBD, 0xE0, 0x20};  // private 1: buffer 32 KB
  Be16(o, sizeof body);
  Append(o, body, sizeof body);
}

void TimeStamp(std::vector<uint8_t>* o, int prefix, int64_t ts) {
  // Splits 33 bits into 3, 15 and 15, each part closed by a 1 bit, with the prefix on top. Prefix
  // 2 and time 9009 give 21 00 01 46 63 in hex.
  o->push_back(static_cast<uint8_t>((prefix << 4) | ((ts >> 29) & 0x0E) | 1));
  o->push_back(static_cast<uint8_t>(ts >> 22));
  o->push_back(static_cast<uint8_t>(((ts >> 14) & 0xFE) | 1));
  o->push_back(static_cast<uint8_t>(ts >> 7));
  o->push_back(static_cast<uint8_t>(((ts << 1) & 0xFE) | 1));
}

// One PES packet: MPEG-2 header with an optional presentation time.
void Pes(std::vector<uint8_t>* o, int id, int64_t pts, const uint8_t* sub, int subLen,
         const uint8_t* data, int len) {
  const int headerLen = pts >= 0 ? 5 : 0;
  StartCode(o, id);
  // Counts what follows the length field, which has only 16 bits, so the sum must stay below
  // 65,536. A full sound packet gives 3 + 5 + 4 + 2012 = 2024, the same as a full timed video
  // packet, 3 + 5 + 2016.
  Be16(o, 3 + headerLen + subLen + len);
  o->push_back(0x81);  // MPEG-2 marker, original
  o->push_back(pts >= 0 ? 0x80 : 0x00);
  o->push_back(static_cast<uint8_t>(headerLen));
  if (pts >= 0) TimeStamp(o, 2, pts);
  Append(o, sub, static_cast<std::size_t>(subLen));
  Append(o, data, static_cast<std::size_t>(len));
}

const uint8_t kPcmSubHeader[4] = {0xA0, 0x00, 0x00, 0x00};

}  // namespace

std::vector<uint8_t> PcmStream(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> o;
  Append(&o, reinterpret_cast<const uint8_t*>("SShd"), 4);
  // Six 4-byte fields follow, 6 * 4 = 24; both tags and both sizes bring the header to 40.
  Le32(&o, 24);                 // size of the rest of the record
  Le32(&o, 1);                  // type: 16-bit PCM
  Le32(&o, kPssPcmRate);
  Le32(&o, 2);                  // channels
  Le32(&o, 512);                // interleave
  Le32(&o, 0);                  // loop start, loop end
  Le32(&o, 0);
  Append(&o, reinterpret_cast<const uint8_t*>("SSbd"), 4);
  Le32(&o, static_cast<uint32_t>(body.size()));
  Append(&o, body.data(), body.size());
  return o;
}

std::vector<uint8_t> PcmTone(std::size_t bytes, int hz) {
  // Rounds down to whole 4-byte stereo frames, so 4099 gives 4096.
  std::vector<uint8_t> o(bytes & ~std::size_t{3});
  const double step = 2.0 * 3.14159265358979 * hz / kPssPcmRate;
  for (std::size_t i = 0; i + 4 <= o.size(); i += 4) {
    const auto s = static_cast<int16_t>(std::lround(8000.0 * std::sin(step * static_cast<double>(i / 4))));
    const auto u = static_cast<uint16_t>(s);
    o[i] = o[i + 2] = static_cast<uint8_t>(u);
    o[i + 1] = o[i + 3] = static_cast<uint8_t>(u >> 8);
  }
  return o;
}

std::vector<uint8_t> WritePss(const PssInput& in, PssFault fault) {
  std::vector<uint8_t> o;
  const std::size_t videoLen = fault == PssFault::kNoVideo ? 0 : in.video.size();
  const std::size_t pcmLen = in.pcm.size();
  std::size_t v = 0;
  std::size_t p = 0;
  std::size_t picture = 0;
  int64_t scr = 0;
  int packets = 0;
  bool first = true;
  std::size_t lastPack = 0;
  // Runs before each packet. It notes where the pack begins for the truncation at the end, steps
  // the clock by a fixed 600 ticks, and puts the system header in whichever pack comes first, a
  // fault's extra pack included.
  auto pack = [&] {
    lastPack = o.size();
    PackHeader(&o, scr);
    scr += 600;
    if (first) SystemHeader(&o);
    first = false;
  };
  if (fault == PssFault::kZeroVideoPacket) {
    pack();
    Pes(&o, 0xE0, -1, nullptr, 0, nullptr, 0);
  }
  if (fault == PssFault::kShortPcmPacket) {
    pack();
    Pes(&o, 0xBD, -1, kPcmSubHeader, 4, nullptr, 0);
  }
  if (fault == PssFault::kHugePcmPacket) {
    pack();
    const std::vector<uint8_t> sound(60000, 0);
    Pes(&o, 0xBD, -1, kPcmSubHeader, 4, sound.data(), static_cast<int>(sound.size()));
  }
  // Ties go to sound, so it leads when both streams are present. The length tests come before the
  // shares, which keeps a zero length out of the divisions. With 7508 video and 5040 sound bytes
  // the order begins sound, video, video, sound.
  while (v < videoLen || p < pcmLen) {
    // Sound keeps pace with the video, by share of each stream written.
    const bool sound = p < pcmLen && (v >= videoLen || static_cast<double>(p) / static_cast<double>(pcmLen) <=
                                                           static_cast<double>(v) / static_cast<double>(videoLen));
    pack();
    const std::size_t pes = o.size();
    if (sound) {
      const int n = static_cast<int>(std::min<std::size_t>(kPssPcmPayload, pcmLen - p));
      // Four bytes make one stereo frame, so p = 2012 gives 9009 + 2012 * 90000 / 192000 = 9952.
      const int64_t pts = kFirstPts + static_cast<int64_t>(p) * kTicksPerSecond / (kPssPcmRate * 4);
      Pes(&o, 0xBD, pts, kPcmSubHeader, 4, in.pcm.data() + p, n);
      p += static_cast<std::size_t>(n);
    } else {
      const int n = static_cast<int>(std::min<std::size_t>(kPssVideoPayload, videoLen - v));
      // Stays -1, meaning no time, when no picture starts in the packet. With pictures at 4, 2504
      // and 5004, the packet from 2016 holds picture 1 and gets 9009 + 3003 = 12012; the one from
      // 6048 gets none.
      int64_t pts = -1;
      // The time of the first picture that starts in this packet.
      while (picture < in.pictureStarts.size() && in.pictureStarts[picture] < v) ++picture;
      if (picture < in.pictureStarts.size() && in.pictureStarts[picture] < v + static_cast<std::size_t>(n)) {
        pts = kFirstPts + static_cast<int64_t>(picture) * kTicksPerPicture;
      }
      Pes(&o, 0xE0, pts, nullptr, 0, in.video.data() + v, n);
      v += static_cast<std::size_t>(n);
    }
    // Offset 6 follows the start code and length, where Pes put 0x81. Only this loop's packets are
    // counted, so 1 means its second.
    if (fault == PssFault::kBadPesHeader && packets == 1) o[pes + 6] = 0x0F;  // MPEG-1 style
    ++packets;
    if (fault == PssFault::kGarbageTail && packets == 2) {
      const uint8_t garbage[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
      Append(&o, garbage, sizeof garbage);
    }
  }
  StartCode(&o, 0xB9);
  // The end code's four bytes come off before halving, so the cut falls inside the last pack.
  if (fault == PssFault::kTruncated) {
    // Cut the program end and half of the last pack.
    o.resize(lastPack + (o.size() - 4 - lastPack) / 2);
  }
  return o;
}

PssInput FakePssInput(int pictures, int pictureBytes, int pcmBytes) {
  PssInput in;
  StartCode(&in.video, 0xB3);  // a sequence header's start code
  for (int i = 0; i < pictures; ++i) {
    in.pictureStarts.push_back(in.video.size());
    StartCode(&in.video, 0x00);
    // The picture's size includes its start code, hence k from 4. The high bit keeps the filler
    // from forming a 00 00 01 prefix.
    for (int k = 4; k < pictureBytes; ++k) in.video.push_back(static_cast<uint8_t>(0x80 | ((i + k) & 0x7F)));
  }
  StartCode(&in.video, 0xB7);
  if (pcmBytes > 0) in.pcm = PcmStream(PcmTone(static_cast<std::size_t>(pcmBytes), 440));
  return in;
}

bool WritePssSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path to = fs::path(dir) / "mpegdemux";
  fs::create_directories(to, ec);
  // One input serves all the seeds, so they differ only in ring bytes and fault.
  const PssInput in = FakePssInput(3, 2500, 5000);
  const struct {
    const char* name;
    PssFault fault;
    uint8_t ring[4];
  } seeds[] = {
      {"good_big_ring", PssFault::kNone, {0xFF, 0xFF, 0, 0xFF}},
      {"good_small_ring", PssFault::kNone, {0x00, 0x10, 0x31, 0x07}},
      {"no_video", PssFault::kNoVideo, {0x00, 0x20, 0x05, 0x40}},
      {"zero_video_packet", PssFault::kZeroVideoPacket, {0x00, 0x20, 0x05, 0x40}},
      {"short_pcm_packet", PssFault::kShortPcmPacket, {0x00, 0x20, 0x05, 0x40}},
      {"bad_pes_header", PssFault::kBadPesHeader, {0x00, 0x20, 0x05, 0x40}},
      {"truncated", PssFault::kTruncated, {0x00, 0x20, 0x05, 0x40}},
      {"garbage_tail", PssFault::kGarbageTail, {0x00, 0x20, 0x05, 0x40}},
  };
  for (const auto& seed : seeds) {
    std::vector<uint8_t> bytes(seed.ring, seed.ring + 4);
    const std::vector<uint8_t> pss = WritePss(in, seed.fault);
    bytes.insert(bytes.end(), pss.begin(), pss.end());
    std::ofstream f(to / seed.name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) return false;
  }
  return true;
}

}  // namespace tools
