/*
 * Runs the player name entry screen: sliding panels, an on-screen keyboard, a row of name
 * characters with a cursor, and the fades between them. OnCreate builds the sprites and child
 * processes, StartNameEntry resets the name and starts the panels, and Entry then moves m_nStep on
 * as each animation ends. While idle, Main turns one key per call into an edit of m_szName and
 * sets m_bDecideName or m_bCancel, which Entry reads to choose the way out. Deciding ends in a
 * dimmed screen, cancelling plays the entrance backward.
 */
#include "stage/union/process/nameentryproc.h"

#include <cstring>

#include "stage/union/classes/sfbuilder.h"
#include "stage/union/data/scene2dtables.h"
#include "stage/union/process/fadealphaproc.h"
#include "stage/union/process/keyboardproc.h"
#include "stage/union/process/scenesfproc.h"
#include "system/camera.h"
#include "system/controllerinterface.h"
#include "system/fadeinterface.h"
#include "system/multisurfaceframe.h"
#include "system/sound.h"
#include "system/surfaceframe.h"
#include "system/viewport.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"

// The order matters: positions in this table match the block numbers OnCreate passes. The button,
// for example, uses 25 to 28, which are NAMTEX6J, NAMPAL6J, NAMTXC06 and POSTXC06.
const CHUNKLABEL g_aNAMEENTChunkLabel[29] = {
    {"NAMTEX00", CT_TEX}, {"NAMPAL00", CT_TEX}, {"NAMTXC00", CT_BIN}, {"NAMTEX01", CT_TEX},
    {"NAMPAL01", CT_TEX}, {"NAMTXC01", CT_BIN}, {"NAMTEX02", CT_TEX}, {"NAMPAL02", CT_TEX},
    {"NAMTXC02", CT_BIN}, {"NAMTEXA3", CT_TEX}, {"NAMTEXB3", CT_TEX}, {"NAMPALA3", CT_TEX},
    {"NAMPALB3", CT_TEX}, {"NAMTXC3A", CT_BIN}, {"NAMTXC3B", CT_BIN}, {"NAMTEX04", CT_TEX},
    {"NAMPAL04", CT_TEX}, {"NAMTXC04", CT_BIN}, {"NAMTEX05", CT_TEX}, {"NAMPAL05", CT_TEX},
    {"NAMTXC05", CT_BIN}, {"POSTXC00", CT_BIN}, {"POSTXC01", CT_BIN}, {"NAMTEX6E", CT_TEX},
    {"NAMPAL6E", CT_TEX}, {"NAMTEX6J", CT_TEX}, {"NAMPAL6J", CT_TEX}, {"NAMTXC06", CT_BIN},
    {"POSTXC06", CT_BIN},
};

// Each row is padded with zeros to kNameLen + 1 bytes, so Main can copy a whole row and get the
// terminator with it.
const char NameEntryProc::s_szDefaultName[5][kNameLen + 1] = {"PLAYER1", "PLAYER2", "PLAYER3",
                                                               "PLAYER4", "PLAYER5"};

namespace {

constexpr int kSoundKey = 0x1000;
constexpr int kSoundDelete = 0x103E;

// One animated panel: its sprite count, its texture, palette and TXC block numbers, the label for
// each sprite and the scene that moves it. Only the first "objects" labels are read.
struct PanelDef {
  int objects, tex, pal, txc;
  int labels[6];
  const SceneS2* scene;
};

}  // namespace

NameEntryProc::NameEntryProc(ChunkLoad* pChkLd, bool bFadeIn)
    : m_bFadeIn(bFadeIn ? 1 : 0), m_pChunkLd(pChkLd), m_GameWork(*GameWork::Instance()) {
  SetProcessName("NameEntryProc");
  m_pViewPort = ViewPort::Create(320, 224, 0, 0, 639, 447);
  m_pCam = Camera::CreateHandle(POINT3D(0, 0, 0), FANGLE(0, 0, 0), m_pViewPort, nullptr);
  // The camera stays off until StartNameEntry, so nothing drawn through it shows before then.
  if (m_pCam != nullptr) m_pCam->m_bEnabled = 0;
}

NameEntryProc* NameEntryProc::Create(Process* pParent, Camera* /*pSprCam*/, ChunkLoad* pChkLd,
                                     bool bFadeIn) {
  auto* p = new NameEntryProc(pChkLd, bFadeIn);
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  return p;
}

