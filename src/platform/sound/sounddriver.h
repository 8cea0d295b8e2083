#pragma once
// The game's sound driver module, as an in-process stand-in behind the
// remote-call protocol (docs/sound.md).
//
// The engine binds a client to the driver's server and sends it one blocking
// call per command: a function code, the bytes of its message, and a buffer
// for the reply. Buffers travel as spans, so no address is ever squeezed
// into a 32-bit word. The driver keeps its own state (its data directory,
// loaded banks, effect voices, the two announcer voices, background music,
// boat engines and surround sources, volumes, stereo) and advances it once
// per vertical blank through a clock hook. It reads its data from the drive
// (a SoundStorage) only while the engine has lent it the drive, at a fixed
// number of sectors per blank, and answers "busy" until it has done.
//
// It checks every message: the client, the function code, the message and
// reply sizes, and every id, number and range a command carries. A refused
// command changes nothing, answers 0, and says why in the record, the
// driver's output: one line per call with its blank (SoundRecord). With an
// audio sink set, each blank is also mixed and queued to it (the sound card,
// a WAV file: the executable chooses).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/sound/audiosink.h"
#include "platform/sound/sounddata.h"
#include "platform/sound/soundrecord.h"
#include "platform/sound/soundstorage.h"

namespace platform {

// The remote-call client record the engine binds.
struct RpcClient {
  uint32_t server = 0;      // the server bound to, 0 while unknown
  uint32_t generation = 0;  // which start of the module it was bound to
};

class SoundDriver {
 public:
  // The driver's remote-call server.
  static constexpr uint32_t kServerId = 0x610;

  // Function codes. Bits 0xF000 select the transfer: 0x0000 and 0x2000
  // reply with 16 bytes, 0x1000 and 0x3000 with 32 (none is in use).
  enum Function : uint32_t {
    kInit = 0x001,
    kSet = 0x003,
    kSetCdAccess = 0x005,
    kVolume = 0x006,
    kBoatSpeed = 0x007,
    kSurround = 0x008,
    kPauseVolume = 0x009,
    kBoatMode = 0x00A,
    kCdStatus = 0x00B,
    kCdMode = 0x100,
    kLoad = 0x102,
    kLoadInfo = 0x103,
    kMakeCdPos = 0x104,
    kVoiceBusy = 0x202,
    kVoiceRead = 0x203,
    kPlayBack = 0x204,
    kBgmPlaying = 0x205,
    kCdAccessBusy = 0x206,
    kHostIo = 0x2001,
  };

  // Call results (negative: the call was not carried out).
  static constexpr int kOk = 0;
  static constexpr int kNotInitialised = -1;   // the remote-call layer was not started
  static constexpr int kNotBound = -2;         // the client is not bound to the driver
  static constexpr int kBadSize = -3;          // message or reply size out of range
  static constexpr int kUnknownFunction = -4;  // no such function code
  static constexpr int kBindFailed = -5;       // Bind: the layer refused (injected fault)

  // Sizes. A message carries its words from byte 4; the driver's receive
  // area is 512 bytes; the host path travels as the first 64 bytes.
  static constexpr std::size_t kMaxMessage = 512;
  static constexpr std::size_t kPathField = 64;
  static constexpr std::size_t kReplySize = 16;
  static constexpr std::size_t kLongReplySize = 32;

  // Reply word 1: what became of the command.
  static constexpr uint32_t kStatusDone = 0;
  static constexpr uint32_t kStatusRefused = 1;

  // Load information: 0 idle, kLoadBusy while the directory or a bank is
  // being read, kLoadFailed after a load that could not be done (until the
  // next load command).
  static constexpr uint32_t kLoadBusy = 1;
  static constexpr uint32_t kLoadFailed = 0xFFFFFFFFu;
  // The driver's disc status (function 0x00B).
  static constexpr uint32_t kCdIdle = 0;
  static constexpr uint32_t kCdWaiting = 1;  // has reading to do, the drive is not lent
  static constexpr uint32_t kCdReading = 2;
  static constexpr uint32_t kCdError = 3;    // the last read or parse failed

  // Control requests (function 0x003 ids).
  static constexpr uint32_t kStopAll = 0x400;
  // The output settings back to the driver's own: the three channel levels
  // full, stereo, no pause lowering (what plays and what is loaded stay).
  // The debug select sends it after kStopAll, as it sets the game's debug
  // defaults, so the stage it starts hears the driver as start-up left it.
  static constexpr uint32_t kDefaultOutput = 0x401;
  // Set with a sound's id: fades that sound out (loops end this way).
  static constexpr uint32_t kFadeOutBit = 0x80000000u;
  static constexpr uint32_t kMono = 0x405;
  static constexpr uint32_t kStereo = 0x406;
  static constexpr uint32_t kMusicCheck = 0x407;
  static constexpr uint32_t kVoiceReadRetry = 0x410;

