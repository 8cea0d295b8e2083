// The engine executable: boots the engine from a disc image and runs its
// stage sequence, from the shared-data loading stage until the stage
// sequence ends or the frame budget is spent, then prints one summary line
// that two runs can be compared by. Headless by default, on the virtual
// clock, so that two runs give the same line; --window shows the pictures in
// a window in real time, with keyboard and game-controller pads and sound.
//
// What a run shows goes to sinks chosen here: every presented picture to the
// hash (and its --hash-trail), to the PNG directory (--png-every) and to the
// window (--window); the mixed sound to the sound card (--window) or a WAV
// file (--sound-wav), or nowhere.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/outputhash.h"
#include "app/stagelog.h"
#include "platform/card/card.h"
#include "platform/clock.h"
#include "platform/disc/disc.h"
#include "platform/disc/discimage.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/gs.h"
#include "platform/gs/picturesink.h"
#include "platform/mallocsettings.h"
#include "platform/pads/padrecorder.h"
#include "platform/pads/padscript.h"
#include "platform/pads/pads.h"
#include "platform/printable.h"
#include "platform/sound/mixsink.h"
#include "platform/sound/sounddriver.h"
#include "platform/sound/soundprocessor.h"
#include "platform/sound/wavsink.h"
#include "platform/timer.h"
#include "platform/writefailure.h"
#include "sdl/sdl_audio.h"
#include "sdl/window_session.h"
#include "stage/stage/stage.h"
#include "stage/stage/standinsceneproc.h"
#include "stage/stage/tour.h"
#include "stage/tournament/process/fishingsceneproc.h"
#include "system/core.h"
#include "system/displaylist.h"
#include "system/heap.h"
#include "system/stagemanager.h"

namespace {

struct Run {
  uint32_t frames = 0;  // the frame budget; 0: none (a window's run without --frames)
  uint32_t pngEvery = 0;
  std::string out;
  bool quiet = false;
  uint32_t progressEvery = 100;
  std::vector<STAGE_NO> stages;
  uint32_t pictures = 0;
  app::HashSink hash;
  // Every sink a presented picture goes to, the hash first.
  std::vector<platform::gs::PictureSink*> sinks;
  platform::gs::PngDirectorySink* png = nullptr;
  bool pngFailReported = false;
  // The stage log (--stage-log); null without one.
  app::StageLog* stageLog = nullptr;
};

Run g_run;

// An output the user asked for (PNG pictures, hash trail, stage log, sound
// record, WAV) that was not written whole: one line naming it, its path
// and the system's reason. The run plays on, so that the other outputs are
// whole, and then exits with kOutputFailed.
constexpr int kOutputFailed = 4;
bool g_outputFailed = false;

void OutputFailed(const char* what, const std::string& path, const std::string& cause) {
  std::fprintf(stderr, "engine: cannot write %s %s: %s\n", what, platform::Printable(path).c_str(), cause.c_str());
  g_outputFailed = true;
}

// Writes `text` to `path` whole; false with the system's reason otherwise.
bool WriteWhole(const std::string& path, const std::string& text, std::string* cause) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "w");
  bool written = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (written) errno = 0;
  if (f != nullptr && std::fclose(f) != 0) written = false;
  if (!written) *cause = platform::WriteFailure(errno);
  return written;
}
// The sound card of a windowed run. One that cannot be opened says why,
// once, and the run goes on silent.
class SoundCard : public platform::AudioSink {
 public:
  bool Open(uint32_t rate, std::string* error) override {
    std::string why;
    if (m_card.Open(rate, &why)) return true;
    if (!m_warned) std::fprintf(stderr, "engine: warning: no sound: %s\n", why.c_str());
    if (error != nullptr) *error = why;
    m_warned = true;
    return false;
  }
  bool IsOpen() const override { return m_card.IsOpen(); }
  void Queue(const int16_t* samples, std::size_t frames) override { m_card.Queue(samples, frames); }
  void Close() override { m_card.Close(); }

 private:
  platform::SdlAudioSink m_card;
  bool m_warned = false;
};

// The window of a windowed run; null headless.
platform::gs::WindowSession* g_window = nullptr;

// Once per blank in a windowed run: the window's events reach the pads, and
// a closed window (or Escape) ends the run as a spent frame budget does,
// with the rest of the run no longer held to real time.
void PumpWindow(uint64_t, void*) {
  if (g_window == nullptr || g_window->QuitRequested()) return;
  if (!g_window->Pump()) {
    if (!g_run.quiet) std::fprintf(stderr, "engine: the window was closed; ending the run\n");
    platform::Clock::SetMode(platform::ClockMode::kHeadless);
    StageManager::Instance()->RequestExit();
  }
}

