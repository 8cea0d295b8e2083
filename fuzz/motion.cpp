// Checks arbitrary bytes as a skeleton and a motion the way a motion is made
// from chunk blocks (input: the skeleton's size as a little-endian u32, the
// skeleton, then the motion), then plays every frame of an accepted motion
// forward, backward and mirrored, blends it with a copy and runs a solver on
// the skeleton's last chain: nothing may read outside the two blocks.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "system/inversekinematics.h"
#include "system/motion.h"
#include "system/motionex.h"

namespace {

// An exact-size heap copy (16-byte aligned, as a chunk block is): the
// sanitiser sees any step past its end.
std::unique_ptr<uint8_t[]> Copy(const uint8_t* data, std::size_t size) {
  std::unique_ptr<uint8_t[]> block(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(block.get(), data, size);
  return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  uint32_t skelSize;
  std::memcpy(&skelSize, data, 4);
  if (skelSize > size - 4) return 0;
  const std::size_t motionSize = size - 4 - skelSize;
  auto skel = Copy(data + 4, skelSize);
  auto motion = Copy(data + 4 + skelSize, motionSize);
  auto* ji = reinterpret_cast<JOINTINFO*>(skel.get());
  auto* md = reinterpret_cast<MOTION_DATA*>(motion.get());
  // Blocks of earlier inputs stood at these addresses.
  Motion::ClearFrameDataCache();

  const MotionCheck skelCheck = Motion::CheckJointInfo(ji, skelSize);
  if (skelCheck != MotionCheck::kOk) return 0;
  const MotionCheck motionCheck = Motion::CheckMotionData(md, motionSize, static_cast<uint32_t>(ji->numBone));
  if (motionCheck != MotionCheck::kOk) return 0;
  std::unique_ptr<MotionEx> m(MotionEx::Create(ji, skelSize, md, motionSize));
  if (m == nullptr) __builtin_trap();  // the checks passed: a motion must be made

  // Every frame (long motions in at most about 2048 steps each way).
  const float last = static_cast<float>(md->frame_num - 1);
  const float rate = last > 2048.0f ? last / 4096.0f : 0.5f;
  m->SetFrameRate(rate);
  for (int pass = 0; pass < 2; ++pass) {
    m->m_bLeftRightChange = static_cast<uint8_t>(pass);
    m->Rewind();
    m->Play(pass == 0, false);
    for (int step = 0; step < 5000 && !m->Play(pass == 0, true); ++step) {
    }
    m->SetFrameCtr(last);
    for (int step = 0; step < 5000 && !m->Reverse(pass != 0, true); ++step) {
    }
  }
  for (int step = 0; step < 8; ++step) m->Repeat(true, true);

  // A copy to blend with.
  MotionEx copy(*m);
  copy.SetFrameCtr(last / 2.0f);
  m->QuatBlendPlay(true, &copy, false, 0.5f);

  // A solver on the chain ending at the last bone.
  const uint32_t n = static_cast<uint32_t>(ji->numBone);
  unsigned int chain[InverseKinematics::kMaxChain];
  unsigned int links = 0;
  for (uint32_t b = n - 1; b != Motion::kNoParent && links < InverseKinematics::kMaxChain; b = m->GetParent(b)) {
    chain[links++] = b;
  }
  for (unsigned int i = 0; i < links / 2; ++i) {
    const unsigned int t = chain[i];
    chain[i] = chain[links - 1 - i];
    chain[links - 1 - i] = t;
  }
  if (!m->AttachIK(new InverseKinematics(m.get(), chain, links, n - 1, POINT3D(0.5f, 0.25f, 0.0f),
                                         InverseKinematics::kWorldTarget, POINT3D(1.0f, 2.0f, 3.0f)))) {
    __builtin_trap();  // a chain of ancestors is always accepted
  }
  m->Repeat(true, true);
  return 0;
}
