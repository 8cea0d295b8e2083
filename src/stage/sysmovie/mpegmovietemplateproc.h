#pragma once
// The full-screen movie player. MoviePlay plays a movie from the disc to
// its end: the frame loop and the process tree stand still meanwhile, the
// pads are still sampled on every blank, and afterwards the engine's screen
// mode is set up again with both buffers black. A movie that cannot be
// opened (a bounded number of tries) or whose stream is broken ends with a
// message; the caller goes on as after a movie that ended by itself. Every
// request is also recorded (file, sound, whether a skip is allowed) for
// tests and the stage log.
//
// The player is a process: its steps (Entry, a state machine) can run from
// the process walk, though MoviePlay drives them itself. Where the file's
// bytes come from is the derived class's, through three hooks: open, one
// read into the read ring, close. MpegStreamingMovieProc streams a named
// file from the disc (strfile.h); a test can read from memory. The
// playback itself (movieplayback.h) runs on the virtual clock.
#include <cstdint>
#include <memory>
#include <string>

#include "stage/sysmovie/movieplayback.h"
#include "stage/sysmovie/readbuf.h"
#include "stage/sysmovie/strfile.h"
#include "system/process.h"

class MpegMovieTemplateProc : public Process, protected sysmovie::MovieReadSide {
 public:
  enum STATE : uint8_t {
    STATE_INIT = 0,
    STATE_READINGDATA = 1,
    STATE_CLOSEFILE = 2,  // never entered
    STATE_WAITMOVIEEND = 3,
    STATE_IDLE = 4,
  };
  // Where the picture is drawn, in pixels of a 640 x 448 frame.
  struct Rect {
    uint32_t x, y, w, h;
  };

  // Plays `filename` full-screen and returns once the movie has ended (or,
  // with bSkip, been skipped by circle, L3 or start). True when it played
  // without a failure.
  static bool MoviePlay(const char* filename, bool bSound, bool bSkip);
  // The live player (set by MoviePlay, cleared by the destructor), or null.
  static MpegMovieTemplateProc* GetInstance() { return m_lpInstance; }

  // One request, as MoviePlay received it.
  struct Request {
    char filename[64];
    bool bSound;
    bool bSkip;
  };
  // The requests since start-up (or the last ClearRequests), oldest first;
  // the record keeps the first kMaxRequests.
  static constexpr int kMaxRequests = 64;
  static int GetNumRequests();
  static const Request* GetRequest(int i);
  static void ClearRequests();

  explicit MpegMovieTemplateProc(bool bWithAudio);
  ~MpegMovieTemplateProc() override;

  // As a process: OnCreate takes the screen (black until the first
  // picture), OnIdle runs Entry and destroys the player once it returns
  // false, OnDestroy cleans up (closing the file).
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override;

  // The file hooks, called by the steps: open the file (set readrest and
  // writerest to its size and make the read ring empty), read into the
  // ring at put_ptr given its free bytes, close. A hook that fails says so
  // through m_bFileOpened (open) and m_nLastRead (read).
  virtual void HookFileOpen() = 0;
  virtual void HookFileRead(int putsize) = 0;
  virtual void HookFileClose() = 0;

  // One step: INIT opens the file and goes on reading in the same call;
  // READINGDATA reads, demultiplexes and decodes one turn until the file is
  // used up, the decoder ends or a skip or failure stops it; WAITMOVIEEND
  // shows the decoder's last pictures, then cleans up; IDLE returns false.
  bool Entry();

  STATE GetState() const { return m_nState; }
  // How the movie went: valid once the player is idle.
  const sysmovie::MovieOutcome& GetOutcome() const { return m_outcome; }
  // Asks for the movie to be skipped (it ends once enough pictures are
  // decoded, as with a skip button).
  void Abort() { m_bAbort = 1; }

 protected:
  STATE m_nState = STATE_INIT;
  Rect m_dispRect{0, 0, 640, 448};
  uint8_t m_bIsOpen = 0;      // from the start of playback until clean-up
  uint8_t m_bOccupation = 0;  // the player takes the display
  uint8_t m_bAbort = 0;       // a skip was asked for
  uint8_t m_bSkipEnable = 0;  // the skip buttons are read
  int isWithAudio = 0;
  int isStarted = 0;
  int isStrFileInit = 0;
  // Set by HookFileOpen: the file opened. Set by HookFileRead: what the
  // read turn did (nothing, a unit, a failure).
  bool m_bFileOpened = false;
  sysmovie::ReadTurn m_nLastRead = sysmovie::ReadTurn::kNone;
  sysmovie::StrFile infile;
  std::string m_name;  // for messages

 private:
  class Host;
  void initAll();
  void termAll();

  static MpegMovieTemplateProc* m_lpInstance;
  std::unique_ptr<uint8_t[]> m_pSpool;  // the read ring's memory
  std::unique_ptr<Host> m_host;
  std::unique_ptr<sysmovie::MoviePlayback> m_playback;
  sysmovie::MovieOutcome m_outcome;
};

// The player of a named movie file on the disc: it owns the name and its
// hooks stream the file through StrFile into the read ring.
class MpegStreamingMovieProc : public MpegMovieTemplateProc {
 public:
  MpegStreamingMovieProc(const char* lpszMovieFile, bool bWithAudio);
  ~MpegStreamingMovieProc() override;

  // Opens the file (a disc name is searched up to three times, a blank
  // apart; a host name never opens in the engine), then readrest and
  // writerest are its size and the ring is empty.
  void HookFileOpen() override;
  // With file bytes left and at least one unit (65,536 bytes) free, reads
  // exactly one unit (whole sectors) at put_ptr and commits it; else
  // nothing.
  void HookFileRead(int putsize) override;
  void HookFileClose() override;

 protected:
  std::string m_lpszMovieFile;
};
