#include "stage/sysmovie/mpegmovietemplateproc.h"

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/disc/disc.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/moviedisplay.h"
#include "stage/sysmovie/movieplayback.h"
#include "stage/sysmovie/strfile.h"
#include "system/conid.h"
#include "system/controller.h"
#include "system/controllerinterface.h"
#include "system_davi/controllerex.h"
#include "system/core.h"
#include "system/graphsetting.h"

namespace {

// Plain static storage: the record lasts across stages, whose end empties
// the engine heap.
MpegMovieTemplateProc::Request s_requests[MpegMovieTemplateProc::kMaxRequests];
int s_nRequests = 0;

// Opening a movie is tried this many times, a blank apart, before the
// movie is given up with a message: the file cannot appear by itself.
constexpr int kOpenTries = 3;

// The engine's side of a movie: the disc, the pads the vblank job thread
// samples on every blank, the virtual clock and the displayed buffer.
class EngineMovieHost : public sysmovie::MovieHost {
 public:
  explicit EngineMovieHost(const platform::DiscFileRecord& rec) : rec_(rec) {}

  int Read(uint8_t* dst, int n) override {
    const uint32_t sectorBytes = platform::Disc::kSectorSize;
    if (pos_ >= rec_.size) return 0;
    const uint32_t left = rec_.size - pos_;
    uint32_t sectors = static_cast<uint32_t>(n) / sectorBytes;
    const uint32_t needed = (left + sectorBytes - 1) / sectorBytes;
    if (sectors > needed) sectors = needed;
    if (sectors == 0) return 0;
    platform::Disc& disc = platform::Disc::Instance();
    if (disc.IsReading()) disc.Sync(platform::Disc::kBlock);
    platform::DiscReadMode mode;
    mode.spindleControl = 0;
    if (!disc.Read(rec_.lsn + pos_ / sectorBytes, sectors, dst, mode)) return -1;
    disc.Sync(platform::Disc::kBlock);
    if (disc.GetError() != platform::Disc::kErrNone) return -1;
    pos_ += sectors * sectorBytes;
    return static_cast<int>(sectors * sectorBytes);
  }

  uint32_t HeldButtons() override {
    uint32_t held = 0;
    for (CONID id : {CONID_PLAYER2, CONID_PLAYER1}) {
      if (ControllerEx* c = GetController(id)) held |= c->m_nPressButton;
    }
    return held;
  }

  int WaitBlank() override { return platform::Clock::SyncV(); }

  void ShowPicture(const platform::DecodedPicture& picture) override {
    platform::gs::PutPictureOnDisplay(picture.rgba.data(), picture.width, picture.height);
    platform::gs::PresentNow();
  }

 private:
  platform::DiscFileRecord rec_;
  uint32_t pos_ = 0;
};

bool PlayFromDisc(const char* filename, bool bSound, bool bSkip) {
  const sysmovie::StrFileName where = sysmovie::strFileName(filename);
  if (!where.isOnCD) {
    // No host file system is mapped in the engine.
    std::fprintf(stderr, "Cannot open '%s'(sceOpen)\n", where.search.c_str());
    return false;
  }
  platform::DiscFileRecord rec;
  bool found = false;
  for (int i = 0; i < kOpenTries && !found; ++i) {
    if (i > 0) platform::Clock::SyncV();
    found = platform::Disc::Instance().SearchFile(&rec, where.search.c_str());
  }
  if (!found) {
    std::fprintf(stderr, "Cannot open '%s'(sceCdSearchFile)\n", where.search.c_str());
    return false;
  }
  EngineMovieHost host(rec);
  sysmovie::MovieOptions options;
  options.name = where.search;
  options.fileSize = static_cast<int>(rec.size > 0x7FFFFFFFu ? 0x7FFFFFFFu : rec.size);
  options.onDisc = true;
  options.withAudio = bSound;
  options.skippable = bSkip;
  // The screen is the movie's: black until its first picture.
  const uint8_t black[4] = {0, 0, 0, 0x80};
  platform::gs::PutPictureOnDisplay(black, 1, 1);
  const sysmovie::MovieOutcome out = sysmovie::PlayMovie(&host, options);
  // The movie's last picture does not stay on screen into the next stage.
  platform::gs::PutPictureOnDisplay(black, 1, 1);
  return out.end != sysmovie::MovieEnd::kFailed;
}

}  // namespace

bool MpegMovieTemplateProc::MoviePlay(const char* filename, bool bSound, bool bSkip) {
  if (s_nRequests < kMaxRequests) {
    Request& r = s_requests[s_nRequests++];
    std::snprintf(r.filename, sizeof r.filename, "%s", filename != nullptr ? filename : "");
    r.bSound = bSound;
    r.bSkip = bSkip;
  }
  const bool played = filename != nullptr && PlayFromDisc(filename, bSound, bSkip);
  // The engine's display back, both buffers black, before the next stage
  // draws.
  GraphSetting::SetScreenMode(GraphSetting::GetScreenMode());
  GraphSetting::SetDBClearColor(0, 0, 0);
  GraphSetting::ClearFrameBuffer();
  InitDMA();
  return played;
}

int MpegMovieTemplateProc::GetNumRequests() { return s_nRequests; }

const MpegMovieTemplateProc::Request* MpegMovieTemplateProc::GetRequest(int i) {
  return i >= 0 && i < s_nRequests ? &s_requests[i] : nullptr;
}

void MpegMovieTemplateProc::ClearRequests() { s_nRequests = 0; }
