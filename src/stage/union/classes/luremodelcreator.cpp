#include "stage/union/classes/luremodelcreator.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace {

constexpr float kDeg = 3.14159265358979f / 180.0f;

const char* const s_LureChunkFileName[LureModelCreator::kModelNum] = {
    "LURJPOP.CHK",  "LURJLPOP.CHK", "LURJPEN.CHK",  "LURJLPEN.CHK", "LURJSWI.CHK",  "LURJFMIN.CHK",
    "LURJLFMI.CHK", "LURJSUSM.CHK", "LURJLSUS.CHK", "LURJSMIN.CHK", "LURJLSMI.CHK", "LURJVIB.CHK",
    "LURJSCRA.CHK", "LURJMCRA.CHK", "LURJDCRA.CHK", "LURJBUZ.CHK",  "LURJSPIN.CHK", "LURJMETL.CHK",
    "LURJRUBJ.CHK", "LURJSWNS.CHK", "LURJGRNS.CHK", "LURJPDNS.CHK", "LURJCRNS.CHK", "LURJTUNS.CHK",
    "LURJSWJH.CHK", "LURJGRJH.CHK", "LURJPDJH.CHK", "LURJCRJH.CHK", "LURJTUJH.CHK", "LURJSWTX.CHK",
    "LURJGRTX.CHK", "LURJPDTX.CHK", "LURJCRTX.CHK", "LURJTUTX.CHK", "LURJSWCA.CHK", "LURJGRCA.CHK",
    "LURJPDCA.CHK", "LURJCRCA.CHK", "LURJTUCA.CHK", "LURJSWSP.CHK", "LURJGRSP.CHK", "LURJPDSP.CHK",
    "LURJCRSP.CHK", "LURJTUSP.CHK", "LURJSWDS.CHK", "LURJGRDS.CHK", "LURJPDDS.CHK", "LURJCRDS.CHK",
    "LURJTUDS.CHK",
};

const unsigned int s_LureChunkLabelNum[LureModelCreator::kModelNum] = {
    17, 19, 19, 21, 18, 22, 29, 25, 27, 25, 27, 26, 20, 23, 25, 24, 36, 20, 13, 13, 13, 13, 13, 13, 15,
    14, 15, 14, 14, 16, 16, 16, 16, 16, 17, 16, 17, 16, 16, 15, 14, 15, 14, 14, 17, 16, 17, 16, 16,
};

const LUREINFO s_LureInfo[LureModelCreator::kLureNum] = {
    {50, 4, LR_TOP, 0, 0, 0.2f, 0, 1.0f, 0.3f},
    {120, 10, LR_TOP, 0, 0, 0.2f, 0, 1.0f, 0.4f},
    {60, 7, LR_TOP, 0, 0, 0.2f, 0, 1.0f, 0},
    {120, 10, LR_TOP, 0, 0, 0.2f, 0, 1.0f, 0},
    {60, 10, LR_TOP, 0, 0, 0.2f, 0, 1.0f, 0.3f},
    {50, 3, LR_TOP, 0, -10, 0.01f, 0.349066f, 1.0f, 0},
    {120, 10, LR_TOP, 0, -10, 0.01f, 0.349066f, 1.0f, 0},
    {60, 5, LR_MIDDLE, -20, -30, 0.01f, 0.698132f, 1.0f, 0},
    {120, 12, LR_MIDDLE, -20, -30, 0.01f, 0.698132f, 1.0f, 0},
    {60, 6, LR_DEEP, -40, -50, 0.01f, 0.698132f, 1.0f, 0},
    {120, 14, LR_DEEP, -40, -50, 0.01f, 0.698132f, 1.0f, 0},
    {60, 9, LR_MIDDLE, -80, 0, -0.06f, 0, 1.0f, 1.0f},
    {40, 3, LR_SHALLOW, 0, -5, 0.04f, 0.523599f, 1.0f, 0},
    {60, 9, LR_MIDDLE, 0, -30, 0.04f, 0.785398f, 1.0f, 0},
    {70, 14, LR_DEEP, 0, -990, 0.04f, 0.785398f, 1.0f, 0},
    {120, 10, LR_TOP, -990, 0, -0.1f, 0, 0.1f, 0.7f},
    {100, 14, LR_MIDDLE, -990, 0, -0.2f, 0, 0.3f, 0.7f},
    {70, 25, LR_DEEP, -990, 0, -0.2f, 0, 1.0f, 0.6f},
    {100, 14, LR_DEEP, -990, 0, -0.16f, 0, 1.0f, 0},
    {120, 3, LR_TOP, -990, 0, -0.08f, 0, 1.0f, 0},
    {70, 3, LR_TOP, -990, 0, -0.08f, 0, 1.0f, 0},
    {100, 3, LR_TOP, -990, 0, -0.08f, 0, 1.0f, 0},
    {100, 3, LR_TOP, -990, 0, -0.08f, 0, 1.0f, 0},
    {100, 3, LR_TOP, -990, 0, -0.08f, 0, 1.0f, 0},
};

