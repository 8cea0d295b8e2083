/*
 * Runs an on-screen keyboard: a grid of key plates with a movable highlight, a legend and an
 * animated box behind them. FadeInKeyboard opens it, and Entry then steps through box animation,
 * key fade and idle; FadeOutKeyboard runs the same stages backwards to KEYBOARD_END. The owner
 * polls GetKey and GetShortCutKey for input, as nothing here stores the typed text. Plates,
 * highlights and characters share one index, y * kColumns + x, so their order must stay the same.
 */
#include "stage/union/process/keyboardproc.h"

#include "stage/union/classes/sfbuilder.h"
#include "stage/union/data/scene2dtables.h"
#include "stage/union/process/fadealphaproc.h"
#include "stage/union/process/scenesfproc.h"
#include "system/controller.h"
#include "system/controllerinterface.h"
#include "system/multisurfaceframe.h"
#include "system/sound.h"
#include "system/surfaceframe.h"
#include "system_davi/controllerex.h"

// One source line per keyboard row: cell (2, 1) is index 16, 'P'. The last column holds codes from
// 0x80 up instead of characters.
const uint8_t KeyboardProc::s_szKeyMap[kKeys] = {
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 0x80,
    'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 0x82,
    'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 0x83,
    'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 0x86,
    '@', '!', '?', '&', '-', '=', '_', '/', '(', ')', '"', '{', '|', ' ',
    ',', '.', '\'', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0x81,
};

namespace {

// The TXC label of a key plate by cell.
int PlateLabel(int x, int y) {
  // The last column is tested first because it overrides the row rules. In row 5 the first three
  // cells are punctuation and the digits start at x = 3.
  if (x == 13) return 6;
  if (y < 4) return 1;
  if (y == 5 && x >= 3) return 3;
  return 2;
}

// Places object i of a key grid at cell (x, y) from POS-TXC label 0.
void PlaceCell(MSFBuilderEx* b, int i, int txc, int x, int y) {
  // The build puts the object at the position of label 0, and the pitch is then added to it, so a
  // cell must be built anew before it is placed again.
  if (!b->BuildMSFObject(i, txc, 0)) return;
  POINT3D* p = b->GetMSF()->GetPosition(i);
  p->x += static_cast<float>(KeyboardProc::kPitchX * x);
  p->y += static_cast<float>(KeyboardProc::kPitchY * y);
}

}  // namespace

KeyboardProc::KeyboardProc(Camera* pCam, ChunkLoad* pCL, bool bBackKey)
    : m_bBackKey(bBackKey ? 1 : 0), m_pCL(pCL), m_pCam(pCam) {
  SetProcessName("KeyboardProc");
  SetConID(CONID_PLAYER1);
}

KeyboardProc* KeyboardProc::Create(Process* pParent, Camera* pCam, ChunkLoad* pCL, bool bBackKey) {
  auto* p = new KeyboardProc(pCam, pCL, bBackKey);
  // The qualified name is needed because the static Create of this class hides the one in Process.
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  return p;
}

// Only the sprite builders are released here; the fade and box processes were created as children
// of this one.
KeyboardProc::~KeyboardProc() {
  MSFBuilderEx::Destroy(m_pBoxMSFBEx);
  MSFBuilderEx::Destroy(m_pKeyPlateMSFBEx);
  SFBuilderEx::Destroy(m_pKeyMapPlateSFBEx);
  MSFBuilderEx::Destroy(m_pSelectKeyMSFBEx);
}

