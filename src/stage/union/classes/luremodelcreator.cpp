/*
 * Builds the drawable lure model from its chunk blocks and answers questions about the lure's
 * handling from constant tables. A lure kind and a rig kind are first folded into one model index,
 * which picks the chunk file, the label list and the per-model rows. Create checks that pair, then
 * BuildModel loads the images, checks skeleton, motions and mesh, and makes two fog meshes, one
 * for play and one for the select view, whose materials share a single stage. ChangeColor rewrites
 * that stage, so both meshes change colour together. The getters work without a built model, but
 * they index by the stored kinds and need a pair Create accepts.
 */
#include "stage/union/classes/luremodelcreator.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "stage/union/classes/lurechunklabel.h"
#include "system/fogmesh.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/motion.h"
#include "system/textureimage.h"

namespace {

// Multiplying by this turns degrees into radians; -25 degrees becomes about -0.436.
constexpr float kDeg = 3.14159265358979f / 180.0f;

// The order is that of GetLureModelIndex: models 0 to 18 are the lures with one model, then come
// five soft baits for each of the six rigs. Index 30 is 20 + 5 * 2, the second soft bait on rig 2,
// hence "LURJGRTX.CHK".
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


// One row per lure, not per model, so a soft bait reads the same row on whichever rig it hangs.
// Rows 19 to 23 are the soft baits.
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

// Indexed by rig kind. Row 0 is also what GetRigInfo returns for a rig kind out of range.
const RIGINFO s_RigInfo[LureModelCreator::kRigNum] = {
    {1, LR_TOP, -0.02f}, {3, LR_TOP, -0.2f}, {7, LR_TOP, -0.3f},
    {7, LR_TOP, -0.3f},  {3, LR_TOP, -0.2f}, {5, LR_TOP, -0.24f},
};

// Rows follow the model order of s_LureChunkFileName. The array size is fixed, so a row left off
// the end still compiles and reads as zeros; a new model needs its row put in at the same position
// in each per-model table.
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
// Models 0 to 14 have none. The highest value, 0.4, fills models 44 to 48, the five soft baits on
// rig 5 (19 + 5 * 5 = 44).
const float s_LureAppealByZurubiki[LureModelCreator::kModelNum] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0.1f, 0.1f,
    0.2f, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f,
    0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f,
};
// Unlike the two tables above, this one is highest among the first hard baits and zero for models
// 11 to 17.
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
// The rig matters here: the soft bait of lure 19 tilts -8 degrees as model 19 on rig 0, but -50 as
// model 24 on rig 1 and -70 as model 29 on rig 2.
const float s_LureFallingAndNormalDeg[LureModelCreator::kModelNum] = {
    65,  65,  75,  75,  9,   -15, -15, -15, -15, -15, -15, -20, -10, -10, -10, 15,  30,
    0,   -85, -8,  -8,  -8,  -10, -40, -50, -50, -50, -50, -50, -70, -70, -70, -70, -70,
    -60, -60, -60, -60, -60, -60, -60, -60, -60, -60, -30, -30, -30, -30, -30,
};
// Among the hard baits only models 11 and 18 tilt here; the soft baits again change by blocks of
// five, one block per rig.
const float s_LureLandingDeg[LureModelCreator::kModelNum] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   -20, 0,   0,   0,   0,   0,
    0,   -40, -8,  -8,  -8,  -10, -40, -20, -20, -20, -20, -20, -25, -25, -25, -25, -25,
    -25, -25, -25, -25, -25, -25, -25, -25, -25, -25, -10, -10, -10, -10, -10,
};

// Takes a model index, not a lure index. The range 29 to 38 is the five soft baits on rig 2 (29 to
// 33) and on rig 3 (34 to 38); models without a case, such as soft baits on the other rigs, give
// 0.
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
  // The points lie along z with the front at the larger value, which is why
  // GetLureCastingDirection returns +z.
  float eye[3];
  float front[3];
  float back[3];
  float center[3];
  float outline[3][3];  // front, back, foot of the collision outline
  float hook[2][3];     // the third hook is (0, 0, 0) for every lure
};

// Rows are by lure, as in s_LureInfo. An all-zero hook entry means the lure has no such hook, and
// the zeros have to agree with GetHookNum: lures 0 to 14 fill both entries, lure 17 only the
// first, the rest neither.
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