NameEntryProc::~NameEntryProc() {
  MSFBuilderEx::Destroy(m_pTitleMSFBEx);
  MSFBuilderEx::Destroy(m_pLineMSFBEx);
  MSFBuilderEx::Destroy(m_pNamePlateMSFBEx);
  MSFBuilderEx::Destroy(m_pFrameMSFBEx);
  MSFBuilderEx::Destroy(m_pCursorMSFBEx);
  SFBuilderEx::Destroy(m_pPlayerSFBEx);
  for (MSFBuilderEx*& b : m_apPlayerNameMSFBEx) MSFBuilderEx::Destroy(b);
  MSFBuilderEx::Destroy(m_pButtonMSFBEx);
  if (m_nFadeID >= 0) DestroyFade(m_nFadeID);
  // The camera goes before the viewport it was created with.
  if (m_pCam != nullptr) Camera::Destroy(m_pCam);
  if (m_pViewPort != nullptr) ViewPort::Destroy(m_pViewPort);
}

bool NameEntryProc::OnCreate() {
  // Made first because its starting alpha is given to the plate, cursor and button below.
  m_pFadeAProc = FadeAlphaProc::Create(this);
  m_pFadeAProc->SetFadeASec(0.5f);
  const auto a = static_cast<uint8_t>(m_pFadeAProc->GetFadeAVal());

  m_pKeyboardProc = KeyboardProc::Create(this, m_pCam, m_pChunkLd, m_bBackKey != 0);
  Process::SendMessage(m_pKeyboardProc);
  m_pKeyboardProc->SetConID(m_GameWork.GetPlayerControllerType(PLAYER_1));

  const PanelDef panels[4] = {
      {6, 6, 7, 8, {0, 0, 1, 1, 2, 2}, &nae_name_entry_line},
      {2, 3, 4, 5, {0, 1}, &nae_name_entry_plate},
      {4, 18, 19, 20, {0, 1, 2, 3}, &nae_name_entry_frame},
      {4, 0, 1, 2, {0, 2, 1, 3}, &nae_name_entry_title},
  };
  MSFBuilderEx** builders[4] = {&m_pLineMSFBEx, &m_pNamePlateMSFBEx, &m_pFrameMSFBEx, &m_pTitleMSFBEx};
  SceneMSFS2Proc** scenes[4] = {&m_pLineSceneMSFS2Proc, &m_pNamePlateSceneMSFS2Proc,
                                &m_pFrameSceneMSFS2Proc, &m_pTitleSceneMSFS2Proc};
  for (int k = 0; k < 4; ++k) {
    const PanelDef& d = panels[k];
    MSFBuilderEx* b = MSFBuilderEx::Create(
        static_cast<uint32_t>(d.objects), m_pCam,
        SpriteSource::FromChunk(m_pChunkLd, d.tex, d.pal, d.txc, KeyboardProc::kBlockPanelPos));
    *builders[k] = b;
    // The scene pointer stays null here, and the later steps treat a missing scene as one that has
    // finished.
    if (b == nullptr) continue;
    b->GetMSF()->SetStatusAll(0x34);
    for (int i = 0; i < d.objects; ++i) b->BuildMSFObject(i, d.labels[i], 0);
    SceneMSFS2Proc* s = SceneMSFS2Proc::Create(this, b->GetMSF(), static_cast<unsigned>(d.objects), *d.scene);
    *scenes[k] = s;
    if (s == nullptr) {
      // With no scene to bring the panel in, its sprites are hidden instead of standing still on
      // the screen.
      b->GetMSF()->Enable(false);
      continue;
    }
    s->Enable512Mode(false);
    s->EnableLoop(false);
    s->EnablePlay(false);
    s->Enable(false);
  }

  const SpriteSource plate = SpriteSource::FromChunk(m_pChunkLd, 3, 4, 5, KeyboardProc::kBlockKeyPos);
  m_pPlayerSFBEx = SFBuilderEx::Create(m_pCam, plate);
  if (m_pPlayerSFBEx != nullptr) {
    if (SurfaceFrame* sf = m_pPlayerSFBEx->BuildSF(2, 6)) {
      sf->s.x = m_Scale.x;
      sf->m_color.a = a;
      sf->m_nStatus = 0x34;
    }
  }
  m_pCursorMSFBEx = MSFBuilderEx::Create(2, m_pCam, plate);
  if (m_pCursorMSFBEx != nullptr) {
    MultiSurfaceFrame* c = m_pCursorMSFBEx->GetMSF();
    c->SetScaleAll(&m_Scale);
    c->SetAlphaAll(a);
    c->SetStatusAll(0x34);
    for (int i = 0; i < 2; ++i) {
      // The scale set above changes the sprite's size, so its x position is scaled separately to
      // keep the row's layout in proportion.
      if (m_pCursorMSFBEx->BuildMSFObject(i, 3 + i, 4 + i)) c->GetPosition(i)->x *= m_Scale.x;
    }
  }
  const SpriteSource glyphs = SpriteSource::FromChunk(m_pChunkLd, 9, 12, 14, KeyboardProc::kBlockKeyPos);
  // Each name position gets its own full set of glyph sprites, already in place; showing a
  // character then only means enabling one sprite of the set.
  for (int p = 0; p < kNameLen; ++p) {
    MSFBuilderEx* b = MSFBuilderEx::Create(kGlyphs, m_pCam, glyphs);
    m_apPlayerNameMSFBEx[p] = b;
    if (b == nullptr) continue;
    MultiSurfaceFrame* m = b->GetMSF();
    m->SetScaleAll(&m_Scale);
    m->SetStatusAll(0x34);
    for (int g = 0; g < kGlyphs; ++g) {
      if (!b->BuildMSFObject(g, g == kSpaceGlyph ? 84 : g, 8)) continue;
      POINT3D* pos = m->GetPosition(g);
      // The pitch is added before scaling, so the spacing between characters shrinks or grows
      // together with the glyphs.
      pos->x = (pos->x + kPitch * static_cast<float>(p)) * m_Scale.x;
    }
    // The single glyphs are switched off but the set itself is on, so ShowGlyph has only one glyph
    // to enable.
    m->EnableAll(false);
    m->Enable(true);
  }
  m_pButtonMSFBEx = MSFBuilderEx::Create(1, m_pCam, SpriteSource::FromChunk(m_pChunkLd, 25, 26, 27, 28));
  if (m_pButtonMSFBEx != nullptr) {
    const int label = m_bBackKey ? 0 : 1;
    if (m_pButtonMSFBEx->BuildMSFObject(0, label, label)) {
      MultiSurfaceFrame* m = m_pButtonMSFBEx->GetMSF();
      m->SetAlphaAll(a);
      m->SetScaleAll(&m_Scale);
      m->SetStatusAll(0x34);
      m->GetPosition(0)->x *= m_Scale.x;
    }
  }
  m_nFadeID = CreateMonoFade(m_pCam, 0, 0, 640, 448);
  // Comes last because it uses the keyboard, panels, cursor and glyph sets made above.
  if (m_bFadeIn) StartNameEntry();
  return true;
}

