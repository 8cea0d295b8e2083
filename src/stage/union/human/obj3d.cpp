#include "stage/union/human/obj3d.h"

#include <cstdio>

#include "stage/union/classes/chunkload.h"
#include "system/motionex.h"

void Obj3d::SetMotionPacket(MotionPacket* pPacket, unsigned int wMotionLabel, float fFrameCtr, float fRate,
                            float fBlendSpeed) {
  if (pPacket == nullptr) return;
  pPacket->m_wMotionLabel = wMotionLabel;
  pPacket->m_fFrameCtr = fFrameCtr;
  pPacket->m_fRate = fRate;
  pPacket->m_fBlendSpeed = fBlendSpeed;
}

void Obj3d::ChangeMotionPacket(MotionWork& MotionW, MotionPacket* pMP) {
  MotionW.m_pMP = pMP;
  MotionW.m_wStep = static_cast<unsigned int>(O3D_CHANGE_MOTION);
}

void Obj3d::ChangeBlendMotion(MotionEx* pMotionEx, MotionEx* pBlendMotionEx, MOTION_DATA* pNextMD,
                              std::size_t mdSize, float fFrameCtr, float fRate, float /*fBlendSpeed*/,
                              bool bEnableTransNext, bool bEnableTransPrev) {
  *pBlendMotionEx = *pMotionEx;
  pMotionEx->SwitchMotionData(pNextMD, mdSize);
  pMotionEx->SetFrameCtr(fFrameCtr);
  pMotionEx->m_fFrameRate = fRate;
  pMotionEx->QuatBlendPlay(bEnableTransNext, pBlendMotionEx, bEnableTransPrev, 1.0f);
}

bool Obj3d::BlendMotion(MotionEx* pMotionEx, MotionEx* pBlendMotionEx, float fBlendRate, bool bEnableTransNext,
                        bool bEnableTransPrev) {
  const float rate = fBlendRate > 0.0f ? (fBlendRate < 1.0f ? fBlendRate : 1.0f) : 0.0f;  // NaN gives 0
  pMotionEx->QuatBlendPlay(bEnableTransNext, pBlendMotionEx, bEnableTransPrev, rate);
  return rate <= 0.0f;
}

void Obj3d::ChangeMotion(MotionEx* pMotionEx, MOTION_DATA* pNextMD, std::size_t mdSize, float fRate,
                         float fFrameCtr) {
  pMotionEx->SwitchMotionData(pNextMD, mdSize);
  pMotionEx->SetFrameCtr(fFrameCtr);
  pMotionEx->m_fFrameRate = fRate;
}

bool Obj3d::ExecuteMotion(ChunkLoad* pChunkLoad, MotionEx* pMotionEx, MotionEx* pBlendMotionEx, MotionWork& MotionW,
                          bool bEnableTrans) {
  const int step = static_cast<int>(MotionW.m_wStep);
  if (step == O3D_STOP_MOTION) return true;
  if (pMotionEx == nullptr || MotionW.m_pMP == nullptr) return true;
  if (step == O3D_CHANGE_MOTION) {
    MotionPacket& mp = *MotionW.m_pMP;
    float frame = mp.m_fFrameCtr, rate = mp.m_fRate;
    if (m_bChangeFrameRate) {
      frame = m_fChangeStartFrame;
      rate *= m_fMultipleRate;
    }
    MOTION_DATA* md = pChunkLoad != nullptr ? pChunkLoad->GetMotionData(mp.m_wMotionLabel) : nullptr;
    const std::size_t size = pChunkLoad != nullptr ? pChunkLoad->GetChunkDataSize(mp.m_wMotionLabel) : 0;
    if (md == nullptr || pBlendMotionEx == nullptr ||
        Motion::CheckMotionData(md, size, pMotionEx->GetNumJoint()) != MotionCheck::kOk) {
      std::fprintf(stderr, "motion script: label %u is not a motion of this part: skipped\n", mp.m_wMotionLabel);
      ++MotionW.m_pMP;
      MotionW.m_wStep = MotionW.m_pMP->m_wMotionLabel;
      return false;
    }
    ChangeBlendMotion(pMotionEx, pBlendMotionEx, md, size, frame, rate, mp.m_fBlendSpeed, true, true);
    MotionW.m_fBlendRate = 1.0f;
    MotionW.m_wStep = static_cast<unsigned int>(O3D_BLEND_MOTION);
  }
  switch (static_cast<int>(MotionW.m_wStep)) {
    case O3D_BLEND_MOTION:
      MotionW.m_fBlendRate -= MotionW.m_pMP->m_fBlendSpeed;
      if (BlendMotion(pMotionEx, pBlendMotionEx, MotionW.m_fBlendRate, bEnableTrans, bEnableTrans)) {
        ++MotionW.m_pMP;
        MotionW.m_wStep = MotionW.m_pMP->m_wMotionLabel;
      }
      return false;
    case O3D_REPEAT_MOTION:
      return pMotionEx->Repeat(bEnableTrans, true);
    case O3D_PLAY_MOTION:
      if (pMotionEx->Play(bEnableTrans, true)) {
        MotionW.m_wStep = static_cast<unsigned int>(O3D_STOP_MOTION);
        return true;
      }
      return false;
    case O3D_REVERSE_MOTION:
      if (pMotionEx->Reverse(bEnableTrans, true)) {
        MotionW.m_wStep = static_cast<unsigned int>(O3D_STOP_MOTION);
        return true;
      }
      return false;
    case O3D_STOP_MOTION:
      return true;
    default:
      // A motion label (or -1): play to the end, then change to the packet
      // m_pMP now points at.
      if (pMotionEx->Play(bEnableTrans, true)) MotionW.m_wStep = static_cast<unsigned int>(O3D_CHANGE_MOTION);
      return false;
  }
}
