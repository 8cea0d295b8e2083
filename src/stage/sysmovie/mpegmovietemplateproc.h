#pragma once
// The full-screen movie player's entry. MoviePlay plays a movie from the
// disc to its end (movieplayback.h): the frame loop and the process tree
// stand still meanwhile, the pads are still sampled on every blank, and
// afterwards the engine's screen mode is set up again with both buffers
// black. A movie that cannot be opened (a bounded number of tries) or whose
// stream is broken ends with a message; the caller goes on as after a
// movie that ended by itself. Every request is also recorded (file, sound,
// whether a skip is allowed) for tests and the stage log.
#include <cstdint>

class MpegMovieTemplateProc {
 public:
  // Plays `filename` full-screen and returns once the movie has ended (or,
  // with bSkip, been skipped by circle, L3 or start). True when it played
  // without a failure.
  static bool MoviePlay(const char* filename, bool bSound, bool bSkip);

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
};