bool NameEntryProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

void NameEntryProc::PlaySound(int code) {
  m_nLastSound = code;
  Sound::SdSet(code);
}

void NameEntryProc::SetName1(int nIdx, char c) {
  // Refusing kNameLen itself keeps the terminator in the last byte. The sprites are not redrawn
  // here.
  if (nIdx < 0 || nIdx >= kNameLen) return;
  m_szName[nIdx] = c;
}

// Finds the character in the first 13 columns of the key map and numbers it row by row, so column
// 3 of row 2 gives 3 + 13 * 2 = 29. The map's own row stride is kColumns, not 13. A character not
// found there gives the space glyph.
int NameEntryProc::GlyphOf(char c) {
  for (int y = 0; y < KeyboardProc::kRows; ++y) {
    for (int x = 0; x < 13; ++x) {
      if (KeyboardProc::s_szKeyMap[y * KeyboardProc::kColumns + x] == static_cast<uint8_t>(c)) {
        return x + 13 * y;
      }
    }
  }
  return kSpaceGlyph;
}

// Clears the position first, so at most one glyph shows; a negative glyph leaves it blank.
void NameEntryProc::ShowGlyph(int pos, int glyph) {
  MSFBuilderEx* b = GetGlyphs(pos);
  if (b == nullptr) return;
  b->GetMSF()->EnableAll(false);
  if (glyph >= 0) b->GetMSF()->Enable(glyph, true);
}

void NameEntryProc::RedrawName() {
  for (int p = 0; p < kNameLen; ++p) {
    ShowGlyph(p, m_szName[p] == '\0' ? -1 : GlyphOf(m_szName[p]));
  }
}

