#pragma once
// The movie stage's only process: on its first frame it plays the movie
// that SystemWork names (the sound-system logo may not be skipped, the
// opening may) and chooses the next stage. After the logo movie it sets the
// opening demo's mode and event and comes back to the movie stage for the
// opening movie; after the opening movie the title follows.
#include <cstdint>

#include "system/process.h"
#include "system_davi/systemwork.h"

class MovieProc : public Process {
 public:
  static const char* const s_pszMovieFilename[SystemWork::MVK_MAX];

  // Makes the process and inserts it under pParentProcess (PRI_NORMAL,
  // PP_TAIL).
  static MovieProc* Create(Process* pParentProcess);

  MovieProc();
  ~MovieProc() override = default;

  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  // Plays the movie and chooses the next stage; always false.
  bool Entry();

  SystemWork::MOVIE_KIND m_nMovieKind;
};