// The fourth component is 1 so that a matrix treats the result as a position and applies its
// translation.
POINT3D Point(const float (&v)[3]) { return POINT3D(v[0], v[1], v[2], 1.0f); }

// The sinker-to-lure leader by rig.
const float s_SinkerToLureLineLength[LureModelCreator::kRigNum] = {0.0f, 0.0f, 0.1f, 2.5f, 2.0f, 3.0f};

}  // namespace

// Lure kinds come in pairs that share a model, so the low bit is dropped: soft bait kinds 40 and
// 41 both give 20. Each rig then adds 5, the number of soft baits, so on rig 2 they give 30.
// Returns -1 for a kind out of range or a pair that has no model; callers have to test for it
// before indexing.
int LureModelCreator::GetLureModelIndex(LURE_KIND LureKind, RIG_KIND RigKind) {
  const unsigned int lure = static_cast<unsigned int>(LureKind);
  const unsigned int rig = static_cast<unsigned int>(RigKind);
  if (lure >= LK_MAXNUM || rig >= RK_MAXNUM) return -1;
  // Hard baits have one model only; a rig would index a soft bait's file.
  if (lure < LK_HARDBAIT_MAX && rig != RK_UNWEIGHTED_RIG) return -1;
  return static_cast<int>((lure >> 1) + 5 * rig);
}

// Does not check the pair. Create does so beforehand, and the per-model getters depend on it.
LureModelCreator::LureModelCreator(LURE_KIND LureKind, RIG_KIND RigKind, ChunkLoad* lpChunkLoad)
    : FishLureModelCreator(lpChunkLoad), m_nLureKind(LureKind), m_nRigKind(RigKind) {}

// Frees in the reverse of the build order, users before what they use: meshes, then materials,
// then their shared stage, then images. The null tests let it clean up a build that stopped
// halfway. m_apColor and m_apEnvMap only point at images held in m_apImage, so they must not be
// freed as well.
LureModelCreator::~LureModelCreator() {
  if (m_smpSelectLureMesh != nullptr) FogMesh::Destroy(m_smpSelectLureMesh);
  if (m_smpMesh != nullptr) FogMesh::Destroy(m_smpMesh);
  if (m_smpSelectLureCascadeMaterial != nullptr) CascadeMaterial::Destroy(m_smpSelectLureCascadeMaterial);
  if (m_smpCascadeMaterial != nullptr) CascadeMaterial::Destroy(m_smpCascadeMaterial);
  if (m_smpMaterialState != nullptr) MaterialStage::Destroy(m_smpMaterialState);
  for (unsigned int i = 36; i-- > 0;) {
    if (m_apImage[i] != nullptr) TextureImage::Destroy(m_apImage[i]);
  }
}

// A label argument of 0xFFFFFFFF means the model's default for that slot. Returns null for a pair
// without a model, a failed allocation or unusable chunk data; otherwise the caller owns the
// result and gives it back through Destroy.
LureModelCreator* LureModelCreator::Create(LURE_KIND LureKind, RIG_KIND RigKind,
                                           ChunkLoad* lpChunkLoad, unsigned int model_label,
                                           unsigned int tex_label, unsigned int pal_label,
                                           unsigned int EnvMap_tex_label,
                                           unsigned int EnvMap_pal_label, unsigned int tex_label2,
                                           unsigned int pal_label2, unsigned int EnvMap_tex_label2,
                                           unsigned int EnvMap_pal_label2) {
  const int model = GetLureModelIndex(LureKind, RigKind);
  if (model < 0) {
    std::fprintf(stderr, "lure: no model for lure kind %u with rig kind %u\n",
                 static_cast<unsigned int>(LureKind), static_cast<unsigned int>(RigKind));
    return nullptr;
  }
  LureModelCreator* creator = new (std::nothrow) LureModelCreator(LureKind, RigKind, lpChunkLoad);
  // Without a chunk loader the creator is returned with no meshes or images; the table getters
  // still work on it, and ChangeColor leaves early because there is no stage.
  if (creator == nullptr || lpChunkLoad == nullptr) return creator;
  const uint32_t* defaults = lurechunk::LureChunkDefaultLabel(static_cast<unsigned int>(model));
  // The order has to match default labels 0 to 8, since the loop below pairs the two lists by
  // position. Passing only tex_label 20 gives label[1] = 20 and defaults[i] everywhere else.
  const unsigned int given[9] = {model_label, tex_label, pal_label, EnvMap_tex_label, EnvMap_pal_label,
                                 tex_label2, pal_label2, EnvMap_tex_label2, EnvMap_pal_label2};
  unsigned int label[9];
  for (unsigned int i = 0; i < 9; ++i) label[i] = given[i] == 0xFFFFFFFFu ? defaults[i] : given[i];
  if (!creator->BuildModel(label)) {
    std::fprintf(stderr, "lure: \"%s\" holds no usable model: no lure\n",
                 s_LureChunkFileName[model]);
    // The destructor releases whatever BuildModel had made before it failed.
    Destroy(creator);
    return nullptr;
  }
  return creator;
}

