#pragma once
// The message ticker: a texture of one or more text lines stacked
// vertically runs right to left over the screen with its lines laid end to
// end; when the last line has left on the left it starts again from the
// right. Line i is rows i x h .. (i + 1) x h - 1, h = texture height / line
// count (rows left over at the bottom belong to no line); each line's
// rectangle is W - 3 texels wide, and the lines stand W - 3 apart.
//
// A ticker of no lines (nothing to divide the texture by) or whose texture
// is refused is not made: Create gives null.
#include <cstdint>

#include "stage/union/classes/sfbuilder.h"
#include "system/process.h"

class MultiSurfaceFrame;
class TextureImage;

class MsgScrollProc : public Process {
 public:
  static constexpr float kSafeWidth = 24.0f;
  static constexpr float kStep = 2.0f;

  static MsgScrollProc* Create(Process* pParent, Camera* pCam, const SpriteSource& src,
                               uint32_t nLineNum, float fPosY);
  bool OnCreate() override { return true; }
  bool OnIdle() override;
  bool OnDestroy() override { return true; }
  ~MsgScrollProc() override;

  // Lines back at their start positions, moving.
  void StartScrollMsg();
  // Stops; the lines stay where they are.
  void EndScrollMsg() { m_bScroll = 0; }
  void EnableMsg(bool bEnable);
  void InitMsgPos();
  bool Entry();

  MultiSurfaceFrame* GetMSF() const { return m_pMSF; }
  float GetLineWidth() const { return m_fLineWidth; }

 private:
  MsgScrollProc(uint32_t nLineNum, float fPosY) : m_nLineNum(nLineNum), m_fPosY(fPosY) {
    SetProcessName("MsgScrollProc");
  }

  uint32_t m_nLineNum;
  float m_fPosY;
  uint8_t m_bScroll = 1;
  MSFBuilder* m_pMSFB = nullptr;
  MultiSurfaceFrame* m_pMSF = nullptr;
  TextureImage* m_pTexTI = nullptr;
  float m_fSafeWidth = kSafeWidth;
  float m_fLineWidth = 0.0f;  // W, the texture's width
};
