#include "platform/sound/sounddriver.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/clock.h"
#include "platform/sound/discstorage.h"

namespace platform {
namespace sd = sounddata;

namespace {

constexpr int kChannelMusic = 0;
constexpr int kChannelEffects = 1;
constexpr int kChannelAnnouncer = 2;
constexpr uint32_t kUnity = 256;  // gains are in 1/256

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char text[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

uint32_t Word(std::span<const uint8_t> msg, int n) { return sd::ReadU32(msg, 4u * static_cast<unsigned>(n)); }
int32_t SWord(std::span<const uint8_t> msg, int n) { return static_cast<int32_t>(Word(msg, n)); }

// The sound a request id names: effects by number whatever their class
// (plain or positional), voices and music with their class bits.
uint32_t SoundKey(uint32_t id) {
  uint32_t cls = id & 0xF000u;
  if (cls == 0x0000u || cls == 0x1000u) return id & 0x3FFu;
  return id & 0xFFFFu;
}

struct Transfer {  // bytes of SOUND.DAT read into memory
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t done = 0;
  std::vector<uint8_t> data;

  void Begin(uint32_t off, uint32_t n) {
    offset = off;
    size = n;
    done = 0;
    data.assign(n, 0);
  }
  bool Complete() const { return done >= size; }
};

struct Effect {
  bool active = false;
  uint32_t key = 0;
  int slot = 0;
  std::size_t sound = 0;  // index in the slot's bank
  uint32_t pos = 0;
  uint32_t panL = kUnity, panR = kUnity;
  uint32_t vol = kUnity;
  enum Owner { kPlain, kBoat, kSurround } owner = kPlain;
  int ownerIndex = 0;
};

struct VoiceChannel {
  enum { kIdle, kReading, kPlaying } state = kIdle;
  uint32_t key = 0;
  Transfer t;
  uint32_t pos = 0;
  uint32_t panL = kUnity, panR = kUnity;
};

struct Music {
  enum { kIdle, kStarting, kPlaying } state = kIdle;
  uint32_t key = 0;
  Transfer t;  // the whole track, read ahead of play
  uint32_t pos = 0;
  uint32_t loopStart = sd::kNoLoop;
};

struct Boat {
  uint32_t id = 0;
  bool haveId = false;
  uint32_t speed = 0;
  uint32_t mode = 0;
};

struct Surround {
  bool active = false;
  uint32_t id = 0;
  uint32_t a = 0, b = 0, c = 0;
};

struct LoadJob {
  int bank = 0;
  int slot = 0;
  bool started = false;
  Transfer t;
};

struct Outcome {
  uint32_t answer = 0;
  std::string refused;  // empty: done
};

}  // namespace

struct SoundDriver::Impl {
  // ---- the driver's state, cleared by its init command
  bool initialised = false;
  bool cdMode = false;
  std::string hostPath;
  bool granted = true;  // the drive is the driver's until the engine first asks
  // Data file and directory.
  enum { kDirNone, kDirHeader, kDirBody, kDirReady, kDirFailed } dirState = kDirNone;
  uint32_t fileLsn = 0;
  uint32_t fileSize = 0;
  Transfer dirRead;
  sd::Directory dir;
  // Loads.
  std::deque<LoadJob> loads;
  bool loadFailed = false;
  bool cdError = false;
  sd::Bank banks[kBankSlots];
  bool bankLoaded[kBankSlots] = {false, false, false, false};
  // Playing.
  Effect effects[kEffectVoices];
  VoiceChannel voices[kVoiceChannels];
  Music music;
  Boat boats[kBoats];
  Surround surround[kSurroundSources];
  uint32_t levels[3] = {kMaxLevel, kMaxLevel, kMaxLevel};
  bool stereo = true;
  bool pauseLowered = false;
  // Counters.
  uint32_t musicChecks = 0;
  uint32_t voiceReadRetries = 0;
  uint32_t musicStalls = 0;
  uint32_t refused = 0;
  uint64_t blanks = 0;  // driver blanks, for the mixing pace
  SoundRecord* record = nullptr;
  // Audio: the sink the mixed sound goes to (not owned; null: none).
  AudioSink* output = nullptr;

  void Clear() {
    SoundRecord* rec = record;
    AudioSink* out = output;
    uint32_t r = refused, mc = musicChecks, vc = voiceReadRetries, ms = musicStalls;
    uint64_t b = blanks;
    *this = Impl();
    record = rec;
    output = out;
    refused = r;
    musicChecks = mc;
    voiceReadRetries = vc;
    musicStalls = ms;
    blanks = b;
  }

