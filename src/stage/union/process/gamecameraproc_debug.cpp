// The debug camera and the camera key editor: a free orbit camera flown
// with the second pad, and an editor that poses the camera, stores poses as
// demo camera keys in the twelve editable slots and plays them back.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gamecameraproc.h"
#include "system/cameraoperatorproc.h"
#include "system/controller.h"
#include "system/controllerinterface.h"
#include "system_davi/controllerex.h"

namespace {

// Factor for turning the degrees kept in the m_fRot fields into the radians std::sin and std::cos
// take.
constexpr float kDebugDegToRad = 3.14159265f / 180.0f;

// Button masks of the pad's button word.
constexpr uint32_t kL2 = 0x0001, kR2 = 0x0002, kL1 = 0x0004, kR1 = 0x0008;
constexpr uint32_t kTriangle = 0x0010, kCircle = 0x0020, kCross = 0x0040, kSquare = 0x0080;
constexpr uint32_t kL3 = 0x0200, kR3 = 0x0400;
constexpr uint32_t kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000;

// A stick byte as a signed value; a small deflection counts as none.
int StickValue(uint8_t b) {
  // The byte rests at 128, so the result runs from -128 to 127. A byte of 150 gives 22 and is
  // dropped to 0, while 158 gives 30 and passes, so a pad slightly off centre does not make the
  // camera drift.
  const int v = static_cast<int>(b) - 128;
  return std::abs(v) < 30 ? 0 : v;
}

}  // namespace

GameCameraProc::PadSample GameCameraProc::ReadSecondPad() {
  PadSample s;
  const Controller* c = GetController(CONID_PLAYER2);
  // Without a second pad the sample goes back as PadSample sets it up, so callers need no test of
  // their own.
  if (c == nullptr) return s;
  s.press = c->m_nPressButton;
  s.trigger = c->m_nTriggerButton;
  s.rh = StickValue(c->m_nRH);
  s.rv = StickValue(c->m_nRV);
  s.lh = StickValue(c->m_nLH);
  s.lv = StickValue(c->m_nLV);
  return s;
}

// Turns stick and buttons into yaw, pitch and radius. A full deflection of 127 at speed rate 1
// turns 127 * 0.02 = 2.54 degrees per call. Yaw wraps round, but pitch is clamped at 85 degrees
// either way, which keeps cos(pitch) above 0 so the yaw still has an effect on the eye.
void GameCameraProc::OrbitControls(const PadSample& pad) {
  const float s = m_fDBCameraSpeedRate;
  m_fRot_Y = Wrap360(m_fRot_Y + static_cast<float>(pad.rh) * 0.02f * s);
  m_fRot_XZ -= static_cast<float>(pad.rv) * 0.02f * s;
  if (m_fRot_XZ > 85.0f) m_fRot_XZ = 85.0f;
  if (m_fRot_XZ < -85.0f) m_fRot_XZ = -85.0f;
  if (pad.press & kR1) m_fRadius += s;
  if ((pad.press & kR2) && m_fRadius > 1.0f) m_fRadius -= s;
}

void GameCameraProc::HeightControls(const PadSample& pad) {
  const float s = m_fDBCameraSpeedRate;
  if (pad.press & kL1) m_vLookPos.y += s;
  if (pad.press & kL2) m_vLookPos.y -= s;
}

// Spherical to Cartesian: yaw 0 looks from +z and yaw 90 from +x. With ResetOrbit's pitch of 20
// and radius of 50, yaw 0 gives about (0, 17.1, 47.0).
POINT3D GameCameraProc::OrbitOffset(float psiDeg) const {
  const float psi = psiDeg * kDebugDegToRad, theta = m_fRot_XZ * kDebugDegToRad;
  return POINT3D(m_fRadius * std::cos(theta) * std::sin(psi), m_fRadius * std::sin(theta),
                 m_fRadius * std::cos(theta) * std::cos(psi), 1.0f);
}

