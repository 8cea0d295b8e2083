#pragma once
// Loads the rod and reel step by step, one file a frame-polled step at a
// time, then creates RodReelProc; later swaps rod or reel on request. The
// rod motion chunk (row 14) and the model chunks (rows 37 and 38; 38 not in
// the versus mode) go through the shared angler loader; the two texture
// chunks are read into buffers of this process (0x11000 bytes, 0x9000 for
// the small "L" textures) through loaders of its own, which RodReelProc
// then uses. A texture file that does not fit its buffer, or is missing or
// short, stops the program naming it (the chunk loader's check), so no step
// waits for ever on a file that cannot come.
//
// A swap hides rod and reel at once, waits 6 frames, reloads the changed
// texture chunks (rod first, then reel, both in one pass when both were
// asked for) and shows them again.
#include <cstdint>

#include "system/process.h"
#include "system/type.h"

class Camera;
class ChunkLoad2;
class HumanChunkLoader;
class MeshFrame;
class RodReelProc;

class RodReelCreatorProc : public Process {
 public:
  static constexpr uint32_t kBufferSize = 0x11000;
  static constexpr uint32_t kMinTexBufferSize = 0x9000;
  static constexpr int kSwapWait = 6;

  static RodReelCreatorProc* Create(Process* parent, int nRod, int nReel, Camera* pCamera, MeshFrame* parentMF);

  RodReelCreatorProc(int nRod, int nReel, Camera* pCamera, MeshFrame* parentMF);
  // Deletes the rod and reel before the buffers and loaders they read.
  ~RodReelCreatorProc() override;
  RodReelCreatorProc(const RodReelCreatorProc&) = delete;
  RodReelCreatorProc& operator=(const RodReelCreatorProc&) = delete;
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }
  bool Entry();

  // Only recorded; the machine acts on them when idle. A kind past its
  // table is refused with a message.
  void ChangeRod(int nRod);
  void ChangeReel(int nReel);
  void Enable(bool b);
  RodReelProc* GetRodReelProcPtr() const { return m_pRodReelProc; }
  uint32_t BufferSize() const { return m_bMinTex ? kMinTexBufferSize : kBufferSize; }

  HumanChunkLoader* m_pHumanChunkLoader = nullptr;
  RodReelProc* m_pRodReelProc = nullptr;
  Camera* m_pCamera;
  MeshFrame* m_pParentMeshFrame;
  int m_nStep = 0;
  int m_nRod, m_nReel;
  int m_nRodCl, m_nReelCl;
  int m_nChangeRod, m_nChangeReel;
  int m_nRodClBackup, m_nReelClBackup;
  int m_nWaitTimer = 0;
  bool m_bChangeRod = false, m_bChangeReel = false;
  bool m_bCreateStopFlg = false;
  bool m_bLoadEnd = false;
  bool m_bInitEnable = true;
  bool m_bMeshFrame = false;
  bool m_bMinTex = false;
  POINT3D m_InitPos{0.0f, 0.0f, 0.0f, 1.0f};
  FANGLE m_InitRot{0.0f, 0.0f, 0.0f};
  POINT3D m_InitScale{0.0f, 0.0f, 0.0f, 1.0f};
  unsigned char* m_pucRodBuf = nullptr;
  unsigned char* m_pucReelBuf = nullptr;
  ChunkLoad2* m_pRodCL = nullptr;
  ChunkLoad2* m_pReelCL = nullptr;

 private:
  // One poll of a texture chunk into its buffer.
  bool Poll(ChunkLoad2* load, int row, unsigned char* buffer);
  // A fresh loader for a texture chunk, handed to the rod and reel.
  void Reload(ChunkLoad2*& load, unsigned char* buffer, int row);
  bool m_bSPRequested = false;
};