const RIGINFO s_RigInfo[LureModelCreator::kRigNum] = {
    {1, LR_TOP, -0.02f}, {3, LR_TOP, -0.2f}, {7, LR_TOP, -0.3f},
    {7, LR_TOP, -0.3f},  {3, LR_TOP, -0.2f}, {5, LR_TOP, -0.24f},
};

const LURE_RETRIEVE_APPEAL s_LureAppealByRetrieve[LureModelCreator::kModelNum] = {
    {0.4f, 0.4f, 0.3f, 0.35f},    {0.4f, 0.4f, 0.3f, 0.35f},     {0.3f, 0.45f, 0.35f, 0.4f},
    {0.3f, 0.45f, 0.35f, 0.4f},   {0.6f, 0.4f, 0.3f, 0.35f},     {0.2f, 0.4f, 0.3f, 0.35f},
    {0.2f, 0.4f, 0.3f, 0.35f},    {0.2f, 0.4f, 0.3f, 0.36f},     {0.2f, 0.4f, 0.3f, 0.36f},
    {0.2f, 0.4f, 0.3f, 0.34f},    {0.2f, 0.4f, 0.3f, 0.34f},     {0.2f, 0.45f, 0.35f, 0.4f},
    {0.6f, 0.45f, 0.3f, 0.4f},    {0.6f, 0.45f, 0.3f, 0.42f},    {0.6f, 0.45f, 0.3f, 0.38f},
    {0.5f, 0.47f, 0.4f, 0.42f},   {0.5f, 0.4f, 0.3f, 0.36f},     {0.1f, 0.425f, 0.35f, 0.4f},
    {0.1f, 0.45f, 0.35f, 0.4f},   {0.5f, 0.325f, 0.28f, 0.3f},   {0.6f, 0.375f, 0.3f, 0.34f},
    {0.5f, 0.325f, 0.28f, 0.3f},  {0.5f, 0.425f, 0.36f, 0.4f},   {0.5f, 0.365f, 0.3f, 0.34f},
    {0.5f, 0.45f, 0.35f, 0.4f},   {0.6f, 0.5f, 0.4f, 0.45f},     {0.5f, 0.55f, 0.46f, 0.5f},
    {0.5f, 0.45f, 0.35f, 0.4f},   {0.5f, 0.5f, 0.4f, 0.45f},     {0.5f, 0.4f, 0.3f, 0.35f},
    {0.6f, 0.45f, 0.35f, 0.4f},   {0.5f, 0.4f, 0.35f, 0.36f},    {0.5f, 0.4f, 0.35f, 0.37f},
    {0.5f, 0.45f, 0.35f, 0.4f},   {0.5f, 0.35f, 0.3f, 0.32f},    {0.6f, 0.3f, 0.25f, 0.28f},
    {0.5f, 0.35f, 0.3f, 0.32f},   {0.5f, 0.35f, 0.3f, 0.32f},    {0.5f, 0.4f, 0.32f, 0.36f},
    {0.5f, 0.35f, 0.3f, 0.32f},   {0.6f, 0.3f, 0.26f, 0.28f},    {0.5f, 0.35f, 0.3f, 0.32f},
    {0.5f, 0.35f, 0.3f, 0.32f},   {0.5f, 0.4f, 0.35f, 0.36f},    {0.5f, 0.33f, 0.28f, 0.3f},
    {0.6f, 0.35f, 0.3f, 0.32f},   {0.5f, 0.33f, 0.25f, 0.3f},    {0.5f, 0.37f, 0.29f, 0.32f},
    {0.5f, 0.35f, 0.27f, 0.32f},
};