// A presented picture goes to every sink. The picture shown is presented
// whenever the engine flips or waits a blank after drawing (the boot screen
// waits blanks before any flip).
void Present() {
  // Until the boot screen sets the display up, both read circuits are off
  // and the screen shows nothing: there is no picture to present.
  platform::gs::Gs& chip = platform::gs::SettledGs();
  if ((chip.ReadPrivileged(platform::gs::PMODE) & 3) == 0) return;
  const uint32_t index = g_run.pictures;
  ++g_run.pictures;
  platform::gs::PresentDisplay(chip, index, g_run.sinks);
  if (g_run.stageLog != nullptr) g_run.stageLog->OnPicture(index);
  if (g_run.png != nullptr && g_run.png->Failed() && !g_run.pngFailReported) {
    OutputFailed("the picture", g_run.png->FailedPath(),
                 g_run.png->FailedCause() + "; no more pictures are written");
    g_run.pngFailReported = true;
  }
}

void OnVSync() { Present(); }

void OnFrame(uint32_t frame, void*) {
  Present();
  if (g_run.stageLog != nullptr) g_run.stageLog->OnFrame();
  if (!g_run.quiet && g_run.progressEvery != 0 && frame % g_run.progressEvery == 0) {
    const char* stage = g_run.stages.empty() ? "-" : StageName(g_run.stages.back());
    if (g_run.frames == 0) {
      std::fprintf(stderr, "engine: frame %u, stage %s\n", frame, stage);
    } else {
      std::fprintf(stderr, "engine: frame %u of %u, stage %s\n", frame, g_run.frames, stage);
    }
  }
  if (g_run.frames != 0 && frame >= g_run.frames) {
    StageManager::Instance()->RequestExit();
  }
}

void OnStageEnter(STAGE_NO stageNo, void*) {
  g_run.stages.push_back(stageNo);
  if (g_run.stageLog != nullptr) g_run.stageLog->OnEnter(stageNo);
}

void OnStageEnd(STAGE_NO stageNo, void*) {
  if (g_run.stageLog != nullptr) g_run.stageLog->OnEnd(stageNo);
}

}  // namespace