  // ---- drive
  bool WantsDrive() const {
    if (dirState == kDirHeader || dirState == kDirBody) return true;
    if (!loads.empty() && dirState == kDirReady) return true;
    for (const VoiceChannel& v : voices) {
      if (v.state == VoiceChannel::kReading) return true;
    }
    if (music.state != Music::kIdle && !music.t.Complete() &&
        music.t.done - std::min<uint32_t>(music.t.done, 2 * music.pos) < kMusicReadAhead) {
      return true;
    }
    return false;
  }

  // Reads up to `budget` sectors of a transfer. False when the drive
  // failed.
  bool ReadSome(SoundStorage* storage, Transfer& t, uint32_t& budget) {
    if (storage == nullptr) return false;
    uint32_t left = t.size - t.done;
    uint32_t sectors = std::min<uint32_t>(budget, (left + sd::kSectorSize - 1) / sd::kSectorSize);
    if (sectors == 0) return true;
    std::vector<uint8_t> buf(static_cast<std::size_t>(sectors) * sd::kSectorSize);
    uint32_t lsn = fileLsn + (t.offset + t.done) / sd::kSectorSize;
    if (!storage->Read(lsn, sectors, buf.data())) return false;
    uint32_t n = std::min<uint32_t>(left, sectors * sd::kSectorSize);
    std::memcpy(t.data.data() + t.done, buf.data(), n);
    t.done += n;
    budget -= sectors;
    return true;
  }

  // ---- starting and stopping sounds (each returns why it refused, or "")
  bool FindEffect(uint32_t number, int* slot, std::size_t* index) const {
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

  static void SideGains(uint32_t side, uint32_t* l, uint32_t* r) {
    *l = side == 2 ? 0 : kUnity;
    *r = side == 1 ? 0 : kUnity;
  }

  static void PanGains(uint32_t pan, uint32_t* l, uint32_t* r) {
    *l = ((255 - pan) * kUnity + 127) / 255;
    *r = (pan * kUnity + 127) / 255;
  }

  std::string Place(const Effect& e) {
    for (Effect& slot : effects) {
      if (!slot.active) {
        slot = e;
        return {};
      }
    }
    return Format("all %d effect voices are playing", kEffectVoices);
  }

  std::string StartEffect(uint32_t id, uint32_t a, uint32_t b, uint32_t c) {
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
      PanGains(a, &e.panL, &e.panR);
      e.vol = b == 0 ? kUnity : b + 1;
    } else {
      SideGains(b, &e.panL, &e.panR);
    }
    return Place(e);
  }

  std::string StartOwned(uint32_t id, Effect::Owner owner, int index) {
    uint32_t n = id & 0xFFFu;
    Effect e;
    if (!FindEffect(n, &e.slot, &e.sound)) return Format("effect 0x%X is in no loaded bank", n);
    e.active = true;
    e.key = SoundKey(id);
    e.owner = owner;
    e.ownerIndex = index;
    return Place(e);
  }

  void StopOwned(Effect::Owner owner, int index) {
    for (Effect& e : effects) {
      if (e.active && e.owner == owner && e.ownerIndex == index) e = Effect{};
    }
  }

  std::string SetSurround(uint32_t id, uint32_t a, uint32_t b, uint32_t c) {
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
      surround[i] = Surround{true, id, a, b, c};
      return {};
    }
    return Format("all %d surround sources are in use", kSurroundSources);
  }

  bool DirectoryPending() const { return dirState == kDirHeader || dirState == kDirBody; }

  std::string StartVoice(uint32_t id, uint32_t side) {
    if (dirState != kDirReady) return "no data directory (make-cd-pos first)";
    if (side > 2) return "output side other than 0, 1 or 2";
    const sd::Entry* e = dir.Find(sd::kVoice, static_cast<uint16_t>(id & 0xFFFu));
    if (e == nullptr) return Format("voice 0x%X is not in the data", id & 0xFFFu);
    VoiceChannel& v = voices[side == 2 ? 1 : 0];
    v = VoiceChannel{};
    v.state = VoiceChannel::kReading;
    v.key = SoundKey(id);
    v.t.Begin(e->offset, e->size);
    SideGains(side, &v.panL, &v.panR);
    return {};
  }