// Applies one alpha to the parts that no scene animates: plate, cursor, button and name glyphs.
// Entry calls it on each step of both fades.
void NameEntryProc::SetRowAlpha(uint8_t a) {
  if (m_pPlayerSFBEx != nullptr) {
    if (SurfaceFrame* sf = m_pPlayerSFBEx->GetSF(0)) sf->m_color.a = a;
  }
  for (MSFBuilderEx* b : {m_pCursorMSFBEx, m_pButtonMSFBEx}) {
    if (b != nullptr) b->GetMSF()->SetAlphaAll(a);
  }
  for (MSFBuilderEx* b : m_apPlayerNameMSFBEx) {
    if (b != nullptr) b->GetMSF()->SetAlphaAll(a);
  }
}

void NameEntryProc::PlacePanelsForward(bool forward) {
  for (SceneMSFS2Proc* s : {m_pLineSceneMSFS2Proc, m_pTitleSceneMSFS2Proc,
                            m_pNamePlateSceneMSFS2Proc, m_pFrameSceneMSFS2Proc}) {
    if (s == nullptr) continue;
    s->EnableReverse(!forward);
    s->EnablePlay(true);
    // Needed only going forward; on the way back the panels are still enabled from their entrance.
    if (forward) s->Enable(true);
  }
}

void NameEntryProc::StartNameEntry() {
  if (m_pCam != nullptr) m_pCam->m_bEnabled = 1;
  PlacePanelsForward(true);
  m_pKeyboardProc->FadeInKeyboard();
  m_nPutNamePos = 0;
  if (m_pCursorMSFBEx != nullptr) {
    for (int i = 0; i < 2; ++i) {
      if (POINT3D* p = m_pCursorMSFBEx->GetMSF()->GetPosition(i)) p->x = kCursorX * m_Scale.x;
    }
    m_pCursorMSFBEx->EnableAll(true);
  }
  // Clearing the whole buffer, not just the first byte, matters: Main writes characters without
  // adding a terminator and relies on zeros after them.
  std::memset(m_szName, 0, sizeof m_szName);
  RedrawName();
  // Flags left from an earlier entry would otherwise end the new one on its first idle step.
  m_bCancel = 0;
  m_bDecideName = 0;
  m_nStep = NAMEENTM_FADEIN;
}

bool NameEntryProc::Entry() {
  switch (m_nStep) {
    case NAMEENTM_FADEIN:
      // The name row starts to fade in only after the title panel has stopped; a missing title
      // does not hold it back.
      if (m_pTitleSceneMSFS2Proc == nullptr || m_pTitleSceneMSFS2Proc->IsEndPlay()) {
        m_pFadeAProc->StartFadeAIn();
        m_nStep = NAMEENTM_FADEIN2;
      }
      break;
    case NAMEENTM_FADEIN2:
      SetRowAlpha(static_cast<uint8_t>(m_pFadeAProc->GetFadeAVal()));
      if (m_pFadeAProc->IsEndFadeA()) m_nStep = NAMEENTM_IDLE;
      break;
    case NAMEENTM_IDLE:
      Main();
      if (m_nStep != NAMEENTM_IDLE) break;
      if (m_bDecideName) {
        PlaySound(kSoundKey);
        // The keyboard is locked so that no more keys are taken while the screen darkens. The
        // panels and camera stay on here, unlike after a cancel.
        m_pKeyboardProc->EnableKeyLock(true);
        SetFade(m_nFadeID, 0, 128, 15);
        m_nStep = NAMEENTM_BLACKFADEOUT;
      } else if (m_bCancel) {
        PlaySound(kSoundDelete);
        m_pFadeAProc->StartFadeAOut();
        m_nStep = NAMEENTM_FADEOUT;
      }
      break;
    case NAMEENTM_FADEOUT:
      SetRowAlpha(static_cast<uint8_t>(m_pFadeAProc->GetFadeAVal()));
      if (m_pFadeAProc->IsEndFadeA()) {
        // The panels and keyboard leave only after the name row has faded out, the reverse of the
        // order in which they came.
        PlacePanelsForward(false);
        m_pKeyboardProc->FadeOutKeyboard();
        m_nStep = NAMEENTM_FADEOUT2;
      }
      break;
    case NAMEENTM_FADEOUT2:
      // Both the line panel and the keyboard must be done before the camera goes off, or their
      // exit would be cut short.
      if ((m_pLineSceneMSFS2Proc == nullptr || m_pLineSceneMSFS2Proc->IsEndPlay()) &&
          m_pKeyboardProc->IsEndKeyboard()) {
        if (m_pCam != nullptr) m_pCam->m_bEnabled = 0;
        m_nStep = NAMEENTM_END;
      }
      break;
    case NAMEENTM_BLACKFADEOUT:
      // A missing fade reads 255: nothing to wait for.
      if (GetFadeAlpha(m_nFadeID) >= 128) m_nStep = NAMEENTM_END;
      break;
    case NAMEENTM_BGNIDLE:
    case NAMEENTM_END:
      break;
  }
  return true;
}

