#pragma once
// The full-screen movie player's entry. Until the player itself is built,
// MoviePlay records what it was asked to play (file, sound, whether a skip
// is allowed) and returns at once, as a movie that ended by itself: the
// stage sequence around it runs as it will with the player.
#include <cstdint>

class MpegMovieTemplateProc {
 public:
  // Plays `filename` full-screen and returns once the movie has ended (or,
  // with bSkip, been skipped). True when it played.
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
