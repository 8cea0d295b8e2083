// The weather, the clock and the lights on arbitrary settings: the input
// picks the clock, its speed (negative, huge and non-finite ones included),
// month and weather (past their tables too), mode, special light, players
// and the game camera's placement and roll, then runs 16 frames of the
// process tree (one input stays small). Every clock byte must stay in range, every blended fog and
// light direction finite; the lake's surround is measured on the same
// numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "stage/tournament/process/tournamentlakesound.h"
#include "stage/union/process/timemanagerproc.h"
#include "stage/union/process/weatherproc.h"
#include "system/bankcamera.h"
#include "system/bankcameraoperatorproc.h"
#include "system/camera.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/viewport.h"
#include "system_davi/gamework.h"

namespace {

// Hands out the input from the front without owning it. Past the end each byte reads as 0, so a
// short or empty input still yields a value for every setting.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  float Float() {
    static const float kSpecial[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e30f, -1e30f, 3600.0f, 1e9f,
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    const uint8_t k = Byte();
    // The table has 12 entries, so selector bytes 0 to 47 hit each one four times: 14 gives index
    // 2, which is 1.0f. A spent input selects index 0, 0.0f.
    if (k < 48) return kSpecial[k % (sizeof kSpecial / sizeof kSpecial[0])];
    const int16_t v = static_cast<int16_t>(Byte() | (Byte() << 8));
    // Selectors of 48 and up cost two more bytes and give a finite value from -2048 to 2047.9375
    // in steps of 1/16.
    return static_cast<float>(v) / 16.0f;
  }
};

// Aborts rather than asserts, so the checks also hold in a build with NDEBUG.
void Check(bool ok) {
  if (!ok) std::abort();
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

// The input has no fixed layout: what a byte means depends on the reads before it, so adding or
// removing a read changes what existing inputs do.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    return true;
  }();
  (void)once;
  Reader in{data, size};
  GameWork* gw = GameWork::Instance();
  // The game work is a singleton that outlives the call; the reset comes before the settings so
  // that none carry over from the previous input.
  gw->Reset();
  gw->m_nMonth = static_cast<MONTH_KIND>(in.Byte() % 12);
  gw->m_nWeather = static_cast<WEATHER_KIND>(in.Byte() % 5);
  gw->SetGameMode(static_cast<GAMEMODE>(in.Byte() % 6));
  gw->m_bSpecialLight = in.Byte() & 1;
  // The bytes go in unreduced, so an hour of 200 is possible here; the check in the frame loop
  // wants it below 24 after the first walk.
  gw->m_gametime.SetTime(in.Byte(), in.Byte(), in.Byte());

  Process::Init();
  Camera::Init();
  ViewPort* view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  BankCameraOperatorProc* op = BankCameraOperatorProc::CreateBankCameraOperatorProc(nullptr, PRI_NORMAL, PP_TAIL);
  const int cams = in.Byte() % 3;
  // Stays null when no camera is pushed, which is why its uses below are guarded.
  BankCamera* last = nullptr;
  for (int i = 0; i < cams; ++i) {
    last = BankCamera::CreateHandle(POINT3D(0, 10, 100, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), view,
                                    nullptr);
    op->PushCamera(last, 1);
  }
  Camera* weatherCam =
      Camera::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), POINT3D(0, 1, 0, 1), view, nullptr);
  TimeManagerProc* clock = TimeManagerProc::CreateTimeManagerProc(nullptr);
  clock->SetTimeStop(false);
  TimeManagerProc::SetTimeSpeed(in.Float());
  WeatherProc* w = WeatherProc::CreateWeatherProc(nullptr, nullptr, op, weatherCam, weatherCam, nullptr,
                                                  (in.Byte() & 1) ? weatherCam : nullptr, true);
  Process::SendMessage(w);
  w->Enable(true);
  for (int frame = 0; frame < 16; ++frame) {
    // New placements come at frames 0 and 8 only, so each one stands for eight walks.
    if (frame % 8 == 0) {
      POINT3D eye(in.Float(), in.Float(), in.Float(), 1);
      op->SetPosition(&eye);
      if (last != nullptr) last->m_fBank = in.Float();
      // One byte decides whether to switch at all, and a second one gives the state.
      if (in.Byte() & 1) w->Enable(in.Byte() & 1);
    }
    Process::TranslateMessage();
    const GameTime& t = gw->m_gametime;
    Check(t.m_byHour < 24 && t.m_byMin < 60 && t.m_bySec < 60);
    // A NaN in m_fPar fails too, since its comparisons are false.
    Check(w->m_nDay >= 0 && w->m_nDay <= 5 && w->m_fPar >= 0.0f && w->m_fPar <= 1.0f);
    float mn, mx, nr, fr;
    COLOR c;
    w->GetGroundFog(&mn, &mx, &nr, &fr, &c);
    Check(Finite(mn) && Finite(mx) && Finite(nr) && Finite(fr));
    w->GetWaterSurface1Fog(&mn, &mx, &nr, &fr, &c);
    Check(Finite(mn) && Finite(mx) && Finite(nr) && Finite(fr));
    if (last != nullptr && w->m_lpLightSetProc != nullptr) {
      for (const auto& d : last->m_light.m_diffuse) {
        Check(Finite(d.m_lookAt.x) && Finite(d.m_lookAt.y) && Finite(d.m_lookAt.z));
      }
    }
  }
  const POINT3D src[2] = {POINT3D(in.Float(), in.Float(), in.Float(), 1),
                          POINT3D(in.Float(), in.Float(), in.Float(), 1)};
  const POINT3D listener(in.Float(), 0, in.Float(), 1), look(in.Float(), 0, in.Float(), 1);
  const TournamentLakeSound::Surround s =
      TournamentLakeSound::Compute(in.Byte() % 3, src, &listener, &look, in.Float(), in.Float());
  // A result out of range must carry exactly these neutral values; one in range is not checked
  // further.
  Check(s.inRange || (s.pan == 64 && s.frontBack == 64 && s.distance == 255));

  // The engine's state is global, so it is taken down before the next input: processes first, then
  // the cameras and the view port they were given, the heap last.
  Process::ShutDown();
  Process::Clear();
  Camera::Exit();
  ViewPort::Destroy(view);
  Heap::Clear();
  return 0;
}
