/*
 * Draws a scrolling list of stages and lets player 1's pad choose the one to enter next. OnCreate
 * sets up the viewport, camera, drawing surface and font load; each OnIdle then runs Entry, which
 * reads the pad, moves the selection and scroll position, and draws the bar and text from them.
 * m_nStageNo is the selected stage and m_nScroll the first stage in the window. When Entry returns
 * false the stage is being left, and OnIdle destroys the process.
 */
#include "stage/debugselect/debugselectproc.h"

#include <cstdio>
#include <cstring>

#include "stage/stage/stage.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/sfbuilder.h"
#include "stage/union/classes/textmsfbuilder.h"
#include "system/cameraex.h"
#include "system/controllerinterface.h"
#include "system/filebindermanager.h"
#include "system/graphsetting.h"
#include "system/primsurfaceframe.h"
#include "system/sound.h"
#include "system/stagemanager.h"
#include "system/viewport.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"

const char DebugSelectProc::s_szTitle[] = "< SELECT STAGE >";

namespace {

const char kAlphabetFile[] = "ALPHABET.CHK";
const CHUNKLABEL kAlphabetLabels[2] = {{"ABCTEX", CT_TEX}, {"ABCPAL", CT_TEX}};
// Short names of the stages 0..17, after their numbers in the rows.
const char* const kShortNames[DebugSelectProc::kNumStage] = {
    "DEBUG", "MENU", "TOURN", "HOME", "INTRO", "TANK",  "CHARA", "LOGO",  "TITLE",
    "DEMO",  "MOVIE", "UNION", "RANK", "ITEM",  "BAGPT", "AQUA", "COMIN", "EXIT",
};
// Where the text stands, in the 640 x 448 layout: right of the scroll bar,
// a row every kRowStep pixels from the top row's baseline.
constexpr float kTextX = 210.0f;
// The marker column lies between the scroll bar, which ends at x 170, and the text at x 210.
constexpr float kMarkerX = 180.0f;
constexpr float kTitleY = 220.0f;
constexpr float kFirstRowY = 280.0f;
// Row 2, for example, stands at 280 + 2 * 34 = 348.
constexpr float kRowStep = 34.0f;

}  // namespace

// The buffer holds eight characters and the terminator, so a short name may have at most five
// letters: stage 16 gives "16 COMIN", which fills it exactly. A number outside the table is shown
// as stage 0.
void DebugSelectProc::RowText(int nStageNo, char (&text)[9]) {
  if (nStageNo < 0 || nStageNo >= kNumStage) nStageNo = 0;
  std::snprintf(text, sizeof text, "%02d %s", nStageNo, kShortNames[nStageNo]);
}

DebugSelectProc::DebugSelectProc()
    : m_nStageNo(0),
      m_nScroll(0),
      m_lpViewPort(nullptr),
      m_lpClipRegion(nullptr),
      m_n2DCameraID(-1),
      m_lp2DCamera(nullptr),
      m_lpPrimSF(nullptr) {}

// The viewport, clip region and camera are made in that order because the camera takes the first
// two, and the surface frame then takes the camera.
bool DebugSelectProc::OnCreate() {
  GraphSetting::SetDBClearColor(0, 0, 0);
  SetProcessName("D_Select");
  m_lpViewPort = ViewPort::Create(320, 224, 0, 0, 639, 447);
  m_nScroll = 0;
  m_lpClipRegion = ClipRegion::Create(-1.0f);
  m_n2DCameraID = CameraEx::Create(POINT3D(0, 0, 0), POINT3D(0, 12, 0), POINT3D(0, 1, 0),
                                   m_lpViewPort, m_lpClipRegion);
  m_lp2DCamera = Camera::FromID(m_n2DCameraID);
  m_lpPrimSF = PrimSurfaceFrame::Create(2, m_lp2DCamera, nullptr, SurfaceFrame::PRI_NORMAL,
                                        SurfaceFrame::PP_TAIL);
  if (ControllerEx* pad = GetController(CONID_PLAYER1)) {
    pad->SetRepeatIntervalFrame(3);
    pad->EnableAnalogPressButton(true, 1);
  }
  Sound::SdSet(0x400);
  Sound::SdSet(0x401);
  // The text's font comes from the disc's archive; a disc without it
  // shows the scroll bar alone.
  uint32_t lsn = 0, size = 0;
  // Find serves only as a test for the file here; the position and size it returns are not used.
  if (FileBinderManager::Instance()->Find(kAlphabetFile, &lsn, &size)) {
    m_lpAlphabet = new ChunkLoad();
    m_lpAlphabet->SetChunkLoadInfo(kAlphabetFile, 2, kAlphabetLabels);
  }
  return true;
}