// Eases the real camera towards m_vEyePos and lookTarget, so the caller must set m_vEyePos first.
// Each call starts from the operator's current pose and covers a fixed share of what is left: at
// rate 0.8 a gap of 10 shrinks to 2, then to 0.4.
void GameCameraProc::DebugApproachAndWrite(const PadSample& pad, const POINT3D& lookTarget) {
  const float f = m_pCameraOperatorProc->GetFovy();
  if (pad.press & kL3) m_fFovy -= 0.001f;
  if (pad.press & kR3) m_fFovy += 0.001f;
  // The field of view has no rate of its own and follows at the eye's rate.
  const float fovy = f + (m_fFovy - f) * m_fDBCameraEyeMoveRate;
  const POINT3D e0 = m_pCameraOperatorProc->GetPosition();
  const POINT3D l0 = m_pCameraOperatorProc->GetLookPos();
  const float lr = m_fDBCameraLookAtMoveRate, er = m_fDBCameraEyeMoveRate;
  const POINT3D l(l0.x + (lookTarget.x - l0.x) * lr, l0.y + (lookTarget.y - l0.y) * lr,
                  l0.z + (lookTarget.z - l0.z) * lr, 1.0f);
  POINT3D e(e0.x + (m_vEyePos.x - e0.x) * er, e0.y + (m_vEyePos.y - e0.y) * er, e0.z + (m_vEyePos.z - e0.z) * er,
            1.0f);
  // The near limit holds for the camera itself here, not its target.
  const float d = Get2PointVector(e, l);
  // An eye too close is pushed out along its own line from the look-at point: at 0.5 away with a
  // limit of 2 it lands 2 away. The test on d keeps the division off zero. m_vEyePos is not
  // changed.
  if (d < m_fEyeNearLimit) {
    float dx = 0.0f, dy = 0.0f, dz = 1.0f;  // on the look-at point: along +z
    if (d > 0.0f) {
      dx = (e.x - l.x) / d;
      dy = (e.y - l.y) / d;
      dz = (e.z - l.z) / d;
    }
    e = POINT3D(l.x + dx * m_fEyeNearLimit, l.y + dy * m_fEyeNearLimit, l.z + dz * m_fEyeNearLimit, 1.0f);
  }
  WriteCamera(e, l, fovy);
}

// Start values common to the debug camera and the key editor. The look-at point is not among them,
// because each caller sets its own just before.
void GameCameraProc::ResetOrbit() {
  m_fRot_Y = 0.0f;
  m_fRot_XZ = 20.0f;
  m_fRadius = 50.0f;
  m_fFovy = m_fKeepFovy;
  m_bDispPrintEnable = 1;
  m_fXOffset = m_fZOffset = 0.0f;
  m_fEyeNearLimit = 2.0f;
}

void GameCameraProc::LogicDebug() {
  const PadSample pad = ReadSecondPad();
  if (pad.trigger & kLeft) m_bFreeze ^= 1;
  if (pad.trigger & kTriangle) m_bLock1 ^= 1;
  if (pad.trigger & kSquare) m_bLock2 ^= 1;
  if (pad.trigger & kCircle) m_bLock3 ^= 1;
  // The toggles are handled before this return; otherwise Left could set the freeze but not
  // release it.
  if (m_bFreeze) return;
  switch (m_nMainLogicStep) {
    case 0:
      m_vLookPos = Vector(m_pCameraOperatorProc->GetLookPos(), 1.0f);
      ResetOrbit();
      m_bLock1 = m_bLock2 = m_bLock3 = 0;
      // With 0.8 the camera covers four fifths of the remaining way each frame.
      m_fDBCameraEyeMoveRate = m_fDBCameraLookAtMoveRate = 0.8f;
      m_nMainLogicStep = 2;
      [[fallthrough]];
    case 2: {
      if (pad.trigger & kRight) m_bDispPrintEnable ^= 1;
      OrbitControls(pad);
      // The left stick walks the look-at point a whole unit per frame in
      // the orbit's own axes, so the walk follows the view.
      const float psi = m_fRot_Y * kDebugDegToRad;
      // Truncation turns the stick into -1, 0 or 1: a deflection of 99 gives 0, and 100 to 127
      // gives 1.
      const float a = std::trunc(static_cast<float>(pad.lh) * 0.01f);
      const float b = std::trunc(static_cast<float>(pad.lv) * 0.01f);
      // At yaw 0, a moves along x and b along z. At yaw 90, a = 1 gives z - 1 and b = 1 gives x +
      // 1.
      m_vLookPos.x += a * std::cos(psi) + b * std::sin(psi);
      m_vLookPos.z += -a * std::sin(psi) + b * std::cos(psi);
      HeightControls(pad);
      POINT3D look = m_vLookPos;
      // m_bLock2 wins when both are set. It aims at the base position and uses m_vLookPos.y as a
      // height above it.
      if (m_bLock2) {
        look = POINT3D(m_vBasePos.x, m_vBasePos.y + m_vLookPos.y, m_vBasePos.z, 1.0f);
      } else if (m_bLock3) {
        look = m_vLurePos;
      }
      // m_bLock1 changes only the centre of the orbit, not the aim, so the camera can circle the
      // base position while looking elsewhere.
      const POINT3D centre = m_bLock1 ? static_cast<const POINT3D&>(m_vBasePos) : m_vLookPos;
      const POINT3D off = OrbitOffset(m_fRot_Y);
      m_vEyePos = Vector(POINT3D(centre.x + off.x, centre.y + off.y, centre.z + off.z, 1.0f), 1.0f);
      DebugApproachAndWrite(pad, look);
      break;
    }
    default:
      break;
  }
}

