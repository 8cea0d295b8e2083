#pragma once
// Our own writer of movie program streams (docs/movies.md): MPEG-2 pack
// headers, a system header in the first pack, one PES packet per pack,
// video in stream 0xE0 and PCM in private stream 1 under sub-stream 0xA0
// with its 4-byte sub-header, and the program end code. The sound stream
// begins with the 40-byte header the player's sound decoder collects.
//
// Broken variants for tests and fuzz seeds come from the same writer, so
// each shows one fault in an otherwise good stream.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

constexpr int kPssPcmRate = 48000;       // 16-bit stereo
constexpr int kPssPcmHeaderBytes = 40;   // "SShd" record and "SSbd" record
constexpr int kPssVideoPayload = 2016;   // video bytes per packet at most
constexpr int kPssPcmPayload = 2012;     // sound bytes per packet at most

struct PssInput {
  std::vector<uint8_t> video;               // the elementary stream
  std::vector<std::size_t> pictureStarts;   // where each picture starts in it
  std::vector<uint8_t> pcm;                 // the sound stream, header first (may be empty)
};

enum class PssFault {
  kNone,
  kNoVideo,            // the video packets left out
  kZeroVideoPacket,    // an empty video packet before the first
  kShortPcmPacket,     // a PCM packet with its sub-header and nothing else
  kBadPesHeader,       // the second packet's header length runs past it
  kTruncated,          // cut in the middle of the last packet
  kGarbageTail,        // bytes that are no start code after the second packet
  kHugePcmPacket,      // a first PCM packet of 60,000 sound bytes, more than the sound ring
};

// The 40-byte sound stream header followed by `body` (16-bit stereo PCM).
std::vector<uint8_t> PcmStream(const std::vector<uint8_t>& body);
// `bytes` bytes of a 16-bit stereo sine tone of `hz` at kPssPcmRate.
std::vector<uint8_t> PcmTone(std::size_t bytes, int hz);

std::vector<uint8_t> WritePss(const PssInput& in, PssFault fault = PssFault::kNone);

// A small stream for tests and seeds: `pictures` fake pictures (picture
// start codes and counted filler) of `pictureBytes` each, and `pcmBytes`
// of tone after the sound header (no sound when 0).
PssInput FakePssInput(int pictures, int pictureBytes, int pcmBytes);

// Fuzz seeds under dir/mpegdemux/: the good stream and each broken one,
// behind the four bytes that choose the fuzz target's ring.
bool WritePssSeeds(const std::string& dir);

}  // namespace tools
