// The debug camera and the camera key editor flown by the second pad from a
// pad script: dead zones, turn and walk rates, limits, and keys stored and
// played back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gamecamera_fixture.h"
#include "system/controller_fixture.h"
#include "system/controllerinterface.h"

namespace {

class CameraEditorTest : public gamecam_test::CameraFixtureOn<PadTestBase> {
 protected:
  // The second pad (an analog pad in analog mode) with events at frames
  // counted from 1 after it has settled; each frame the pads are sampled
  // and then the camera runs, as in the game's frame.
  void Start(const std::vector<std::pair<int, std::string>>& events) {
    std::string script = "0 1 connect analog analog\n";
    for (const auto& [frame, command] : events) {
      script += std::to_string(kSettle * 2 + frame * 2 - 1) + " 1 " + command + "\n";
    }
    std::string error;
    ASSERT_TRUE(platform::Pads::Instance().LoadScriptText(script, "camera", &error)) << error;
    SetPlayerController();
    Frames(kSettle);
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      PadTestBase::Frame();
      CameraFixtureOn::Frame();
    }
  }

  static constexpr int kSettle = 10;
};

TEST_F(CameraEditorTest, SticksHaveADeadZoneAndFixedRates) {
  Start({{3, "rstick 150 128"}, {8, "rstick 160 128"}, {13, "rstick 128 128"},
         {15, "lstick 0 128"}, {18, "lstick 29 128"}, {21, "lstick 128 128"}});
  m_cam->ChangeLogic(7, 0);
  Run(7);  // frames 1..7; 3..7 at 150
  EXPECT_EQ(m_cam->m_fRot_Y, 0.0f);
  EXPECT_EQ(m_cam->m_fRot_XZ, 20.0f);
  EXPECT_EQ(m_cam->m_fRadius, 50.0f);
  Run(5);  // 8..12 at 160: 0.64 a frame
  EXPECT_NEAR(m_cam->m_fRot_Y, 5 * 0.64f, 1e-4f);
  m_cam->m_fRot_Y = 0.0f;
  const float x = m_cam->m_vLookPos.x, z = m_cam->m_vLookPos.z;
  Run(5);  // 13, 14 at rest; 15..17 full left: one unit a frame
  EXPECT_FLOAT_EQ(m_cam->m_vLookPos.x, x - 3.0f);
  EXPECT_FLOAT_EQ(m_cam->m_vLookPos.z, z);
  Run(3);  // 18..20 at −99: no step
  EXPECT_FLOAT_EQ(m_cam->m_vLookPos.x, x - 3.0f);
  EXPECT_TRUE(m_op->AllFinite());
}

TEST_F(CameraEditorTest, ElevationStopsAtEightyFiveAndTheRadiusAtOne) {
  Start({{2, "rstick 128 0"}, {60, "rstick 128 255"}, {140, "rstick 128 128"}, {141, "hold r2"}});
  m_cam->ChangeLogic(7, 0);
  Run(59);
  EXPECT_EQ(m_cam->m_fRot_XZ, 85.0f);
  Run(80);
  EXPECT_EQ(m_cam->m_fRot_XZ, -85.0f);
  Run(1);
  m_cam->m_fRadius = 1.5f;
  Run(1);
  EXPECT_FLOAT_EQ(m_cam->m_fRadius, 0.5f);
  Run(3);
  EXPECT_FLOAT_EQ(m_cam->m_fRadius, 0.5f);
  // The camera itself keeps the near limit from its look-at point.
  Run(40);
  const float d = GameCameraProc::Get2PointVector(m_op->eye, m_op->look);
  EXPECT_GE(d, 2.0f - 1e-4f);
}

TEST_F(CameraEditorTest, DebugToggles) {
  Start({{2, "hold triangle"}, {3, "release all"}, {4, "hold left"}, {5, "release all"}});
  m_cam->ChangeLogic(7, 0);
  Run(2);
  EXPECT_EQ(m_cam->m_bLock1, 1);
  Run(2);
  EXPECT_EQ(m_cam->m_bFreeze, 1);
  Run(1);
  EXPECT_TRUE(m_op->calls.empty());  // frozen
}