// Loads the image at a label once and keeps it in m_apImage, which owns it. Labels used twice
// therefore yield the same pointer, freed once. A failed load leaves the slot null, so a later
// call tries again.
TextureImage* LureModelCreator::Image(unsigned int i) {
  const unsigned int num = lurechunk::LureChunkLabelNum(GetModelIndex());
  // The first test keeps the label inside the model's list, the second inside m_apImage.
  if (i >= num || i >= 36) {
    std::fprintf(stderr, "lure: image label %u beyond the model's %u labels\n", i, num);
    return nullptr;
  }
  if (m_apImage[i] != nullptr) return m_apImage[i];
  auto* header = m_lpChunkLoad->GetTextureImageHeader(i);
  const std::size_t size = m_lpChunkLoad->GetChunkDataSize(i);
  if (header == nullptr) {
    std::fprintf(stderr, "lure: image label %u is missing\n", i);
    return nullptr;
  }
  // TextureImage::Create names the fault itself.
  m_apImage[i] = TextureImage::Create(header, size, true, -1);
  return m_apImage[i];
}

// Returns false at the first fault and leaves the clean-up to the destructor through Create. Needs
// a chunk loader and a valid kind pair, as neither is tested here.
bool LureModelCreator::BuildModel(const unsigned int (&label)[9]) {
  const unsigned int model = GetModelIndex();
  const uint32_t* d = lurechunk::LureChunkDefaultLabel(model);
  // Entry 17 of the defaults is a set of status bits rather than a label; only its low 16 bits are
  // kept.
  m_ushMaterialStatus = static_cast<uint16_t>(d[17] & 0xFFFFu);

  // Every image first: a colour change must never meet a missing one.
  const unsigned int pairs[6][2] = {{label[1], label[2]}, {label[5], label[6]}, {d[9], d[10]},
                                    {d[13], d[14]},       {label[3], label[4]}, {label[7], label[8]}};
  TextureImage* images[6][2];
  // Pairs 0 to 3 are colours and 4 and 5 environment maps, each as texture then palette. The two
  // special colours come straight from the defaults, so Create's arguments cannot replace them.
  for (unsigned int p = 0; p < 6; ++p) {
    for (unsigned int k = 0; k < 2; ++k) {
      images[p][k] = Image(pairs[p][k]);
      if (images[p][k] == nullptr) return false;
    }
  }
  // Filled only once all twelve images are there. The order natural, second, natural special,
  // second special has to agree with the kColor constants ChangeColor indexes with.
  for (unsigned int p = 0; p < 4; ++p) {
    m_apColor[p][0] = images[p][0];
    m_apColor[p][1] = images[p][1];
  }
  for (unsigned int p = 0; p < 2; ++p) {
    m_apEnvMap[p][0] = images[4 + p][0];
    m_apEnvMap[p][1] = images[4 + p][1];
  }

  // The skeleton and every motion the model's table names: the lure's
  // motion reads them later and must find them sound.
  const unsigned int num = lurechunk::LureChunkLabelNum(model);
  // The skeleton has to pass before the motions are looked at, because each motion is checked
  // against its bone count.
  const uint32_t joint = lurechunk::s_nLureJointInfo_LABEL[model];
  const auto* ji = joint < num ? m_lpChunkLoad->GetJointInfo(joint) : nullptr;
  if (ji == nullptr || Motion::CheckJointInfo(ji, m_lpChunkLoad->GetChunkDataSize(joint)) != MotionCheck::kOk) {
    std::fprintf(stderr, "lure: joint info label %u is missing or broken\n", joint);
    return false;
  }
  for (const LURE_MOTION_TBL& e : lurechunk::s_LureMotionTbl[model]) {
    // Label 0 is the mesh, so a motion table entry can use 0 to say the model lacks that motion.
    // Such an entry is not an error.
    if (e.m_nLabel == 0) continue;
    const auto l = static_cast<uint32_t>(e.m_nLabel);
    const auto* md = l < num ? m_lpChunkLoad->GetMotionData(l) : nullptr;
    if (md == nullptr ||
        Motion::CheckMotionData(md, m_lpChunkLoad->GetChunkDataSize(l), static_cast<uint32_t>(ji->numBone)) != MotionCheck::kOk) {
      std::fprintf(stderr, "lure: motion label %u is missing or broken\n", l);
      return false;
    }
  }

  // The mesh label may come from the caller, so it is held against the list length before the
  // loader is asked for it.
  if (label[0] >= num) {
    std::fprintf(stderr, "lure: mesh label %u beyond the model's %u labels\n", label[0], num);
    return false;
  }
  MESHHEADER* mesh = m_lpChunkLoad->GetMeshHeader(label[0]);
  const std::size_t meshSize = m_lpChunkLoad->GetChunkDataSize(label[0]);
  if (mesh == nullptr || Mesh::CheckHeader(mesh, meshSize) != MeshCheck::kOk) {
    std::fprintf(stderr, "lure: mesh label %u is missing or not a mesh\n", label[0]);
    return false;
  }

  // One stage serves both materials, while each mesh gets a material of its own.
  m_smpMaterialState = MaterialStage::Create();
  m_smpCascadeMaterial = CascadeMaterial::Create();
  m_smpSelectLureCascadeMaterial = CascadeMaterial::Create();
  if (m_smpMaterialState == nullptr || m_smpCascadeMaterial == nullptr || m_smpSelectLureCascadeMaterial == nullptr) {
    return false;
  }
  // Puts the texture and blend commands into the new stage before it is attached to the materials.
  ChangeColor(true, false);
  for (CascadeMaterial* m : {m_smpCascadeMaterial, m_smpSelectLureCascadeMaterial}) {
    // Copies just these five bits to both materials: a status of 0x25 sets 0x01 and 0x04 and drops
    // 0x20. The display list is marked modified only when a bit is really set.
    for (uint16_t bit : {0x01, 0x02, 0x04, 0x08, 0x10}) {
      if ((m_ushMaterialStatus & bit) != 0) {
        m->m_nStatus = static_cast<uint16_t>(m->m_nStatus | bit);
        m->m_bModifiedDL = 1;
      }
    }
    m->SetMaterialStage(0, m_smpMaterialState);
  }
  // Both meshes are made from the same mesh block, but have separate materials and fog, so the
  // select view can be fogged apart from the lure in play.
  m_smpMesh = FogMesh::Create(mesh, meshSize, m_smpCascadeMaterial, 0x8000);
  m_smpSelectLureMesh = FogMesh::Create(mesh, meshSize, m_smpSelectLureCascadeMaterial, 0x20000);
  if (m_smpMesh == nullptr || m_smpSelectLureMesh == nullptr) return false;
  // Has to follow the creation of the meshes, since the setters pass the mesh pointers on.
  SetLureFogValue(FOGVALUE{0.0f, 0.0f, -10.0f, -100.0f, 0, 0, 0});
  SetSelectLureFogValue(FOGVALUE{0.0f, 0.0f, -10.0f, -100.0f, 0, 0, 0});
  // This overload flips m_bNaturalColor, so the build ends on the opposite of the colour that
  // member held on entry, not necessarily on the natural one set above.
  ChangeColor();
  return true;
}

