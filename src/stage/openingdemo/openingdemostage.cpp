#include "stage/openingdemo/openingdemostage.h"

#include "stage/openingdemo/process/openingdemoproc.h"
#include "stage/union/process/loaddispproc.h"

OpeningDemoStage::OpeningDemoStage()
    : Stage(OPENINGDEMO_STAGE, true, false, SM_512x448_RGB32_Z24) {}

OpeningDemoStage::~OpeningDemoStage() = default;

bool OpeningDemoStage::PreEnter() {
  return LoadOverlaysInTurn(m_nOverlayLoadStep, 1, 16);
}

bool OpeningDemoStage::Enter() {
  // PreEnter has already waited for both overlays. The loading screen comes
  // first and covers the screen while the scene builds its lake; the scene
  // ends it.
  m_lpLoadDispProc =
      LoadDispProc::CreateLoadDispProc(0, 0, 0, LoadDispProc::MONO_FADE, nullptr, nullptr);
  // "OPENING.OVL"'s root is the demo's scene, which has the member.
  auto* root = static_cast<OpeningDemoProc*>(CreateSceneRoot(16));
  root->m_lpLoadDispProc = m_lpLoadDispProc;
  return true;
}

bool OpeningDemoStage::Leave() { return true; }