// Falling, zurubiki (dragging along the bottom) and action appeal by model.
const float s_LureAppealByFalling[LureModelCreator::kModelNum] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0.2f, 0.3f,
    0.8f, 0.4f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f,
    0.2f, 0.2f, 0.2f, 0.2f, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f,
};
const float s_LureAppealByZurubiki[LureModelCreator::kModelNum] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0.1f, 0.1f,
    0.2f, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f,
    0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f,
};
const float s_LureAppealByAction[LureModelCreator::kModelNum] = {
    0.6f,  0.6f,  0.3f,  0.3f,  0,     0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  0,     0,
    0,     0,     0,     0,     0,     0.5f,  0.4f,  0.4f,  0.4f,  0.4f,  0.4f,  0.6f,  0.6f,
    0.6f,  0.6f,  0.6f,  0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.45f, 0.45f, 0.45f, 0.45f, 0.45f,
    0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  0.4f,  0.4f,  0.4f,  0.4f,  0.4f,
};

// Pose angles by model, in degrees here and radians to the caller.
const float s_LureNormalLoopDeg[LureModelCreator::kModelNum] = {
    0, 0, 0, 0, 0, -25, -25, -35, -35, -45, -45, -45, -40, -50, -60, 15, 30,
};
const float s_LureFallingAndNormalDeg[LureModelCreator::kModelNum] = {
    65,  65,  75,  75,  9,   -15, -15, -15, -15, -15, -15, -20, -10, -10, -10, 15,  30,
    0,   -85, -8,  -8,  -8,  -10, -40, -50, -50, -50, -50, -50, -70, -70, -70, -70, -70,
    -60, -60, -60, -60, -60, -60, -60, -60, -60, -60, -30, -30, -30, -30, -30,
};
const float s_LureLandingDeg[LureModelCreator::kModelNum] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   -20, 0,   0,   0,   0,   0,
    0,   -40, -8,  -8,  -8,  -10, -40, -20, -20, -20, -20, -20, -25, -25, -25, -25, -25,
    -25, -25, -25, -25, -25, -25, -25, -25, -25, -25, -10, -10, -10, -10, -10,
};

float VoiceValue(unsigned int model) {
  switch (model) {
    case 0: return 0.7f;
    case 1: return 0.8f;
    case 4: return 0.6f;
    case 11: return 1.0f;
    case 12: return 0.4f;
    case 13:
    case 14: return 0.3f;
    case 15: return 0.6f;
    case 16: return 0.3f;
    default: return (model >= 29 && model <= 38) ? 0.2f : 0.0f;
  }
}

// Geometry by lure, in model units.
struct LureGeometry {
  float eye[3];
  float front[3];
  float back[3];
  float center[3];
  float outline[3][3];  // front, back, foot of the collision outline
  float hook[2][3];     // the third hook is (0, 0, 0) for every lure
};

