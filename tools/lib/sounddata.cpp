#include "lib/sounddata.h"

#include <filesystem>
#include <fstream>

#include "lib/bytes.h"
#include "platform/sound/sounddata.h"

namespace tools {
namespace {

namespace sd = platform::sounddata;

void PutText(SoundBytes& b, std::size_t off, const char* text) {
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    if (b.size() <= off + i) b.resize(off + i + 1, 0);
    b[off + i] = static_cast<uint8_t>(text[i]);
  }
}

SoundBytes PcmBytes(const Pcm& pcm) {
  SoundBytes b(pcm.size() * 2);
  for (std::size_t i = 0; i < pcm.size(); ++i) PutU16(b, 2 * i, static_cast<uint16_t>(pcm[i]));
  return b;
}

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

SoundDataWriter& SoundDataWriter::AddBank(uint16_t number, const std::vector<SoundBankSound>& sounds) {
  m_items.push_back({sd::kBank, number, sd::kNoLoop, BankImage(number, sounds)});
  return *this;
}

SoundDataWriter& SoundDataWriter::AddVoice(uint16_t number, const Pcm& pcm) {
  m_items.push_back({sd::kVoice, number, sd::kNoLoop, PcmBytes(pcm)});
  return *this;
}

SoundDataWriter& SoundDataWriter::AddMusic(uint16_t number, const Pcm& pcm, uint32_t loopStart) {
  m_items.push_back({sd::kMusic, number, loopStart, PcmBytes(pcm)});
  return *this;
}

SoundBytes SoundDataWriter::BankImage(uint16_t number, const std::vector<SoundBankSound>& sounds) {
  SoundBytes b;
  PutText(b, 0, "BANK");
  PutU32(b, 4, number);
  PutU32(b, 8, static_cast<uint32_t>(sounds.size()));
  std::size_t data = sd::kBankHeaderSize + sd::kBankSoundSize * sounds.size();
  b.resize(data, 0);
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    const SoundBankSound& s = sounds[i];
    std::size_t at = sd::kBankHeaderSize + sd::kBankSoundSize * i;
    PutU16(b, at, s.number);
    PutU16(b, at + 2, s.loop ? sd::kFlagLoop : 0);
    PutU32(b, at + 4, static_cast<uint32_t>(b.size()));
    PutU32(b, at + 8, static_cast<uint32_t>(s.pcm.size()));
    PutU32(b, at + 12, s.loop ? s.loopStart : 0);
    SoundBytes pcm = PcmBytes(s.pcm);
    b.insert(b.end(), pcm.begin(), pcm.end());
  }
  PutU32(b, 12, static_cast<uint32_t>(b.size()));
  return b;
}

SoundBytes SoundDataWriter::Build() const {
  std::size_t dirEnd = sd::DirectoryBytes(static_cast<uint32_t>(m_items.size()));
  SoundBytes out(RoundUp(dirEnd, sd::kSectorSize), 0);
  PutText(out, 0, "SDAT");
  PutU32(out, 4, sd::kVersion);
  PutU32(out, 8, m_rate);
  PutU32(out, 12, static_cast<uint32_t>(m_items.size()));
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    const Item& it = m_items[i];
    std::size_t at = sd::kHeaderSize + sd::kEntrySize * i;
    PutU16(out, at, it.kind);
    PutU16(out, at + 2, it.number);
    PutU32(out, at + 4, static_cast<uint32_t>(out.size()));
    PutU32(out, at + 8, static_cast<uint32_t>(it.data.size()));
    PutU32(out, at + 12, it.loopStart);
    out.insert(out.end(), it.data.begin(), it.data.end());
    out.resize(RoundUp(out.size(), sd::kSectorSize), 0);
  }
  PutU32(out, 16, static_cast<uint32_t>(out.size()));
  return out;
}

