#pragma once
// Writer of the sound driver's data file "SOUND.DAT" (format in
// src/platform/sound/sounddata.h and docs/sound.md), the sample disc's sound
// content, and the seeds of the sound data fuzz target.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

using SoundBytes = std::vector<uint8_t>;
using Pcm = std::vector<int16_t>;

struct SoundBankSound {
  uint16_t number = 0;  // 0..0x3FF
  Pcm pcm;
  bool loop = false;
  uint32_t loopStart = 0;
};

// Collects banks, voices and music and lays them out: header, directory,
// then each entry at the next sector boundary in the order added.
class SoundDataWriter {
 public:
  explicit SoundDataWriter(uint32_t rate = 22050) : m_rate(rate) {}
  SoundDataWriter& AddBank(uint16_t number, const std::vector<SoundBankSound>& sounds);
  SoundDataWriter& AddVoice(uint16_t number, const Pcm& pcm);
  // loopStart in samples, or 0xFFFFFFFF for a track that plays once.
  SoundDataWriter& AddMusic(uint16_t number, const Pcm& pcm, uint32_t loopStart);
  SoundBytes Build() const;

  // One bank image on its own (tests patch fields of it).
  static SoundBytes BankImage(uint16_t number, const std::vector<SoundBankSound>& sounds);

 private:
  struct Item {
    uint16_t kind;
    uint16_t number;
    uint32_t loopStart;
    SoundBytes data;
  };
  uint32_t m_rate;
  std::vector<Item> m_items;
};

// A tone of `samples` samples: a triangle wave of `period` samples and peak
// `amplitude`, faded in and out over 64 samples. Integer arithmetic only, so
// every build writes the same bytes.
Pcm Tone(uint32_t samples, uint32_t period, int16_t amplitude);

// The sample disc's sound data, at 22,050 Hz: banks 0 (resident: the sounds
// the engine's first load brings in) to 5, each of four short effects
// numbered bank × 16 + 0..3 and a looping sound bank × 16 + 15 (the boat
// engine 0x00F in bank 0, a lake ambience for surround sources in the
// others), bank 0 also the interface's cancel sound 0x03E; the angler's
// calls 0x4067..0x4098 in bank 2; his calls 0xD000..0xD00F, the lure's
// retrieve loops 0x016, 0x017, 0x01E and one-shots, and the lake's two
// closing sounds 0x055, 0x056 in bank 3 (the fishing scene loads banks 2
// and 3); voices 0..7 of about half a second; music 0..3, a few seconds
// each, 0 and 1 looping. Its disc path is kSampleSoundDataPath.
inline constexpr char kSampleSoundDataPath[] = "\\PIKRA\\SOUND\\SOUND.DAT";
SoundBytes SampleSoundData();

// Seeds for fuzz/sounddata.cpp: (name, bytes).
std::vector<std::pair<std::string, SoundBytes>> SoundDataSeeds();
// Writes them as DIR/sounddata/<name>. False when a file cannot be written.
bool WriteSoundDataSeeds(const std::string& dir);

}  // namespace tools
