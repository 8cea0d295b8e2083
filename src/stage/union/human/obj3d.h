#pragma once
// The motion-packet script every animated part of the angler (body, face,
// hands, plait, rod) runs once per frame over a pair of motions: the main
// one and a blend partner that holds the pose being left.
//
// A script is a run of packets: a motion packet (label, start frame, rate,
// blend speed) followed by the packet whose label says what comes next:
// another motion label (play this one to its end, then blend to that
// packet), or one of the codes below (play once, play backwards once, loop,
// stop). ChangeMotionPacket starts a script; ExecuteMotion steps it.
//
// Ours: an armed frame-rate change applies to the change being made and is
// not written back into the packet, so a script started again keeps its
// rate; a label whose block is missing or not a motion is skipped with a
// message (the script goes on with the code after it), never played.
#include <cstdint>

#include "system/heap.h"

class ChunkLoad;
class MotionEx;
struct MOTION_DATA;

enum O3D_CODE : int {
  END_OBJ3D_CODE = -1,
  O3D_REVERSE_MOTION = -2,
  O3D_PLAY_MOTION = -3,
  O3D_REPEAT_MOTION = -4,
  O3D_BLEND_MOTION = -5,
  O3D_CHANGE_MOTION = -6,
  O3D_STOP_MOTION = -7,
};

struct MotionPacket {
  unsigned int m_wMotionLabel;  // a motion label, or an O3D_CODE read as int
  float m_fFrameCtr;            // start frame
  float m_fRate;                // frame rate
  float m_fBlendSpeed;          // blend weight dropped per call (1.0: one call)
};

struct MotionWork {
  MotionPacket* m_pMP = nullptr;
  unsigned int m_wStep = static_cast<unsigned int>(O3D_STOP_MOTION);
  float m_fBlendRate = 1.0f;
};

class Obj3d : public HeapObject {
 public:
  Obj3d() = default;
  virtual ~Obj3d() = default;

  static void SetMotionPacket(MotionPacket* pPacket, unsigned int wMotionLabel, float fFrameCtr, float fRate,
                              float fBlendSpeed);
  // Starts the script at pMP; the change happens at the next ExecuteMotion.
  static void ChangeMotionPacket(MotionWork& MotionW, MotionPacket* pMP);
  // One step. True when stopped, in the call a play-once or reverse-once
  // passes its end, and when a loop wraps.
  bool ExecuteMotion(ChunkLoad* pChunkLoad, MotionEx* pMotionEx, MotionEx* pBlendMotionEx, MotionWork& MotionW,
                     bool bEnableTrans);

  // The partner takes the pose being left, the main motion the new data at
  // fFrameCtr and fRate, fully blended to the partner. fBlendSpeed unused.
  static void ChangeBlendMotion(MotionEx* pMotionEx, MotionEx* pBlendMotionEx, MOTION_DATA* pNextMD,
                                std::size_t mdSize, float fFrameCtr, float fRate, float fBlendSpeed,
                                bool bEnableTransNext, bool bEnableTransPrev);
  // Blends by fBlendRate clamped to [0, 1]; true when it is 0 or less.
  static bool BlendMotion(MotionEx* pMotionEx, MotionEx* pBlendMotionEx, float fBlendRate, bool bEnableTransNext,
                          bool bEnableTransPrev);
  // Switches without blending.
  static void ChangeMotion(MotionEx* pMotionEx, MOTION_DATA* pNextMD, std::size_t mdSize, float fRate,
                           float fFrameCtr);

  float m_fBlendRate = 0.0f;
  float m_fMultipleRate = 1.0f;
  float m_fChangeStartFrame = 0.0f;
  unsigned char m_bChangeFrameRate = 0;
};