Pcm Tone(uint32_t samples, uint32_t period, int16_t amplitude) {
  Pcm pcm(samples);
  if (period < 4) period = 4;
  const int64_t quarter = period / 4;
  for (uint32_t i = 0; i < samples; ++i) {
    // Triangle: rises over the first half period, falls over the second.
    int64_t phase = i % period;
    int64_t tri = phase < period / 2 ? phase - quarter : (period - phase) - quarter;  // -q..+q
    int64_t v = tri * amplitude / (quarter > 0 ? quarter : 1);
    uint32_t edge = i < samples - 1 - i ? i : samples - 1 - i;
    if (edge < 64) v = v * edge / 64;
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    pcm[i] = static_cast<int16_t>(v);
  }
  return pcm;
}

namespace {

// A deterministic noise source (the engine's own generator's constants).
struct Noise {
  uint32_t seed;
  int32_t Next() {
    seed = seed * 1566083941u + 1u;
    return static_cast<int32_t>(seed >> 16) - 32768;  // -32768..32767
  }
};

int64_t Clamp16(int64_t v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : v); }

// A triangle of phase p (0..65535 a period), -32768..32767.
int64_t Tri(uint32_t p) {
  p &= 0xFFFFu;
  return p < 0x8000u ? static_cast<int64_t>(p) * 2 - 32768 : (0xFFFF - static_cast<int64_t>(p)) * 2 - 32768;
}

// The angler's voice: a voiced call of `samples` samples, its pitch (Hz ×
// 16) gliding from `from` to `to`, the fundamental and two harmonics
// weighted by `vowel` so different calls have different colours, with a
// quick rise and a long fall like a shout.
Pcm Voice(uint32_t rate, uint32_t samples, uint32_t from, uint32_t to, uint32_t vowel) {
  Pcm pcm(samples);
  uint32_t phase = 0;
  const int64_t w2 = 6 + vowel % 5, w3 = 2 + vowel % 7;
  for (uint32_t i = 0; i < samples; ++i) {
    const uint64_t pitch16 = from + (static_cast<int64_t>(to) - from) * static_cast<int64_t>(i) / samples;
    phase += static_cast<uint32_t>(pitch16 * 65536 / 16 / rate);
    int64_t v = (Tri(phase) * 10 + Tri(phase * 2) * w2 + Tri(phase * 3) * w3) / (10 + w2 + w3);
    const uint32_t attack = samples / 10 + 1;
    const int64_t env = i < attack ? 256 * i / attack : 256 * (samples - i) / (samples - attack + 1);
    pcm[i] = static_cast<int16_t>(Clamp16(v * env / 256 * 3 / 4));
  }
  return pcm;
}

// The crankbait's rattle: a click of decaying noise every `gap` samples.
Pcm Rattle(uint32_t samples, uint32_t gap) {
  Pcm pcm(samples);
  Noise n{0x5EED0016u};
  for (uint32_t i = 0; i < samples; ++i) {
    const uint32_t k = i % gap;
    const int64_t env = k < 400 ? 400 - k : 0;
    pcm[i] = static_cast<int16_t>(Clamp16(n.Next() * env / 400 / 2));
  }
  return pcm;
}

// The buzz bait's blades: a buzzy clipped wave that flutters in loudness.
Pcm Buzz(uint32_t rate, uint32_t samples, uint32_t hz, uint32_t flutterHz) {
  Pcm pcm(samples);
  for (uint32_t i = 0; i < samples; ++i) {
    const uint32_t p = static_cast<uint32_t>(static_cast<uint64_t>(i) * hz * 65536 / rate);
    const uint32_t f = static_cast<uint32_t>(static_cast<uint64_t>(i) * flutterHz * 65536 / rate);
    const int64_t clipped = Clamp16(Tri(p) * 3) / 2;
    const int64_t env = 160 + (Tri(f) + 32768) * 96 / 65536;  // 160..256
    pcm[i] = static_cast<int16_t>(clipped * env / 256 / 2);
  }
  return pcm;
}

