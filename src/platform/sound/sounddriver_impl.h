#pragma once
// The sound driver stand-in's own state, shared by its sources and seen by
// nobody else: sounddriver.cpp (the module, the remote-call layer and the
// dispatch of each call through the function table), sounddriver_play.cpp
// (starting and stopping sounds), sounddriver_drive.cpp (the data
// directory, loads and the drive) and sounddriver_mix.cpp (mixing and
// advancing what plays).
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/sound/sounddriver.h"

namespace platform {
namespace sd = sounddata;

namespace sounddriver_detail {

constexpr int kChannelMusic = 0;
constexpr int kChannelEffects = 1;
constexpr int kChannelAnnouncer = 2;
constexpr uint32_t kUnity = 256;  // gains are in 1/256
constexpr uint32_t kFadeDivisor = 4;  // a fade-out takes a quarter second

inline std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* fmt, ...) {
  char text[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

inline uint32_t Word(std::span<const uint8_t> msg, int n) { return sd::ReadU32(msg, 4u * static_cast<unsigned>(n)); }
inline int32_t SWord(std::span<const uint8_t> msg, int n) { return static_cast<int32_t>(Word(msg, n)); }

// The sound a request id names: effects by number whatever their class
// (plain or positional), voices and music with their class bits.
inline uint32_t SoundKey(uint32_t id) {
  uint32_t cls = id & 0xF000u;
  // Banked voices are found by their whole id (sounddata::IsBankedVoice).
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
  int channel = kChannelEffects;  // whose level it plays at
  // A fade-out in progress: the gain falls linearly over fadeTotal samples,
  // fadeLeft of them still to come; 0: none.
  uint32_t fadeTotal = 0;
  uint32_t fadeLeft = 0;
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

// A lake sound placed around the listener: a = left/right and b =
// front/back (1 .. 127, 64 at the centre; 1 is left and behind), c = the
// distance (0 at the source, 255 out of range).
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

}  // namespace sounddriver_detail

using namespace sounddriver_detail;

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

  void Clear();

  // ---- drive
  bool WantsDrive() const;

  // Reads up to `budget` sectors of a transfer. False when the drive
  // failed.
  bool ReadSome(SoundStorage* storage, Transfer& t, uint32_t& budget);

  // ---- starting and stopping sounds (each returns why it refused, or "")
  bool FindEffect(uint32_t number, int* slot, std::size_t* index) const;

  static void SideGains(uint32_t side, uint32_t* l, uint32_t* r);

  static void PanGains(uint32_t pan, uint32_t* l, uint32_t* r);
  // A surround source's side gains and volume (each in 1/256): panned by
  // its left/right value, a source behind at half a source ahead, fading to
  // silence as its distance value reaches 255.
  static void SurroundGains(const Surround& su, uint32_t* l, uint32_t* r, uint32_t* vol);

  std::string Place(const Effect& e);

  std::string StartEffect(uint32_t id, uint32_t a, uint32_t b, uint32_t c);

  // One of the angler's banked voices, on side b (0 both, 1 left, 2 right).
  std::string StartBankedVoice(uint32_t id, uint32_t side);

  // Fades out every plain effect or banked voice that id names, over
  // kFadeSeconds; nothing playing is no fault.
  std::string FadeOut(uint32_t id);

  std::string StartOwned(uint32_t id, Effect::Owner owner, int index);

  void StopOwned(Effect::Owner owner, int index);

  std::string SetSurround(uint32_t id, uint32_t a, uint32_t b, uint32_t c);

  bool DirectoryPending() const { return dirState == kDirHeader || dirState == kDirBody; }

  std::string StartVoice(uint32_t id, uint32_t side);

  std::string StartMusic(uint32_t id);

  bool IsPlaying(uint32_t key) const;

  // ---- data directory and loads
  std::string MakeCdPos(SoundStorage* storage);

  std::string QueueLoad(int32_t bank, int32_t slot);

  void Event(const std::string& text);

  void Complain(const std::string& text);

  void FailDirectory(const std::string& why);

  void FailLoad(const std::string& why);

  void FinishDirectoryPiece();

  // The drive's share of one blank: up to kSectorsPerBlank sectors, the
  // directory first, then loads, voices and music.
  void Work(SoundStorage* storage);

  // ---- playing
  static uint32_t FramesFor(uint64_t blank, uint32_t rate);

  uint32_t LevelGain(int channel) const { return levels[channel] * (kUnity / kMaxLevel) * (pauseLowered ? 64 : kUnity) / kUnity; }

  static uint32_t Wrap(uint32_t p, uint32_t samples, bool loop, uint32_t loopStart);

  void EffectGains(const Effect& e, uint32_t* l, uint32_t* r) const;

  // Mixes `n` frames from the current positions into interleaved stereo.
  std::vector<int16_t> Mix(uint32_t n) const;

  void Advance(uint32_t n);

  // ---- the remote calls (sounddriver.cpp)
  // One call being carried out: the driver's state, the call's function
  // code and message, the drive, and what the call comes to. Each function
  // code's handler is a member, found through the driver's function table.
  struct Call {
    Impl& s;
    uint32_t function;
    std::span<const uint8_t> send;
    SoundStorage* storage;
    Outcome o;
    // The call is refused: it answers 0 and the record says why.
    void refuse(std::string why) {
      o.answer = 0;
      o.refused = std::move(why);
    }
    void OnInit();
    void OnSet();
    void OnSetCdAccess();
    void OnVolume();
    void OnBoatSpeed();
    void OnSurround();
    void OnPauseVolume();
    void OnBoatMode();
    void OnCdStatus();
    void OnCdMode();
    void OnHostIo();
    void OnMakeCdPos();
    void OnLoad();
    void OnLoadInfo();
    void OnVoiceState();
    void OnPlayBack();
    void OnBgmPlaying();
    void OnCdAccessBusy();
  };
};

}  // namespace platform
