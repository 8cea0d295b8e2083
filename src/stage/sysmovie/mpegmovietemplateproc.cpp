#include "stage/sysmovie/mpegmovietemplateproc.h"

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/moviedisplay.h"
#include "system/conid.h"
#include "system/controller.h"
#include "system/controllerinterface.h"
#include "system/core.h"
#include "system/graphsetting.h"
#include "system_davi/controllerex.h"

namespace {

// Plain static storage: the record lasts across stages, whose end empties
// the engine heap.
MpegMovieTemplateProc::Request s_requests[MpegMovieTemplateProc::kMaxRequests];
int s_nRequests = 0;

// Opening a movie is tried this many times, a blank apart, before the
// movie is given up with a message: the file cannot appear by itself.
constexpr int kOpenTries = 3;

void BlackScreen() {
  const uint8_t black[4] = {0, 0, 0, 0x80};
  platform::gs::PutPictureOnDisplay(black, 1, 1);
}

}  // namespace

MpegMovieTemplateProc* MpegMovieTemplateProc::m_lpInstance = nullptr;

// The engine's side of the playback: the player's read hook, the pads the
// vblank job thread samples on every blank, the virtual clock and the
// displayed buffer.
class MpegMovieTemplateProc::Host : public sysmovie::MovieHost {
 public:
  explicit Host(MpegMovieTemplateProc* player) : player_(player) {}

  sysmovie::ReadTurn ReadTurnInto(sysmovie::MovieReadSide* side, bool /*onDisc*/) override {
    const int free = sysmovie::readBufBeginPut(&side->readBuf, &side->put_ptr);
    player_->m_nLastRead = sysmovie::ReadTurn::kNone;
    player_->HookFileRead(free);
    return player_->m_nLastRead;
  }

  uint32_t HeldButtons() override {
    if (player_->m_bAbort != 0) return sysmovie::kMovieSkipButtons;
    uint32_t held = 0;
    if (player_->m_bSkipEnable == 0) return held;
    for (CONID id : {CONID_PLAYER2, CONID_PLAYER1}) {
      if (ControllerEx* c = GetController(id)) held |= c->m_nPressButton;
    }
    if ((held & sysmovie::kMovieSkipButtons) != 0) player_->m_bAbort = 1;
    return held;
  }

  int WaitBlank() override { return platform::Clock::SyncV(); }

  void ShowPicture(const platform::DecodedPicture& picture) override {
    if (player_->m_bOccupation == 0 || !picture.HoldsPlanes()) return;
    platform::gs::PutPictureOnDisplay(picture.width, picture.height,
                                      [&picture](int y, uint8_t* rgba) { picture.RgbaRow(y, rgba); });
    platform::gs::PresentNow();
  }

 private:
  MpegMovieTemplateProc* player_;
};

MpegMovieTemplateProc::MpegMovieTemplateProc(bool bWithAudio)
    : isWithAudio(bWithAudio ? 1 : 0),
      m_pSpool(new uint8_t[sysmovie::kReadBufSize]),
      m_host(std::make_unique<Host>(this)) {
  SetProcessName("MpegMovieTemplateProc");
  readBuf.data = m_pSpool.get();
  sysmovie::readBufCreate(&readBuf);
}

MpegMovieTemplateProc::~MpegMovieTemplateProc() {
  if (m_lpInstance == this) m_lpInstance = nullptr;
}

bool MpegMovieTemplateProc::OnCreate() {
  // The screen is the movie's: black until its first picture.
  if (m_bOccupation != 0) BlackScreen();
  return true;
}

bool MpegMovieTemplateProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool MpegMovieTemplateProc::OnDestroy() {
  termAll();
  return true;
}

void MpegMovieTemplateProc::initAll() {
  HookFileOpen();
  m_bIsOpen = 1;
  if (!m_bFileOpened) return;
  // The codec library's pages come in with the decoder: room is made first.
  platform::gs::MakeRoomForMovie();
  sysmovie::MovieOptions options;
  options.name = m_name;
  options.fileSize = writerest;
  options.onDisc = infile.isOnCD != 0;
  options.withAudio = isWithAudio != 0;
  // The skip is read by the host: a player asked to abort skips even
  // where the buttons are not read.
  options.skippable = true;
  sysmovie::MovieReadSide* side = this;
  m_playback = std::make_unique<sysmovie::MoviePlayback>(m_host.get(), options, side);
  if (!m_playback->Start()) {
    m_outcome = m_playback->Finish();
    m_playback.reset();
  }
}

