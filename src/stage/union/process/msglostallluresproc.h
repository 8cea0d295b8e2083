#pragma once
// The notice that the player has lost all lures: a backing plate and a
// message from the in-game 2D chunk (labels 58 texture, 59 palette, 60 TXC
// table, 32 POS-TXC table) that fade in and out by playing the gta_lost
// scene forward or backward. Hidden after creation; after a fade out the
// sprites stay shown at alpha 0 on frame 0. When the chunk's blocks are
// refused there is nothing to show and the fades end at once.
#include <cstdint>

#include "system/process.h"

class Camera;
class ChunkLoad;
class MSFBuilderEx;
class SceneMSFS2Proc;
class SystemWork;

class MsgLostAllLuresProc : public Process {
 public:
  enum MSGLOSTALLLURESSTEP : uint8_t {
    MSGLOSTALLLURES_IDLE = 0,
    MSGLOSTALLLURES_PLAY = 1,
    MSGLOSTALLLURES_FADEOUT = 2,
  };
  // Block labels in the in-game 2D chunk.
  static constexpr int kTex = 58;
  static constexpr int kPal = 59;
  static constexpr int kTxc = 60;
  static constexpr int kPos = 32;

  static MsgLostAllLuresProc* Create(Process* pParent, ChunkLoad* pUniGameCL, Camera* pCam);
  bool OnCreate() override;
  ~MsgLostAllLuresProc() override;

  void FadeInMsgLostAllLures();
  void FadeOutMsgLostAllLures();
  // True while a fade is running.
  bool IsFadeMsgLostAllLures() const;

  MSFBuilderEx* GetBuilder() const { return m_pMSFBEx; }
  SceneMSFS2Proc* GetScene() const { return m_pScnMSFS2Proc; }
  // Set at creation; nothing moves it.
  MSGLOSTALLLURESSTEP GetStep() const { return m_nStep; }
  SystemWork& GetSystemWork() const { return m_SysWork; }

 private:
  MsgLostAllLuresProc(ChunkLoad* pCL, Camera* pCam);

  MSGLOSTALLLURESSTEP m_nStep = MSGLOSTALLLURES_IDLE;
  ChunkLoad* m_pUniGameCL;
  Camera* m_pCam;
  MSFBuilderEx* m_pMSFBEx = nullptr;
  SceneMSFS2Proc* m_pScnMSFS2Proc = nullptr;
  SystemWork& m_SysWork;
};