// Points the shared stage at one of the four colour pairs. It leaves m_bNaturalColor alone, so the
// toggling overload goes by its own last state and not by what was chosen here. Does nothing
// before the stage exists.
void LureModelCreator::ChangeColor(bool bNaturalColor, bool bSpecial) {
  if (m_smpMaterialState == nullptr) return;
  const unsigned int pair = bNaturalColor ? (bSpecial ? kColorNaturalSpecial : kColorNatural)
                                          : (bSpecial ? kColorSecondSpecial : kColorSecond);
  MaterialStage::Command tex;
  tex.m_gsRegAddress = GSRA_TEX0_1;
  tex.m_lpTextureImage = m_apColor[pair][0];
  tex.m_lpPaletteImage = m_apColor[pair][1];
  MaterialStage::Command alpha;
  // The GS blends as (A - B) * C / 128 + D. With m_byMaterialStage_C at 0 the low byte is 0x44 and
  // the source alpha weighs the mix; with 2 it is 0x64, and FIX 128 gives (source - destination) *
  // 1 + destination, the plain source colour.
  alpha.m_gsRegAddress = GSRA_ALPHA_1;
  // A source, B destination, C the stage's C, D destination; FIX 128.
  alpha.m_gsCommand = 0ull | 1ull << 2 | static_cast<uint64_t>(m_byMaterialStage_C & 3) << 4 | 1ull << 6 |
                      128ull << 32;
  alpha.m_tcc = 1;
  // On a new stage the two commands are appended, which fixes slot 0 as the texture and slot 1 as
  // the blend. Later calls rewrite these two slots by number, so the append order must stay as it
  // is.
  if (m_smpMaterialState->m_nCommandTail < 2) {
    m_smpMaterialState->AppendCommand(tex);
    m_smpMaterialState->AppendCommand(alpha);
    return;
  }
  m_smpMaterialState->DeleteCommand(0);
  m_smpMaterialState->DeleteCommand(1);
  m_smpMaterialState->ModifyCommand(0, tex);
  m_smpMaterialState->ModifyCommand(1, alpha);
}

