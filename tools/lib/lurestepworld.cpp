/*
 * Runs a lure operator's whole frame step on top of LureWorld, which supplies the lake and the
 * lure. Place adds what the step needs besides: rig frames, a view, a camera and a rod tip. Frame
 * hands over one frame's inputs and calls Entry; FrameFromBytes decodes four bytes into such a
 * call, carrying the line length over from the frame before. The seed functions write byte strings
 * in that same format.
 */
#include "lib/lurestepworld.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "system/cameraex.h"
#include "system/meshframe.h"
#include "system/viewport.h"

namespace tools {

namespace {

bool FinitePoint(const POINT3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

MeshFrame* RigFrame(const POINT3D& at) {
  MeshFrame* f = MeshFrame::Create(nullptr, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (f == nullptr) return nullptr;
  f->t = at;
  f->s = POINT3D(0.1f, 0.1f, 0.1f, 1.0f);
  f->Enable(true);
  return f;
}

}  // namespace

LureStepWorld::LureStepWorld(LURE_KIND lure, RIG_KIND rig, const POINT3D& start) : m_world(lure, rig, start) {
  Place(rig, start);
}

LureStepWorld::LureStepWorld(LureLake& lake, LURE_KIND lure, RIG_KIND rig, const POINT3D& start)
    : m_world(lake, lure, rig, start) {
  Place(rig, start);
}

void LureStepWorld::Place(RIG_KIND rig, const POINT3D& start) {
  // An early return leaves m_camera null, so ok() is false and no frames should be run.
  if (!m_world.ok()) return;
  m_view = ViewPort::Create(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f);
  if (m_view == nullptr) return;
  LureOperatorProc* op = m_world.lure();
  // Relies on the enum's order: rigs from RK_TEXAS_RIG up get a rig frame, while beads and swivel
  // come only with their own rig.
  if (rig >= RK_TEXAS_RIG) {
    op->m_smpRigMeshFrame = RigFrame(start);
    op->m_bExistRig = 1;
    if (rig == RK_TEXAS_RIG) {
      op->m_smpBeadsMeshFrame = RigFrame(start);
      op->m_bExistBeads = 1;
    }
    if (rig == RK_CAROLINA_RIG) {
      op->m_smpSwivelMeshFrame = RigFrame(start);
      op->m_bExistSwivel = 1;
    }
  }
  // With the surface at 20 and a start of (0, 10, 0) the tip is (0, 35, -30), and the straight
  // line to it measures sqrt(25 * 25 + 30 * 30), about 39.05.
  m_tip = POINT3D(start.x, op->m_fWaterSurface_Y + 15.0f, start.z - 30.0f, 1.0f);
  const float dx = m_tip.x - start.x, dy = m_tip.y - start.y, dz = m_tip.z - start.z;
  m_fLineLength = std::sqrt(dx * dx + dy * dy + dz * dz);
  op->SetLureRetrieveMode();
  m_camera = CameraEx::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
  op->m_lpCameraEx = m_camera;
}

LureStepWorld::~LureStepWorld() {
  // m_world is destroyed after this body, so the operator must let go of the borrowed camera
  // before it is destroyed.
  if (m_world.lure() != nullptr) m_world.lure()->m_lpCameraEx = nullptr;
  if (m_camera != nullptr) CameraEx::Destroy(m_camera);
  if (m_view != nullptr) ViewPort::Destroy(m_view);
}

void LureStepWorld::Frame(const POINT3D& pull, bool action, float lineLength) {
  LureOperatorProc* op = m_world.lure();
  m_fLineLength = lineLength;
  op->SetLureParm(pull, m_tip, lineLength);
  op->SetActionFlag(action);
  if (pull.x != 0.0f || pull.y != 0.0f || pull.z != 0.0f) op->SetLureRetrieve();
  op->Entry();
}

void LureStepWorld::FrameFromBytes(const uint8_t* b) {
  // Byte 64 gives 0.5 / 64, about 0.008. No byte gives exactly zero, so Frame always calls
  // SetLureRetrieve for these frames.
  const auto axis = [](uint8_t v) { return (static_cast<float>(v & 0x7F) - 63.5f) / 64.0f; };
  if ((b[3] & 2) != 0) m_world.lure()->SetLureRetrieveMode();
  // The high four bits change the length by -2 to +1.75. The clamped result is what the next frame
  // starts from.
  float length = m_fLineLength + (static_cast<float>(b[3] >> 4) - 8.0f) / 4.0f;
  if (length < 0.0f) length = 0.0f;
  if (length > 500.0f) length = 500.0f;
  Frame(POINT3D(axis(b[0]), axis(b[1]), axis(b[2])), (b[3] & 1) != 0, length);
}

bool LureStepWorld::Finite() const {
  const LureOperatorProc* op = m_world.lure();
  if (!FinitePoint(op->m_smpMeshFrame->t) || !FinitePoint(op->m_LureTargetPos) || !FinitePoint(op->t)) return false;
  if (op->m_smpRigMeshFrame != nullptr && !FinitePoint(op->m_smpRigMeshFrame->t)) return false;
  if (!FinitePoint(op->m_SinkerTargetPos) || !FinitePoint(op->m_LureDirection)) return false;
  return std::isfinite(op->m_fLureAppealValue) && std::isfinite(op->GetLureVoiceAppeal());
}

std::vector<std::pair<std::string, Bytes>> LureStepSeeds() {
  // Each frame: pull x, y, z bytes (63.5 + 64 × units), then the control
  // byte (see FrameFromBytes): 0x80 keeps the line, 0x70 reels 0.25.
  const auto seed = [](uint8_t lure, uint8_t rig, int frames, uint8_t x, uint8_t y, uint8_t z, uint8_t ctl,
                       int twitchEvery) {
    std::vector<uint8_t> b;
    b.reserve(2 + 4 * static_cast<std::size_t>(frames));
    b.push_back(lure);
    b.push_back(rig);
    for (int i = 0; i < frames; ++i) {
      // Twitches begin at frame 0: 150 frames with one every 20 give eight, the last at frame 140.
      const bool twitch = twitchEvery > 0 && i % twitchEvery == 0;
      b.push_back(x);
      b.push_back(y);
      b.push_back(z);
      b.push_back(static_cast<uint8_t>(ctl | (twitch ? 1 : 0)));
    }
    return b;
  };
  // Before clamping, the reeled seed takes in 150 * 0.25 = 37.5 units of line and the texas one
  // pays out as much.
  return {
      {"reeled", seed(LK_SUSPEND_MINNOW_N, RK_UNWEIGHTED_RIG, 150, 64, 64, 44, 0x70, 0)},
      {"texas", seed(LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG, 150, 64, 64, 64, 0x90, 20)},
      {"dropshot", seed(LK_GRUB_N, RK_DROP_SHOT_RIG, 150, 64, 64, 64, 0x80, 30)},
      {"refused", seed(LK_VIBRATION_N, RK_CAROLINA_RIG, 4, 64, 64, 64, 0x80, 0)},
  };
}

bool WriteLureStepSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::path(dir) / "lurestep";
  fs::create_directories(base, ec);
  if (ec) return false;
  for (const auto& [name, bytes] : LureStepSeeds()) {
    std::ofstream f(base / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // This also catches a failed open, since the stream stays failed through the write. Seeds
    // written earlier are left in place.
    if (!f) return false;
  }
  return true;
}

}  // namespace tools