void MpegMovieTemplateProc::termAll() {
  if (m_bIsOpen == 0) return;
  if (m_playback != nullptr) {
    m_outcome = m_playback->Finish();
    m_playback.reset();
  } else if (!m_bFileOpened && m_outcome.message.empty()) {
    m_outcome.end = sysmovie::MovieEnd::kFailed;
    m_outcome.message = "movie " + m_name + ": the file cannot be opened";
  }
  isStarted = 0;
  if (m_bFileOpened) HookFileClose();
  m_bIsOpen = 0;
}

bool MpegMovieTemplateProc::Entry() {
  switch (m_nState) {
    case STATE_INIT:
      initAll();
      m_nState = STATE_READINGDATA;
      [[fallthrough]];
    case STATE_READINGDATA:
      if (m_playback == nullptr || !m_playback->ReadingData()) m_nState = STATE_WAITMOVIEEND;
      return true;
    case STATE_WAITMOVIEEND:
      if (m_playback == nullptr || !m_playback->WaitMovieEnd()) {
        termAll();
        m_nState = STATE_IDLE;
      }
      return true;
    case STATE_CLOSEFILE:
      return true;
    case STATE_IDLE:
    default:
      return false;
  }
}

MpegStreamingMovieProc::MpegStreamingMovieProc(const char* lpszMovieFile, bool bWithAudio)
    : MpegMovieTemplateProc(bWithAudio), m_lpszMovieFile(lpszMovieFile != nullptr ? lpszMovieFile : "") {
  SetProcessName("MpegStreamingMovieProc");
  m_name = sysmovie::strFileName(m_lpszMovieFile).search;
}

MpegStreamingMovieProc::~MpegStreamingMovieProc() = default;

void MpegStreamingMovieProc::HookFileOpen() {
  // Tried again a blank apart, a bounded number of times (the file cannot
  // appear by itself); a host name never opens, so it is not retried. The
  // message comes once, from the last try.
  const bool onCD = sysmovie::strFileName(m_lpszMovieFile).isOnCD;
  const int tries = onCD ? kOpenTries : 1;
  m_bFileOpened = false;
  for (int i = 0; i < tries && !m_bFileOpened; ++i) {
    if (i > 0) platform::Clock::SyncV();
    m_bFileOpened = sysmovie::strFileOpen(&infile, m_lpszMovieFile.c_str(), i + 1 < tries) != 0;
  }
  isStrFileInit = 1;
  readrest = writerest = m_bFileOpened ? infile.size : 0;
  sysmovie::readBufCreate(&readBuf);
}

void MpegStreamingMovieProc::HookFileRead(int putsize) {
  m_nLastRead = sysmovie::ReadTurn::kNone;
  if (readrest <= 0 || putsize < sysmovie::kReadUnit) return;
  m_nLastRead = sysmovie::ReadOneUnit(&readBuf, &readrest, infile.isOnCD != 0,
                                      [this](uint8_t* d, int n) { return sysmovie::strFileRead(&infile, d, n); });
}

void MpegStreamingMovieProc::HookFileClose() { sysmovie::strFileClose(&infile); }

bool MpegMovieTemplateProc::MoviePlay(const char* filename, bool bSound, bool bSkip) {
  if (s_nRequests < kMaxRequests) {
    Request& r = s_requests[s_nRequests++];
    std::snprintf(r.filename, sizeof r.filename, "%s", filename != nullptr ? filename : "");
    r.bSound = bSound;
    r.bSkip = bSkip;
  }
  bool played = false;
  if (filename != nullptr) {
    MpegStreamingMovieProc* player = new MpegStreamingMovieProc(filename, bSound);
    m_lpInstance = player;
    player->m_bOccupation = 1;
    player->m_bSkipEnable = bSkip ? 1 : 0;
    player->OnCreate();
    while (player->Entry()) {
    }
    player->OnDestroy();
    played = player->GetOutcome().end != sysmovie::MovieEnd::kFailed;
    // The movie's last picture does not stay on screen into the next stage.
    BlackScreen();
    delete player;
  }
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