// Switches between the natural and the second colour. It always picks the plain variant, so a
// special colour shown before is lost on the switch.
void LureModelCreator::ChangeColor() {
  m_bNaturalColor = m_bNaturalColor != 0 ? 0 : 1;
  ChangeColor(m_bNaturalColor != 0, false);
}

// The value is stored first because the mesh is handed an address: the parameter is gone on
// return, while the member lives as long as the creator.
void LureModelCreator::SetLureFogValue(FOGVALUE fog) {
  m_LureFogValue = fog;
  SetFogValue(m_smpMesh, &m_LureFogValue);
}

// Works like SetLureFogValue, with a fog value of its own so that one view's fog never overwrites
// the other's.
void LureModelCreator::SetSelectLureFogValue(FOGVALUE fog) {
  m_SelectLureFogValue = fog;
  SetFogValue(m_smpSelectLureMesh, &m_SelectLureFogValue);
}

void LureModelCreator::Destroy(LureModelCreator* lpCreator) { delete lpCreator; }

const char* LureModelCreator::GetLureChunkFileName(LURE_KIND LureKind, RIG_KIND RigKind) {
  const int model = GetLureModelIndex(LureKind, RigKind);
  return model < 0 ? nullptr : s_LureChunkFileName[model];
}

// Gives 0 where GetLureChunkLabel gives null, so a loader walking the list does nothing for a pair
// without a model.
unsigned int LureModelCreator::GetLureChunkLabelNum(LURE_KIND LureKind, RIG_KIND RigKind) {
  const int model = GetLureModelIndex(LureKind, RigKind);
  return model < 0 ? 0 : lurechunk::LureChunkLabelNum(static_cast<unsigned int>(model));
}

const CHUNKLABEL* LureModelCreator::GetLureChunkLabel(LURE_KIND LureKind, RIG_KIND RigKind) {
  const int model = GetLureModelIndex(LureKind, RigKind);
  return model < 0 ? nullptr : lurechunk::LureChunkLabelList(static_cast<unsigned int>(model));
}

// Takes a lure index, 0 to 23, not a lure kind. On failure it returns false and leaves both points
// untouched. Lure 0 gives z 1.1 and -4.6, a body 5.7 units long.
bool LureModelCreator::GetLureBodyLine(unsigned int lure, POINT3D* front, POINT3D* back) {
  if (lure >= kLureNum || front == nullptr || back == nullptr) return false;
  *front = Point(s_LureGeometry[lure].front);
  *back = Point(s_LureGeometry[lure].back);
  return true;
}

// The cast turns a -1 into a huge index, so this is valid only for a pair that GetLureModelIndex
// accepts.
unsigned int LureModelCreator::GetModelIndex() const {
  return static_cast<unsigned int>(GetLureModelIndex(m_nLureKind, m_nRigKind));
}