const LureGeometry s_LureGeometry[LureModelCreator::kLureNum] = {
    {{0, -0.09f, 0.98f}, {0, -0.2f, 1.1f}, {0, -0.2f, -4.6f}, {0, -0.2f, -1.77f},
     {{0, 0, 1.1f}, {0, -1.2f, -1}, {0, -1.2f, -1}}, {{0, -0.9f, -1.62f}, {0, -0.15f, -5.4f}}},
    {{0, 0.3065f, 0.878f}, {0, -0.2f, 1.1f}, {0, -0.2f, -4.6f}, {0, -0.2f, -1.77f},
     {{0, 0, 1.1f}, {0, -1.2f, -1}, {0, -1.2f, -1}}, {{0, -1.0354f, -1.1669f}, {0, -0.0791f, -4.4528f}}},
    {{0, -0.26f, 2.19f}, {0, -0.1f, 2}, {0, -0.1f, -5}, {0, -0.1f, -1.5f},
     {{0, 0, 2}, {0, -0.95f, -0.7f}, {0, -0.95f, -0.7f}}, {{0, -0.99f, -1.73f}, {0, 0.07f, -6.9f}}},
    {{0, 0.1328f, 1.775f}, {0, -0.1f, 2}, {0, -0.1f, -5}, {0, -0.1f, -1.5f},
     {{0, 0, 2}, {0, -0.95f, -0.7f}, {0, -0.95f, -0.7f}}, {{0, -0.8884f, -0.6847f}, {0, -0.0942f, -4.7649f}}},
    {{0, 0, 1.2136f}, {0, -0.15f, 1.43f}, {0, -0.15f, -5.91f}, {0, -0.15f, -2.2f},
     {{0, 0, 1.5f}, {0, -1.1f, -1.16f}, {0, -1.1f, -1.16f}}, {{0, -0.8884f, -1.1684f}, {0, -0.0942f, -5.6902f}}},
    {{0, -0.07f, 2.5f}, {0, 0, 2.12f}, {0, 0, -4.62f}, {0, 0, -1.2f},
     {{0, 0, 3.4f}, {0, -0.75f, 0}, {0, -0.75f, 0}}, {{0, -0.54f, -0.64f}, {0, -0.19f, -6.6f}}},
    {{0, 0, 1.9005f}, {0, 0, 2.12f}, {0, 0, -4.62f}, {0, 0, -1.2f},
     {{0, 0, 3.4f}, {0, -0.75f, 0}, {0, -0.75f, 0}}, {{0, -0.6008f, 0}, {0, -0.0823f, -4.4021f}}},
    {{0, -0.33f, 2.62f}, {0, 0, 2.12f}, {0, 0, -4.62f}, {0, 0, -1.2f},
     {{0, 0, 3.4f}, {0, -0.75f, 0}, {0, -0.75f, 0}}, {{0, -0.76f, -0.02f}, {0, -0.1f, -4.38f}}},
    {{0, 0, 1.9005f}, {0, 0, 2.12f}, {0, 0, -4.62f}, {0, 0, -1.2f},
     {{0, 0, 3.4f}, {0, -0.75f, 0}, {0, -0.75f, 0}}, {{0, -0.6008f, 0}, {0, -0.0823f, -4.4021f}}},
    {{0, -0.35f, 3.18f}, {0, 0, 2.12f}, {0, 0, -4.62f}, {0, 0, -1.2f},
     {{0, 0, 3.4f}, {0, -0.75f, 0}, {0, -0.75f, 0}}, {{0, -0.85f, -0.52f}, {0, -0.27f, -6.46f}}},
    {{0, 0, 1.9005f}, {0, 0, 2.12f}, {0, 0, -4.62f}, {0, 0, -1.2f},
     {{0, 0, 3.4f}, {0, -0.75f, 0}, {0, -0.75f, 0}}, {{0, -0.6008f, 0}, {0, -0.0823f, -4.4021f}}},
    {{0, 1.18f, -0.06f}, {0, 0, 2.2f}, {0, 0, -5}, {0, 0, -1.4f},
     {{0, 0, 2.2f}, {0, -1.4f, 0.16f}, {0, -0.14f, -4.84f}}, {{0, -1.25f, 0.44f}, {0, -0.36f, -4.06f}}},
    {{0, 0.03f, 1.48f}, {0, 0, 1.17f}, {0, 0, -4.02f}, {0, 0, -1.5f},
     {{0, 0, 3.4f}, {0, -1.4f, 0}, {0, -0.14f, -4.84f}}, {{0, -1.11f, -0.41f}, {0, -0.27f, -3.99f}}},
    {{0, -0.59f, 2.14f}, {0, 0, 1.17f}, {0, 0, -4.02f}, {0, 0, -1.5f},
     {{0, 0, 3.4f}, {0, -1.4f, 0}, {0, -0.14f, -4.84f}}, {{0, -1.12f, -0.91f}, {0, -0.18f, -4.95f}}},
    {{0, -0.15f, 1.93f}, {0, 0, 1.17f}, {0, 0, -4.02f}, {0, 0, -1.5f},
     {{0, 0, 3.4f}, {0, -1.4f, 0}, {0, -0.14f, -4.84f}}, {{0, -1.1785f, 0.0262f}, {0, -0.1389f, -3.8038f}}},
    {{-5.12f, 0, -0.53f}, {0, 0, 0}, {0, 0, -6.8f}, {0, 0, -3.4f},
     {{0, 0, 5.3f}, {0, -2.2f, -2}, {0, -2.2f, 2}}, {{0, 0, 0}, {0, 0, 0}}},
    {{-3.35f, 0, -2.4f}, {0, 0, 0}, {0, 0, -6.8f}, {0, 0, -3.4f},
     {{0, 2, 3.6f}, {0, -2.2f, -2}, {0, -2.2f, 2}}, {{0, 0, 0}, {0, 0, 0}}},
    {{-2.1f, 0, 0}, {0, 0, 2.2f}, {0, 0, -4.7f}, {0, 0, -1.3f},
     {{0, 0, 2.2f}, {0, -0.85f, 0}, {0, -0.85f, 0}}, {{4.26f, 0, 0}, {0, 0, 0}}},
    {{0, 0, -0.72f}, {0, 0, 0.75f}, {0, 0, -6.5f}, {0, 0, -3},
     {{0, 0, 0.75f}, {0, -2, -3}, {0, -2, -3}}, {{0, 0, 0}, {0, 0, 0}}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, -12}, {0, 0, -6},
     {{0, 0, 0.17f}, {0, -0.5f, -6}, {0, -0.5f, -6}}, {{0, 0, 0}, {0, 0, 0}}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, -7}, {0, 0, -3.5f},
     {{0, 0, 0.15f}, {0, -0.6f, -3}, {0, -0.6f, -3}}, {{0, 0, 0}, {0, 0, 0}}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, -10}, {0, 0, -5},
     {{0, 0, 0.15f}, {0, -0.4f, -5}, {0, -0.4f, -5}}, {{0, 0, 0}, {0, 0, 0}}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, -10}, {0, 0, -5},
     {{0, 0, 0.2f}, {0, -0.4f, -5}, {0, -0.4f, -5}}, {{0, 0, 0}, {0, 0, 0}}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, -10}, {0, 0, -5},
     {{0, 0, 0.18f}, {0, -1, -5}, {0, -1, -5}}, {{0, 0, 0}, {0, 0, 0}}},
};

