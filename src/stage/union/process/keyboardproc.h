#pragma once
// The on-screen keyboard a name is typed on with the pad: 6 rows of 14 key
// plates over an unfolding box, a highlighted cell the directional buttons
// move (wrapping at every edge), the decide buttons (circle, L3) giving the
// highlighted cell's code, and shortcut buttons giving editing keys. It
// draws itself and answers GetKey / GetShortCutKey; the name entry edits.
//
// Its pieces come from the name-entry chunk by block index (see
// NameEntryProc); when a block or label is refused that piece is missing
// and the keyboard goes on without it. Every fade out takes 0.2 s and every
// fade in 0.5 s: the fade-out time is not left behind for the next fade in.
#include <cstdint>

#include "system/conid.h"
#include "system/process.h"
#include "system/type.h"

class Camera;
class ChunkLoad;
class Controller;
class FadeAlphaProc;
class MSFBuilderEx;
class PrimSurfaceFrame;
class SceneMSFS2Proc;
class SFBuilderEx;

// Editing keys, as signed character codes.
enum KEYEX : int8_t {
  KEYEX_NULL = 0,
  KEYEX_BS = -128,
  KEYEX_END = -127,
  KEYEX_LEFT = -126,
  KEYEX_RIGHT = -125,
  KEYEX_GOEND = -124,
  KEYEX_ESC = -123,
  KEYEX_BACK = -122,
};

enum KEYBOARDSTEP : uint8_t {
  KEYBOARD_BGNIDLE = 0,
  KEYBOARD_FADEIN = 1,
  KEYBOARD_FADEIN2 = 2,
  KEYBOARD_IDLE = 3,
  KEYBOARD_FADEOUT = 4,
  KEYBOARD_FADEOUT2 = 5,
  KEYBOARD_END = 6,
};

enum KEYMAP_KIND : uint8_t { KEYMAP_A = 0, KEYMAP_B = 1, KEYMAP_C = 2 };

class KeyboardProc : public Process {
 public:
  static constexpr int kColumns = 14;
  static constexpr int kRows = 6;
  static constexpr int kKeys = kColumns * kRows;
  static constexpr int kPitchX = 33;
  static constexpr int kPitchY = 38;
  static constexpr float kFadeInSec = 0.5f;
  static constexpr float kFadeOutSec = 0.2f;
  // Button bits.
  static constexpr uint32_t kUp = 0x1000, kDown = 0x4000, kLeft = 0x8000, kRight = 0x2000;
  static constexpr uint32_t kDecide = 0x0220, kCross = 0x0040, kTriangle = 0x0010;
  static constexpr uint32_t kR1 = 0x0008, kL1 = 0x0004, kStart = 0x0800;
  // Name-entry chunk blocks.
  static constexpr int kBlockLegendBack = 9, kBlockLegend = 10, kBlockLegendPal = 11;
  static constexpr int kBlockLegendTxc = 13, kBlockTex = 15, kBlockPal = 16, kBlockTxc = 17;
  static constexpr int kBlockKeyPos = 21, kBlockPanelPos = 22;

  static const uint8_t s_szKeyMap[kKeys];

  // Entered under the parent; the caller runs OnCreate (SendMessage).
  static KeyboardProc* Create(Process* pParent, Camera* pCam, ChunkLoad* pCL, bool bBackKey);
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }
  ~KeyboardProc() override;

  void SetConID(CONID nConID);
  void EnableKeyLock(bool bEnable) { m_bKeyLock = bEnable ? 1 : 0; }
  bool IsKeyLocked() const { return m_bKeyLock != 0; }
  uint32_t GetTrg() const;
  uint32_t GetRep() const;
  // The highlighted cell's code on a decide button, else 0.
  int8_t GetKey() const;
  // The editing key of the shortcut buttons (the last match wins).
  int8_t GetShortCutKey() const;
  static int8_t GetSelectString(const POINT2DI& cursorPos);
  POINT2DI GetKeyPos() const { return m_cursorPos; }
  void SetKeyEND() { m_bGoEnd = 1; }
  void FadeInKeyboard();
  void FadeOutKeyboard();
  bool IsEndKeyboard() const { return m_nStep == KEYBOARD_END; }
  KEYBOARDSTEP GetStep() const { return m_nStep; }
  // The sound this keyboard last requested (0 for none).
  int GetLastSound() const { return m_nLastSound; }

  bool Entry();
  // One cursor step from the repeat mask; returns the new cell.
  POINT2DI MoveCursor();

  MSFBuilderEx* GetKeyPlates() const { return m_pKeyPlateMSFBEx; }
  // Kept for the screens that read them; the keyboard itself does not.
  KEYMAP_KIND GetKeyMapKind() const { return m_nKeyMapKind; }
  PrimSurfaceFrame* GetCursorPSF() const { return m_pCursorPSF; }
  MSFBuilderEx* GetHighlights() const { return m_pSelectKeyMSFBEx; }

 private:
  KeyboardProc(Camera* pCam, ChunkLoad* pCL, bool bBackKey);
  void SetAlpha(uint8_t a);
  void ShowHighlight(const POINT2DI& cell, bool bShow);

  KEYBOARDSTEP m_nStep = KEYBOARD_BGNIDLE;
  KEYMAP_KIND m_nKeyMapKind = KEYMAP_A;
  POINT2DI m_cursorPos;
  uint8_t m_bGoEnd = 0;
  uint8_t m_bKeyLock = 0;
  uint8_t m_bBackKey;
  MSFBuilderEx* m_pBoxMSFBEx = nullptr;
  SceneMSFS2Proc* m_pBoxSceneMSFS2Proc = nullptr;
  MSFBuilderEx* m_pKeyPlateMSFBEx = nullptr;
  SFBuilderEx* m_pKeyMapPlateSFBEx = nullptr;
  MSFBuilderEx* m_pSelectKeyMSFBEx = nullptr;
  FadeAlphaProc* m_pFadeAProc = nullptr;
  ChunkLoad* m_pCL;
  Camera* m_pCam;
  Controller* m_pPad = nullptr;
  PrimSurfaceFrame* m_pCursorPSF = nullptr;
  int m_nLastSound = 0;
};