bool DebugSelectProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool DebugSelectProc::OnDestroy() {
  // The text before the alphabet it was built from.
  for (TextMSFBuilder*& b : m_lpTitle) b = (TextMSFBuilder::Destroy(b), nullptr);
  for (TextMSFBuilder*& b : m_lpRow) b = (TextMSFBuilder::Destroy(b), nullptr);
  TextMSFBuilder::Destroy(m_lpMarker);
  m_lpMarker = nullptr;
  if (m_lpAlphabet != nullptr) ChunkLoad::Destroy(m_lpAlphabet);
  m_lpAlphabet = nullptr;
  // The surface frame draws through the camera, so it goes before the camera does.
  if (m_lpPrimSF != nullptr) PrimSurfaceFrame::Destroy(m_lpPrimSF);
  m_lpPrimSF = nullptr;
  if (m_lpClipRegion != nullptr) ClipRegion::Destroy(m_lpClipRegion);
  m_lpClipRegion = nullptr;
  if (m_lpViewPort != nullptr) ViewPort::Destroy(m_lpViewPort);
  m_lpViewPort = nullptr;
  if (m_lp2DCamera != nullptr) Camera::Destroy(m_lp2DCamera);
  m_lp2DCamera = nullptr;
  return true;
}

bool DebugSelectProc::Entry() {
  ControllerEx* pad = GetController(CONID_PLAYER1);
  const uint32_t press = pad != nullptr ? pad->m_nPressButton : 0;
  const uint32_t trigger = pad != nullptr ? pad->m_nTriggerButton : 0;
  const uint32_t repeat = pad != nullptr ? pad->m_nRepeatButton : 0;
  // The title's length is taken every frame, though no text is drawn.
  (void)std::strlen(s_szTitle);

  // Moves on the repeat bits, so holding the button keeps stepping. The list does not wrap: Down
  // at stage 17 stays at 17, and with L1 held any Down jumps straight there.
  if (repeat & kDown) {
    ++m_nStageNo;
    if (m_nStageNo >= kNumStage || (press & kL1)) m_nStageNo = kNumStage - 1;
  }
  if (repeat & kUp) {
    // Testing for 0 first keeps the number from going negative; L1 turns the step into a jump to
    // stage 0.
    if (m_nStageNo != 0) m_nStageNo = (press & kL1) ? 0 : m_nStageNo - 1;
  }
  // The window follows by one row per frame, so a jump from stage 0 to 17 scrolls into place over
  // several frames. Since it moves down only while the selection is below the last row, m_nScroll
  // + kWindowRows never passes kNumStage.
  if (m_nStageNo - m_nScroll >= kWindowRows) {
    ++m_nScroll;
  } else if (m_nStageNo - m_nScroll < 0) {
    --m_nScroll;
  }
  // Stored every frame, so the choice is already in place when LeaveStage is called below.
  Stage::SetStageNo(m_nStageNo);

  if (trigger & kDecide) {
    SetDefaultModeAndEvent();
    SetDefaultPlayerInfo();
    // Turns off the analog press setting that OnCreate turned on for this pad.
    if (pad != nullptr) pad->EnableAnalogPressButton(false, 1);
    StageManager::Instance()->LeaveStage();
    return false;
  }
  ScrollBar();
  ShowText();
  Decorate();
  return true;
}