bool KeyboardProc::OnCreate() {
  // Comes first because its starting value is the alpha that the plates, highlights and legend are
  // built with.
  m_pFadeAProc = FadeAlphaProc::Create(this);
  m_pFadeAProc->SetFadeASec(kFadeInSec);
  const auto a = static_cast<uint8_t>(m_pFadeAProc->GetFadeAVal());
  POINT2D one(1.0f, 1.0f);

  m_pBoxMSFBEx = MSFBuilderEx::Create(
      2, m_pCam, SpriteSource::FromChunk(m_pCL, kBlockTex, kBlockPal, kBlockTxc, kBlockPanelPos));
  if (m_pBoxMSFBEx != nullptr) {
    MultiSurfaceFrame* box = m_pBoxMSFBEx->GetMSF();
    box->SetStatusAll(0x34);
    box->SetStatus(1, 0x35);
    m_pBoxMSFBEx->BuildMSFObject(0, 5, 0);
    m_pBoxMSFBEx->BuildMSFObject(1, 5, 0);
    m_pBoxSceneMSFS2Proc = SceneMSFS2Proc::Create(this, box, 2, nae_name_entry_box);
    // The box animation is made stopped and hidden until FadeInKeyboard starts it. If it could not
    // be made, the box itself is hidden, and Entry treats the animation as finished.
    if (m_pBoxSceneMSFS2Proc != nullptr) {
      m_pBoxSceneMSFS2Proc->Enable512Mode(false);
      m_pBoxSceneMSFS2Proc->EnableLoop(false);
      m_pBoxSceneMSFS2Proc->EnablePlay(false);
      m_pBoxSceneMSFS2Proc->Enable(false);
    } else {
      box->Enable(false);
    }
  }

  const SpriteSource keys =
      SpriteSource::FromChunk(m_pCL, kBlockTex, kBlockPal, kBlockTxc, kBlockKeyPos);
  m_pKeyPlateMSFBEx = MSFBuilderEx::Create(kKeys, m_pCam, keys);
  if (m_pKeyPlateMSFBEx != nullptr) {
    MultiSurfaceFrame* plates = m_pKeyPlateMSFBEx->GetMSF();
    plates->SetScaleAll(&one);
    plates->SetAlphaAll(a);
    plates->SetStatusAll(0x34);
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kColumns; ++x) PlaceCell(m_pKeyPlateMSFBEx, y * kColumns + x, PlateLabel(x, y), x, y);
  }
  m_pSelectKeyMSFBEx = MSFBuilderEx::Create(kKeys, m_pCam, keys);
  if (m_pSelectKeyMSFBEx != nullptr) {
    MultiSurfaceFrame* hl = m_pSelectKeyMSFBEx->GetMSF();
    hl->SetScaleAll(&one);
    hl->SetStatusAll(0x34);
    hl->SetAlphaAll(a);
    // Every cell gets its own highlight up front, so moving the cursor only switches objects on
    // and off. Cell 0 starts lit.
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kColumns; ++x) PlaceCell(m_pSelectKeyMSFBEx, y * kColumns + x, x == 13 ? 4 : 0, x, y);
    hl->EnableAll(false);
    hl->Enable(0, true);
  }
  m_pKeyMapPlateSFBEx = SFBuilderEx::Create(
      m_pCam, SpriteSource::FromChunk(m_pCL, m_bBackKey ? kBlockLegendBack : kBlockLegend,
                                      kBlockLegendPal, kBlockLegendTxc, kBlockKeyPos));
  if (m_pKeyMapPlateSFBEx != nullptr) {
    if (SurfaceFrame* legend = m_pKeyMapPlateSFBEx->BuildSF(0, 7)) {
      legend->s = POINT3D(1.0f, 1.0f, 1.0f, 1.0f);
      legend->m_nStatus = 0x34;
      legend->m_color.a = a;
    }
  }
  return true;
}

bool KeyboardProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

void KeyboardProc::SetConID(CONID nConID) { m_pPad = GetController(nConID); }

uint32_t KeyboardProc::GetTrg() const {
  // A key lock or a missing pad reads as no buttons, which silences both GetKey and
  // GetShortCutKey.
  return m_bKeyLock || m_pPad == nullptr ? 0 : m_pPad->m_nTriggerButton;
}

uint32_t KeyboardProc::GetRep() const {
  return m_bKeyLock || m_pPad == nullptr ? 0 : m_pPad->m_nRepeatButton;
}

int8_t KeyboardProc::GetSelectString(const POINT2DI& c) {
  if (c.x < 0 || c.x >= kColumns || c.y < 0 || c.y >= kRows) return KEYEX_NULL;
  // The codes from 0x80 up turn negative in int8_t: 0x81 comes back as -127. Compare results as
  // int8_t, not with the unsigned value.
  return static_cast<int8_t>(s_szKeyMap[c.y * kColumns + c.x]);
}

int8_t KeyboardProc::GetKey() const {
  return (GetTrg() & kDecide) != 0 ? GetSelectString(m_cursorPos) : static_cast<int8_t>(KEYEX_NULL);
}

int8_t KeyboardProc::GetShortCutKey() const {
  const uint32_t t = GetTrg();
  int8_t key = KEYEX_NULL;
  // Later tests overwrite earlier ones, so with several buttons in one frame the last match wins:
  // Cross with Start gives KEYEX_GOEND, and Triangle beats them all.
  if (t & kCross) key = KEYEX_BS;
  if (t & kR1) key = KEYEX_RIGHT;
  if (t & kL1) key = KEYEX_LEFT;
  if (t & kStart) key = KEYEX_GOEND;
  if (t & kTriangle) key = KEYEX_BACK;
  return key;
}

void KeyboardProc::SetAlpha(uint8_t a) {
  if (m_pKeyPlateMSFBEx != nullptr) m_pKeyPlateMSFBEx->GetMSF()->SetAlphaAll(a);
  if (m_pSelectKeyMSFBEx != nullptr) m_pSelectKeyMSFBEx->GetMSF()->SetAlphaAll(a);
  if (m_pKeyMapPlateSFBEx != nullptr) {
    if (SurfaceFrame* legend = m_pKeyMapPlateSFBEx->GetSF(0)) legend->m_color.a = a;
  }
}

