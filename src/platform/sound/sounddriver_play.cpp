// The sound driver stand-in: starting and stopping sounds (each returns why it refused, or "").
#include "platform/sound/sounddriver_impl.h"

namespace platform {

// Checks requests to start, move or stop sounds and sets up the state that mixing and the drive
// then work from. Effects and banked voices are found in loaded banks by FindEffect, where the
// lowest slot holding the number wins, and Place gives them a free entry in effects. Voices and
// music are looked up in the directory instead and only begin a transfer, so they are heard later,
// once Work has read enough. Requests are checked before existing sounds are changed, so a refusal
// leaves what is playing as it was.
bool SoundDriver::Impl::FindEffect(uint32_t number, int* slot, std::size_t* index) const {
  for (int i = 0; i < kBankSlots; ++i) {
    if (!bankLoaded[i]) continue;
    const std::vector<sd::BankSound>& sounds = banks[i].sounds;
    for (std::size_t k = 0; k < sounds.size(); ++k) {
      if (sounds[k].number == number) {
        *slot = i;
        *index = k;
        return true;
      }
    }
  }
  return false;
}

// Callers that take a side from a request refuse values above 2 first; here such a value would
// count as both sides.
void SoundDriver::Impl::SideGains(uint32_t side, uint32_t* l, uint32_t* r) {
  *l = side == 2 ? 0 : kUnity;
  *r = side == 1 ? 0 : kUnity;
}

// Adding 127 before dividing rounds to the nearest step. Pan 128 gives 127 left and 129 right, and
// pan 255 gives 0 and 256. A pan above 255 would wrap the subtraction, so StartEffect refuses it.
void SoundDriver::Impl::PanGains(uint32_t pan, uint32_t* l, uint32_t* r) {
  *l = ((255 - pan) * kUnity + 127) / 255;
  *r = (pan * kUnity + 127) / 255;
}

// Clamping keeps the unsigned subtractions from wrapping. With a at 64 each side gets 63 * 256 /
// 126 = 128. With b at 64 front is 192, and a distance of 51 brings the volume to 192 * 204 / 255
// = 153.
void SoundDriver::Impl::SurroundGains(const Surround& su, uint32_t* l, uint32_t* r, uint32_t* vol) {
  const uint32_t lr = std::clamp<uint32_t>(su.a, 1, 127);
  const uint32_t fb = std::clamp<uint32_t>(su.b, 1, 127);
  const uint32_t dist = std::min<uint32_t>(su.c, 255);
  *l = (127 - lr) * kUnity / 126;
  *r = (lr - 1) * kUnity / 126;
  const uint32_t front = (127 + fb) * kUnity / 254;
  *vol = front * (255 - dist) / 255;
}

std::string SoundDriver::Impl::Place(const Effect& e) {
  for (Effect& slot : effects) {
    if (!slot.active) {
      slot = e;
      return {};
    }
  }
  return Format("all %d effect voices are playing", kEffectVoices);
}

std::string SoundDriver::Impl::StartEffect(uint32_t id, uint32_t a, uint32_t b, uint32_t c) {
  (void)c;
  uint32_t n = id & 0xFFFu;
  if (n > sd::kMaxSoundNumber) return "effect number above 0x3FF";
  bool positional = (id & 0xF000u) == 0x1000u;
  if (positional && (a > 255 || b > 255)) return "position or volume above 255";
  if (!positional && b > 2) return "output side other than 0, 1 or 2";
  Effect e;
  if (!FindEffect(n, &e.slot, &e.sound)) return Format("effect 0x%X is in no loaded bank", n);
  e.active = true;
  e.key = SoundKey(id);
  if (positional) {
    // Pan 0 is no position at all (SdSet sends it so: the one player's
    // lure and the interface), heard on both sides; 1..255 run from left
    // to right (SdSetPos: the versus players at 1 and 255).
    if (a == 0) {
      SideGains(0, &e.panL, &e.panR);
    } else {
      PanGains(a, &e.panL, &e.panR);
    }
    // Volume 0 stands for full gain rather than silence; otherwise 127 gives 128, which is half,
    // and 255 gives 256.
    e.vol = b == 0 ? kUnity : b + 1;
  } else {
    SideGains(b, &e.panL, &e.panR);
  }
  return Place(e);
}

std::string SoundDriver::Impl::StartBankedVoice(uint32_t id, uint32_t side) {
  if (side > 2) return "output side other than 0, 1 or 2";
  Effect e;
  // The id is on the line already; the reason does not repeat it.
  if (!FindEffect(id, &e.slot, &e.sound)) return "no loaded bank holds this voice";
  e.active = true;
  e.key = SoundKey(id);
  // The voice takes up an effect entry but follows the announcer's level, not that of the effects.
  e.channel = kChannelAnnouncer;
  SideGains(side, &e.panL, &e.panR);
  return Place(e);
}

std::string SoundDriver::Impl::FadeOut(uint32_t id) {
  const uint32_t cls = id & 0xF000u;
  const bool effect = (cls == 0x0000u || cls == 0x1000u) && (id & 0xFFFu) <= sd::kMaxSoundNumber;
  if (!effect && !sd::IsBankedVoice(id)) {
    return Format("fade-out of 0x%X: only effects and banked voices fade", id);
  }
  // At least one sample, because a fadeTotal of 0 means that no fade is running.
  const uint32_t samples = std::max<uint32_t>(1, dir.rate / kFadeDivisor);
  const uint32_t key = SoundKey(id);
  // SoundKey drops the class of an effect, so plain and positional copies of one number fade
  // together. An entry already fading is skipped, or repeated requests would keep starting its
  // fade again.
  for (Effect& e : effects) {
    // Boat engines and surround sources have their own stops.
    if (!e.active || e.key != key || e.owner != Effect::kPlain || e.fadeTotal != 0) continue;
    e.fadeTotal = e.fadeLeft = samples;
  }
  return {};
}

// Volume is not set here, since EffectGains works it out at each mix from the owner's current boat
// or surround state.
std::string SoundDriver::Impl::StartOwned(uint32_t id, Effect::Owner owner, int index) {
  uint32_t n = id & 0xFFFu;
  Effect e;
  if (!FindEffect(n, &e.slot, &e.sound)) return Format("effect 0x%X is in no loaded bank", n);
  e.active = true;
  e.key = SoundKey(id);
  e.owner = owner;
  e.ownerIndex = index;
  return Place(e);
}

void SoundDriver::Impl::StopOwned(Effect::Owner owner, int index) {
  for (Effect& e : effects) {
    if (e.active && e.owner == owner && e.ownerIndex == index) e = Effect{};
  }
}

std::string SoundDriver::Impl::SetSurround(uint32_t id, uint32_t a, uint32_t b, uint32_t c) {
  // A source already active under this id is only moved, so its sound carries on without
  // restarting. A b of 0 stops it and frees its place.
  for (int i = 0; i < kSurroundSources; ++i) {
    Surround& su = surround[i];
    if (!su.active || su.id != id) continue;
    if (b == 0) {
      StopOwned(Effect::kSurround, i);
      su = Surround{};
    } else {
      su.a = a;
      su.b = b;
      su.c = c;
    }
    return {};
  }
  if (b == 0) return {};  // silencing a source that does not play
  for (int i = 0; i < kSurroundSources; ++i) {
    if (surround[i].active) continue;
    std::string why = StartOwned(id, Effect::kSurround, i);
    if (!why.empty()) return why;
    // The place is marked active only after the effect has started, so a refusal does not leave it
    // taken with no sound.
    surround[i] = Surround{true, id, a, b, c};
    return {};
  }
  return Format("all %d surround sources are in use", kSurroundSources);
}

std::string SoundDriver::Impl::StartVoice(uint32_t id, uint32_t side) {
  if (dirState != kDirReady) return "no data directory (make-cd-pos first)";
  if (side > 2) return "output side other than 0, 1 or 2";
  const sd::Entry* e = dir.Find(sd::kVoice, static_cast<uint16_t>(id & 0xFFFu));
  if (e == nullptr) return Format("voice 0x%X is not in the data", id & 0xFFFu);
  // Side 2 has a channel of its own, while sides 0 and 1 share the other. A new voice replaces
  // whatever its channel was reading or playing.
  VoiceChannel& v = voices[side == 2 ? 1 : 0];
  v = VoiceChannel{};
  v.state = VoiceChannel::kReading;
  v.key = SoundKey(id);
  v.t.Begin(e->offset, e->size);
  SideGains(side, &v.panL, &v.panR);
  return {};
}

std::string SoundDriver::Impl::StartMusic(uint32_t id) {
  if (dirState != kDirReady) return "no data directory (make-cd-pos first)";
  const sd::Entry* e = dir.Find(sd::kMusic, static_cast<uint16_t>(id & 0xFFFu));
  if (e == nullptr) return Format("music 0x%X is not in the data", id & 0xFFFu);
  music = Music{};
  music.state = Music::kStarting;
  music.key = SoundKey(id);
  music.t.Begin(e->offset, e->size);
  music.loopStart = e->loopStart;
  return {};
}

// Voices still being read and music still starting do not count as playing, while an effect counts
// from the moment it is placed. The key has to come from SoundKey, as the stored keys do.
bool SoundDriver::Impl::IsPlaying(uint32_t key) const {
  for (const Effect& e : effects) {
    if (e.active && e.key == key) return true;
  }
  for (const VoiceChannel& v : voices) {
    if (v.state == VoiceChannel::kPlaying && v.key == key) return true;
  }
  return music.state == Music::kPlaying && music.key == key;
}

}  // namespace platform