TEST_F(CameraEditorTest, TwoPairsAreStoredAndPlayedBack) {
  const std::vector<std::pair<int, std::string>> events = {
      // slot 0: turn 10 frames, 10 frames long
      {2, "rstick 200 128"}, {12, "rstick 128 128"},
      {13, "hold circle"}, {14, "release all"},
      {15, "hold up"}, {25, "release all"},
      {26, "hold circle"}, {27, "release all"},
      // slot 1: turn 10 more; stored as an end key
      {28, "hold square"}, {29, "hold up"}, {30, "release all"},
      {31, "rstick 200 128"}, {41, "rstick 128 128"},
      {42, "hold circle"}, {43, "release all"}, {44, "hold circle"}, {45, "release all"},
      // slot 2: radius 55, 10 frames long
      {46, "hold square"}, {47, "hold up"}, {48, "release all"},
      {49, "hold r1"}, {54, "release all"},
      {55, "hold circle"}, {56, "release all"}, {57, "hold up"}, {67, "release all"},
      {68, "hold circle"}, {69, "release all"},
      // slot 3: radius back to 50, some frames counted up before storing
      {70, "hold square"}, {71, "hold up"}, {72, "release all"},
      {73, "hold r2"}, {78, "release all"},
      {79, "hold circle"}, {80, "release all"}, {81, "hold up"}, {84, "release all"},
      {85, "hold circle"}, {86, "release all"},
      // play
      {88, "hold triangle"}, {89, "release all"},
  };
  Start(events);
  m_cam->ChangeLogic(8, 0);
  Run(87);
  const GameCameraProc::DEMO_CAMERA_POS* s = m_cam->m_CameraPos;
  EXPECT_EQ(s[0].fPlayFrame, 10.0f);
  EXPECT_NEAR(s[0].fRotY, 14.4f, 1e-3f);
  EXPECT_EQ(s[1].fPlayFrame, -1.0f);
  EXPECT_NEAR(s[1].fRotY, 28.8f, 1e-3f);
  EXPECT_EQ(s[2].fPlayFrame, 10.0f);
  EXPECT_EQ(s[2].fRadius, 55.0f);
  EXPECT_EQ(s[3].fPlayFrame, -1.0f);  // odd slot: forced, whatever was counted
  EXPECT_EQ(s[3].fRadius, 50.0f);
  EXPECT_EQ(s[3].fFovy, 0.6f);
  EXPECT_EQ(s[4].fPlayFrame, 0.0f);
  EXPECT_EQ(m_cam->m_nIndex, 3);
  Run(1);  // 88: triangle
  EXPECT_EQ(m_cam->m_nMainLogicStep, 7);
  EXPECT_EQ(m_cam->m_nIndex, 0);
  Run(1);  // 89: the first key
  EXPECT_EQ(m_cam->m_nMainLogicStep, 8);
  const float d = 3.14159265f / 180.0f;
  const auto eyeOf = [d](const GameCameraProc::DEMO_CAMERA_POS& k) {
    return POINT3D(k.fRadius * std::cos(k.fRotXZ * d) * std::sin(k.fRotY * d), k.fRadius * std::sin(k.fRotXZ * d),
                   k.fRadius * std::cos(k.fRotXZ * d) * std::cos(k.fRotY * d));
  };
  EXPECT_NEAR(m_op->eye.x, eyeOf(s[0]).x, 1e-3f);
  EXPECT_NEAR(m_op->eye.z, eyeOf(s[0]).z, 1e-3f);
  Run(10);  // counter 1..10 of the first pair
  EXPECT_NEAR(m_op->eye.x, eyeOf(s[1]).x, 1e-3f);
  Run(11);  // the switch, then 1..10 of the second
  EXPECT_NEAR(m_op->eye.x, eyeOf(s[3]).x, 1e-3f);
  EXPECT_NEAR(m_op->eye.z, eyeOf(s[3]).z, 1e-3f);
  EXPECT_EQ(m_cam->m_nMainLogicStep, 8);
  Run(1);  // the thirteenth record ends it, without the demo camera's flag
  EXPECT_EQ(m_cam->m_nMainLogicStep, 9);
  EXPECT_EQ(m_cam->m_bDemoCameraEndFlag, 0);
}

TEST_F(CameraEditorTest, TriangleWithAnEmptyFirstSlotOnlyRewindsTheIndex) {
  Start({{3, "hold triangle"}, {4, "release all"}});
  m_cam->ChangeLogic(8, 0);
  Run(2);
  m_cam->m_nIndex = 5;
  Run(1);
  EXPECT_EQ(m_cam->m_nIndex, 0);
  EXPECT_EQ(m_cam->m_nMainLogicStep, 2);
}

// Select and start on the second pad hand the camera to the person and
// back: each press toggles, the other switch is refused while one is on,
// and switching off gives back the mode and logic found, from step 0.
TEST_F(CameraEditorTest, SelectAndStartSwitchTheDebugCameraAndTheEditor) {
  const struct {
    const char* press;
    int mode, logic, step;
    bool on;
  } steps[] = {
      {"select", 2, 3, 2, true},   // the debug camera over the retrieve logic (its orbit runs)
      {"start", 2, 3, 2, true},    // no editor under it
      {"select", 1, 3, 2, false},  // back: mode 1, the retrieve logic from step 0 (entered at once)
      {"start", 1, 8, 2, true},    // the editor
      {"select", 1, 8, 2, true},   // no debug camera over it
      {"start", 1, 3, 2, false},   // back to the retrieve logic
  };
  std::vector<std::pair<int, std::string>> events;
  int frame = 2;
  for (const auto& s : steps) {
    events.push_back({frame, std::string("hold ") + s.press});
    events.push_back({frame + 1, std::string("release ") + s.press});
    frame += 4;
  }
  Start(events);
  m_cam->m_nMode = 1;
  m_cam->ChangeLogic(3, 1);
  Run(1);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.press);
    bool on = false;
    for (int i = 0; i < 4; ++i) {
      PadTestBase::Frame();
      on = m_cam->SecondPadSwitches();
      CameraFixtureOn::Frame();
    }
    EXPECT_EQ(on, s.on);
    EXPECT_EQ(m_cam->m_nMode, s.mode);
    EXPECT_EQ(m_cam->m_nMainLogicNo, s.logic);
    EXPECT_EQ(m_cam->m_nMainLogicStep, s.step);
  }
  EXPECT_TRUE(m_op->AllFinite());
}

}  // namespace