// A struck sound of `samples` samples: a triangle whose pitch (Hz) glides
// from `fromHz` to `toHz`, a second one `ratio16`/16 times higher for a
// metallic ring (0 for none), and `noise`/256 of noise for the hit itself,
// under a two-millisecond rise and a fall to silence at the end.
Pcm Struck(uint32_t rate, uint32_t samples, uint32_t fromHz, uint32_t toHz, uint32_t ratio16, uint32_t noise,
           uint32_t seed) {
  Pcm pcm(samples);
  Noise n{seed};
  uint32_t phase = 0, phase2 = 0;
  const uint32_t attack = rate / 500 + 1;
  for (uint32_t i = 0; i < samples; ++i) {
    const uint64_t hz = fromHz + (static_cast<int64_t>(toHz) - fromHz) * static_cast<int64_t>(i) / samples;
    phase += static_cast<uint32_t>(hz * 65536 / rate);
    phase2 += static_cast<uint32_t>(hz * ratio16 * 65536 / 16 / rate);
    int64_t v = ratio16 != 0 ? (Tri(phase) * 2 + Tri(phase2)) / 3 : Tri(phase);
    v = (v * (256 - noise) + n.Next() * static_cast<int64_t>(noise)) / 256;
    // The rise, then a fall that is steep at first: the square of what is left.
    const int64_t left = samples - i;
    const int64_t env = i < attack ? 256 * i / attack : 256 * left * left / (static_cast<int64_t>(samples) * samples);
    pcm[i] = static_cast<int16_t>(Clamp16(v * env / 256 * 3 / 4));
  }
  return pcm;
}

// The sample disc's additions for the lure and the angler, in banks 2 and
// 3 (the fishing banks): the angler's calls 0x4067..0x4098 in bank 2; his
// calls 0xD000..0xD00F, the lure's retrieve loops (0x016 crankbait rattle,
// 0x017 spinner blade, 0x01E buzz and surface blades) and its one-shot
// effects, played positioned (0x1000 class) where the lure is, in bank 3:
// 0x014 a knock on cover, 0x015 a tick on the bottom, 0x018..0x01A the
// popper's three pops, 0x04D a falling spinner's blade clinking, and the
// lake's two closing sounds 0x055 and 0x056. Every
// loop's length is whole periods of its tone, so it wraps without a
// click; the one-shots end by themselves.
void AddLureAndAnglerSounds(uint32_t rate, uint16_t bank, std::vector<SoundBankSound>& sounds) {
  if (bank == 2) {
    for (uint16_t id = 0x4067; id <= 0x4098; ++id) {
      const uint32_t k = id - 0x4067u;
      SoundBankSound s;
      s.number = id;
      // Men's calls low (about 110..150 Hz), the second half higher.
      const uint32_t base = (k < 25 ? 110u : 190u) + 8u * (k % 5);
      s.pcm = Voice(rate, rate * (12 + k % 6) / 100, base * 16 * 5 / 4, base * 16, k);
      sounds.push_back(std::move(s));
    }
  } else if (bank == 3) {
    for (uint16_t id = 0xD000; id <= 0xD00F; ++id) {
      const uint32_t k = id - 0xD000u;
      SoundBankSound s;
      s.number = id;
      const uint32_t base = 120u + 12u * (k % 8);
      s.pcm = Voice(rate, rate * (15 + k % 4) / 100, base * 16, base * 16 * 3 / 2, k + 3);
      sounds.push_back(std::move(s));
    }
    SoundBankSound rattle{0x016, Rattle(rate / 20 * 10, rate / 20), true, 0};
    SoundBankSound blade{0x017, Buzz(rate, rate / 2, 600, 12), true, 0};
    SoundBankSound buzz{0x01E, Buzz(rate, rate / 2, 90, 8), true, 0};
    for (SoundBankSound* s : {&rattle, &blade, &buzz}) sounds.push_back(std::move(*s));
    sounds.push_back({0x014, Struck(rate, rate * 12 / 100, 220, 150, 0, 96, 0x5EED0014u), false, 0});
    sounds.push_back({0x015, Struck(rate, rate * 6 / 100, 900, 700, 0, 160, 0x5EED0015u), false, 0});
    for (uint16_t k = 0; k < 3; ++k) {
      // Pops: a deep gulp falling in pitch, each a little higher.
      const uint32_t hz = 520u + 110u * k;
      sounds.push_back({static_cast<uint16_t>(0x018 + k), Struck(rate, rate * 16 / 100, hz, hz * 2 / 5, 0, 48,
                                                                 0x5EED0018u + k),
                        false, 0});
    }
    sounds.push_back({0x04D, Struck(rate, rate * 22 / 100, 2100, 2000, 25, 24, 0x5EED004Du), false, 0});
    // The two sounds the lake's surround sound sends as it ends (0x1056,
    // then 0x1055): a wave slapping the hull and the water settling.
    sounds.push_back({0x055, Struck(rate, rate * 30 / 100, 140, 90, 0, 200, 0x5EED0055u), false, 0});
    sounds.push_back({0x056, Struck(rate, rate * 24 / 100, 320, 180, 0, 230, 0x5EED0056u), false, 0});
  }
}

}  // namespace