POINT3D Point(const float (&v)[3]) { return POINT3D(v[0], v[1], v[2], 1.0f); }

// The sinker-to-lure leader by rig.
const float s_SinkerToLureLineLength[LureModelCreator::kRigNum] = {0.0f, 0.0f, 0.1f, 2.5f, 2.0f, 3.0f};

}  // namespace

int LureModelCreator::GetLureModelIndex(LURE_KIND LureKind, RIG_KIND RigKind) {
  const unsigned int lure = static_cast<unsigned int>(LureKind);
  const unsigned int rig = static_cast<unsigned int>(RigKind);
  if (lure >= LK_MAXNUM || rig >= RK_MAXNUM) return -1;
  // Hard baits have one model only; a rig would index a soft bait's file.
  if (lure < LK_HARDBAIT_MAX && rig != RK_UNWEIGHTED_RIG) return -1;
  return static_cast<int>((lure >> 1) + 5 * rig);
}

LureModelCreator::LureModelCreator(LURE_KIND LureKind, RIG_KIND RigKind, ChunkLoad* lpChunkLoad)
    : FishLureModelCreator(lpChunkLoad), m_nLureKind(LureKind), m_nRigKind(RigKind) {}

LureModelCreator::~LureModelCreator() = default;

LureModelCreator* LureModelCreator::Create(LURE_KIND LureKind, RIG_KIND RigKind,
                                           ChunkLoad* lpChunkLoad, unsigned int model_label,
                                           unsigned int tex_label, unsigned int pal_label,
                                           unsigned int EnvMap_tex_label,
                                           unsigned int EnvMap_pal_label, unsigned int tex_label2,
                                           unsigned int pal_label2, unsigned int EnvMap_tex_label2,
                                           unsigned int EnvMap_pal_label2) {
  (void)model_label;
  (void)tex_label;
  (void)pal_label;
  (void)EnvMap_tex_label;
  (void)EnvMap_pal_label;
  (void)tex_label2;
  (void)pal_label2;
  (void)EnvMap_tex_label2;
  (void)EnvMap_pal_label2;
  if (GetLureModelIndex(LureKind, RigKind) < 0) {
    std::fprintf(stderr, "lure: no model for lure kind %u with rig kind %u\n",
                 static_cast<unsigned int>(LureKind), static_cast<unsigned int>(RigKind));
    return nullptr;
  }
  return new (std::nothrow) LureModelCreator(LureKind, RigKind, lpChunkLoad);
}

