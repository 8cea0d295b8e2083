#pragma once
// The motion that owners create: a Motion with a play rate and the per-frame
// play operations (once, looped, backwards, rewind) and a blend of the whole
// finished pose with a second motion by quaternion slerp.
//
// All play operations take bEnableTrans (apply animated translations) first
// and bEnableAddFrame (move the counter before playing) second. A step of
// m_fFrameRate 1.0 plays two motion frames.
#include "system/motion.h"

class MotionEx : public Motion {
 public:
  // A player on the two blocks, or null when either fails its check.
  static MotionEx* Create(JOINTINFO* ji, std::size_t jiSize, MOTION_DATA* md, std::size_t mdSize);

  MotionEx(const MotionEx& other);
  MotionEx& operator=(const MotionEx& other);
  ~MotionEx() override;

  // Moves the counter forward (when asked) and, unless that passed the last
  // frame, computes the pose and the joints. True when the end was passed:
  // the counter then holds the last frame and the pose is the previous one.
  bool Play(bool bEnableTrans, bool bEnableAddFrame);
  // The same backwards: true when the start was passed.
  bool Reverse(bool bEnableTrans, bool bEnableAddFrame);
  // Moves the counter forward (when asked), wraps it by the last frame index
  // and always computes the pose and the joints; true when it wrapped.
  bool Repeat(bool bEnableTrans, bool bEnableAddFrame);
  // Counter to 0; the pose is not recomputed.
  void Rewind() { SetFrameCtr(0.0f); }
  // Updates this pose, then (with a partner) the partner's, and blends the
  // finished joint matrices: fRate 0 keeps these, 1 takes the partner's.
  // Only the joints both motions have are blended.
  void QuatBlendPlay(bool bEnableTransA, Motion* lpBlendMotion, bool bEnableTransB, float fRate);

  void SetFrameRate(float rate) { m_fFrameRate = rate; }
  float GetFrameRate() const { return m_fFrameRate; }

  float m_fFrameRate;
  int32_t m_nState;
  Motion* m_lpInterMotion;
  float m_fInterFrameCtr;
  float m_fInterRate;
  Motion* m_lpBlendMotion;
  float m_fBlendFrameCtr;
  float m_fBlendRate;
  int32_t m_nAdjustFramePosState;
  POINT3D m_adjustFramePosSvTrans;
  POINT3D m_adjustVect;
  float m_fAdjustFramePosCtr;
  MotionEx* m_lpMorphMotion;
  float m_fMorphFrameCtr;
  float m_fMorphRate;
  MotionEx* m_lpQuatPlayMotion;

 protected:
  MotionEx(JOINTINFO* ji, MOTION_DATA* md);

 private:
  void DeleteOwned();
};
