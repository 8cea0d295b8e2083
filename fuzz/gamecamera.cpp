// The game camera on arbitrary steering: the input is a stream of commands
// that call every setter (logic numbers and steps, demo paths past the
// table, targets, base, lure and fish points), write the tuning fields
// (rates, near limit, base yaw, modes, flags, the edit slots' lengths), the
// second pad's buttons and sticks, and the hits a fake lake bed answers; a
// frame runs after each command. Whatever it is given, the camera must
// write only finite values to its operator and come back from every frame.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "../tests/stage/union/process/gamecamera_fakes.h"
#include "system/controller.h"
#include "system/controllerinterface.h"
#include "system/heap.h"
#include "system/process.h"
#include "system_davi/controllerex.h"

namespace {

using gamecam_test::FakeOperator;
using gamecam_test::FakePiece;
using gamecam_test::FakeSet;

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  float Float() {
    static const float kSpecial[] = {0.0f,   -0.0f, 1.0f,    -1.0f, 0.01f,  2.0f, 360.0f, -360.0f, 1e30f, -1e30f,
                                     10000.0f, std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    const uint8_t k = Byte();
    if (k < 60) return kSpecial[k % (sizeof kSpecial / sizeof kSpecial[0])];
    const int16_t v = static_cast<int16_t>(Byte() | (Byte() << 8));
    return static_cast<float>(v) / 8.0f;
  }
  POINT3D Point() {
    const float x = Float(), y = Float(), z = Float();
    return POINT3D(x, y, z, 1.0f);
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  Process::Init();
  FakeOperator* op = new FakeOperator();
  op->Create(Process::GetRootProcess(), PRI_NORMAL, PP_TAIL);
  GameCameraProc* cam = GameCameraProc::CreateGameCamera(op, op);
  Process::SendMessage(cam);
  ControllerEx* pad = GetController(CONID_PLAYER2);
  FakePiece piece;
  FakeSet up(&piece), down(&piece);

  for (int command = 0; command < 400 && in.More(); ++command) {
    switch (in.Byte() % 24) {
      case 0: cam->ChangeLogic(static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte())); break;
      case 1: cam->ChangeLogicStep(in.Byte() % 12); break;
      case 2: cam->SetPlayDemoCamera(static_cast<GameCameraProc::GM_DEMO_CAMERA>(in.Byte())); break;
      case 3: { const POINT3D p = in.Point(); cam->SetEyePos(&p); break; }
      case 4: { const POINT3D p = in.Point(); cam->SetLookAtPos(&p); break; }
      case 5: cam->SetBasePos(Vector(in.Point(), 1.0f)); break;
      case 6: cam->SetLurePos(Vector(in.Point(), 1.0f)); break;
      case 7: cam->SetFishPos(Vector(in.Point(), 1.0f)); break;
      case 8: cam->m_nMode = static_cast<int8_t>(in.Byte()) % 6; break;
      case 9: cam->m_fCameraEyeMoveRate = in.Float(); cam->m_fCameraLookAtMoveRate = in.Float(); break;
      case 10: cam->m_fEyeNearLimit = in.Float(); break;
      case 11: cam->m_fBaseRot_Y = in.Float(); break;
      case 12: cam->m_fDBCameraEyeMoveRate = in.Float(); cam->m_fDBCameraLookAtMoveRate = in.Float(); break;
      case 13: cam->m_fDBCameraSpeedRate = in.Float(); break;
      case 14: {
        const uint8_t b = in.Byte();
        cam->m_bStopDemoCamera = b & 1;
        cam->m_bEnableCameraHit = (b >> 1) & 1;
        cam->m_bFreeze = (b >> 2) & 1;
        break;
      }
      case 15: cam->m_pTopographiesUp = (in.Byte() & 1) ? &up : nullptr; break;
      case 16: cam->m_pTopographiesDown = (in.Byte() & 1) ? &down : nullptr; break;
      case 17: {
        // The fake bed answers up to three hits with any id, distance and crossing.
        const int n = in.Byte() % 4;
        piece.hits.clear();
        for (int i = 0; i < n; ++i) piece.hits.push_back({in.Float(), static_cast<uint16_t>(in.Byte() & 1), in.Point()});
        piece.polys.resize(piece.hits.size());
        for (std::size_t i = 0; i < piece.hits.size(); ++i) piece.polys[i].id = piece.hits[i].id;
        up.missing = {in.Byte() % 4};
        break;
      }
      case 18:
        pad->m_nPressButton = static_cast<uint32_t>(in.Byte() | in.Byte() << 8);
        pad->m_nTriggerButton = static_cast<uint32_t>(in.Byte() | in.Byte() << 8);
        break;
      case 19:
        pad->m_nRH = in.Byte();
        pad->m_nRV = in.Byte();
        pad->m_nLH = in.Byte();
        pad->m_nLV = in.Byte();
        break;
      case 20: cam->m_SMPos = in.Point(); cam->m_fRot = in.Float(); break;
      case 21: cam->m_CameraPos[in.Byte() % GameCameraProc::kEditSlots].fPlayFrame = in.Float(); break;
      case 22: cam->m_nIndex = static_cast<int8_t>(in.Byte()); break;
      case 23: cam->m_fRadius = in.Float(); cam->m_fRot_XZ = in.Float(); cam->m_fRot_Y = in.Float(); break;
    }
    op->calls.clear();
    Process::SendMessage(cam);
    Check(op->AllFinite());
    Check(cam->m_nMainLogicNo >= 0 && cam->m_nMainLogicNo < GameCameraProc::kLogicNum);
  }

  Process::ShutDown();
  Process::Clear();
  Heap::Clear();
  return 0;
}
