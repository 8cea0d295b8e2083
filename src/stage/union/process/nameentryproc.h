#pragma once
// The name-entry screen: four panels unfold (title, lines, name plate,
// frame), the software keyboard fades in, the typed name shows glyph by
// glyph on the plate with a cursor under the next position, and the entry
// ends decided (a fade to black) or cancelled (the panels fold away).
// Deciding an empty name first fills in the default name of the player's
// angler. The entry draws on a camera of its own.
//
// Blocks of the name-entry chunk by label index (g_aNAMEENTChunkLabel):
//   0-2 title, 3-5 name plate / player plate / cursor, 6-8 lines,
//   9 legend with BACK and the name's glyphs, 10 legend without BACK,
//   11 legend palette, 12 glyph palette, 13 legend table, 14 glyph table,
//   15-17 keyboard, 18-20 frame, 21 key positions, 22 panel positions,
//   23-24 unused, 25-27 button guide, 28 its positions.
//
// What we mend: a restarted entry clears its decision too (it would decide
// again at once); SetName1 stays inside the name; the keyboard's escape key
// cancels (it ended the entry with neither flag, so an empty name passed as
// decided); a missing screen fade ends the black fade at once.
#include <cstdint>

#include "stage/union/classes/chunkload.h"
#include "system/process.h"
#include "system/type.h"

class Camera;
class FadeAlphaProc;
class GameWork;
class KeyboardProc;
class MSFBuilderEx;
class PrimSurfaceFrame;
class SceneMSFS2Proc;
class SFBuilderEx;
class ViewPort;

enum NAMEENTRYMAINSTEP : uint8_t {
  NAMEENTM_BGNIDLE = 0,
  NAMEENTM_FADEIN = 1,
  NAMEENTM_FADEIN2 = 2,
  NAMEENTM_IDLE = 3,
  NAMEENTM_FADEOUT = 4,
  NAMEENTM_FADEOUT2 = 5,
  NAMEENTM_BLACKFADEOUT = 6,
  NAMEENTM_END = 7,
};

// The name-entry chunk's label list.
extern const CHUNKLABEL g_aNAMEENTChunkLabel[29];

class NameEntryProc : public Process {
 public:
  static constexpr int kNameLen = 8;
  static constexpr int kGlyphs = 79;
  static constexpr int kSpaceGlyph = 78;
  static constexpr float kCursorX = 159.0f;
  static constexpr float kPitch = 30.0f;
  static const char s_szDefaultName[5][kNameLen + 1];

  static NameEntryProc* Create(Process* pParent, Camera* pSprCam, ChunkLoad* pChkLd, bool bFadeIn);
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }
  ~NameEntryProc() override;

  void StartNameEntry();
  bool IsEndNameEntry() const { return m_nStep == NAMEENTM_END; }
  bool IsCancelNameEntry() const { return m_bCancel != 0; }
  const char* GetPlayerName() const { return m_szName; }
  // One character of the name; an index outside 0 .. 7 is ignored.
  void SetName1(int nIdx, char c);

  NAMEENTRYMAINSTEP GetStep() const { return m_nStep; }
  int GetPutNamePos() const { return m_nPutNamePos; }
  Camera* GetCamera() const { return m_pCam; }
  KeyboardProc* GetKeyboard() const { return m_pKeyboardProc; }
  MSFBuilderEx* GetGlyphs(int p) const { return p >= 0 && p < kNameLen ? m_apPlayerNameMSFBEx[p] : nullptr; }
  MSFBuilderEx* GetCursor() const { return m_pCursorMSFBEx; }
  int GetLastSound() const { return m_nLastSound; }
  // Never created here.
  PrimSurfaceFrame* GetBoxPSF() const { return m_pBoxPSF; }
  // The glyph showing character c: its key cell's column + 13 x row, 78
  // for a space or a character no cell holds.
  static int GlyphOf(char c);

  bool Entry();
  void Main();

 private:
  NameEntryProc(ChunkLoad* pChkLd, bool bFadeIn);
  void PlaySound(int code);
  void ShowGlyph(int pos, int glyph);
  void RedrawName();
  void SetRowAlpha(uint8_t a);
  void PlacePanelsForward(bool forward);

  uint8_t m_bDecideName = 0;
  uint8_t m_bCancel = 0;
  int m_nPutNamePos = 0;
  char m_szName[kNameLen + 1] = {};
  NAMEENTRYMAINSTEP m_nStep = NAMEENTM_BGNIDLE;
  uint8_t m_bFadeIn;
  uint8_t m_bBackKey = 1;
  MSFBuilderEx* m_pTitleMSFBEx = nullptr;
  SceneMSFS2Proc* m_pTitleSceneMSFS2Proc = nullptr;
  MSFBuilderEx* m_pLineMSFBEx = nullptr;
  SceneMSFS2Proc* m_pLineSceneMSFS2Proc = nullptr;
  MSFBuilderEx* m_pNamePlateMSFBEx = nullptr;
  SceneMSFS2Proc* m_pNamePlateSceneMSFS2Proc = nullptr;
  MSFBuilderEx* m_pFrameMSFBEx = nullptr;
  SceneMSFS2Proc* m_pFrameSceneMSFS2Proc = nullptr;
  MSFBuilderEx* m_pCursorMSFBEx = nullptr;
  SFBuilderEx* m_pPlayerSFBEx = nullptr;
  MSFBuilderEx* m_apPlayerNameMSFBEx[kNameLen] = {};
  FadeAlphaProc* m_pFadeAProc = nullptr;
  MSFBuilderEx* m_pButtonMSFBEx = nullptr;
  int m_nFadeID = -1;
  Camera* m_pCam = nullptr;
  ViewPort* m_pViewPort = nullptr;
  ChunkLoad* m_pChunkLd;
  KeyboardProc* m_pKeyboardProc = nullptr;
  PrimSurfaceFrame* m_pBoxPSF = nullptr;
  GameWork& m_GameWork;
  POINT2D m_Scale{1.0f, 1.0f};
  int m_nLastSound = 0;
};