  std::string StartMusic(uint32_t id) {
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

  bool IsPlaying(uint32_t key) const {
    for (const Effect& e : effects) {
      if (e.active && e.key == key) return true;
    }
    for (const VoiceChannel& v : voices) {
      if (v.state == VoiceChannel::kPlaying && v.key == key) return true;
    }
    return music.state == Music::kPlaying && music.key == key;
  }

  // ---- data directory and loads
  std::string MakeCdPos(SoundStorage* storage) {
    if (!cdMode) return "not in CD mode (cd-mode first)";
    if (hostPath.empty()) return "no host path (host-io first)";
    if (DirectoryPending()) return "the data directory is already being read";
    std::string path = hostPath + "\\" + sd::kFileName + ";1";
    if (storage == nullptr || !storage->Find(path, &fileLsn, &fileSize)) {
      FailDirectory(path + " is not on the disc");
      return path + " is not on the disc";
    }
    cdError = false;
    dirState = kDirHeader;
    dirRead.Begin(0, std::min<uint32_t>(fileSize, sd::kSectorSize));
    return {};
  }

  std::string QueueLoad(int32_t bank, int32_t slot) {
    std::string why;
    if (bank < 0 || bank >= static_cast<int32_t>(sd::kMaxBanks)) {
      why = "bank other than 0..63";
    } else if (slot < 0 || slot >= kBankSlots) {
      why = "slot other than 0..3";
    } else if (dirState == kDirNone || dirState == kDirFailed) {
      why = "no data directory (make-cd-pos first)";
    } else if (dirState == kDirReady && dir.Find(sd::kBank, static_cast<uint16_t>(bank)) == nullptr) {
      why = Format("bank %d is not in the data", bank);
    } else if (loads.size() >= static_cast<std::size_t>(kMaxQueuedLoads)) {
      why = Format("%d loads are already waiting", kMaxQueuedLoads);
    }
    if (!why.empty()) {
      loadFailed = true;
      return why;
    }
    loadFailed = false;
    // The bank is already in its slot and nothing waits to replace it:
    // there is nothing to read.
    bool slotPending = false;
    for (const LoadJob& j : loads) slotPending = slotPending || j.slot == slot;
    if (!slotPending && bankLoaded[slot] && banks[slot].number == static_cast<uint32_t>(bank)) return {};
    LoadJob job;
    job.bank = bank;
    job.slot = slot;
    loads.push_back(std::move(job));
    return {};
  }

  void Event(const std::string& text) {
    if (record != nullptr) record->Add(Clock::Blanks(), "event " + text);
  }

  void FailDirectory(const std::string& why) {
    dirState = kDirFailed;
    cdError = true;
    Event("data directory failed: " + why);
    if (!loads.empty()) {
      loads.clear();
      loadFailed = true;
    }
  }

  void FailLoad(const std::string& why) {
    const LoadJob& j = loads.front();
    Event(Format("load of bank %d into slot %d failed: ", j.bank, j.slot) + why);
    loads.pop_front();
    loadFailed = true;
  }

  void FinishDirectoryPiece() {
    std::string error;
    if (dirState == kDirHeader) {
      uint32_t n = 0;
      if (!sd::ParseHeader(dirRead.data, &n, &error)) return FailDirectory(error);
      if (sd::ReadU32(dirRead.data, 16) != fileSize) {
        return FailDirectory(Format("header says %u bytes, the file has %u", sd::ReadU32(dirRead.data, 16), fileSize));
      }
      dirState = kDirBody;
      dirRead.Begin(0, static_cast<uint32_t>(sd::DirectoryBytes(n)));
      return;
    }
    if (!sd::ParseDirectory(dirRead.data, &dir, &error)) return FailDirectory(error);
    dirState = kDirReady;
    Event(Format("data directory: %zu entries at %u Hz", dir.entries.size(), dir.rate));
  }

  // The drive's share of one blank: up to kSectorsPerBlank sectors, the
  // directory first, then loads, voices and music.
  void Work(SoundStorage* storage) {
    if (!granted) return;
    uint32_t budget = kSectorsPerBlank;
    while (budget > 0) {
      if (DirectoryPending()) {
        if (!ReadSome(storage, dirRead, budget)) {
          FailDirectory("the drive could not read it");
        } else if (dirRead.Complete()) {
          FinishDirectoryPiece();
        }
        continue;
      }
      if (!loads.empty() && dirState == kDirReady) {
        LoadJob& j = loads.front();
        const sd::Entry* e = dir.Find(sd::kBank, static_cast<uint16_t>(j.bank));
        if (e == nullptr) {
          FailLoad("the bank is not in the data");
          continue;
        }
        if (!j.started) {
          j.t.Begin(e->offset, e->size);
          j.started = true;
        }
        if (!ReadSome(storage, j.t, budget)) {
          cdError = true;
          FailLoad("the drive could not read it");
          continue;
        }
        if (j.t.Complete()) {
          sd::Bank bank;
          std::string error;
          if (!sd::ParseBank(j.t.data, *e, &bank, &error)) {
            cdError = true;
            FailLoad(error);
            continue;
          }
          for (Effect& fx : effects) {
            if (fx.active && fx.slot == j.slot) fx = Effect{};
          }
          banks[j.slot] = std::move(bank);
          bankLoaded[j.slot] = true;
          Event(Format("bank %d loaded into slot %d", j.bank, j.slot));
          loads.pop_front();
        }
        continue;
      }
      VoiceChannel* reading = nullptr;
      for (VoiceChannel& v : voices) {
        if (v.state == VoiceChannel::kReading) {
          reading = &v;
          break;
        }
      }
      if (reading != nullptr) {
        if (!ReadSome(storage, reading->t, budget)) {
          cdError = true;
          Event("a voice could not be read");
          *reading = VoiceChannel{};
        } else if (reading->t.Complete()) {
          reading->state = VoiceChannel::kPlaying;
          reading->pos = 0;
        }
        continue;
      }
      if (music.state != Music::kIdle && !music.t.Complete() &&
          music.t.done - std::min<uint32_t>(music.t.done, 2 * music.pos) < kMusicReadAhead) {
        if (!ReadSome(storage, music.t, budget)) {
          cdError = true;
          Event("the music could not be read");
          music = Music{};
        } else if (music.state == Music::kStarting && (music.t.done >= kMusicStart || music.t.Complete())) {
          music.state = Music::kPlaying;
        }
        continue;
      }
      break;
    }
  }

  // ---- playing
  static uint32_t FramesFor(uint64_t blank, uint32_t rate) {
    uint64_t perBlank = static_cast<uint64_t>(rate) * Clock::kRateDenominator;
    return static_cast<uint32_t>((blank + 1) * perBlank / Clock::kRateNumerator - blank * perBlank / Clock::kRateNumerator);
  }

  uint32_t LevelGain(int channel) const { return levels[channel] * (kUnity / kMaxLevel) * (pauseLowered ? 64 : kUnity) / kUnity; }

  static uint32_t Wrap(uint32_t p, uint32_t samples, bool loop, uint32_t loopStart) {
    if (p < samples || !loop) return p;
    return loopStart + (p - samples) % (samples - loopStart);
  }

  void EffectGains(const Effect& e, uint32_t* l, uint32_t* r) const {
    uint32_t vol = e.vol, pl = e.panL, pr = e.panR;
    if (e.owner == Effect::kBoat) {
      vol = (boats[e.ownerIndex].speed + 1) * (kUnity / (kMaxBoatSpeed + 1));
    } else if (e.owner == Effect::kSurround) {
      const Surround& su = surround[e.ownerIndex];
      PanGains(su.a, &pl, &pr);
      vol = su.b + 1;
    }
    if (!stereo) pl = pr = kUnity;
    uint32_t g = LevelGain(kChannelEffects) * vol / kUnity;
    *l = g * pl / kUnity;
    *r = g * pr / kUnity;
  }

  // Mixes `n` frames from the current positions into interleaved stereo.
  std::vector<int16_t> Mix(uint32_t n) const {
    std::vector<int32_t> acc(2 * static_cast<std::size_t>(n), 0);
    auto add = [&](uint32_t i, int16_t sample, uint32_t gl, uint32_t gr) {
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

  void Advance(uint32_t n) {
    for (Effect& e : effects) {
      if (!e.active) continue;
      const sd::BankSound& snd = banks[e.slot].sounds[e.sound];
      bool loop = (snd.flags & sd::kFlagLoop) != 0;
      uint32_t p = Wrap(e.pos + n, snd.samples, loop, snd.loopStart);
      if (p >= snd.samples) {
        // A surround source whose sound has ended frees its place.
        if (e.owner == Effect::kSurround) surround[e.ownerIndex] = Surround{};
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
};

namespace {

void ClockHook(uint64_t blank, void* ctx) {
  (void)blank;
  static_cast<SoundDriver*>(ctx)->Blank();
}

}  // namespace

SoundDriver::SoundDriver() : m_impl(std::make_unique<Impl>()), m_storage(&DiscSoundStorage::Instance()) {
  m_impl->record = &m_record;
}
SoundDriver::~SoundDriver() = default;

SoundDriver& SoundDriver::Instance() {
  static SoundDriver driver;
  return driver;
}

void SoundDriver::Reset() {
  if (m_impl->output) m_impl->output->Close();
  m_impl = std::make_unique<Impl>();
  m_impl->record = &m_record;
  m_record.Clear();
  m_storage = &DiscSoundStorage::Instance();
  m_started = false;
  m_rpcInitialised = false;
  m_hooked = false;
  m_lastBlank = 0;
  m_registerBinds = kDefaultRegisterBinds;
  m_bindsSinceStart = 0;
  m_failBinds = 0;
  m_generation = 0;
  m_last = LastCall{};
}

void SoundDriver::Start() {
  m_started = true;
  ++m_generation;
  m_bindsSinceStart = 0;
  if (!m_hooked) {
    Clock::AddBlankHook(&ClockHook, this);
    m_hooked = true;
  }
}

void SoundDriver::Stop() {
  m_started = false;
  m_bindsSinceStart = 0;
  m_impl->Clear();
  m_impl->initialised = false;
}

int SoundDriver::InitRpc() {
  m_rpcInitialised = true;
  return kOk;
}

int SoundDriver::Bind(RpcClient* client, uint32_t server) {
  if (client == nullptr) return kBadSize;
  if (!m_rpcInitialised) return kNotInitialised;
  if (m_failBinds > 0) {
    --m_failBinds;
    return kBindFailed;
  }
  client->server = 0;
  // A server is known once its module has started and registered it.
  if (!m_started || server != kServerId) return kOk;
  if (m_bindsSinceStart < m_registerBinds) {
    ++m_bindsSinceStart;
    return kOk;
  }
  client->server = server;
  client->generation = m_generation;
  return kOk;
}

namespace {

struct FunctionInfo {
  uint32_t code;
  const char* name;
  int words;
  bool idFirst;  // word 1 is a sound id: shown in hex
};

constexpr FunctionInfo kFunctions[] = {
    {SoundDriver::kInit, "init", 0, false},
    {SoundDriver::kSet, "set", 4, true},
    {SoundDriver::kSetCdAccess, "cd-access", 1, false},
    {SoundDriver::kVolume, "volume", 2, false},
    {SoundDriver::kBoatSpeed, "boat-speed", 3, true},
    {SoundDriver::kSurround, "surround", 4, true},
    {SoundDriver::kPauseVolume, "pause-volume", 1, false},
    {SoundDriver::kBoatMode, "boat-mode", 2, false},
    {SoundDriver::kCdStatus, "cd-status", 1, false},
    {SoundDriver::kCdMode, "cd-mode", 0, false},
    {SoundDriver::kLoad, "load", 2, false},
    {SoundDriver::kLoadInfo, "load-info", 0, false},
    {SoundDriver::kMakeCdPos, "make-cd-pos", 0, false},
    {SoundDriver::kVoiceBusy, "voice-busy", 1, false},
    {SoundDriver::kVoiceRead, "voice-read", 1, false},
    {SoundDriver::kPlayBack, "playback", 1, true},
    {SoundDriver::kBgmPlaying, "bgm-playing", 1, false},
    {SoundDriver::kCdAccessBusy, "cd-access-busy", 0, false},
    {SoundDriver::kHostIo, "host-io", 0, false},
};

const FunctionInfo* FindFunction(uint32_t code) {
  for (const FunctionInfo& f : kFunctions) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

std::string QuotedPath(std::span<const uint8_t> msg) {
  std::string out = "\"";
  for (std::size_t i = 0; i < msg.size() && i < SoundDriver::kPathField && msg[i] != 0; ++i) {
    uint8_t c = msg[i];
    if (c >= 0x20 && c < 0x7F && c != '"') {
      out += static_cast<char>(c);
    } else {
      out += Format("\\x%02X", c);
    }
  }
  return out + "\"";
}

std::string Describe(const FunctionInfo& f, std::span<const uint8_t> msg) {
  std::string text = Format("%04X %s", f.code, f.name);
  if (f.code == SoundDriver::kHostIo) return text + " " + QuotedPath(msg);
  for (int i = 1; i <= f.words; ++i) {
    if (i == 1 && f.idFirst) {
      text += Format(" 0x%X", Word(msg, 1));
    } else {
      text += Format(" %d", SWord(msg, i));
    }
  }
  return text;
}

}  // namespace

int SoundDriver::Call(const RpcClient& client, uint32_t function, std::span<const uint8_t> send,
                      std::span<uint8_t> receive) {
  m_last = LastCall{function, send.size(), receive.size(), kOk};
  if (!m_rpcInitialised) return m_last.result = kNotInitialised;
  if (!m_started || client.server != kServerId || client.generation != m_generation) {
    return m_last.result = kNotBound;
  }
  uint64_t blank = Clock::Blanks();
  const FunctionInfo* f = FindFunction(function);
  if (f == nullptr) {
    ++m_impl->refused;
    m_record.Add(blank, Format("%04X ? ! unknown function", function));
    return m_last.result = kUnknownFunction;
  }
  std::size_t replySize = (function & 0x1000u) != 0 ? kLongReplySize : kReplySize;
  std::size_t need = f->code == kHostIo ? 1 : 4u + 4u * static_cast<std::size_t>(f->words);
  if (send.size() < need || send.size() > kMaxMessage || receive.size() < replySize ||
      receive.size() > kMaxMessage) {
    ++m_impl->refused;
    m_record.Add(blank, Format("%04X %s ! message of %zu bytes (needs %zu..%zu), reply area of %zu (needs %zu..%zu)",
                               function, f->name, send.size(), need, kMaxMessage, receive.size(), replySize,
                               kMaxMessage));
    return m_last.result = kBadSize;
  }

  Impl& s = *m_impl;
  Outcome o;
  std::string text = Describe(*f, send);
  auto refuse = [&](std::string why) {
    o.answer = 0;
    o.refused = std::move(why);
  };

  if (!s.initialised && function != kInit) {
    refuse("the driver is not initialised");
  } else {
    switch (function) {
      case kInit:
        s.Clear();
        s.initialised = true;
        break;
      case kSet: {
        uint32_t id = Word(send, 1), a = Word(send, 2), b = Word(send, 3), c = Word(send, 4);
        uint32_t cls = id & 0xF000u;
        uint32_t n = id & 0xFFFu;
        if (id > 0xFFFFu) {
          refuse("id above 0xFFFF");
        } else if (cls == 0x0000u && n >= 0x400u) {
          // Control requests.
          if (id == kStopAll) {
            for (Effect& e : s.effects) e = Effect{};
            for (VoiceChannel& v : s.voices) v = VoiceChannel{};
            s.music = Music{};
            for (Boat& bt : s.boats) bt.mode = 0;
            for (Surround& su : s.surround) su = Surround{};
          } else if (id == kMono) {
            s.stereo = false;
          } else if (id == kStereo) {
            if (a != 0 && a != 2) {
              refuse(Format("stereo with %u channels", a));
            } else {
              s.stereo = true;
            }
          } else if (id == kMusicCheck) {
            ++s.musicChecks;
          } else if (id == kVoiceReadRetry) {
            // A voice read that has not come through starts over.
            for (VoiceChannel& v : s.voices) {
              if (v.state == VoiceChannel::kReading) {
                v.t.done = 0;
                ++s.voiceReadRetries;
              }
            }
          } else {
            refuse(Format("unknown control request 0x%X", id));
          }
        } else if (cls == 0x0000u || cls == 0x1000u) {
          o.refused = s.StartEffect(id, a, b, c);
        } else if (cls == 0x2000u) {
          o.refused = s.StartVoice(id, b);
        } else if (cls == 0x3000u) {
          o.refused = s.StartMusic(id);
        } else {
          refuse(Format("no sound class 0x%X", cls));
        }
        break;
      }
      case kSetCdAccess: {
        uint32_t flag = Word(send, 1);
        if (flag > 1) {
          refuse("drive flag other than 0 or 1");
        } else {
          s.granted = flag == 0;
          o.answer = s.WantsDrive() ? 1 : 0;
        }
        break;
      }
      case kVolume: {
        uint32_t ch = Word(send, 1), level = Word(send, 2);
        if (ch > 2) {
          refuse("volume channel other than 0, 1 or 2");
        } else if (level > static_cast<uint32_t>(kMaxLevel)) {
          refuse("level above 8");
        } else {
          s.levels[ch] = level;
        }
        break;
      }
      case kBoatSpeed: {
        uint32_t id = Word(send, 1), speed = Word(send, 2), player = Word(send, 3);
        if (player >= static_cast<uint32_t>(kBoats)) {
          refuse("player other than 0, 1 or 2");
        } else if (speed > static_cast<uint32_t>(kMaxBoatSpeed)) {
          refuse("speed above 31");
        } else if ((id & 0xE000u) != 0 || (id & 0xFFFu) > sd::kMaxSoundNumber) {
          refuse("engine sound is not an effect id");
        } else {
          Boat& bt = s.boats[player];
          bool changed = !bt.haveId || bt.id != id;
          bt.id = id;
          bt.haveId = true;
          bt.speed = speed;
          if (changed && bt.mode == 1) {
            s.StopOwned(Effect::kBoat, static_cast<int>(player));
            o.refused = s.StartOwned(id, Effect::kBoat, static_cast<int>(player));
          }
        }
        break;
      }
      case kSurround: {
        uint32_t id = Word(send, 1), a = Word(send, 2), b = Word(send, 3), c = Word(send, 4);
        if ((id & 0xE000u) != 0 || (id & 0xFFFu) > sd::kMaxSoundNumber) {
          refuse("surround sound is not an effect id");
        } else if (a > 255 || b > 255 || c > 255) {
          refuse("surround parameter above 255");
        } else {
          o.refused = s.SetSurround(id, a, b, c);
        }
        break;
      }
      case kPauseVolume: {
        uint32_t v = Word(send, 1);
        if (v > 1) {
          refuse("pause volume other than 0 or 1");
        } else {
          s.pauseLowered = v == 0;
        }
        break;
      }
      case kBoatMode: {
        uint32_t player = Word(send, 1), mode = Word(send, 2);
        if (player >= static_cast<uint32_t>(kBoats)) {
          refuse("player other than 0, 1 or 2");
        } else if (mode > 1) {
          refuse("mode other than 0 or 1");
        } else {
          Boat& bt = s.boats[player];
          if (mode == 1 && bt.mode == 0 && bt.haveId) {
            o.refused = s.StartOwned(bt.id, Effect::kBoat, static_cast<int>(player));
          } else if (mode == 0) {
            s.StopOwned(Effect::kBoat, static_cast<int>(player));
          }
          bt.mode = mode;
        }
        break;
      }
      case kCdStatus:
        if (Word(send, 1) != 0) {
          refuse("status word other than 0");
        } else {
          o.answer = s.cdError ? kCdError : !s.WantsDrive() ? kCdIdle : s.granted ? kCdReading : kCdWaiting;
        }
        break;
      case kCdMode:
        s.cdMode = true;
        break;
      case kHostIo: {
        std::size_t field = std::min(send.size(), kPathField);
        const uint8_t* end = std::find(send.data(), send.data() + field, uint8_t{0});
        if (end == send.data() + field) {
          refuse("path without a terminator in its 64-byte field");
        } else if (end == send.data() || send[0] != '\\') {
          refuse("path is not a disc path");
        } else {
          s.hostPath.assign(reinterpret_cast<const char*>(send.data()),
                            static_cast<std::size_t>(end - send.data()));
        }
        break;
      }
      case kMakeCdPos:
        o.refused = s.MakeCdPos(m_storage);
        break;
      case kLoad:
        o.refused = s.QueueLoad(SWord(send, 1), SWord(send, 2));
        break;
      case kLoadInfo:
        if (s.dirState == Impl::kDirHeader || s.dirState == Impl::kDirBody || !s.loads.empty()) {
          o.answer = kLoadBusy;
        } else {
          o.answer = s.loadFailed ? kLoadFailed : 0;
        }
        break;
      case kVoiceBusy:
      case kVoiceRead: {
        int32_t ch = SWord(send, 1);
        auto state = function == kVoiceBusy ? VoiceChannel::kPlaying : VoiceChannel::kReading;
        if (ch < -1 || ch >= kVoiceChannels) {
          refuse("voice channel other than -1, 0 or 1");
        } else {
          for (int i = 0; i < kVoiceChannels; ++i) {
            if ((ch == -1 || ch == i) && s.voices[i].state == state) o.answer = 1;
          }
        }
        break;
      }
      case kPlayBack: {
        uint32_t id = Word(send, 1);
        if (id > 0xFFFFu || (id & 0xF000u) > 0x3000u) {
          refuse("not a sound id");
        } else {
          o.answer = s.IsPlaying(SoundKey(id)) ? 1 : 0;
        }
        break;
      }
      case kBgmPlaying:
        if (Word(send, 1) != 2) {
          refuse("music channel other than 2");
        } else {
          o.answer = s.music.state != Music::kIdle ? 1 : 0;
        }
        break;
      case kCdAccessBusy:
        o.answer = s.granted && s.WantsDrive() ? 1 : 0;
        break;
      default:
        break;
    }
  }

  if (!o.refused.empty()) {
    o.answer = 0;
    ++s.refused;
  }
  std::fill(receive.begin(), receive.begin() + static_cast<std::ptrdiff_t>(replySize), uint8_t{0});
  uint32_t status = o.refused.empty() ? kStatusDone : kStatusRefused;
  for (int i = 0; i < 4; ++i) {
    receive[static_cast<std::size_t>(i)] = static_cast<uint8_t>(o.answer >> (8 * i));
    receive[static_cast<std::size_t>(4 + i)] = static_cast<uint8_t>(status >> (8 * i));
  }
  text += Format(" -> %d", static_cast<int32_t>(o.answer));
  if (!o.refused.empty()) text += " ! " + o.refused;
  m_record.Add(blank, text);
  return kOk;
}


void SoundDriver::Blank() {
  Impl& s = *m_impl;
  if (!s.initialised) return;
  s.Work(m_storage);
  uint32_t n = s.dirState == Impl::kDirReady ? Impl::FramesFor(s.blanks, s.dir.rate) : 0;
  if (s.output != nullptr && n > 0) {
    std::string error;
    if (!s.output->IsOpen() && !s.output->Open(s.dir.rate, &error)) {
      s.output = nullptr;
      s.Event("audio output: " + error);
    }
    if (s.output != nullptr) {
      std::vector<int16_t> mix = s.Mix(n);
      s.output->Queue(mix.data(), n);
    }
  }
  s.Advance(n);
  ++s.blanks;
}

bool SoundDriver::SetAudioSink(AudioSink* sink, std::string* error) {
  Impl& s = *m_impl;
  if (s.output != nullptr && s.output != sink) s.output->Close();
  s.output = sink;
  if (sink == nullptr) return true;
  if (s.dirState != Impl::kDirReady || sink->IsOpen()) return true;  // opens once the rate is known
  if (!sink->Open(s.dir.rate, error)) {
    s.output = nullptr;
    return false;
  }
  return true;
}

bool SoundDriver::AudioOpen() const { return m_impl->output != nullptr && m_impl->output->IsOpen(); }

std::vector<int16_t> SoundDriver::PeekMix() const {
  const Impl& s = *m_impl;
  if (s.dirState != Impl::kDirReady) return {};
  return s.Mix(Impl::FramesFor(s.blanks, s.dir.rate));
}

SoundDriver::State SoundDriver::Snapshot() const {
  const Impl& s = *m_impl;
  State st;
  st.initialised = s.initialised;
  st.cdMode = s.cdMode;
  st.hostPath = s.hostPath;
  st.directoryReady = s.dirState == Impl::kDirReady;
  st.rate = s.dirState == Impl::kDirReady ? s.dir.rate : 0;
  st.granted = s.granted;
  st.wantsDrive = s.WantsDrive();
  for (int i = 0; i < kBankSlots; ++i) st.loadedBank[i] = s.bankLoaded[i] ? static_cast<int>(s.banks[i].number) : -1;
  for (const auto& e : s.effects) st.playingEffects += e.active ? 1 : 0;
  for (int i = 0; i < 3; ++i) st.levels[i] = static_cast<int>(s.levels[i]);
  st.stereo = s.stereo;
  st.pauseLowered = s.pauseLowered;
  st.musicChecks = s.musicChecks;
  st.voiceReadRetries = s.voiceReadRetries;
  st.musicStalls = s.musicStalls;
  st.refused = s.refused;
  return st;
}

bool WriteSoundLog(const std::string& path) { return SoundDriver::Instance().Record().Write(path); }
std::string SoundLogText() { return SoundDriver::Instance().Record().Text(); }
uint64_t SoundLogHash() { return SoundDriver::Instance().Record().Hash(); }

}  // namespace platform