SoundBytes SampleSoundData() {
  constexpr uint32_t kRate = 22050;
  SoundDataWriter w(kRate);
  for (uint16_t bank = 0; bank < 6; ++bank) {
    std::vector<SoundBankSound> sounds;
    for (uint16_t i = 0; i < 4; ++i) {
      SoundBankSound s;
      s.number = static_cast<uint16_t>(bank * 16 + i);
      // A quarter of a second and up, a different pitch per sound.
      s.pcm = Tone(kRate / 4 + 1000u * i, 40u + 8u * bank + 4u * i, 12000);
      sounds.push_back(std::move(s));
    }
    // A loop: the boat engine in bank 0, a lake ambience in the others.
    SoundBankSound loop;
    loop.number = static_cast<uint16_t>(bank * 16 + 15);
    loop.pcm = Tone(kRate / 2, 96u + 12u * bank, 9000);
    loop.loop = true;
    loop.loopStart = 128;
    sounds.push_back(std::move(loop));
    // The resident bank also holds the interface's delete or cancel sound
    // (0x103E; its key and cursor sounds are 0x000 and 0x001): a quick
    // falling blip.
    if (bank == 0) sounds.push_back({0x03E, Struck(kRate, kRate / 10, 880, 440, 0, 0, 0x5EED003Eu), false, 0});
    AddLureAndAnglerSounds(kRate, bank, sounds);
    w.AddBank(bank, sounds);
  }
  for (uint16_t v = 0; v < 8; ++v) w.AddVoice(v, Tone(kRate / 2 + 512u * v, 60u + 6u * v, 14000));
  for (uint16_t m = 0; m < 4; ++m) {
    uint32_t samples = kRate * (3 + m);
    w.AddMusic(m, Tone(samples, 100u + 20u * m, 8000), m < 2 ? kRate / 2 : sd::kNoLoop);
  }
  return w.Build();
}

std::vector<std::pair<std::string, SoundBytes>> SoundDataSeeds() {
  std::vector<std::pair<std::string, SoundBytes>> seeds;
  // The fuzz input is one byte selecting what to parse, then the bytes (see
  // fuzz/sounddata.cpp): 0 the directory; 1 a bank image, after one byte
  // giving the bank number its directory entry names.
  auto with = [](std::initializer_list<uint8_t> prefix, const SoundBytes& body) {
    SoundBytes b(prefix);
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  SoundBytes sample = SampleSoundData();
  uint32_t entries = static_cast<uint32_t>(sample[12] | sample[13] << 8);
  SoundBytes directory(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(sd::DirectoryBytes(entries)));
  seeds.emplace_back("sample_directory", with({0}, directory));
  SoundBytes small = SoundDataWriter(8000).AddVoice(1, Tone(100, 10, 100)).Build();
  seeds.emplace_back("one_voice", with({0}, SoundBytes(small.begin(), small.begin() + 80)));
  SoundBankSound a{3, Tone(50, 8, 1000), false, 0};
  SoundBankSound b{7, Tone(40, 8, 1000), true, 5};
  seeds.emplace_back("bank", with({1, 2}, SoundDataWriter::BankImage(2, {a, b})));
  return seeds;
}

bool WriteSoundDataSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = fs::path(dir) / "sounddata";
  fs::create_directories(base, ec);
  for (const auto& [name, bytes] : SoundDataSeeds()) {
    std::ofstream f(base / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) return false;
  }
  return true;
}

}  // namespace tools