// Lets the pose and voice getters ask about a rig other than the one the lure was built with. For
// a hard bait, any rig but the unweighted one has no model, and the lure index is used instead,
// which is also its model index.
unsigned int LureModelCreator::ModelOnRig(RIG_KIND RigKind) const {
  const int model = GetLureModelIndex(m_nLureKind, RigKind);
  return model < 0 ? Lure() : static_cast<unsigned int>(model);
}

LUREINFO LureModelCreator::GetLureInfo() const { return s_LureInfo[Lure()]; }

RIGINFO LureModelCreator::GetRigInfo(RIG_KIND RigKind) {
  const unsigned int rig = static_cast<unsigned int>(RigKind);
  return s_RigInfo[rig < kRigNum ? rig : 0];
}

// The appeal getters go by the rig the lure was built on; the voice and angle getters below take
// the rig as an argument.
LURE_RETRIEVE_APPEAL LureModelCreator::GetLureRetrieveAppeal() const {
  return s_LureAppealByRetrieve[GetModelIndex()];
}
float LureModelCreator::GetLureFallingAppeal() const { return s_LureAppealByFalling[GetModelIndex()]; }
float LureModelCreator::GetLureZurubikiAppeal() const { return s_LureAppealByZurubiki[GetModelIndex()]; }
float LureModelCreator::GetLureActionAppeal() const { return s_LureAppealByAction[GetModelIndex()]; }

float LureModelCreator::GetLureVoiceValue(RIG_KIND RigKind) const { return VoiceValue(ModelOnRig(RigKind)); }
// The table lists only models 0 to 16, and the language zero-fills the rest, so models 17 to 48
// give 0. Model 5 gives -25 degrees, about -0.436 radians.
float LureModelCreator::GetLureNormalLoopRad(RIG_KIND RigKind) const {
  return s_LureNormalLoopDeg[ModelOnRig(RigKind)] * kDeg;
}
float LureModelCreator::GetLureFallingAndNormalRad(RIG_KIND RigKind) const {
  return s_LureFallingAndNormalDeg[ModelOnRig(RigKind)] * kDeg;
}
float LureModelCreator::GetLureLandingRad(RIG_KIND RigKind) const {
  return s_LureLandingDeg[ModelOnRig(RigKind)] * kDeg;
}

// Depends on the lure alone, so a soft bait keeps its scale on every rig. The position getters
// return table values without this scale applied.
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

// The count has to agree with the filled hook entries of s_LureGeometry, as GetHookPos does not
// tell a missing hook from one at the origin.
unsigned int LureModelCreator::GetHookNum() const {
  const unsigned int lure = Lure();
  if (lure <= 14) return 2;
  return lure == 17 ? 1 : 0;
}

// n counts from 0. The table stores two hooks, and any higher n gives the origin.
POINT3D LureModelCreator::GetHookPos(unsigned int n) const {
  if (n >= 2) return POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  return Point(s_LureGeometry[Lure()].hook[n]);
}

// In degrees, unlike the Rad getters above. Only lures 11 and 17 have a slope; the others give 0.
float LureModelCreator::GetHookFallingSlopeMaxDegree(unsigned int n) const {
  if (n >= 2) return 0.0f;
  if (Lure() == 11) return n == 0 ? 145.0f : 180.0f;
  if (Lure() == 17) return 180.0f;
  return 0.0f;
}

// Also in degrees, and only the first hook of lures 11 and 17 has a value.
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

// Lure 11 lies between the two ranges on purpose of the tests: like lures 0 to 4 and 17 upward, it
// falls through to -0.001.
float LureModelCreator::GetLureArriveWaterSurfaceOffsetY() const {
  const unsigned int lure = Lure();
  if (lure >= 5 && lure <= 10) return -0.1f;
  if (lure >= 12 && lure <= 14) return -0.08f;
  if (lure == 15 || lure == 16) return -0.3f;
  return -0.001f;
}

// Returns radians: 50 degrees is about 0.873 and 70 degrees about 1.222. Lures 0 to 14 give 0.
float LureModelCreator::GetLureUnderSlopeStartToRodEdgeRadian() const {
  const unsigned int lure = Lure();
  if (lure >= 15 && lure <= 18) return 50.0f * kDeg;
  if (lure >= 19) return 70.0f * kDeg;
  return 0.0f;
}

