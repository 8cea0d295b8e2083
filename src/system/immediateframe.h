#pragma once
// A frame that draws a raw packet: a DMA fragment ending with a RET tag,
// held in an Immediate record, which the frame calls from the display list.
// Immediate frames form a tree of their own; a camera given to a frame
// spreads over the subtree below it.
#include <cstdint>

#include "frame.h"

struct Immediate {
  uint32_t m_nSize;
  unsigned char* m_lpContent;
};

class ImmediateFrame : public Frame {
 public:
  enum PRIORITY : int16_t {
    PRI_LOW = 0x3FFD,
    PRI_ABOVELOW = 0x3FFE,
    PRI_BELOWNORMAL = 0x3FFF,
    PRI_NORMAL = 0x4000,
    PRI_ABOVENORMAL = 0x4001,
    PRI_BELOWHIGH = 0x4002,
    PRI_HIGH = 0x4003,
  };
  static constexpr uint32_t kSignature = 0x4561973;

  ImmediateFrame(Camera* camera, PRIORITY priority);
  void Update() override {}
  // Appends a CALL of the packet (through the scratchpad); nothing when no
  // packet is set.
  void FillDisplayList() override;
  void SetCamera(Camera* camera) override;
  ~ImmediateFrame() override = default;
  virtual Immediate* SetImmediate(Immediate* immediate);
  virtual Immediate* ResetImmediate();
  virtual Immediate* GetImmediate() { return m_lpImmediate; }

  void DoSetCamera(Camera* camera);

  // The per-stage pool: element 0 is the root frame on the root camera.
  static void Reserve(int n);
  static bool Release();
  static ImmediateFrame* GetRoot() { return m_lpRootImmediateFrame; }
  static int GetNumTotalResource() { return m_nNumTotalResource; }
  static int GetResourceCounter() { return m_nResourceCtr; }

  uint32_t m_sig;
  PRIORITY m_priority;
  ImmediateFrame* m_lpParent;
  ImmediateFrame* m_lpChild;
  ImmediateFrame* m_lpPrevSibling;
  ImmediateFrame* m_lpNextSibling;

 private:
  Immediate* m_lpImmediate;

  static ImmediateFrame* m_lpResource;
  static int m_nNumTotalResource;
  static int m_nResourceCtr;
  static ImmediateFrame* m_lpRootImmediateFrame;
};