// Handles one key: a printable one is typed, the rest go through the switch. Cursor, sound and the
// jump to the END key are handled once at the end, by comparing the position with the one held on
// entry.
void NameEntryProc::Main() {
  const int before = m_nPutNamePos;
  int8_t c = m_pKeyboardProc->GetKey();
  // The key is a signed byte, so codes from 0x80 up are negative and fail this test as well.
  if (c >= 0x20 && c <= 0x7E) {
    if (m_nPutNamePos < kNameLen) {
      // Typing overwrites and does not insert: with "ABC" and the cursor at 1, X gives "AXC" and
      // moves the cursor to 2.
      m_szName[m_nPutNamePos] = static_cast<char>(c);
      const POINT2DI cell = m_pKeyboardProc->GetKeyPos();
      // The glyph comes from the keyboard cell, not from the character; cells from column 13 on
      // have no glyph here and show blank.
      ShowGlyph(m_nPutNamePos, c == ' ' || cell.x >= 13 ? -1 : cell.x + 13 * cell.y);
      ++m_nPutNamePos;
    }
    // A printable key is used up even when the name is full, which leaves room for a shortcut key
    // in the same call.
    c = KEYEX_NULL;
  }
  if (c == KEYEX_NULL) c = m_pKeyboardProc->GetShortCutKey();
  // Measured after typing, so a shortcut END in the same call already counts the new character.
  const int len = static_cast<int>(std::strlen(m_szName));
  switch (c) {
    case KEYEX_END:
      // END on an empty name only fills in a default name; a second END is needed to accept it. A
      // character number outside 0 to 4 takes the first default.
      if (len > 0) {
        m_bDecideName = 1;
      } else {
        const int kind = m_GameWork.GetPlayerCharactor(PLAYER_1);
        std::memcpy(m_szName, s_szDefaultName[kind >= 0 && kind < 5 ? kind : 0], kNameLen + 1);
        RedrawName();
        m_nPutNamePos = static_cast<int>(std::strlen(m_szName));
      }
      break;
    case KEYEX_BS:
      if (m_nPutNamePos > 0) {
        // Closes the gap before the cursor, terminator included: "ABC" with the cursor at 2
        // becomes "AC" with the cursor at 1.
        std::memmove(&m_szName[m_nPutNamePos - 1], &m_szName[m_nPutNamePos],
                     static_cast<std::size_t>(kNameLen - m_nPutNamePos + 1));
        --m_nPutNamePos;
        RedrawName();
      }
      break;
    case KEYEX_LEFT:
      if (m_nPutNamePos > 0) --m_nPutNamePos;
      break;
    case KEYEX_RIGHT:
      // Stopping at the end of the name keeps the cursor from leaving a zero byte in the middle,
      // which would cut the name short.
      if (m_nPutNamePos < len) ++m_nPutNamePos;
      break;
    case KEYEX_GOEND:
      m_pKeyboardProc->SetKeyEND();
      break;
    case KEYEX_BACK:
      // The back key cancels only when m_bBackKey is set, while KEYEX_ESC below cancels
      // regardless.
      if (m_bBackKey) m_bCancel = 1;
      break;
    case KEYEX_ESC:
      m_bCancel = 1;
      break;
    default:
      break;
  }
  // Keys that leave the cursor in place, such as LEFT at position 0, make no sound here.
  if (m_nPutNamePos != before) {
    if (m_pCursorMSFBEx != nullptr) {
      MultiSurfaceFrame* cur = m_pCursorMSFBEx->GetMSF();
      for (int i = 0; i < 2; ++i) {
        cur->GetPosition(i)->x = (kCursorX + kPitch * static_cast<float>(m_nPutNamePos)) * m_Scale.x;
      }
      // A full name has no next position to mark, so the cursor is hidden until it moves back.
      m_pCursorMSFBEx->EnableAll(m_nPutNamePos != kNameLen);
    }
    if (m_nPutNamePos == kNameLen) m_pKeyboardProc->SetKeyEND();
    const ControllerEx* pad = GetController(m_GameWork.GetPlayerControllerType(PLAYER_1));
    // With no controller the ordinary key sound is played.
    PlaySound(pad != nullptr && pad->m_nTriggerButton == 0x40 ? kSoundDelete : kSoundKey);
  }
}
