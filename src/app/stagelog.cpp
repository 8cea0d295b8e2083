/*
 * Builds one text line per stage visit from hooks that rely on their order: enter first, then
 * frames and pictures, then end. Entering resets the fields to "-" and notes where two running
 * counters stand. The first frame samples the screen state, and the end compares the counters with
 * their noted values and appends the line to m_text. A flag makes the other hooks do nothing
 * outside a visit.
 */
#include "app/stagelog.h"

#include <cstdio>
#include <cstring>

#include "stage/overlay.h"
#include "stage/overlayregistry.h"
#include "stage/sysmovie/mpegmovietemplateproc.h"
#include "platform/clock.h"
#include "system/graphsetting.h"
#include "system/process.h"

namespace app {

// Each of the four low bits picks one part on its own and higher bits are ignored: mode 6 (4 + 2)
// gives "SM_512x224_RGB32_Z16".
std::string ScreenModeName(int mode) {
  char name[32];
  std::snprintf(name, sizeof name, "SM_%sx%s_RGB%s_Z%s", (mode & 4) ? "512" : "640",
                (mode & 8) ? "448" : "224", (mode & 1) ? "16" : "32", (mode & 2) ? "16" : "24");
  return name;
}

void StageLog::OnEnter(STAGE_NO stageNo) {
  m_nStage = stageNo;
  m_bInVisit = true;
  m_bSawPicture = false;
  m_mode.assign(1, '-');
  m_clear.assign(1, '-');
  m_root.assign(1, '-');
  m_blank.assign(1, '-');
  m_picture.assign(1, '-');
  // Overlays are numbered from 1, so slot 0 stays unused and the 18 slots of m_resets hold numbers
  // up to 17.
  for (int n = 1; n <= overlay::kNumOverlays; ++n) m_resets[n] = OverlayRegistry::ResetCount(n);
  m_nMovies = MpegMovieTemplateProc::GetNumRequests();
}

void StageLog::OnFrame() {
  if (!m_bInVisit || m_bSawPicture) return;
  m_bSawPicture = true;
  m_blank = std::to_string(platform::Clock::Blanks());
  m_mode = ScreenModeName(GraphSetting::GetScreenMode());
  const uint64_t rgb = GraphSetting::GetDB()->Clear(0).rgbaq;
  char clear[16];
  // The lowest byte is printed first: 0x804020 gives "32,64,128".
  std::snprintf(clear, sizeof clear, "%u,%u,%u", static_cast<unsigned>(rgb & 0xFF),
                static_cast<unsigned>((rgb >> 8) & 0xFF), static_cast<unsigned>((rgb >> 16) & 0xFF));
  m_clear = clear;
  if (Process* root = Process::GetRootProcess()) {
    for (Process* p = root->GetChild(); p != nullptr; p = p->GetNextSibling()) {
      if (p->GetCreaterStage() != nullptr && p->GetProcessName() != nullptr) {
        m_root = p->GetProcessName();
        break;
      }
    }
  }
}

void StageLog::OnPicture(uint32_t index) {
  // The "-" doubles as the mark for "not taken yet", so later pictures leave the first index in
  // place.
  if (m_bInVisit && m_picture == "-") m_picture = std::to_string(index);
}

void StageLog::OnEnd(STAGE_NO stageNo) {
  if (!m_bInVisit) return;
  m_bInVisit = false;
  std::string overlays;
  for (int n = 1; n <= overlay::kNumOverlays; ++n) {
    // An unchanged count means no load since OnEnter; an overlay reset twice in the visit is still
    // listed once.
    if (OverlayRegistry::ResetCount(n) == m_resets[n]) continue;
    if (!overlays.empty()) overlays += ",";
    overlays.append(OverlayRegistry::Module(n).name).append("@").append(std::to_string(overlay::GroupOf(n)));
  }
  std::string movies;
  for (int i = m_nMovies; i < MpegMovieTemplateProc::GetNumRequests(); ++i) {
    const MpegMovieTemplateProc::Request* r = MpegMovieTemplateProc::GetRequest(i);
    const char* name = r->filename;
    // Keeps what follows the last backslash or colon, then cuts at the semicolon:
    // "cdrom0:\MOV\A.PSS;1" becomes "A.PSS".
    for (const char* c = r->filename; *c != '\0'; ++c) {
      if (*c == '\\' || *c == ':') name = c + 1;
    }
    std::string file(name);
    if (const std::size_t semi = file.find(';'); semi != std::string::npos) file.resize(semi);
    if (!movies.empty()) movies += ",";
    movies.append(file).append(r->bSkip ? ":skip" : ":noskip");
  }
  // Reads the stage current at this moment, so the next stage must be set before OnEnd is called.
  const STAGE_NO next = Stage::GetStageNo();
  char head[64];
  std::snprintf(head, sizeof head, "%d %s mode ", static_cast<int>(stageNo), StageName(stageNo));
  char tail[64];
  std::snprintf(tail, sizeof tail, " next %d %s movies ", static_cast<int>(next), StageName(next));
  m_text.append(head).append(m_mode).append(" overlays ").append(overlays.empty() ? "-" : overlays);
  m_text.append(" clear ").append(m_clear).append(" root ").append(m_root).append(tail);
  m_text.append(movies.empty() ? "-" : movies).append(" blank ").append(m_blank);
  m_text.append(" picture ").append(m_picture).append("\n");
}

}  // namespace app