int main(int argc, char** argv) {
  platform::KeepLargeBlocksMapped();  // the run's peak memory (see the header)
  CLI::App app{
      "Lake fishing engine: boots from a disc image and runs its stage sequence, headless\n"
      "unless --window is given.\n"
      "At the end it prints one summary line: the frames run, the stages entered in order,\n"
      "the heap's high-water mark, the pictures shown and a hash of those pictures and of\n"
      "the sound driver's command record, so that runs can be compared:\n"
      "  frames N stages A,B,... heap-high-water BYTES pictures P catches C hash HEX16\n"
      "where C is none or, comma-separated for each fish that reached the landing, kind:grams\n"
      "(landed) or kind:missed, with :gillsN and :sideN for the gills washes and side swims\n"
      "its fight played.\n"
      "Exit status: 0 done, 2 bad input files or no window, 3 a fatal stop (the message says why),\n"
      "4 an output file (PNG, hash trail, stage log, sound log, WAV) not written whole."};
  // A repeated option takes its last value, so arguments added after a
  // script's own (scripts/run) override them.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  std::string disc = "out/sample.iso";
  uint32_t seed = 0;
  bool haveSeed = false;
  constexpr uint32_t kDefaultFrames = 2500;
  g_run.frames = kDefaultFrames;
  g_run.out = "out/frames";
  g_run.pngEvery = 0;
  app.add_option("--disc", disc, "disc image to boot from (ISO 9660 file or host directory)")
      ->capture_default_str();
  CLI::Option* framesOption =
      app.add_option("--frames", g_run.frames,
                     "pictures to run at most; the run ends earlier when the stage sequence ends "
                     "(with --window: no limit unless given)")
          ->capture_default_str()
          ->check(CLI::Range(1u, 100000000u));
  app.add_option("--seed", seed,
                 "value of the hardware timer that seeds the random generator "
                 "(default: the virtual clock's)")
      ->each([&](const std::string&) { haveSeed = true; });
  app.add_option("--out", g_run.out, "directory for PNG frames")->capture_default_str();
  app.add_option("--png-every", g_run.pngEvery,
                 "write every K-th presented picture to --out as pictureNNNNNN.png (0: none)")
      ->capture_default_str();
  app.add_option("--progress-every", g_run.progressEvery,
                 "print a progress line every N pictures (0: never)")
      ->capture_default_str();
  std::string pads;
  app.add_option("--pads", pads,
                 "pad script: per blank, what each port's pad does (docs/pads.md); "
                 "without one both ports hold an idle analog pad");
  std::string soundLog;
  app.add_option("--sound-log", soundLog, "write the sound driver's command record to this file");
  std::string soundWav;
  app.add_option("--sound-wav", soundWav,
                 "write what the player hears to this WAV file, the movies' sound mixed in (16-bit "
                 "stereo at the sound data's rate)");
  std::string hashTrail;
  app.add_option("--hash-trail", hashTrail,
                 "write one line per presented picture: its index and the hash of that picture");
  std::string card = platform::Card::kDefaultDirectory;
  app.add_option("--card", card,
                 "host directory that holds the memory card in port 0 (a missing directory: "
                 "no card)")
      ->capture_default_str();
  bool window = false;
  app.add_flag("--window", window,
               "show the pictures in a window in real time, with keyboard and game-controller "
               "pads and sound (Escape or closing the window ends the run)");
  std::string padMap;
  app.add_option("--pad-map", padMap,
                 "key and controller-button mapping file for --window (docs/pads.md)");
  std::string recordPads;
  app.add_option("--record-pads", recordPads,
                 "with --window: write the live pad input as a pad script that --pads replays");
  std::string tourName = Tour::Name(TOUR_DEFAULT);
  app.add_option("--tour", tourName,
                 "the order the stand-in scenes hand over in: default (every stage), variety "
                 "(the versus road to the coming-soon screen) or warning (the warning demo)")
      ->capture_default_str()
      ->check(CLI::IsMember({Tour::Name(TOUR_DEFAULT), Tour::Name(TOUR_VARIETY),
                             Tour::Name(TOUR_WARNING)}));
  std::string stageLogPath;
  app.add_option("--stage-log", stageLogPath,
                 "write one line per stage visit: number, screen mode, overlays, clear colour, "
                 "root process, next stage, movies (docs/startup.md)");
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  app.add_option("--threads", threads,
                 "threads that draw the pictures (default: the machine's cores); the pictures are "
                 "the same, bit for bit, for any number")
      ->capture_default_str()
      ->check(CLI::Range(1u, 256u));
  app.add_flag("--quiet", g_run.quiet, "print only the summary line");
  CLI11_PARSE(app, argc, argv);

  platform::gs::SettledGs().SetThreads(static_cast<int>(threads));

  std::string error;
  std::unique_ptr<platform::DiscImage> image = platform::OpenDiscImage(disc, &error);
  if (!image) {
    std::fprintf(stderr, "engine: cannot open the disc image %s: %s\n", platform::Printable(disc).c_str(),
                 platform::Printable(error).c_str());
    return 2;
  }
  platform::Disc::Instance().Insert(std::move(image));
  if (!pads.empty() && !platform::Pads::Instance().LoadScript(pads, &error)) {
    std::fprintf(stderr, "engine: %s\n", error.c_str());
    return 2;
  }
  if (haveSeed) {
    platform::SetHardwareTimer(seed);
  }
  if (g_run.pngEvery != 0) {
    std::error_code ec;
    std::filesystem::create_directories(g_run.out, ec);
    if (ec) {
      std::fprintf(stderr, "engine: cannot create %s: %s\n", g_run.out.c_str(),
                   ec.message().c_str());
      return 2;
    }
  }

  g_run.sinks.push_back(&g_run.hash);
  if (!hashTrail.empty() && !g_run.hash.OpenTrail(hashTrail)) {
    std::fprintf(stderr, "engine: cannot write the hash trail %s: %s\n", platform::Printable(hashTrail).c_str(),
                 g_run.hash.TrailError().c_str());
    return 2;
  }
  platform::gs::PngDirectorySink pngSink(g_run.out, g_run.pngEvery);
  if (g_run.pngEvery != 0) {
    g_run.png = &pngSink;
    g_run.sinks.push_back(&pngSink);
  }
  platform::WavSink wavSink(soundWav);
  SoundCard soundCard;
  // A movie's sound, which the sound processor plays at its own 48 kHz,
  // is mixed into the driver's on the one sound card.
  platform::MixSink soundCardMix(soundCard);
  if (!soundWav.empty()) {
    // Opened once the sound data's rate is known; a file that cannot be
    // written is noted then, in the sound record, the run goes on and its
    // end reports it.
    platform::SoundDriver::Instance().SetAudioSink(&wavSink, &error);
    // The movies' sound too, mixed into the file at its rate.
    platform::SoundProcessor::Instance().SetAudioSink(&wavSink.MixIn());
  }

  // The card lives as long as the run and is settled at this first look; a
  // missing directory is no card. The engine holds the card alone: another
  // engine's card is in use, and this run goes on to its end with no card,
  // so it never writes over a save it did not read.
  platform::HostCard hostCard(card, platform::HostCard::Sharing::Exclusive);
  if (hostCard.Type() != platform::Card::kTypeCard && hostCard.InUse()) {
    std::fprintf(stderr,
                 "engine: card in use: %s is held by another engine; running with no card to the end of the run "
                 "(nothing is loaded from it or saved to it)\n",
                 platform::Printable(card).c_str());
  }
  SetCardDevice(&hostCard);

  platform::gs::WindowSession windowSession;
  if (window) {
    // A person plays as long as he likes: no budget unless one is asked for.
    if (framesOption->count() == 0) g_run.frames = 0;
    // A pad script, when given, is the input instead of the live pads.
    if (!windowSession.Open("Lake fishing engine", 640, 448, pads.empty(), padMap, &error)) {
      std::fprintf(stderr, "engine: %s\n", error.c_str());
      return 2;
    }
    g_window = &windowSession;
    g_run.sinks.push_back(&windowSession);
    platform::Clock::AddBlankHook(PumpWindow, nullptr);
    platform::Clock::SetMode(platform::ClockMode::kRealTime);
    if (soundWav.empty()) {
      // The card opens once the sound data's rate is known; one that
      // cannot be opened then says why once, and the run goes on silent.
      platform::SoundDriver::Instance().SetAudioSink(&soundCardMix, &error);
      platform::SoundProcessor::Instance().SetAudioSink(&soundCardMix.MixIn());
    }
  } else if (!padMap.empty() || !recordPads.empty()) {
    std::fprintf(stderr, "engine: %s needs --window\n", padMap.empty() ? "--record-pads" : "--pad-map");
    return 2;
  }
  // Who plays: a person at the window's live pads, or whoever a pad
  // script says played it, so that a recorded session's replay waits where
  // the person waited (docs/pads.md).
  const bool person =
      pads.empty() ? window : platform::Pads::Instance().ScriptPlay() == platform::PadPlay::kPerson;
  StandInSceneProc::SetPersonPlays(person);
  // Between the live pads and the pads: records what they give.
  platform::PadRecorder padRecorder(windowSession.LivePads());
  padRecorder.SetPlay(person ? platform::PadPlay::kPerson : platform::PadPlay::kTour);
  if (!recordPads.empty()) platform::Pads::Instance().SetLiveSource(&padRecorder);

  TOUR_KIND tour = TOUR_DEFAULT;
  Tour::Parse(tourName, &tour);
  Tour::Select(tour);
  app::StageLog stageLog;
  if (!stageLogPath.empty()) g_run.stageLog = &stageLog;
  StageManager::Instance()->SetEnterHook(OnStageEnter, nullptr);
  StageManager::Instance()->SetEndHook(OnStageEnd, nullptr);
  SetFrameHook(OnFrame, nullptr);
  platform::gs::SetVSyncHook(OnVSync);
  RunEngine();
  platform::SoundDriver::Instance().SetAudioSink(nullptr, &error);
  platform::SoundProcessor::Instance().SetAudioSink(nullptr);
  if (!soundWav.empty() && !wavSink.Error().empty()) {
    OutputFailed("the sound", soundWav, wavSink.Error());
  } else if (!soundWav.empty() && wavSink.Frames() == 0) {
    std::fprintf(stderr, "engine: warning: the sound was not mixed to %s\n", platform::Printable(soundWav).c_str());
  }
  if (!recordPads.empty()) {
    padRecorder.End(platform::Clock::Blanks(), GetFrameCount());
    if (!padRecorder.Write(recordPads, &error)) std::fprintf(stderr, "engine: %s\n", error.c_str());
  }
  if (window) {
    g_window = nullptr;
    windowSession.Close();
  }
  if (!g_run.hash.CloseTrail()) OutputFailed("the hash trail", hashTrail, g_run.hash.TrailError());
  SetCardDevice(nullptr);

  // The sound driver's command record is part of what the run shows.
  g_run.hash.Run().AddValue(platform::SoundLogHash());
  std::string cause;
  if (!soundLog.empty() && !WriteWhole(soundLog, platform::SoundLogText(), &cause)) {
    OutputFailed("the sound record", soundLog, cause);
  }

  if (g_run.stageLog != nullptr) {
    g_run.stageLog = nullptr;
    if (!WriteWhole(stageLogPath, stageLog.Text(), &cause)) OutputFailed("the stage log", stageLogPath, cause);
  }

  std::string stages;
  for (STAGE_NO s : g_run.stages) {
    if (!stages.empty()) stages += ',';
    stages += StageName(s);
  }
  // The catches the fishing scenes recorded, so a reader sees the road ran.
  char catches[512];
  FishingSceneProc::FormatCatches(catches, sizeof catches);
  std::printf("frames %u stages %s heap-high-water %zu pictures %u catches %s hash %016" PRIx64 "\n",
              GetFrameCount(), stages.c_str(), Heap::HighWater(), g_run.pictures, catches,
              g_run.hash.Run().Value());
  return g_outputFailed ? kOutputFailed : 0;
}