void LureModelCreator::Destroy(LureModelCreator* lpCreator) { delete lpCreator; }

const char* LureModelCreator::GetLureChunkFileName(LURE_KIND LureKind, RIG_KIND RigKind) {
  const int model = GetLureModelIndex(LureKind, RigKind);
  return model < 0 ? nullptr : s_LureChunkFileName[model];
}

unsigned int LureModelCreator::GetLureChunkLabelNum(LURE_KIND LureKind, RIG_KIND RigKind) {
  const int model = GetLureModelIndex(LureKind, RigKind);
  return model < 0 ? 0 : s_LureChunkLabelNum[model];
}

unsigned int LureModelCreator::GetModelIndex() const {
  return static_cast<unsigned int>(GetLureModelIndex(m_nLureKind, m_nRigKind));
}

unsigned int LureModelCreator::ModelOnRig(RIG_KIND RigKind) const {
  const int model = GetLureModelIndex(m_nLureKind, RigKind);
  return model < 0 ? Lure() : static_cast<unsigned int>(model);
}

LUREINFO LureModelCreator::GetLureInfo() const { return s_LureInfo[Lure()]; }

RIGINFO LureModelCreator::GetRigInfo(RIG_KIND RigKind) {
  const unsigned int rig = static_cast<unsigned int>(RigKind);
  return s_RigInfo[rig < kRigNum ? rig : 0];
}

LURE_RETRIEVE_APPEAL LureModelCreator::GetLureRetrieveAppeal() const {
  return s_LureAppealByRetrieve[GetModelIndex()];
}
float LureModelCreator::GetLureFallingAppeal() const { return s_LureAppealByFalling[GetModelIndex()]; }
float LureModelCreator::GetLureZurubikiAppeal() const { return s_LureAppealByZurubiki[GetModelIndex()]; }
float LureModelCreator::GetLureActionAppeal() const { return s_LureAppealByAction[GetModelIndex()]; }

