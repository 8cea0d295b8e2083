// The sound data format: what the writer lays out reads back, and every
// broken field is refused with a message naming it.
#include "platform/sound/sounddata.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/sounddata.h"

namespace {

namespace sd = platform::sounddata;
using tools::SoundBytes;

// Stores v low byte first over four existing bytes. The buffer does not grow, so off + 4 must not
// exceed its size.
void Put32(SoundBytes& b, std::size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(SoundBytes& b, std::size_t off, uint16_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(SoundData, TheSampleDataReadsBackEntryByEntryAndSampleBySample) {
  SoundBytes file = tools::SampleSoundData();
  sd::Directory dir;
  std::string error;
  ASSERT_TRUE(sd::ParseDirectory(file, &dir, &error)) << error;
  EXPECT_EQ(dir.rate, 22050u);
  EXPECT_EQ(dir.fileSize, file.size());
  // The file is padded to whole 2048-byte sectors.
  EXPECT_EQ(file.size() % 2048, 0u);
  ASSERT_EQ(dir.entries.size(), 6u + 8u + 4u);
  for (uint16_t b = 0; b < 6; ++b) ASSERT_NE(dir.Find(sd::kBank, b), nullptr);
  for (uint16_t v = 0; v < 8; ++v) ASSERT_NE(dir.Find(sd::kVoice, v), nullptr);
  // Loop starts count samples, not bytes: 22050 / 2 = 11025 is half a second into the track.
  EXPECT_EQ(dir.Find(sd::kMusic, 0)->loopStart, 22050u / 2);
  EXPECT_EQ(dir.Find(sd::kMusic, 3)->loopStart, sd::kNoLoop);
  // Entry sizes count bytes: six seconds of 16-bit mono is 22050 × 6 × 2 = 264600.
  EXPECT_EQ(dir.Find(sd::kMusic, 3)->size, 22050u * 6 * 2);
  EXPECT_EQ(dir.Find(sd::kBank, 6), nullptr);

  // Bank 0: four effects, the looping engine and the interface's cancel
  // sound, their PCM where the records say.
  const sd::Entry& e0 = *dir.Find(sd::kBank, 0);
  sd::Bank bank;
  // ParseBank gets the bank's own bytes, cut out with the directory's offset and size, plus the
  // entry they are checked against.
  ASSERT_TRUE(sd::ParseBank(std::span<const uint8_t>(file).subspan(e0.offset, e0.size), e0, &bank, &error)) << error;
  ASSERT_EQ(bank.sounds.size(), 6u);
  ASSERT_NE(bank.Find(0x03E), nullptr);
  const sd::BankSound* engine = bank.Find(0x00F);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->flags, sd::kFlagLoop);
  EXPECT_EQ(engine->loopStart, 128u);
  // The expected PCM is generated again with the engine sound's length, period and amplitude, so a
  // change to the sample data has to be repeated here.
  tools::Pcm tone = tools::Tone(22050 / 2, 96, 9000);
  ASSERT_EQ(engine->samples, tone.size());
  // A stride of 997 probes 12 of the 11025 samples. 997 mod 96 is 37, which shares no factor with
  // the period, so each probe lands on a different phase of the wave.
  for (uint32_t i = 0; i < tone.size(); i += 997) EXPECT_EQ(bank.Sample(*engine, i), tone[i]) << i;
}

TEST(SoundData, ToneIsATriangleWithFadedEnds) {
  // Period 8, amplitude 800: quarter 2, so the wave steps by 400 a sample.
  tools::Pcm t = tools::Tone(200, 8, 800);
  // The fade-in scales sample i by i/64, so the full-level checks start at 64, which is also a
  // multiple of the period. Sample 36 has phase 4, the peak, and comes out as 800 × 36 / 64 = 450.
  EXPECT_EQ(t[0], 0);                    // faded in
  EXPECT_EQ(t[64 + 2], 0);               // phase 2: the middle of the rise
  EXPECT_EQ(t[64 + 4], 800);             // phase 4: the peak
  EXPECT_EQ(t[64 + 6], 0);
  EXPECT_EQ(t[64 + 0], -800);            // phase 0: the trough
  EXPECT_EQ(t[32 + 4], 800 * 36 / 64);   // a peak inside the fade-in
  // Sample 199 has phase 7, which would be -400 at full level; zero here shows the fade-out.
  EXPECT_EQ(t[199], 0);
}

TEST(SoundData, EveryBrokenFieldIsRefusedWithItsName) {
  // One entry of each kind, since some rules differ by kind: banks have lower number and size
  // limits than streams, and only music may loop.
  const SoundBytes good = tools::SoundDataWriter(8000)
                              .AddBank(1, {{5, tools::Tone(100, 10, 100), true, 10}})
                              .AddVoice(2, tools::Tone(50, 10, 100))
                              .AddMusic(3, tools::Tone(60, 10, 100), 20)
                              .Build();
  // Both outputs may be null. The undamaged file must parse first, or the refusals below would
  // prove nothing about the single change each case makes.
  ASSERT_TRUE(sd::ParseDirectory(good, nullptr, nullptr));
  // Entries follow the 64-byte header at 64, 80 and 96, so the directory ends at 112. Within an
  // entry the kind is at +0, the number at +2, the offset at +4, the size at +8 and the loop start
  // at +12.
  const std::size_t e0 = sd::kHeaderSize, e1 = e0 + sd::kEntrySize, e2 = e1 + sd::kEntrySize;
  struct Case {
    const char* what;
    std::function<void(SoundBytes&)> damage;
    const char* message;
  };
  // Each value breaks one rule while passing the others. The duplicate case turns music 3 into
  // kind 2, number 2, the voice already present. Offset 0 is aligned but lies in the directory,
  // and 0xFFFFF800 is a multiple of 2048 but far past the end. The music has 60 samples, so 59 is
  // the last valid loop start. A voice with loop start 0 counts as looping, because the mark for
  // no loop is kNoLoop, not 0.
  const std::vector<Case> cases = {
      {"short header", [](SoundBytes& b) { b.resize(63); }, "need 64"},
      {"magic", [](SoundBytes& b) { b[0] = 'X'; }, "no \"SDAT\" magic"},
      {"version", [](SoundBytes& b) { Put32(b, 4, 2); }, "version 2"},
      {"rate low", [](SoundBytes& b) { Put32(b, 8, 7999); }, "sample rate 7999"},
      {"rate high", [](SoundBytes& b) { Put32(b, 8, 48001); }, "sample rate 48001"},
      {"no entries", [](SoundBytes& b) { Put32(b, 12, 0); }, "0 entries"},
      {"too many entries", [](SoundBytes& b) { Put32(b, 12, 1025); }, "1025 entries"},
      {"file too small for directory", [](SoundBytes& b) { Put32(b, 16, 100); }, "cannot hold 3 directory entries"},
      {"reserved", [](SoundBytes& b) { b[40] = 1; }, "reserved byte 40"},
      {"directory cut", [](SoundBytes& b) { b.resize(100); }, "need 112"},
      {"kind", [=](SoundBytes& b) { Put16(b, e0, 4); }, "unknown kind 4"},
      {"bank number", [=](SoundBytes& b) { Put16(b, e0 + 2, 64); }, "number 64 above 63"},
      {"stream number", [=](SoundBytes& b) { Put16(b, e1 + 2, 0x1000); }, "number 4096 above 4095"},
      {"duplicate", [=](SoundBytes& b) { Put16(b, e2, 2); Put16(b, e2 + 2, 2); }, "appears twice"},
      {"offset unaligned", [=](SoundBytes& b) { Put32(b, e0 + 4, 2049); }, "offset 2049"},
      {"offset in directory", [=](SoundBytes& b) { Put32(b, e0 + 4, 0); }, "offset 0"},
      {"size zero", [=](SoundBytes& b) { Put32(b, e1 + 8, 0); }, "size 0 outside"},
      {"bank too big", [=](SoundBytes& b) { Put32(b, e0 + 8, 512 * 1024 + 1); }, "outside 1..524288"},
      {"past the end", [=](SoundBytes& b) { Put32(b, e1 + 8, 40000); }, "leave the file"},
      {"offset wraps", [=](SoundBytes& b) { Put32(b, e1 + 4, 0xFFFFF800u); }, "leave the file"},
      {"odd PCM", [=](SoundBytes& b) { Put32(b, e1 + 8, 99); }, "odd PCM size 99"},
      {"loop outside", [=](SoundBytes& b) { Put32(b, e2 + 12, 60); }, "loop start 60"},
      {"voice loops", [=](SoundBytes& b) { Put32(b, e1 + 12, 0); }, "only music loops"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one case's damage out of the next.
    SoundBytes b = good;
    c.damage(b);
    std::string error;
    EXPECT_FALSE(sd::ParseDirectory(b, nullptr, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(SoundData, AFaultyFieldIsNamedWithItsByteInTheFile) {
  const SoundBytes good = tools::SoundDataWriter(8000)
                              .AddBank(1, {{5, tools::Tone(100, 10, 100), true, 10}})
                              .AddVoice(2, tools::Tone(50, 10, 100))
                              .Build();
  sd::Directory dir;
  ASSERT_TRUE(sd::ParseDirectory(good, &dir, nullptr));
  // Copied from the undamaged file, so the bank cases still know where the bank lies and what
  // number and size to expect.
  const sd::Entry bankEntry = *dir.Find(sd::kBank, 1);
  struct Case {
    std::size_t damaged;  // the byte changed
    uint8_t value;
    std::size_t at;  // where the field the message must name starts
    bool bank;
  };
  const std::size_t bank = bankEntry.offset;
  // The position named is the start of the field, not the byte that changed: setting byte 10 to 1
  // adds 65536 to the rate of 8000, giving 73536, and the message must say byte 8.
  const Case cases[] = {
      {10, 1, 8, false},                      // sample rate 65536 Hz too many
      {64 + 16 + 8, 1, 64 + 16 + 8, false},   // entry 1's size: odd
      {64 + 12, 0, 64 + 12, false},           // entry 0, a bank, loops
      {bank + 4, 7, bank + 4, true},          // the bank's own number
      {bank + 16 + 2, 4, bank + 16 + 2, true},  // its sound 0's flags
  };
  for (const Case& c : cases) {
    SoundBytes b = good;
    b[c.damaged] = c.value;
    std::string error;
    if (c.bank) {
      // The parser sees only the bank's bytes here, yet must report positions in the whole file;
      // the entry's offset is what links the two.
      const auto image = std::span<const uint8_t>(b).subspan(bankEntry.offset, bankEntry.size);
      EXPECT_FALSE(sd::ParseBank(image, bankEntry, nullptr, &error));
    } else {
      EXPECT_FALSE(sd::ParseDirectory(b, nullptr, &error));
    }
    EXPECT_NE(error.find("(field at byte " + std::to_string(c.at) + ")"), std::string::npos) << c.at << ": " << error;
  }
}

TEST(SoundData, EveryBrokenBankFieldIsRefusedWithItsName) {
  tools::SoundBankSound a{3, tools::Tone(50, 8, 1000), false, 0};
  tools::SoundBankSound b{7, tools::Tone(40, 8, 1000), true, 5};
  // A bare bank image without a file around it, so the directory entry is filled in by hand below.
  // Its number and size must agree with the image, since ParseBank compares both.
  const SoundBytes good = tools::SoundDataWriter::BankImage(2, {a, b});
  sd::Entry entry;
  entry.kind = sd::kBank;
  entry.number = 2;
  entry.size = static_cast<uint32_t>(good.size());
  sd::Bank bank;
  ASSERT_TRUE(sd::ParseBank(good, entry, &bank, nullptr));
  // Index 39 is the last of sound 7's 40 samples.
  EXPECT_EQ(bank.Sample(*bank.Find(7), 39), b.pcm[39]);
  // The angler's banked voices keep their whole ids.
  for (uint16_t id : {0x4000, 0x4FFF, 0xD000, 0xDFFF}) {
    tools::SoundBankSound v{id, tools::Tone(30, 8, 1000), false, 0};
    const SoundBytes withVoice = tools::SoundDataWriter::BankImage(2, {a, v});
    sd::Entry e = entry;
    e.size = static_cast<uint32_t>(withVoice.size());
    sd::Bank parsed;
    ASSERT_TRUE(sd::ParseBank(withVoice, e, &parsed, nullptr)) << id;
    EXPECT_NE(parsed.Find(id), nullptr) << id;
  }
  // In a sound record the number is at +0, the flags at +2, the data offset at +4, the sample
  // count at +8 and the loop start at +12.
  const std::size_t s0 = sd::kBankHeaderSize, s1 = s0 + sd::kBankSoundSize;
  // The damage may touch the image, the entry or both. The tiny case shrinks both to 8 bytes;
  // otherwise the size comparison would refuse it before the header check.
  struct Case {
    const char* what;
    std::function<void(SoundBytes&, sd::Entry&)> damage;
    const char* message;
  };
  // Sound 1 is last in the image with 40 samples, so a count of 41 runs past the end and a loop
  // start of 40 is one too far. A count of 0x80000001 doubles to 2 in 32-bit arithmetic, so the
  // byte length must not be allowed to wrap, or the sound would seem to fit.
  const std::vector<Case> cases = {
      {"not a bank entry", [](SoundBytes&, sd::Entry& e) { e.kind = sd::kVoice; }, "entry of kind 2"},
      {"short read", [](SoundBytes& x, sd::Entry&) { x.pop_back(); }, "directory says"},
      {"tiny", [](SoundBytes& x, sd::Entry& e) { x.resize(8); e.size = 8; }, "shorter than its header"},
      {"magic", [](SoundBytes& x, sd::Entry&) { x[1] = 'x'; }, "no \"BANK\" magic"},
      {"number", [](SoundBytes& x, sd::Entry&) { Put32(x, 4, 3); }, "says it is bank 3"},
      {"no sounds", [](SoundBytes& x, sd::Entry&) { Put32(x, 8, 0); }, "0 sounds"},
      {"too many sounds", [](SoundBytes& x, sd::Entry&) { Put32(x, 8, 257); }, "257 sounds"},
      {"records leave", [](SoundBytes& x, sd::Entry&) { Put32(x, 8, 200); }, "200 sound records leave"},
      {"size field", [](SoundBytes& x, sd::Entry&) { Put32(x, 12, 10); }, "size field 10"},
      {"sound number", [=](SoundBytes& x, sd::Entry&) { Put16(x, s0, 0x400); }, "number 1024 above 0x3FF"},
      {"duplicate sound", [=](SoundBytes& x, sd::Entry&) { Put16(x, s1, 3); }, "sound number 3 appears twice"},
      {"no voice class", [=](SoundBytes& x, sd::Entry&) { Put16(x, s0, 0x5067); }, "number 20583 above 0x3FF and not"},
      {"past the voices", [=](SoundBytes& x, sd::Entry&) { Put16(x, s0, 0xE000); }, "number 57344 above 0x3FF and not"},
      {"flags", [=](SoundBytes& x, sd::Entry&) { Put16(x, s0 + 2, 2); }, "unknown flags 0x2"},
      {"odd offset", [=](SoundBytes& x, sd::Entry&) { Put32(x, s0 + 4, 49); }, "data offset 49"},
      {"offset in records", [=](SoundBytes& x, sd::Entry&) { Put32(x, s0 + 4, 16); }, "data offset 16"},
      {"offset past end", [=](SoundBytes& x, sd::Entry&) { Put32(x, s0 + 4, 0xFFFFFFF0u); }, "data offset"},
      {"no samples", [=](SoundBytes& x, sd::Entry&) { Put32(x, s0 + 8, 0); }, "0 samples leave"},
      {"samples leave", [=](SoundBytes& x, sd::Entry&) { Put32(x, s1 + 8, 41); }, "41 samples leave"},
      {"samples overflow", [=](SoundBytes& x, sd::Entry&) { Put32(x, s1 + 8, 0x80000001u); }, "samples leave"},
      {"loop start", [=](SoundBytes& x, sd::Entry&) { Put32(x, s1 + 12, 40); }, "loop start 40"},
  };
  for (const Case& c : cases) {
    SoundBytes x = good;
    sd::Entry e = entry;
    c.damage(x, e);
    std::string error;
    EXPECT_FALSE(sd::ParseBank(x, e, &bank, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
