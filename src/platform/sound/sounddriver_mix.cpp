// The sound driver stand-in: mixing what plays and advancing it by a blank.
#include "platform/sound/sounddriver_impl.h"

namespace platform {

// Turns what is playing into stereo samples and moves the play positions on. FramesFor takes the
// difference of two running totals so that rounding does not build up: at 800.8 frames a blank,
// five blanks give 800, 801, 801, 801 and 801, which is 4004. Mix leaves the positions alone, so a
// blank needs Mix first and then Advance with the same count. Both use Wrap for loops and both
// stop music at the last sample read.
uint32_t SoundDriver::Impl::FramesFor(uint64_t blank, uint32_t rate) {
  uint64_t perBlank = static_cast<uint64_t>(rate) * Clock::kRateDenominator;
  return static_cast<uint32_t>((blank + 1) * perBlank / Clock::kRateNumerator - blank * perBlank / Clock::kRateNumerator);
}

// A sound that does not loop gets its position back unchanged, and callers take one at or past
// samples as the end. With 1000 samples and loopStart 200, position 1850 becomes 200 + 850 % 800 =
// 250. loopStart has to be below samples, as the difference is the divisor.
uint32_t SoundDriver::Impl::Wrap(uint32_t p, uint32_t samples, bool loop, uint32_t loopStart) {
  if (p < samples || !loop) return p;
  return loopStart + (p - samples) % (samples - loopStart);
}

void SoundDriver::Impl::EffectGains(const Effect& e, uint32_t* l, uint32_t* r) const {
  uint32_t vol = e.vol, pl = e.panL, pr = e.panR;
  if (e.owner == Effect::kBoat) {
    vol = (boats[e.ownerIndex].speed + 1) * (kUnity / (kMaxBoatSpeed + 1));
  } else if (e.owner == Effect::kSurround) {
    SurroundGains(surround[e.ownerIndex], &pl, &pr, &vol);
  }
  // Mono overrides the pan but not the volume, so a surround source still fades with distance.
  if (!stereo) pl = pr = kUnity;
  uint32_t g = LevelGain(e.channel) * vol / kUnity;
  *l = g * pl / kUnity;
  *r = g * pr / kUnity;
}

std::vector<int16_t> SoundDriver::Impl::Mix(uint32_t n) const {
  std::vector<int32_t> acc(2 * static_cast<std::size_t>(n), 0);
  auto add = [&](uint32_t i, int16_t sample, uint32_t gl, uint32_t gr) {
    // The gain is widened to a signed type first; multiplied as unsigned, a negative sample would
    // turn into a huge positive one.
    acc[2 * i] += static_cast<int32_t>(sample * static_cast<int64_t>(gl) / kUnity);
    acc[2 * i + 1] += static_cast<int32_t>(sample * static_cast<int64_t>(gr) / kUnity);
  };
  for (const Effect& e : effects) {
    if (!e.active) continue;
    const sd::Bank& bank = banks[e.slot];
    const sd::BankSound& snd = bank.sounds[e.sound];
    bool loop = (snd.flags & sd::kFlagLoop) != 0;
    uint32_t gl = 0, gr = 0;
    EffectGains(e, &gl, &gr);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t p = Wrap(e.pos + i, snd.samples, loop, snd.loopStart);
      if (p >= snd.samples) break;
      if (e.fadeTotal != 0) {
        if (i >= e.fadeLeft) break;
        const uint64_t left = e.fadeLeft - i;
        // With 3000 of 4000 fade samples left, a gain of 256 becomes 192.
        add(i, bank.Sample(snd, p), static_cast<uint32_t>(gl * left / e.fadeTotal),
            static_cast<uint32_t>(gr * left / e.fadeTotal));
        continue;
      }
      add(i, bank.Sample(snd, p), gl, gr);
    }
  }
  for (const VoiceChannel& v : voices) {
    if (v.state != VoiceChannel::kPlaying) continue;
    uint32_t g = LevelGain(kChannelAnnouncer);
    uint32_t gl = stereo ? g * v.panL / kUnity : g, gr = stereo ? g * v.panR / kUnity : g;
    for (uint32_t i = 0; i < n && 2 * (v.pos + i) + 1 < v.t.size; ++i) {
      add(i, static_cast<int16_t>(sd::ReadU16(v.t.data, 2 * static_cast<std::size_t>(v.pos + i))), gl, gr);
    }
  }
  if (music.state == Music::kPlaying) {
    uint32_t g = LevelGain(kChannelMusic);
    uint32_t samples = music.t.size / 2;
    uint32_t avail = music.t.Complete() ? samples : music.t.done / 2;
    bool loop = music.loopStart != sd::kNoLoop;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t p = Wrap(music.pos + i, samples, loop, loop ? music.loopStart : 0);
      if (p >= avail) break;
      add(i, static_cast<int16_t>(sd::ReadU16(music.t.data, 2 * static_cast<std::size_t>(p))), g, g);
    }
  }
  std::vector<int16_t> out(acc.size());
  for (std::size_t i = 0; i < acc.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
  return out;
}

void SoundDriver::Impl::Advance(uint32_t n) {
  for (Effect& e : effects) {
    if (!e.active) continue;
    const sd::BankSound& snd = banks[e.slot].sounds[e.sound];
    bool loop = (snd.flags & sd::kFlagLoop) != 0;
    uint32_t p = Wrap(e.pos + n, snd.samples, loop, snd.loopStart);
    if (e.fadeTotal != 0) e.fadeLeft = e.fadeLeft > n ? e.fadeLeft - n : 0;
    if (p >= snd.samples || (e.fadeTotal != 0 && e.fadeLeft == 0)) {
      // A surround source whose sound has ended frees its place.
      if (e.owner == Effect::kSurround) surround[e.ownerIndex] = Surround{};
      // The surround place is freed first because this reset wipes the owner and index that lead
      // to it.
      e = Effect{};
    } else {
      e.pos = p;
    }
  }
  for (VoiceChannel& v : voices) {
    if (v.state != VoiceChannel::kPlaying) continue;
    v.pos += n;
    if (v.pos >= v.t.size / 2) v = VoiceChannel{};
  }
  if (music.state == Music::kPlaying) {
    uint32_t samples = music.t.size / 2;
    uint32_t next = music.pos + n;
    // With 8000 bytes read, pos 3900 and n 800, the next position would be 4700 but is held at
    // 4000. Mix fell silent at that same sample, so nothing is skipped when reading catches up.
    if (!music.t.Complete() && next > music.t.done / 2) {
      next = music.t.done / 2;  // the read fell behind: the music waits for the drive
      ++musicStalls;
    }
    if (next >= samples) {
      if (music.loopStart == sd::kNoLoop) {
        music = Music{};
      } else {
        music.pos = Wrap(next, samples, true, music.loopStart);
      }
    } else {
      music.pos = next;
    }
  }
}

}  // namespace platform