void KeyboardProc::ShowHighlight(const POINT2DI& cell, bool bShow) {
  if (m_pSelectKeyMSFBEx == nullptr) return;
  m_pSelectKeyMSFBEx->GetMSF()->Enable(cell.y * kColumns + cell.x, bShow);
}

void KeyboardProc::FadeInKeyboard() {
  if (m_pBoxSceneMSFS2Proc != nullptr) {
    m_pBoxSceneMSFS2Proc->EnableReverse(false);
    m_pBoxSceneMSFS2Proc->EnablePlay(true);
    m_pBoxSceneMSFS2Proc->Enable(true);
  }
  if (m_pSelectKeyMSFBEx != nullptr) {
    // The highlight and m_cursorPos are reset together; Entry only switches off the cell the
    // cursor leaves, so a mismatch would leave a stray one lit.
    m_pSelectKeyMSFBEx->GetMSF()->EnableAll(false);
    m_pSelectKeyMSFBEx->GetMSF()->Enable(0, true);
  }
  m_cursorPos = POINT2DI(0, 0);
  m_nStep = KEYBOARD_FADEIN;
}

// Starts with the keys only; the box closes later, when Entry sees that the fade has ended.
void KeyboardProc::FadeOutKeyboard() {
  if (m_pFadeAProc != nullptr) {
    m_pFadeAProc->SetFadeASec(kFadeOutSec);
    m_pFadeAProc->StartFadeAOut();
  }
  m_nStep = KEYBOARD_FADEOUT;
}

POINT2DI KeyboardProc::MoveCursor() {
  const uint32_t r = GetRep();
  if (r & kUp) --m_cursorPos.y;
  if (r & kDown) ++m_cursorPos.y;
  if (r & kLeft) --m_cursorPos.x;
  if (r & kRight) ++m_cursorPos.x;
  // Both axes wrap, so Left in column 0 goes to the last column of the same row.
  if (m_cursorPos.x < 0) m_cursorPos.x = kColumns - 1;
  if (m_cursorPos.x >= kColumns) m_cursorPos.x = 0;
  if (m_cursorPos.y < 0) m_cursorPos.y = kRows - 1;
  if (m_cursorPos.y >= kRows) m_cursorPos.y = 0;
  // A one-time request that overrides this frame's movement and jumps to the last cell, whose code
  // is 0x81.
  if (m_bGoEnd) {
    m_cursorPos = POINT2DI(kColumns - 1, kRows - 1);
    m_bGoEnd = 0;
  }
  return m_cursorPos;
}

bool KeyboardProc::Entry() {
  // A missing box animation counts as ended, so the steps that wait for it cannot hang.
  const bool boxEnded = m_pBoxSceneMSFS2Proc == nullptr || m_pBoxSceneMSFS2Proc->IsEndPlay();
  switch (m_nStep) {
    case KEYBOARD_FADEIN:
      if (boxEnded) {
        m_pFadeAProc->SetFadeASec(kFadeInSec);
        m_pFadeAProc->StartFadeAIn();
        m_nStep = KEYBOARD_FADEIN2;
      }
      break;
    case KEYBOARD_FADEIN2:
    case KEYBOARD_FADEOUT:
      // Both fade directions share this code. The alpha is applied before the end test, so the
      // final value also reaches the sprites.
      SetAlpha(static_cast<uint8_t>(m_pFadeAProc->GetFadeAVal()));
      if (m_pFadeAProc->IsEndFadeA()) {
        if (m_nStep == KEYBOARD_FADEIN2) {
          m_nStep = KEYBOARD_IDLE;
        } else {
          if (m_pBoxSceneMSFS2Proc != nullptr) {
            // Closing plays the opening animation in reverse. The next step tests for its end from
            // the following call on, not with the boxEnded read above.
            m_pBoxSceneMSFS2Proc->EnableReverse(true);
            m_pBoxSceneMSFS2Proc->EnablePlay(true);
          }
          m_nStep = KEYBOARD_FADEOUT2;
        }
      }
      break;
    case KEYBOARD_IDLE: {
      const POINT2DI before = m_cursorPos;
      const POINT2DI after = MoveCursor();
      // Compares cells, not buttons: Left and Right together cancel out, and then there is no
      // sound or highlight change.
      if (after.x != before.x || after.y != before.y) {
        m_nLastSound = 0x1001;
        Sound::SdSet(0x1001);
        ShowHighlight(before, false);
        ShowHighlight(after, true);
      }
      break;
    }
    case KEYBOARD_FADEOUT2:
      if (boxEnded) m_nStep = KEYBOARD_END;
      break;
    case KEYBOARD_BGNIDLE:
    case KEYBOARD_END:
      break;
  }
  // No step returns false, so OnIdle does not end the process by itself, even at KEYBOARD_END.
  return true;
}
