#include "stage/sysmovie/mpegmovietemplateproc.h"

#include <cstdio>

namespace {

// Plain static storage: the record lasts across stages, whose end empties
// the engine heap.
MpegMovieTemplateProc::Request s_requests[MpegMovieTemplateProc::kMaxRequests];
int s_nRequests = 0;

}  // namespace

bool MpegMovieTemplateProc::MoviePlay(const char* filename, bool bSound, bool bSkip) {
  if (s_nRequests < kMaxRequests) {
    Request& r = s_requests[s_nRequests++];
    std::snprintf(r.filename, sizeof r.filename, "%s", filename != nullptr ? filename : "");
    r.bSound = bSound;
    r.bSkip = bSkip;
  }
  return true;
}

int MpegMovieTemplateProc::GetNumRequests() { return s_nRequests; }

const MpegMovieTemplateProc::Request* MpegMovieTemplateProc::GetRequest(int i) {
  return i >= 0 && i < s_nRequests ? &s_requests[i] : nullptr;
}

void MpegMovieTemplateProc::ClearRequests() { s_nRequests = 0; }