  // The driver's resources and pace.
  static constexpr uint32_t kSectorsPerBlank = 8;  // about 1 MB/s
  static constexpr int kBankSlots = 4;
  static constexpr int kEffectVoices = 32;
  static constexpr int kVoiceChannels = 2;
  static constexpr int kBoats = 3;
  static constexpr int kSurroundSources = 8;
  static constexpr int kMaxQueuedLoads = 8;
  static constexpr int kMaxLevel = 8;
  static constexpr int kMaxBoatSpeed = 31;
  // Music is read ahead of play by at most this much, and starts once this
  // much is read (or the whole track).
  static constexpr uint32_t kMusicReadAhead = 128 * 1024;
  static constexpr uint32_t kMusicStart = 32 * 1024;
  // Binds after the module starts until its server is registered.
  static constexpr uint32_t kDefaultRegisterBinds = 2;

  static SoundDriver& Instance();

  // Back to power-on: module not started, no state, empty record, the
  // default storage, audio closed, faults cleared. Tests call it after
  // Clock::Reset.
  void Reset();

  // ---- the module
  // The module was loaded and started (start-up's load of MAIN.IRX). Hooks
  // the driver onto the clock's blanks.
  void Start();
  // The module is gone (the processor was rebooted): its server and all its
  // state with it; clients must bind again after the next Start.
  void Stop();
  bool IsStarted() const { return m_started; }
  // Binds after Start before the server is known (tests of the bind loop).
  void SetRegisterBinds(uint32_t n) { m_registerBinds = n; }
  // The next `n` binds fail outright (a broken remote-call layer).
  void FailBinds(uint32_t n) { m_failBinds = n; }

  // ---- the remote-call layer
  // Starts the layer (once per run; again is harmless). Returns 0.
  int InitRpc();
  // Binds `client` to `server`: kOk with client->server set once the server
  // is registered, kOk with it still 0 before that (bind again), or a
  // negative result.
  int Bind(RpcClient* client, uint32_t server);
  // One blocking call: the driver reads `send`, carries the command out and
  // writes its reply into the front of `receive` (16 bytes for the codes in
  // use). Returns kOk or a negative result (nothing was carried out).
  int Call(const RpcClient& client, uint32_t function, std::span<const uint8_t> send, std::span<uint8_t> receive);

  // ---- the drive
  // Where the driver reads its data (not owned; null: no drive). The
  // default is the platform's disc drive (DiscSoundStorage).
  void SetStorage(SoundStorage* storage) { m_storage = storage; }
  SoundStorage* Storage() const { return m_storage; }

  // ---- time
  // One vertical blank of driver time (the clock hook calls it).
  void Blank();

  // ---- output
  const SoundRecord& Record() const { return m_record; }
  SoundRecord& MutableRecord() { return m_record; }
  // Where the mixed sound goes (not owned; null: nowhere, and nothing is
  // mixed). The sink is opened once the data's sample rate is known; a sink
  // that refuses to open is dropped. A sink replaced or removed is closed.
  // False with *error when the sink refused at once.
  bool SetAudioSink(AudioSink* sink, std::string* error);
  bool AudioOpen() const;

  // Mixes the next blank's sound without advancing anything: interleaved
  // stereo frames, how many the coming blank holds. Tests read it; the
  // audio output queues what Blank mixes.
  std::vector<int16_t> PeekMix() const;

  // ---- what tests look at
  struct LastCall {
    uint32_t function = 0;
    std::size_t sendSize = 0;
    std::size_t receiveSize = 0;
    int result = 0;
  };
  const LastCall& Last() const { return m_last; }
  struct State {
    bool initialised = false;
    bool cdMode = false;
    std::string hostPath;
    bool directoryReady = false;
    uint32_t rate = 0;
    bool granted = false;   // the drive is lent to the driver
    bool wantsDrive = false;
    int loadedBank[kBankSlots] = {-1, -1, -1, -1};
    int playingEffects = 0;
    int levels[3] = {kMaxLevel, kMaxLevel, kMaxLevel};
    bool stereo = true;
    bool pauseLowered = false;
    uint32_t musicChecks = 0;
    uint32_t voiceReadRetries = 0;
    uint32_t musicStalls = 0;
    uint32_t refused = 0;
  };
  State Snapshot() const;

  ~SoundDriver();

  // The driver's state, opaque outside its own sources.
  struct Impl;

 private:
  SoundDriver();
  std::unique_ptr<Impl> m_impl;

  SoundRecord m_record;
  SoundStorage* m_storage;
  bool m_started = false;
  bool m_rpcInitialised = false;
  bool m_hooked = false;
  uint64_t m_lastBlank = 0;
  uint32_t m_registerBinds = kDefaultRegisterBinds;
  uint32_t m_bindsSinceStart = 0;
  uint32_t m_failBinds = 0;
  uint32_t m_generation = 0;  // counts the module's starts
  LastCall m_last;
};

// For the executable: writes the driver's record to `path` (--sound-log
// FILE); false when the file cannot be written.
bool WriteSoundLog(const std::string& path);
// The record's bytes, and their hash for the run's summary.
std::string SoundLogText();
uint64_t SoundLogHash();

}  // namespace platform
