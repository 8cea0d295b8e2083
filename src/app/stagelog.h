#pragma once
// The stage log of a run (--stage-log FILE): one line per stage visit, so
// that a run's stage sequence can be read and compared as text:
//
//   11 UNIONCHUNKLOAD mode SM_640x224_RGB32_Z24 overlays UNICL.OVL@1 clear 0,0,0
//     root UnionChunkLoadProc next 7 LOGO movies - blank 60 picture 13
//
// (one line): the stage's number and name; its screen mode; the overlays
// loaded during the visit with their region (1 or 2; "-" for none); the
// clear colour at its first picture; the scene's root process (the first
// process under the tree's root that a stage created); the next stage as the
// visit ends; the movies asked for during the visit, each as its file name
// and ":skip" or ":noskip" ("-" for none); the clock's blank at its first
// picture, which a pad script's events can be counted from; the index of
// the first picture presented during the visit (the boot screen's are 0..),
// which maps a --hash-trail's lines and the PNG frames to stages. A visit
// that ends before its first picture shows "-" for mode, clear colour, root
// and blank, and one that presents none "-" for its picture.
#include <cstdint>
#include <string>

#include "stage/stage/stage.h"

namespace app {

class StageLog {
 public:
  void OnEnter(STAGE_NO stageNo);
  // After every picture; the first of a visit takes mode, colour and root.
  void OnFrame();
  // Every presented picture, with its index in the run.
  void OnPicture(uint32_t index);
  void OnEnd(STAGE_NO stageNo);

  const std::string& Text() const { return m_text; }

 private:
  STAGE_NO m_nStage = EXITAPP_STAGE;
  bool m_bInVisit = false;
  bool m_bSawPicture = false;
  std::string m_mode, m_clear, m_root, m_blank, m_picture;
  uint32_t m_resets[18] = {};
  int m_nMovies = 0;
  std::string m_text;
};

// "SM_640x448_RGB32_Z16" for a screen mode.
std::string ScreenModeName(int mode);

}  // namespace app