// The ranges differ from the function above: lure 18 is grouped with the soft baits here, and lure
// 17 stands alone at 1.
float LureModelCreator::GetLureAlmostJustUnderRodRotationRate() const {
  const unsigned int lure = Lure();
  if (lure == 15 || lure == 16) return 0.2f;
  if (lure == 17) return 1.0f;
  if (lure >= 18) return 0.1f;
  return 0.0f;
}

// Zero for rigs 0 and 1, which have no leader. The rig kind is used as an index unchecked, relying
// on the pair having passed Create.
float LureModelCreator::GetSinkerToLureLineLength() const {
  return s_SinkerToLureLineLength[static_cast<unsigned int>(m_nRigKind)];
}

// Tests both kinds of the tube pair, since they share one model. The rig is not looked at, so the
// answer means something only on a jig head.
POINT3D LureModelCreator::GetJigHeadHookEyePos() const {
  if (m_nLureKind == LK_TUBE_N || m_nLureKind == LK_TUBE_A) return POINT3D(0.84f, 0.0f, -0.9f);
  return POINT3D(-0.305f, 0.0f, -0.628f);
}

namespace {

// By model, since the rig changes how far the whole thing extends: lure 20 has no offset as model
// 20 but (0, 0, -7) as model 35 on rig 3.
const float s_afSelectLureOffset[LureModelCreator::kModelNum][3] = {
    {0, 0.8f, 0.2f},   {0, 2.3f, 0},       {0, 1.1f, -0.1f},   {0, 2.1f, 0},       {0, 0.8f, 0},
    {0, 1.1f, -0.1f},  {0, 2.4f, 0},       {0, 1.1f, -1},      {0, 2.4f, 0},       {0, 1.1f, -1},
    {0, 2.4f, 0},      {0, 0.9f, 0.2f},    {0, 0.9f, 0.2f},    {0, 0.9f, -1.1f},   {0, 1, -1.3f},
    {0, -0.9f, 0},     {0, -2.4f, 0},      {0, 0.8f, 0},       {0, 0, -0.6f},      {0, 0, 0},
    {0, 0, 0},         {0, 0, 0},          {0, 0, 0},          {0, 0, 0},          {0, 0, 0},
    {0, 0, 0},         {0, 0, 0},          {0, 0, 0},          {0, 0, 0},          {0, 0, -2.8f},
    {0, 0.6f, -1.2f},  {0, 0, -2.8f},      {0, 0, -2.8f},      {0, 0, -2.8f},      {0, -0.9f, -7.8f},
    {0, 0, -7},        {0, -0.9f, -7.8f},  {0, -0.9f, -7.8f},  {0, -0.9f, -7.8f},  {0, -0.6f, -5.3f},
    {0, -0.2f, -4.9f}, {0, -0.6f, -5.3f},  {0, -0.6f, -5.3f},  {0, -0.6f, -5.3f},  {0, 1, -1.2f},
    {0, 2, 1.9f},      {0, 1, -1.2f},      {0, 1, -1.2f},      {0, 1, -1.2f},
};

const float s_afSelectRigOffset[LureModelCreator::kRigNum][3] = {
    {0, 0, -5.5f}, {0, 0, -5.5f}, {0, 0, -5.5f}, {0, 0, -11.8f}, {0, 0, -9.5f}, {0, 2.1f, -1.1f},
};

}  // namespace

// Among the soft baits only models 19 to 23, those on rig 0, qualify; the same baits on another
// rig have indices from 24 up and give false.
bool LureModelCreator::GetSelectLureCenteringCorrect() const {
  const unsigned int m = GetModelIndex();
  return m == 15 || m == 16 || (m >= 18 && m <= 23);
}

// Chooses between the rig's offset and the model's. Model 35 on rig 3 gives z -11.8 with bRig set
// and -7 without. A rig kind out of range falls back to row 0, as in GetRigInfo.
POINT3D LureModelCreator::GetSelectLureOffset(bool bRig) const {
  const float* o = bRig ? s_afSelectRigOffset[static_cast<unsigned int>(m_nRigKind) < kRigNum ? m_nRigKind : 0]
                        : s_afSelectLureOffset[GetModelIndex()];
  return POINT3D(o[0], o[1], o[2], 1.0f);
}