float LureModelCreator::GetLureVoiceValue(RIG_KIND RigKind) const { return VoiceValue(ModelOnRig(RigKind)); }
float LureModelCreator::GetLureNormalLoopRad(RIG_KIND RigKind) const {
  return s_LureNormalLoopDeg[ModelOnRig(RigKind)] * kDeg;
}
float LureModelCreator::GetLureFallingAndNormalRad(RIG_KIND RigKind) const {
  return s_LureFallingAndNormalDeg[ModelOnRig(RigKind)] * kDeg;
}
float LureModelCreator::GetLureLandingRad(RIG_KIND RigKind) const {
  return s_LureLandingDeg[ModelOnRig(RigKind)] * kDeg;
}

float LureModelCreator::GetLureModelScale() const {
  switch (Lure()) {
    case 1:
    case 6: return 0.24f;
    case 3:
    case 8:
    case 10: return 0.2f;
    default: return 0.1f;
  }
}

unsigned int LureModelCreator::GetHookNum() const {
  const unsigned int lure = Lure();
  if (lure <= 14) return 2;
  return lure == 17 ? 1 : 0;
}

POINT3D LureModelCreator::GetHookPos(unsigned int n) const {
  if (n >= 2) return POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  return Point(s_LureGeometry[Lure()].hook[n]);
}

float LureModelCreator::GetHookFallingSlopeMaxDegree(unsigned int n) const {
  if (n >= 2) return 0.0f;
  if (Lure() == 11) return n == 0 ? 145.0f : 180.0f;
  if (Lure() == 17) return 180.0f;
  return 0.0f;
}

float LureModelCreator::GetHookLandingSlopeDegree(unsigned int n) const {
  if (n != 0) return 0.0f;
  if (Lure() == 11) return 100.0f;
  if (Lure() == 17) return 120.0f;
  return 0.0f;
}

POINT3D LureModelCreator::GetEyePos() const { return Point(s_LureGeometry[Lure()].eye); }
POINT3D LureModelCreator::GetLureFrontPos() const { return Point(s_LureGeometry[Lure()].front); }
POINT3D LureModelCreator::GetLureBackPos() const { return Point(s_LureGeometry[Lure()].back); }
POINT3D LureModelCreator::GetLureCenterPos() const { return Point(s_LureGeometry[Lure()].center); }
POINT3D LureModelCreator::GetLureCastingDirection() const { return POINT3D(0.0f, 0.0f, 1.0f, 1.0f); }

LureModelCreator::LURE_OUTLINE_POINT LureModelCreator::GetLureOutlinePoint() const {
  const LureGeometry& g = s_LureGeometry[Lure()];
  return LURE_OUTLINE_POINT{Point(g.outline[0]), Point(g.outline[1]), Point(g.outline[2])};
}

float LureModelCreator::GetLureArriveWaterSurfaceOffsetY() const {
  const unsigned int lure = Lure();
  if (lure >= 5 && lure <= 10) return -0.1f;
  if (lure >= 12 && lure <= 14) return -0.08f;
  if (lure == 15 || lure == 16) return -0.3f;
  return -0.001f;
}

float LureModelCreator::GetLureUnderSlopeStartToRodEdgeRadian() const {
  const unsigned int lure = Lure();
  if (lure >= 15 && lure <= 18) return 50.0f * kDeg;
  if (lure >= 19) return 70.0f * kDeg;
  return 0.0f;
}

float LureModelCreator::GetLureAlmostJustUnderRodRotationRate() const {
  const unsigned int lure = Lure();
  if (lure == 15 || lure == 16) return 0.2f;
  if (lure == 17) return 1.0f;
  if (lure >= 18) return 0.1f;
  return 0.0f;
}

float LureModelCreator::GetSinkerToLureLineLength() const {
  return s_SinkerToLureLineLength[static_cast<unsigned int>(m_nRigKind)];
}

POINT3D LureModelCreator::GetJigHeadHookEyePos() const {
  if (m_nLureKind == LK_TUBE_N || m_nLureKind == LK_TUBE_A) return POINT3D(0.84f, 0.0f, -0.9f);
  return POINT3D(-0.305f, 0.0f, -0.628f);
}
