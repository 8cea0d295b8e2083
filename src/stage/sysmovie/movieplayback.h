#pragma once
// The full-screen movie's playback (docs/movies.md): the player's main
// thread (reading, demultiplexing, the start of display, the end tests),
// its decoder thread and its vertical-blank display, run as one
// deterministic step machine on the game thread.
//
// On the console the main and the decoder thread hand the processor to
// each other at fixed points; here one loop turn is a main-thread turn
// followed by one decoder step (at most one picture), and a turn in which
// neither side can work lets one vertical blank pass. The display runs on
// those blanks: an even field takes the oldest decoded picture, the odd
// field after it completes the pair, which is shown (presented) once and
// frees its output slot. So every picture is shown for one field pair and
// the movie's time is the virtual clock's.
//
// Where the pieces come from is the host's (MovieHost): the file's bytes,
// the held buttons, a blank passing, and what a shown picture becomes (in
// the engine: an upload into the displayed frame buffer and a presented
// picture; in tests: a record).
//
// Every movie ends, with one message when it ends badly: a read failure,
// bytes that are no program stream, a picture the decoder refuses, a
// truncated last packet, or a movie that stops progressing for
// `stallBlanks` blanks.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/movie/moviesource.h"
#include "stage/sysmovie/readbuf.h"
#include "stage/sysmovie/strfile.h"

namespace sysmovie {

// The read side of a movie: the read ring, where the next read goes and
// where the next demultiplexing starts, and the file's bytes not yet read
// (readrest) and not yet demultiplexed (writerest). The player owns it and
// its file hooks read into it; a playback started without a player owns
// its own.
struct MovieReadSide {
  ReadBuf readBuf;
  uint8_t* put_ptr = nullptr;
  uint8_t* get_ptr = nullptr;
  int readrest = 0;
  int writerest = 0;
};

class MovieHost {
 public:
  virtual ~MovieHost() = default;
  // Reads up to n bytes of the file (at its read position) to dst; the
  // bytes read, below 0 on failure. A disc read may bring bytes past the
  // file's end (whole sectors). Only the default read turn below calls it.
  virtual int Read(uint8_t* /*dst*/, int /*n*/) { return -1; }
  // One read turn into the read side: by default one unit through Read
  // (ReadOneUnit); the movie player hands the turn to its file hook.
  virtual ReadTurn ReadTurnInto(MovieReadSide* side, bool onDisc) {
    return ReadOneUnit(&side->readBuf, &side->readrest, onDisc, [this](uint8_t* d, int n) { return Read(d, n); });
  }
  // The held buttons of controllers 0 and 1, united. Read only when the
  // movie may be skipped.
  virtual uint32_t HeldButtons() = 0;
  // Lets one vertical blank pass; returns its field (0 even, 1 odd).
  virtual int WaitBlank() = 0;
  // A picture's field pair has been shown.
  virtual void ShowPicture(const platform::DecodedPicture& picture) = 0;
};

// Circle, L3 or start skip a movie that may be skipped.
constexpr uint32_t kMovieSkipButtons = 0x0A20;
// A skip takes effect once this many pictures have been decoded, so a
// movie skipped from its start still shows its opening pictures.
constexpr int kMovieSkipAfterPictures = 12;
// Output slots: decoded pictures waiting to be shown.
constexpr int kMovieOutputSlots = 2;
// The video input ring (256 units of 2,048 bytes), less the two units
// always kept between the writer and the decoder's input.
constexpr int kMovieVideoRingBytes = (256 - 2) * 2048;

struct MovieOptions {
  std::string name;  // for messages
  int fileSize = 0;
  bool onDisc = true;
  bool withAudio = true;
  bool skippable = false;
  uint32_t stallBlanks = 600;
};

enum class MovieEnd {
  kEnded,    // played to its end
  kSkipped,  // a skip button ended it
  kFailed,   // ended early: `message` says why
};

struct MovieOutcome {
  MovieEnd end = MovieEnd::kEnded;
  int decoded = 0;  // pictures decoded
  int shown = 0;    // pictures whose field pair was shown
  uint64_t blanks = 0;
  uint64_t pcmBytes = 0;  // sound-stream bytes taken from the stream
  std::string message;
};

class Playback;

// The playback as the player's steps drive it: Start once, then
// ReadingData until it returns false (the file demultiplexed, the decoder
// at its end, a skip or a failure), then WaitMovieEnd until it returns
// false (the decoder's last pictures shown), then Finish. Each step is one
// turn of the player's main thread and the decoder; a turn in which
// nothing can move lets one blank pass.
class MoviePlayback {
 public:
  // `side` is the player's read side, its ring's data already set and
  // readrest and writerest set from the file's size by the open; null:
  // the playback keeps its own, sized by options.fileSize.
  MoviePlayback(MovieHost* host, const MovieOptions& options, MovieReadSide* side);
  ~MoviePlayback();
  MoviePlayback(const MoviePlayback&) = delete;
  MoviePlayback& operator=(const MoviePlayback&) = delete;

  bool Start();         // false: the movie cannot be played at all
  bool ReadingData();   // one reading turn; false once reading ends
  bool WaitMovieEnd();  // one waiting turn; false once the decoder ends
  MovieOutcome Finish();

 private:
  std::unique_ptr<Playback> m_impl;
};

// Plays one movie to its end; never reads outside its rings, and returns
// within a bounded number of blanks.
MovieOutcome PlayMovie(MovieHost* host, const MovieOptions& options);

}  // namespace sysmovie
