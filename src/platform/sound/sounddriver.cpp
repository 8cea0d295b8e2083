/*
 * Answers the engine's sound commands and moves the sound on once per vertical blank. A caller
 * needs InitRpc, Start, Bind repeated until the client has its server, and then kInit; commands
 * sent earlier are turned away. Call checks a message, finds its handler in kFunctions, and turns
 * the outcome the handler leaves into the reply and a line in the record. Handlers and Blank share
 * one Impl: commands change it, and the clock hook runs Blank, which reads from storage, mixes and
 * advances what plays.
 */
#include "platform/sound/sounddriver.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/clock.h"
#include "platform/sound/discstorage.h"
#include "platform/sound/sounddriver_impl.h"

namespace platform {

// Assigns the defaults over the state in place, so the reference a running Call holds stays good
// when OnInit comes through here. The record, the sink and the counters are carried across; with
// blanks kept, the frame counts derived from it carry on instead of starting over.
void SoundDriver::Impl::Clear() {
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


namespace {

// Start passes the driver as ctx. The clock's blank number is ignored: the driver counts its own,
// and that count stands still until kInit.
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
  // Makes the next Start add the clock hook again, which counts on the clock having dropped the
  // old one.
  m_hooked = false;
  m_lastBlank = 0;
  m_registerBinds = kDefaultRegisterBinds;
  m_bindsSinceStart = 0;
  m_failBinds = 0;
  m_generation = 0;
  m_last = LastCall{};
}

// The new generation makes Call answer kNotBound to clients bound before this start, though their
// server field is still set. The hook is added once and outlives Stop, so a restart does not add a
// second one.
void SoundDriver::Start() {
  m_started = true;
  ++m_generation;
  m_bindsSinceStart = 0;
  if (!m_hooked) {
    Clock::AddBlankHook(&ClockHook, this);
    m_hooked = true;
  }
}

// The clock hook stays in place, but Blank returns at once while initialised is false. Clear keeps
// the sink for the next start.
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

// kOk alone does not mean bound: the client must try again until its server field is set. With
// m_registerBinds at 2, the first two binds after Start return kOk with server 0 and the third one
// binds. Binds made before Start or to another server number do not count towards the two.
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

// One row per command. The words field counts the message words after word 0, and sets both the
// least size Call accepts and how many words Describe logs: kSet has 4, so it needs 4 + 4 * 4 = 20
// bytes. A handler must not read beyond its count, as Call checks no further.
struct FunctionInfo {
  uint32_t code;
  const char* name;
  int words;
  bool idFirst;  // word 1 is a sound id: shown in hex
  void (SoundDriver::Impl::Call::*run)();  // carries the call out
};

constexpr FunctionInfo kFunctions[] = {
    {SoundDriver::kInit, "init", 0, false, &SoundDriver::Impl::Call::OnInit},
    {SoundDriver::kSet, "set", 4, true, &SoundDriver::Impl::Call::OnSet},
    {SoundDriver::kSetCdAccess, "cd-access", 1, false, &SoundDriver::Impl::Call::OnSetCdAccess},
    {SoundDriver::kVolume, "volume", 2, false, &SoundDriver::Impl::Call::OnVolume},
    {SoundDriver::kBoatSpeed, "boat-speed", 3, true, &SoundDriver::Impl::Call::OnBoatSpeed},
    {SoundDriver::kSurround, "surround", 4, true, &SoundDriver::Impl::Call::OnSurround},
    {SoundDriver::kPauseVolume, "pause-volume", 1, false, &SoundDriver::Impl::Call::OnPauseVolume},
    {SoundDriver::kBoatMode, "boat-mode", 2, false, &SoundDriver::Impl::Call::OnBoatMode},
    {SoundDriver::kCdStatus, "cd-status", 1, false, &SoundDriver::Impl::Call::OnCdStatus},
    {SoundDriver::kCdMode, "cd-mode", 0, false, &SoundDriver::Impl::Call::OnCdMode},
    {SoundDriver::kLoad, "load", 2, false, &SoundDriver::Impl::Call::OnLoad},
    {SoundDriver::kLoadInfo, "load-info", 0, false, &SoundDriver::Impl::Call::OnLoadInfo},
    {SoundDriver::kMakeCdPos, "make-cd-pos", 0, false, &SoundDriver::Impl::Call::OnMakeCdPos},
    {SoundDriver::kVoiceBusy, "voice-busy", 1, false, &SoundDriver::Impl::Call::OnVoiceState},
    {SoundDriver::kVoiceRead, "voice-read", 1, false, &SoundDriver::Impl::Call::OnVoiceState},
    {SoundDriver::kPlayBack, "playback", 1, true, &SoundDriver::Impl::Call::OnPlayBack},
    {SoundDriver::kBgmPlaying, "bgm-playing", 1, false, &SoundDriver::Impl::Call::OnBgmPlaying},
    {SoundDriver::kCdAccessBusy, "cd-access-busy", 0, false, &SoundDriver::Impl::Call::OnCdAccessBusy},
    {SoundDriver::kHostIo, "host-io", 0, false, &SoundDriver::Impl::Call::OnHostIo},
};

const FunctionInfo* FindFunction(uint32_t code) {
  for (const FunctionInfo& f : kFunctions) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

// Bounded by the field and the message, so a path without a terminator can be logged before
// OnHostIo refuses it. Quotes and bytes outside printable ASCII are escaped, a quote as \x22,
// which keeps the record to one line per call.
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

// ---- the remote calls, one handler per function code (kFunctions)

void SoundDriver::Impl::Call::OnInit() {
  s.Clear();
  s.initialised = true;
}

// Sorts the request by id, in an order that matters. The fade bit comes first because it puts the
// id above 0xFFFF: 0x80001005 fades out 0x1005. Other ids above 0xFFFF must be refused before the
// class tests, which look only at bits 0xF000 and would take 0x12005 for voice 0x2005. In class 0,
// numbers from 0x400 up are control requests and lower ones are effects.
void SoundDriver::Impl::Call::OnSet() {
  uint32_t id = Word(send, 1), a = Word(send, 2), b = Word(send, 3), c = Word(send, 4);
  uint32_t cls = id & 0xF000u;
  uint32_t n = id & 0xFFFu;
  if ((id & kFadeOutBit) != 0 && (id & ~kFadeOutBit) <= 0xFFFFu) {
    o.refused = s.FadeOut(id & ~kFadeOutBit);
  } else if (id > 0xFFFFu) {
    refuse("id above 0xFFFF");
  } else if (sd::IsBankedVoice(id)) {
    o.refused = s.StartBankedVoice(id, b);
  } else if (cls == 0x0000u && n >= 0x400u) {
    // Control requests.
    if (id == kStopAll) {
      for (Effect& e : s.effects) e = Effect{};
      for (VoiceChannel& v : s.voices) v = VoiceChannel{};
      s.music = Music{};
      // Only the mode is cleared: the engine's id and speed stay, so a later OnBoatMode with mode
      // 1 can start the same sound again.
      for (Boat& bt : s.boats) bt.mode = 0;
      for (Surround& su : s.surround) su = Surround{};
    } else if (id == kDefaultOutput) {
      std::fill(std::begin(s.levels), std::end(s.levels), static_cast<uint32_t>(kMaxLevel));
      s.stereo = true;
      s.pauseLowered = false;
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
          // The channel stays in kReading with its progress back at zero. The counter goes up once
          // for each channel restarted, not once per request.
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
}

void SoundDriver::Impl::Call::OnSetCdAccess() {
  uint32_t flag = Word(send, 1);
  if (flag > 1) {
    refuse("drive flag other than 0 or 1");
  } else {
    s.granted = flag == 0;
    o.answer = s.WantsDrive() ? 1 : 0;
  }
}

void SoundDriver::Impl::Call::OnVolume() {
  uint32_t ch = Word(send, 1), level = Word(send, 2);
  if (ch > 2) {
    refuse("volume channel other than 0, 1 or 2");
  } else if (level > static_cast<uint32_t>(kMaxLevel)) {
    refuse("level above 8");
  } else {
    s.levels[ch] = level;
  }
}

void SoundDriver::Impl::Call::OnBoatSpeed() {
  uint32_t id = Word(send, 1), speed = Word(send, 2), player = Word(send, 3);
  if (player >= static_cast<uint32_t>(kBoats)) {
    refuse("player other than 0, 1 or 2");
  } else if (speed > static_cast<uint32_t>(kMaxBoatSpeed)) {
    refuse("speed above 31");
  } else if ((id & 0xE000u) != 0 || (id & 0xFFFu) > sd::kMaxSoundNumber) {
    refuse("engine sound is not an effect id");
  } else {
    Boat& bt = s.boats[player];
    // A repeat of the same id only stores the speed, so a running engine is not started over at
    // each change of speed.
    bool changed = !bt.haveId || bt.id != id;
    bt.id = id;
    bt.haveId = true;
    bt.speed = speed;
    if (changed && bt.mode == 1) {
      s.StopOwned(Effect::kBoat, static_cast<int>(player));
      o.refused = s.StartOwned(id, Effect::kBoat, static_cast<int>(player));
    }
  }
}

void SoundDriver::Impl::Call::OnSurround() {
  uint32_t id = Word(send, 1), a = Word(send, 2), b = Word(send, 3), c = Word(send, 4);
  if ((id & 0xE000u) != 0 || (id & 0xFFFu) > sd::kMaxSoundNumber) {
    refuse("surround sound is not an effect id");
  } else if (a > 255 || b > 255 || c > 255) {
    refuse("surround parameter above 255");
  } else {
    o.refused = s.SetSurround(id, a, b, c);
  }
}

void SoundDriver::Impl::Call::OnPauseVolume() {
  uint32_t v = Word(send, 1);
  if (v > 1) {
    refuse("pause volume other than 0 or 1");
  } else {
    s.pauseLowered = v == 0;
  }
}

void SoundDriver::Impl::Call::OnBoatMode() {
  uint32_t player = Word(send, 1), mode = Word(send, 2);
  if (player >= static_cast<uint32_t>(kBoats)) {
    refuse("player other than 0, 1 or 2");
  } else if (mode > 1) {
    refuse("mode other than 0 or 1");
  } else {
    Boat& bt = s.boats[player];
    // A repeated mode 1 does not restart the engine. While no id is known the mode is just stored,
    // and the first OnBoatSpeed, finding haveId false, starts the sound.
    if (mode == 1 && bt.mode == 0 && bt.haveId) {
      o.refused = s.StartOwned(bt.id, Effect::kBoat, static_cast<int>(player));
    } else if (mode == 0) {
      s.StopOwned(Effect::kBoat, static_cast<int>(player));
    }
    bt.mode = mode;
  }
}

void SoundDriver::Impl::Call::OnCdStatus() {
  if (Word(send, 1) != 0) {
    refuse("status word other than 0");
  } else {
    // An error hides the other states. Idle is tested before the loan, so a driver with nothing to
    // read answers kCdIdle even while it has the drive.
    o.answer = s.cdError ? kCdError : !s.WantsDrive() ? kCdIdle : s.granted ? kCdReading : kCdWaiting;
  }
}

void SoundDriver::Impl::Call::OnCdMode() {
  s.cdMode = true;
}

void SoundDriver::Impl::Call::OnHostIo() {
  // The path starts at byte 0, not at word 1. Its terminating zero must lie within the field, so
  // the longest path accepted has 63 characters.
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
}

void SoundDriver::Impl::Call::OnMakeCdPos() {
  o.refused = s.MakeCdPos(storage);
}

void SoundDriver::Impl::Call::OnLoad() {
  o.refused = s.QueueLoad(SWord(send, 1), SWord(send, 2));
}

void SoundDriver::Impl::Call::OnLoadInfo() {
  // Busy is tested before failed, so a failure is not reported while other loads are still queued.
  if (s.dirState == Impl::kDirHeader || s.dirState == Impl::kDirBody || !s.loads.empty()) {
    o.answer = kLoadBusy;
  } else {
    o.answer = s.loadFailed ? kLoadFailed : 0;
  }
}

void SoundDriver::Impl::Call::OnVoiceState() {
  int32_t ch = SWord(send, 1);
  // Serves both codes: kVoiceBusy looks for channels that are playing, kVoiceRead for channels
  // still being read. Word -1 asks about both channels at once.
  auto state = function == kVoiceBusy ? VoiceChannel::kPlaying : VoiceChannel::kReading;
  if (function == kVoiceBusy && ch >= kVoiceChannels) {
    // The engine's busy query for one voice sends its id less one
    // (channels 0 and 1 keep their meaning): answers for that voice.
    const uint32_t id = static_cast<uint32_t>(ch) + 1;
    const uint32_t cls = id & 0xF000u;
    // For example, word 0x2004 asks about voice 0x2005. A word from 2 up that does not lead to a
    // voice id is refused.
    if (id > 0xFFFFu || !(cls == 0x2000u || sd::IsBankedVoice(id))) {
      refuse(Format("voice channel other than -1, 0 or 1, and 0x%X (the word plus one) is not a voice", id));
    } else {
      o.answer = s.IsPlaying(SoundKey(id)) ? 1 : 0;
    }
  } else if (ch < -1 || ch >= kVoiceChannels) {
    refuse("voice channel other than -1, 0 or 1");
  } else {
    for (int i = 0; i < kVoiceChannels; ++i) {
      if ((ch == -1 || ch == i) && s.voices[i].state == state) o.answer = 1;
    }
  }
}

void SoundDriver::Impl::Call::OnPlayBack() {
  uint32_t id = Word(send, 1);
  if (id > 0xFFFFu || ((id & 0xF000u) > 0x3000u && !sd::IsBankedVoice(id))) {
    refuse("not a sound id");
  } else {
    o.answer = s.IsPlaying(SoundKey(id)) ? 1 : 0;
  }
}

void SoundDriver::Impl::Call::OnBgmPlaying() {
  if (Word(send, 1) != 2) {
    refuse("music channel other than 2");
  } else {
    o.answer = s.music.state != Music::kIdle ? 1 : 0;
  }
}

void SoundDriver::Impl::Call::OnCdAccessBusy() {
  o.answer = s.granted && s.WantsDrive() ? 1 : 0;
}

// A negative result means that no handler ran and receive is untouched. A command refused by its
// handler, or for want of kInit, still returns kOk, with kStatusRefused in reply word 1 and an
// answer of 0. Calls that fail on the layer or the binding leave no line in the record and are not
// counted as refused; unknown codes and bad sizes are both logged and counted.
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
  Impl::Call c{s, function, send, m_storage, Outcome{}};
  std::string text = Describe(*f, send);
  if (!s.initialised && function != kInit) {
    c.refuse("the driver is not initialised");
  } else {
    (c.*f->run)();
  }
  Outcome& o = c.o;

  if (!o.refused.empty()) {
    o.answer = 0;
    ++s.refused;
  }
  // The message has been described and carried out by now, so the reply may overwrite it if the
  // caller uses one buffer for both. Bytes of receive past replySize are left as they were.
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
  // Work goes first, so a directory that becomes ready in this blank already gives frames for it.
  // Advance must follow Mix, or the mix would start n frames late. It runs with or without a sink,
  // so the answers to busy queries do not depend on audio output.
  s.Work(m_storage);
  uint32_t n = s.dirState == Impl::kDirReady ? Impl::FramesFor(s.blanks, s.dir.rate) : 0;
  if (s.output != nullptr && n > 0) {
    std::string error;
    if (!s.output->IsOpen() && !s.output->Open(s.dir.rate, &error)) {
      // Dropped after one failed open, so the driver does not try again and report the failure at
      // each blank.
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

// A sink given before the directory is ready is only remembered, and the result is true. Blank
// opens it later, and a failure then is reported as an event instead of through error.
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
  // Blank raises the blank count only at its end, so this is the frame count of the blank to come.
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
  // An empty slot shows as -1 because 0 is a valid bank number.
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