void DebugSelectProc::ShowText() {
  // LoadChunkData is asked again each frame until it reports the font ready; until then no text is
  // built.
  if (m_lpAlphabet == nullptr || !m_lpAlphabet->LoadChunkData()) return;
  if (!m_bTextBuilt) {
    // Set before the sprites are made, so a builder that could not be created stays null and is
    // skipped, not retried every frame.
    m_bTextBuilt = true;
    const SpriteSource font = SpriteSource::FromChunk(m_lpAlphabet, 0, 1);
    char half[9] = {};
    for (int i = 0; i < 2; ++i) {
      // The 16 characters of the title are split into "< SELECT" and " STAGE >"; the zeroed ninth
      // byte of half ends each piece. The second piece is placed one width of the first to the
      // right.
      std::memcpy(half, s_szTitle + 8 * i, 8);
      m_lpTitle[i] = TextMSFBuilder::Create(half, m_lp2DCamera, font);
      if (m_lpTitle[i] == nullptr) continue;
      const POINT3D at(kTextX + m_lpTitle[0]->GetWidth() * static_cast<float>(i), kTitleY, 0);
      m_lpTitle[i]->SetPosition(&at);
      m_lpTitle[i]->EnableAll(true);
    }
    // Rows of eight characters, so that every row's text fits its sprites.
    for (TextMSFBuilder*& row : m_lpRow) {
      row = TextMSFBuilder::Create("        ", m_lp2DCamera, font);
      if (row != nullptr) row->EnableAll(true);
    }
    m_lpMarker = TextMSFBuilder::Create("=", m_lp2DCamera, font);
    if (m_lpMarker != nullptr) m_lpMarker->EnableAll(true);
  }
  char text[9];
  for (int i = 0; i < kWindowRows; ++i) {
    if (m_lpRow[i] == nullptr) continue;
    // Rows are refilled every frame from the scroll position, so scrolling changes their strings
    // while the sprites keep their places.
    RowText(m_nScroll + i, text);
    m_lpRow[i]->SetString(text);
    const POINT3D at(kTextX, kFirstRowY + kRowStep * static_cast<float>(i), 0);
    m_lpRow[i]->SetPosition(&at);
  }
  if (m_lpMarker != nullptr) {
    // The selection may lie outside the window for a few frames after a
    // jump; the marker then waits at the window's edge.
    int row = m_nStageNo - m_nScroll;
    row = row < 0 ? 0 : (row >= kWindowRows ? kWindowRows - 1 : row);
    const POINT3D at(kMarkerX, kFirstRowY + kRowStep * static_cast<float>(row), 0);
    m_lpMarker->SetPosition(&at);
  }
}

// Scales the first visible row to the 92 pixels inside the bar's frame, 18 stages for the full
// height. Scroll 0 gives 256, just under the frame's top at 255; scroll 1 adds 5.11, cut to 5,
// giving 261.
int DebugSelectProc::KnobTop(int nScroll) {
  // Single precision, in this order, truncated toward zero.
  return 256 + static_cast<int>(static_cast<float>(nScroll) * (1.0f / 18.0f) * 46.0f * 2.0f);
}

// Same scale, taken at the row just past the window, so the knob's length shows the share of the
// list in view.
int DebugSelectProc::KnobBottom(int nScroll) {
  return 257 + static_cast<int>(static_cast<float>(nScroll + kWindowRows) * (1.0f / 18.0f) * 46.0f * 2.0f);
}

void DebugSelectProc::ScrollBar() {
  if (m_lpPrimSF == nullptr) return;
  m_lpPrimSF->DrawBox(0, 160, 255, 170, 349, 128, 128, 128, 128);
  m_lpPrimSF->DrawFillBox(1, 160, KnobTop(m_nScroll), 170, KnobBottom(m_nScroll), 100, 90, 128, 128);
}
