#pragma once
// The block layout of the 49 lure chunk files, shared by the engine (which
// reads blocks by label index) and the disc generator (which writes them),
// so the two cannot drift apart. Every list runs: the mesh at 0, the colour
// and environment-map images, the joint info at s_nLureJointInfo_LABEL, the
// motions up to the highest label of the model's s_LureMotionTbl row, then
// blocks of the appended parts (hooks, lips, blades, sinkers), repeating
// mesh, texture, palette. Names and the reasons in docs/lure.md.
#include <cstdint>

#include "stage/union/classes/chunkload.h"

struct LURE_MOTION_TBL {
  int32_t m_nLabel;  // the motion's label index; 0 where the model has no such motion
  float m_fSpeed;    // playback speed of the kind
};

namespace lurechunk {

constexpr unsigned int kModelNum = 49;
constexpr unsigned int kMotionKindNum = 10;
constexpr unsigned int kDefaultLabelNum = 18;
constexpr unsigned int kMaxLabelNum = 36;

// The joint info's label by model.
extern const uint32_t s_nLureJointInfo_LABEL[kModelNum];
// Per model, per motion kind (LureMotion::LURE_MOTION_KIND order).
extern const LURE_MOTION_TBL s_LureMotionTbl[kModelNum][kMotionKindNum];

// The model's 18 default labels: 0 mesh; 1, 2 natural colour; 3, 4
// environment map; 5, 6 second colour; 7, 8 its environment map; 9, 10 and
// 13, 14 the special variants of the two colours; 17 the material status.
// Null beyond the models.
const uint32_t* LureChunkDefaultLabel(unsigned int model);
// Length of the model's label list; 0 beyond the models.
unsigned int LureChunkLabelNum(unsigned int model);
// The model's label list (GetLureChunkLabelNum entries); null beyond.
const CHUNKLABEL* LureChunkLabelList(unsigned int model);
// The highest motion label of the model (the last motion block).
int32_t LureLastMotionLabel(unsigned int model);

// What the appended-part tables of the model's lure and rig read at a
// label (the parts' models and images, the hooks', tail's, propeller's and
// blades' skeletons and motions), and which part shape a mesh label holds
// (LureAppendModelCreator::PART_SHAPE); kNone for a label no part reads.
enum class PartLabelRole : uint8_t { kNone, kMesh, kTexture, kPalette, kJointInfo, kMotion };
PartLabelRole LurePartLabelRole(unsigned int model, unsigned int label, uint8_t* shape);

}  // namespace lurechunk
