#pragma once
// The debug stage select: player 1 picks any stage number from 0 to 17 with
// the direction pad and starts it with circle or cross. Down and up move
// the selection by the pad's repeat pulses and stop at 17 and 0 (with L1
// held they jump there); the five-row window follows the selection by at
// most a row a frame. The selection is the next stage at every frame; the
// choice sets the debug defaults of the game state and leaves the stage.
// 17 (EXITAPP_STAGE) ends the program, 0 starts the select again.
//
// On screen: a scroll bar for the five rows out of 18, on a 2D camera of its
// own; beside it, once the alphabet chunk is in, the title and the five rows
// of the window (each stage's number and a short name) with a marker at the
// selection, so that the person choosing sees what moves. Without the
// alphabet on the disc the screen shows the scroll bar alone.
#include <cstdint>

#include "system/process.h"

class Camera;
class ChunkLoad;
class ClipRegion;
class PrimSurfaceFrame;
class TextMSFBuilder;
class ViewPort;

class DebugSelectProc : public Process {
 public:
  static constexpr int kNumStage = 18;
  static constexpr int kWindowRows = 5;
  static constexpr uint32_t kUp = 0x1000;
  static constexpr uint32_t kDown = 0x4000;
  static constexpr uint32_t kL1 = 0x0004;
  static constexpr uint32_t kDecide = 0x0060;  // circle or cross

  DebugSelectProc();
  ~DebugSelectProc() override = default;

  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override;

  // One frame; false once a stage was chosen.
  bool Entry();
  void ScrollBar();
  void Decorate() {}
  // The title, the window's rows and the marker, from the alphabet once
  // it is loaded.
  void ShowText();
  // Row text of stage `nStageNo`: "NN NAME", at most eight characters.
  static void RowText(int nStageNo, char (&text)[9]);

  // The knob's top and bottom rows for a window starting at nScroll.
  static int KnobTop(int nScroll);
  static int KnobBottom(int nScroll);

  static const char s_szTitle[];

  int m_nStageNo;
  int m_nScroll;
  ViewPort* m_lpViewPort;
  ClipRegion* m_lpClipRegion;
  int m_n2DCameraID;
  Camera* m_lp2DCamera;
  PrimSurfaceFrame* m_lpPrimSF;
  // The text (not part of the scroll bar): the alphabet's load, the two
  // halves of the title, the rows and the marker; null until built.
  ChunkLoad* m_lpAlphabet = nullptr;
  bool m_bTextBuilt = false;
  TextMSFBuilder* m_lpTitle[2] = {};
  TextMSFBuilder* m_lpRow[kWindowRows] = {};
  TextMSFBuilder* m_lpMarker = nullptr;
};