// Clearing sets fPlayFrame to 0, which PlayKeys takes as the end of a path and the editor's slot
// stepping as a slot with no pose to load.
void GameCameraProc::InitCameraPos(int i) {
  if (i >= 0 && i < kEditableSlots) std::memset(&m_CameraPos[i], 0, sizeof(m_CameraPos[i]));
}

// Step 2 poses the camera, step 6 sets a key's frame count and stores it, 7 and 8 play the keys,
// and 9 waits for Square. The slot being worked on is m_nIndex, which playback also uses as its
// position.
void GameCameraProc::LogicCameraEdit() {
  if (m_bFreeze) return;
  const PadSample pad = ReadSecondPad();
  const float s = m_fDBCameraSpeedRate;
  switch (m_nMainLogicStep) {
    case 0:
      m_vLookPos = Vector(POINT3D(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
      ResetOrbit();
      // Playback reads through this pointer and count, so steps 7 and 8 run on the edited slots
      // with the same code as the built-in paths.
      m_pDemoCmaraPos = m_CameraPos;
      m_nDemoCameraRecords = kEditSlots;
      m_nMainLogicStep = 2;
      [[fallthrough]];
    case 2: {
      OrbitControls(pad);
      HeightControls(pad);
      // The base yaw is added only for display. Keys store m_fRot_Y without it, and SetCameraPos
      // adds it again, so a path turns with its base.
      const float psi = Wrap360(m_fRot_Y + m_fBaseRot_Y);
      // Square works as a shift key: while it is held, the direction buttons run commands and
      // leave the offsets alone.
      if (pad.press & kSquare) {
        if (pad.trigger & kRight) m_bDispPrintEnable ^= 1;
        if (pad.trigger & kLeft) PrintCameraPos();
        if (pad.trigger & kDown) InitCameraPos(m_nIndex);
      } else {
        if (pad.press & kLeft) m_fXOffset -= s;
        if (pad.press & kRight) m_fXOffset += s;
        if (pad.press & kUp) m_fZOffset -= s;
        if (pad.press & kDown) m_fZOffset += s;
      }
      const POINT3D off = BaseFrameOffset(m_fXOffset, m_fZOffset);
      const POINT3D look(m_vLookPos.x + m_vBasePos.x + off.x, m_vLookPos.y + m_vBasePos.y,
                         m_vLookPos.z + m_vBasePos.z + off.z, 1.0f);
      const POINT3D eye = OrbitOffset(psi);
      m_vEyePos = Vector(POINT3D(look.x + eye.x, look.y + eye.y, look.z + eye.z, 1.0f), 1.0f);
      DebugApproachAndWrite(pad, look);
      if (pad.trigger & kTriangle) {
        m_nIndex = 0;
        // Playback needs one complete pair: a positive frame count in slot 0 and the -1 end mark
        // in slot 1. If that fails, editing goes on, but with slot 0 selected.
        if (m_CameraPos[0].fPlayFrame > 0.0f && m_CameraPos[1].fPlayFrame == -1.0f) {
          m_nMainLogicStep = 7;
          break;
        }
      }
      if ((pad.press & kSquare) && (pad.trigger & kUp)) {
        // Steps through the editable slots and wraps from the last to 0; an index outside the
        // range also goes to 0.
        m_nIndex = (m_nIndex >= 0 && m_nIndex < kEditableSlots - 1) ? m_nIndex + 1 : 0;
        const DEMO_CAMERA_POS& k = m_CameraPos[m_nIndex];
        // An unused slot leaves the current pose alone, so the next key can be built from the last
        // one. An end key, marked -1, is loaded.
        if (k.fPlayFrame != 0.0f) {
          m_fRot_Y = k.fRotY;
          m_fRot_XZ = k.fRotXZ;
          m_fRadius = k.fRadius;
          m_fFovy = k.fFovy;
          m_fXOffset = k.fXOffset;
          m_fZOffset = k.fZOffset;
          m_vLookPos = Vector(POINT3D(0.0f, k.fYOffset, 0.0f, 1.0f), 1.0f);
        }
      }
      if (pad.trigger & kCircle) m_nMainLogicStep = 6;
      break;
    }
    case 6: {
      // Only the twelve editable slots take a key; the thirteenth closes
      // every playback.
      DEMO_CAMERA_POS* k = (m_nIndex >= 0 && m_nIndex < kEditableSlots) ? &m_CameraPos[m_nIndex] : nullptr;
      // The count changes in the slot itself by one per frame held, so leaving with Cross keeps
      // the new count and skips only the pose.
      if (k != nullptr && (pad.press & kDown) && k->fPlayFrame > 0.0f) k->fPlayFrame -= 1.0f;
      if (k != nullptr && (pad.press & kUp)) k->fPlayFrame += 1.0f;
      if (pad.trigger & kCircle) {
        if (k != nullptr) {
          k->fRotY = m_fRot_Y;
          k->fRotXZ = m_fRot_XZ;
          k->fRadius = m_fRadius;
          k->fFovy = m_fFovy;
          k->fXOffset = m_fXOffset;
          k->fZOffset = m_fZOffset;
          k->fYOffset = m_vLookPos.y;
          // Slots work in pairs: the even one holds the start pose and the duration, the odd one
          // the end pose marked -1. Slots 2 and 3 thus form the second pair.
          if (m_nIndex % 2 == 1) k->fPlayFrame = -1.0f;
        }
        m_nMainLogicStep = 2;
      } else if (pad.trigger & kCross) {
        m_nMainLogicStep = 2;
      }
      break;
    }
    case 7:
      m_fFrameCounter = 0.0f;
      // Frame 0 shows the first pose and also checks the pair; a bad pair goes straight to step 9.
      if (!SetCameraPos(0.0f)) {
        EndPlayback(false);
        break;
      }
      m_nMainLogicStep = 8;
      break;
    case 8:
      PlayKeys(false, false);
      break;
    case 9:
      if (pad.trigger & kSquare) {
        m_nMainLogicStep = 2;
        m_nIndex = 0;
      }
      break;
    default:
      break;
  }
}

bool GameCameraProc::SecondPadSwitches() {
  const PadSample pad = ReadSecondPad();
  if (pad.trigger & kSwitchDebugButton) {
    if (m_bSwitchedDebug) {
      m_nMode = m_nSwitchedMode;
      m_bSwitchedDebug = false;
      // The debug camera used the same m_nMainLogicStep, so the interrupted logic has to be
      // started again rather than resumed.
      ChangeLogic(m_nMainLogicNo, 0);
    } else if (!m_bSwitchedEditor && m_nMode != 2) {
      m_nSwitchedMode = m_nMode;
      m_bSwitchedDebug = true;
      // The debug camera starts its orbit from where the camera is.
      m_nMainLogicStep = 0;
      m_nMode = 2;
    }
  } else if ((pad.trigger & kSwitchEditorButton) && !m_bSwitchedDebug && m_nMode != 2) {
    if (m_bSwitchedEditor) {
      m_bSwitchedEditor = false;
      ChangeLogic(m_nSwitchedLogic, 0);
    } else {
      m_nSwitchedLogic = m_nMainLogicNo;
      m_bSwitchedEditor = true;
      ChangeLogic(8, 0);
    }
  }
  return m_bSwitchedDebug || m_bSwitchedEditor;
}
