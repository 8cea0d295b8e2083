#pragma once
// The home stand-in's tackle box. Closed, it watches player 1's pad; the
// select button opens it (once the scene's loading screen is gone), and
// while it is open it holds the scene (StandInSceneProc::m_nHold).
//
// Open, it shows on the left the lure preview: a lure operator with only
// a select camera, the chosen lure and its rig turning slowly, hooks,
// moving parts and the rig's short lines as the operator's preview draws
// them; below it the chosen rod and reel; on the right the menu
// (TackleBoxMenu) on a backing plate, one row per lure, rig, rod and reel,
// the row under the cursor bright and the others dimmed. A step of the
// lure or rig row asks the operator for the new lure; a step of the rod or
// reel row asks the rod loader for its six-frame swap.
//
// OK makes the choice the current tackle of player 1 (and the tackle the
// next save writes), checked against the box; cancel, or the pads left
// idle for the stand-in's usual count of pictures, closes the box with the
// tackle as it was (idle pictures count once the preview shows the
// lure the menu names). A chunk that cannot be read leaves that part of the
// screen empty; the menu still works.
#include <cstdint>

#include "stage/home/tackleboxmenu.h"
#include "system/process.h"

class Camera;
class CameraEx;
class ChunkLoad;
class ClipRegion;
class LureOperatorProc;
class RodReelCreatorProc;
class StandInSceneProc;
class SupportSFBuilderEx;
class SurfaceFrame;
class TextMSFBuilder;
class ViewPort;

class TackleBoxProc : public Process {
 public:
  enum STEP : uint8_t { CLOSED = 0, LOADING = 1, OPEN = 2 };
  // The select button opens the box.
  static constexpr uint32_t kOpenButton = 0x0100;
  // The preview turns a full turn in 180 frames (2° a frame).
  static constexpr float kTurnStep = 0.034906585f;
  // The menu's place: its first row's baseline and the step between rows.
  static constexpr float kMenuX = 318.0f;
  static constexpr float kMenuY = 150.0f;
  static constexpr float kRowStep = 40.0f;
  static constexpr float kValueX = 440.0f;
  // A dimmed row's alpha (128 is full).
  static constexpr unsigned char kDimAlpha = 48;

  // Made under the stand-in root (which it holds while open).
  static TackleBoxProc* Create(StandInSceneProc* pRoot);
  ~TackleBoxProc() override;
  bool OnIdle() override;

  STEP GetStep() const { return m_nStep; }
  // Null while the box is closed.
  const TackleBoxMenu* GetMenu() const { return m_nStep == CLOSED ? nullptr : &m_Menu; }
  LureOperatorProc* GetLure() const { return m_pLure; }
  RodReelCreatorProc* GetRodReel() const { return m_pRodReel; }
  // Times the box has been closed, and whether the last close took the
  // choice.
  int GetClosings() const { return m_nClosings; }
  bool TookLastChoice() const { return m_bTookChoice; }

 private:
  explicit TackleBoxProc(StandInSceneProc* pRoot);
  void Open();
  void BuildMenu();
  void Run();
  // The preview follows the menu's choice: a new lure when the operator is
  // free to take one, a rod or reel swap when asked.
  void FollowChoice();
  void ShowRows();
  void Close(bool bTake);
  void Hold(bool bHold);

  StandInSceneProc* m_pRoot;
  STEP m_nStep = CLOSED;
  bool m_bHolding = false;
  int m_nIdle = 0;
  int m_nClosings = 0;
  bool m_bTookChoice = false;
  TackleBoxMenu m_Menu;
  // The lure and rig the operator was last asked for.
  LURE_KIND m_nShownLure = DEFAULT_LURE;
  RIG_KIND m_nShownRig = DEFAULT_RIG;
  bool m_bLureShown = false;

  ChunkLoad* m_pAlphabet = nullptr;
  ChunkLoad* m_pPanel = nullptr;
  ViewPort* m_pViewPort = nullptr;
  ClipRegion* m_pClipRegion = nullptr;
  Camera* m_pCam = nullptr;  // the menu
  ViewPort* m_pPreviewPort = nullptr;
  CameraEx* m_pPreviewCam = nullptr;  // the lure preview
  ViewPort* m_pRodPort = nullptr;
  Camera* m_pRodCam = nullptr;  // the rod and reel
  LureOperatorProc* m_pLure = nullptr;
  RodReelCreatorProc* m_pRodReel = nullptr;
  SupportSFBuilderEx* m_pSprites = nullptr;
  SurfaceFrame* m_pPlate = nullptr;
  TextMSFBuilder* m_apLabel[TackleBoxMenu::ROW_MAX] = {};
  TextMSFBuilder* m_apValue[TackleBoxMenu::ROW_MAX] = {};
};
