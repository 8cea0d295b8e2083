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
// own. The title and the numbers are not drawn.
#include <cstdint>

#include "system/process.h"

class Camera;
class ClipRegion;
class PrimSurfaceFrame;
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
};
