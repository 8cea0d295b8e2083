// The players' controllers: device classes, the reel controllers' decoding
// into reel, rod and sensor values, the right-stick reel of an analog pad,
// casting and hooking, the drag and camera flags, the one-time request for
// analog mode, and the vibration schedule as the pad layer records it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../system/controller_fixture.h"

namespace {

using platform::PadInputs;
using platform::PadKind;

// Fixture for tests that go through the platform pad layer: inputs are set on a port, blanks or
// frames are run, and then the player's controller or the pad layer's command record is read.
class ControllerExTest : public PadTestBase {
 public:
  static ControllerEx& P1() { return *GetController(CONID_PLAYER1); }

  // Port 0 holds `kind` with `in`; both players open; settled.
  void Plug(PadKind kind, const PadInputs& in, bool analogMode = true) {
    // The pad and its inputs are in place before the players are opened. Eight frames then let
    // detection finish; one would be too few, because a newly found device class is applied from
    // the following sample on.
    P().Connect(0, 0, kind, analogMode);
    P().SetInputs(0, 0, in);
    SetPlayerController();
    Frames(8);
  }

  // Small-motor and big-motor values of the commands sent to a port.
  static std::vector<int> Smalls(int port) {
    // Refused commands are skipped, so the list shows what the port accepted, in order. Each
    // command carries both motor values, so one sent for the big motor adds an entry here too.
    std::vector<int> v;
    for (const platform::PadActCommand& c : P().ActRecord()) {
      if (c.port == port && c.accepted) {
        v.push_back(c.small);
      }
    }
    return v;
  }
  static std::vector<int> Bigs(int port) {
    // Uses the same filter as Smalls, so entry i of both lists belongs to the same command.
    std::vector<int> v;
    for (const platform::PadActCommand& c : P().ActRecord()) {
      if (c.port == port && c.accepted) {
        v.push_back(c.big);
      }
    }
    return v;
  }
};

TEST(ControllerExClassTest, DeviceClassFromTheModeByteAndTheIdentificationBits) {
  struct Case {
    uint8_t mode;
    uint8_t high;  // rdata[2], active low
    FISHING_CONTROLLER_TYPE type;
  };
  // With mode 0x73, the reel 2 is known by bits 0x80 and 0x20 of the high byte both being 0: 0x5F
  // has both clear, while 0x7F and 0xDF each have one clear and stay analog. In other modes these
  // bits do not matter, so 0x41 with 0x5F is a normal pad. 0xE3 and 0xE5 both give the reel 1, but
  // 0x79 is not taken for an analog pad.
  const Case cases[] = {
      {0x73, 0x5F, FISHCON_DREVAK2},                                // left and right held
      {0x73, 0x00, FISHCON_DREVAK2}, {0x73, 0x7F, FISHCON_ANALOG},  // only left held
      {0x73, 0xDF, FISHCON_ANALOG},                                 // only right held
      {0x73, 0xFF, FISHCON_ANALOG},  {0xE3, 0xFF, FISHCON_DREVAK1}, {0xE5, 0x5F, FISHCON_DREVAK1},
      {0x41, 0x5F, FISHCON_NORMAL},  {0x79, 0xFF, FISHCON_OTHER},   {0x00, 0xFF, FISHCON_OTHER},
  };
  for (const Case& c : cases) {
    uint8_t rdata[Controller::kDataSize] = {0, c.mode, c.high, 0xFF};
    EXPECT_EQ(ControllerEx::Classify(rdata), c.type) << std::hex << int(c.mode) << " " << int(c.high);
  }
}

TEST(ControllerExStickTest, EightWayDirectionOfEitherStick) {
  struct Case {
    uint8_t h, v;
    int dir;
  };
  // Directions run clockwise from 1 for up to 8 for up-left, and a small v is up. The offsets from
  // 128 decide: both below 50 give 0, both above 50 a diagonal, and one above 80 with the other
  // below 50 a straight direction. What lies between gives -1. So (209, 177), offsets 81 and 49,
  // is right, while (209, 178), offsets 81 and 50, fits none.
  const Case cases[] = {
      {128, 128, 0}, {177, 79, 0},   {128, 0, 1},   {200, 60, 2},   {255, 128, 3},  {228, 228, 4}, {128, 255, 5},
      {28, 228, 6},  {0, 128, 7},    {28, 28, 8},   {180, 128, -1}, {178, 128, -1}, {128, 47, 1},  {128, 48, -1},
      {209, 177, 3}, {209, 178, -1}, {179, 179, 4}, {79, 79, 0},    {78, 78, -1},
  };
  ControllerEx c;
  for (const Case& k : cases) {
    c.m_nLH = k.h;
    c.m_nLV = k.v;
    // The stick not under test rests at the centre, so reading the wrong stick would show up as 0
    // in the cases that expect a direction.
    c.m_nRH = 128;
    c.m_nRV = 128;
    EXPECT_EQ(c.FcGetStickVectorNo(0), k.dir) << int(k.h) << "," << int(k.v);
    c.m_nRH = k.h;
    c.m_nRV = k.v;
    c.m_nLH = 128;
    c.m_nLV = 128;
    EXPECT_EQ(c.FcGetStickVectorNo(1), k.dir) << int(k.h) << "," << int(k.v);
  }
}

TEST_F(ControllerExTest, ReelRodAndSensorValuesOfEachDevice) {
  struct Case {
    const char* name;
    PadKind kind;
    PadInputs in;
    FISHING_CONTROLLER_TYPE type;
    int stickX, stickY;
    float stickRateX, stickRateY, rodRateX, rodRateY;
    int retrieve;
    float retrieveRate, easyRate, easyWait;
    int gY, gZ;
    int t1x, t1y, t1z, t2vx, t2vy, t2gy, t2gz;
    bool casting, hooking;
  };
  // Rest values differ by device: 128 for a stick or a reel 1 acceleration, but 8 for a reel 2
  // acceleration. A 0 is therefore not neutral in those places.
  auto in = [](uint8_t lh, uint8_t lv, uint8_t rh, uint8_t rv, uint8_t ax, uint8_t ay, uint8_t az, uint8_t tx,
               uint8_t ty, uint8_t reel) {
    PadInputs p;
    p.lh = lh;
    p.lv = lv;
    p.rh = rh;
    p.rv = rv;
    p.accelX = ax;
    p.accelY = ay;
    p.accelZ = az;
    p.tiltX = tx;
    p.tiltY = ty;
    p.reel = reel;
    return p;
  };
  // A reduced stick runs from -16 to 15, so negative steps are divided by 16 and positive ones by
  // 15; both ends then reach exactly -1 and 1.
  const Case cases[] = {
      // (200-128)/8 = 9, (40-128)/8 = -11; 9/15 = 0.6, -11/16 = -0.6875.
      // Reel 1: (255-128)/15 = 8, (188-128)/15 = 4, (0-128)/15 = -8 (toward
      // zero); raw reel 21: 21*10/15 + 0.5 = 14.5 -> 14; 14/15 = 0.93333 -> 0.9333.
      {"reel1",
       PadKind::kReel1,
       in(200, 40, 128, 128, 255, 188, 0, 0, 0, 21),
       FISHCON_DREVAK1,
       9,
       -11,
       0.6f,
       -0.6875f,
       0.6f,
       -0.6875f,
       14,
       0.9333f,
       0.9333f,
       0.0f,
       4,
       -8,
       8,
       4,
       -8,
       0,
       0,
       0,
       0,
       true,
       false},
      // Raw reel 22: 14.67 + 0.5 -> 15; the most is 15 (255 -> 170.5).
      {"reel1 full",
       PadKind::kReel1,
       in(128, 128, 128, 128, 128, 128, 128, 0, 0, 255),
       FISHCON_DREVAK1,
       0,
       0,
       0.0f,
       0.0f,
       0.0f,
       0.0f,
       15,
       1.0f,
       1.0f,
       0.0f,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       false,
       false},
      // Reel 2: a 5-bit stick (low 3 bits dropped), tilts as given,
      // accelerations 3-8 = -5 and 12-8 = 4, reel 15 -> 1.0.
      {"reel2",
       PadKind::kReel2,
       in(203, 47, 128, 128, 0, 3, 12, 17, 9, 15),
       FISHCON_DREVAK2,
       9,
       -11,
       0.6f,
       -0.6875f,
       0.6f,
       -0.6875f,
       15,
       1.0f,
       1.0f,
       0.0f,
       -5,
       4,
       0,
       0,
       0,
       17,
       9,
       -5,
       4,
       false,
       true},
      // Analog pad: full deflections -16 and 15 give -1 and 1; the right stick
      // pushed 127/128 of the way gives the easy reel its most, 0.5.
      {"analog",
       PadKind::kAnalog,
       in(0, 255, 255, 128, 0, 0, 0, 0, 0, 0),
       FISHCON_ANALOG,
       -16,
       15,
       -1.0f,
       1.0f,
       -1.0f,
       1.0f,
       0,
       0.0f,
       0.5f,
       15.0f,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       false,
       false},
      // (140-128)/8 = 1: 1/15 = 0.0666667 as a stick rate, 0.0666 as a rod
      // rate; (120-128)/8 = -1: -0.0625. Right stick 45/128 = 0.3515625.
      {"analog small",
       PadKind::kAnalog,
       in(140, 120, 83, 128, 0, 0, 0, 0, 0, 0),
       FISHCON_ANALOG,
       1,
       -1,
       1.0f / 15.0f,
       -0.0625f,
       0.0666f,
       -0.0625f,
       0,
       0.0f,
       0.3515625f,
       15.0f,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       false,
       false},
      // Right stick below 0.3 of the way: no easy reel.
      {"analog dead zone",
       PadKind::kAnalog,
       in(128, 128, 128, 90, 0, 0, 0, 0, 0, 0),
       FISHCON_ANALOG,
       0,
       0,
       0.0f,
       0.0f,
       0.0f,
       0.0f,
       0,
       0.0f,
       0.0f,
       15.0f,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       false,
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The player controllers outlive a case, so they and the pad layer are both reset before the
    // next device is plugged in.
    ResetPlayerController();
    ResetAll();
    Plug(k.kind, k.in);
    const ControllerEx& c = P1();
    EXPECT_EQ(c.m_nFishingControllerType, k.type);
    // The old class equals the new one once detection has settled, so the values below were
    // decoded by the rules of the device under test.
    EXPECT_EQ(c.m_nOldFishingControllerType, k.type);
    EXPECT_EQ(c.m_nAnalogStickX, k.stickX);
    EXPECT_EQ(c.m_nAnalogStickY, k.stickY);
    // The rod takes the same stepped values as the stick on each device in the table. The rates
    // can differ, because the rod rate is cut to four decimals.
    EXPECT_EQ(c.m_nRodVectorX, k.stickX);
    EXPECT_EQ(c.m_nRodVectorY, k.stickY);
    EXPECT_FLOAT_EQ(c.m_fAnalogStickRateX, k.stickRateX);
    EXPECT_FLOAT_EQ(c.m_fAnalogStickRateY, k.stickRateY);
    EXPECT_FLOAT_EQ(c.m_fRodRateX, k.rodRateX);
    EXPECT_FLOAT_EQ(c.m_fRodRateY, k.rodRateY);
    EXPECT_EQ(c.m_nRetrieve, k.retrieve);
    EXPECT_FLOAT_EQ(c.m_fRetrieveRate, k.retrieveRate);
    // On the two reel controllers the easy rate repeats the real reel's rate and the wait is 0. On
    // the analog pad the real reel stays at 0, the easy rate comes from the right stick, and the
    // wait is 15 even inside the dead zone.
    EXPECT_FLOAT_EQ(c.m_fEasyRetrieveRate, k.easyRate);
    EXPECT_FLOAT_EQ(c.m_fEasyRetrieveWait, k.easyWait);
    EXPECT_EQ(c.m_nGSensorY, k.gY);
    EXPECT_EQ(c.m_nGSensorZ, k.gZ);
    EXPECT_EQ(c.m_nT1GSensorX, k.t1x);
    EXPECT_EQ(c.m_nT1GSensorY, k.t1y);
    EXPECT_EQ(c.m_nT1GSensorZ, k.t1z);
    EXPECT_EQ(c.m_nT2VSensorX, k.t2vx);
    EXPECT_EQ(c.m_nT2VSensorY, k.t2vy);
    EXPECT_EQ(c.m_nT2GSensorY, k.t2gy);
    EXPECT_EQ(c.m_nT2GSensorZ, k.t2gz);
    EXPECT_EQ(c.m_bCasting, k.casting);
    EXPECT_EQ(c.m_bHooking, k.hooking);
    // The reel 2's identification bits never reach the game.
    EXPECT_EQ(c.m_nPressButton, 0u);
  }
}

TEST_F(ControllerExTest, CirclingTheRightStickWorksTheReelOneStepPerFrame) {
  Plug(PadKind::kAnalog, PadInputs());
  struct Step {
    uint8_t rh, rv;
    int retrieve;
    float rate;
  };
  // Distances between successive positions: 128 (from the centre) -> 6.4,
  // then about 103.6 -> 5.18, so the speed climbs by one a frame to 5; a
  // frame without a new direction gives 0 but keeps the speed; back at the
  // centre the speed restarts from 0 toward 0.05 x 141.4 = 7.
  const Step steps[] = {
      {128, 0, 1, 0.0666f},   {228, 28, 2, 0.1333f}, {255, 128, 3, 0.2f}, {228, 228, 4, 0.2666f},
      {128, 255, 5, 0.3333f}, {28, 228, 5, 0.3333f}, {28, 228, 0, 0.0f},  {128, 128, 1, 0.0666f},
  };
  for (const Step& s : steps) {
    // Starting from the current inputs changes the right stick alone. One frame per step matters,
    // since the speed may climb by one at most in each frame.
    PadInputs in = P().Inputs(0, 0);
    in.rh = s.rh;
    in.rv = s.rv;
    P().SetInputs(0, 0, in);
    Frame();
    SCOPED_TRACE(::testing::Message() << int(s.rh) << "," << int(s.rv));
    EXPECT_EQ(P1().m_nRetrieve, s.retrieve);
    // The rate is the speed over 15, cut and not rounded: 4 / 15 = 0.26667 gives 0.2666.
    EXPECT_FLOAT_EQ(P1().m_fRetrieveRate, s.rate);
  }
}

TEST_F(ControllerExTest, ReelTurnedWithinAFrameCountsAtItsFastestSample) {
  PadInputs in;
  in.reel = 22;  // 15
  Plug(PadKind::kReel1, in);
  ASSERT_EQ(P1().m_nRetrieve, 15);
  // 22 on the blank between flips, 3 (-> 2) on the flip blank.
  platform::Clock::Tick();
  // The two blanks of one frame are run by hand here, so that each can see a different reel value.
  // The argument is true for the blank between flips and false for the flip blank.
  UpdateController2Cycle(true);
  in.reel = 3;
  P().SetInputs(0, 0, in);
  platform::Clock::Tick();
  UpdateController2Cycle(false);
  EXPECT_EQ(P1().m_byRetrieve, 15);
  EXPECT_EQ(P1().m_nRetrieve, 15);
  // The peak is written back into the pad record as a raw reel byte, and 22.5 loses its half.
  // Decoding stays consistent: 22 x 10 / 15 + 0.5 = 15.17, which is 15 again.
  EXPECT_EQ(P1().Record()->rdata[11], 22);  // 15 x 15 / 10
  // The peak belongs to one frame. The next one starts afresh and sees the slower reel.
  Frame();
  EXPECT_EQ(P1().m_nRetrieve, 2);  // 3*10/15 + 0.5 = 2.5
}

TEST_F(ControllerExTest, CastingAndHooking) {
  struct Case {
    PadKind kind;
    uint8_t accelY;
    uint16_t button;
    bool casting, hooking;
  };
  // A value of 4 or more casts and -4 or less hooks. The division drops the fraction toward zero,
  // so 187 and 69 are the last bytes on either side that do nothing. On the analog pad a single
  // press of circle or L3 sets both flags.
  const Case cases[] = {
      {PadKind::kReel1, 188, 0, true, false},   // (188-128)/15 = 4
      {PadKind::kReel1, 187, 0, false, false},  // 59/15 = 3
      {PadKind::kReel1, 68, 0, false, true},    // -60/15 = -4
      {PadKind::kReel1, 69, 0, false, false},   // -59/15 = -3
      {PadKind::kReel2, 12, 0, true, false},    // 12-8 = 4
      {PadKind::kReel2, 4, 0, false, true},     // 4-8 = -4
      {PadKind::kReel2, 5, 0, false, false},
      {PadKind::kAnalog, 0, platform::kPadCircle, true, true},
      {PadKind::kAnalog, 0, platform::kPadL3, true, true},
      {PadKind::kAnalog, 0, platform::kPadCross, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << platform::PadKindName(k.kind) << " " << int(k.accelY) << " " << k.button);
    ResetPlayerController();
    ResetAll();
    PadInputs in = platform::NeutralPadInputs(k.kind);
    // The 0 in the analog rows is a filler, so that pad keeps its neutral acceleration.
    in.accelY = k.kind == PadKind::kAnalog ? in.accelY : k.accelY;
    Plug(k.kind, in);
    // The button goes down after Plug has settled the pad, so the press is new in the very next
    // frame. For the reel rows it is 0, and the gesture comes from the acceleration alone.
    Hold(0, k.button);
    Frame();
    EXPECT_EQ(P1().m_bCasting, k.casting);
    EXPECT_EQ(P1().m_bHooking, k.hooking);
    if (k.button != 0) {
      // A button gesture is the frame of the press only.
      Frame();
      EXPECT_FALSE(P1().m_bCasting);
      EXPECT_FALSE(P1().m_bHooking);
    }
  }
}

TEST_F(ControllerExTest, GesturesEndWhenThePadIsUnplugged) {
  PadInputs in;
  // (250 - 128) / 15 = 8, well past the 4 that casts, so the flag is set for as long as the pad
  // stays plugged in.
  in.accelY = 250;
  Plug(PadKind::kReel1, in);
  ASSERT_TRUE(P1().m_bCasting);
  P().Disconnect(0, 0);
  // A single frame without the pad has to clear the gesture, the sensor and the reel, or an
  // unplugged controller would go on casting.
  Frame();
  EXPECT_FALSE(P1().m_bCasting);
  EXPECT_EQ(P1().m_nGSensorY, 0);
  EXPECT_EQ(P1().m_nRetrieve, 0);
}

TEST_F(ControllerExTest, DragAndCameraFlagsByDevice) {
  struct Case {
    PadKind kind;
    uint16_t button;
    // drag up, drag down, camera far, near, left, right
    bool flags[6];
  };
  // One button can raise two flags, such as R2 on the analog pad, which sets drag up and camera
  // far together. Each row lists all six flags, so an extra one fails the test just as a missing
  // one does.
  const Case cases[] = {
      {PadKind::kAnalog, platform::kPadRight, {1, 0, 0, 0, 0, 0}},
      {PadKind::kAnalog, platform::kPadR2, {1, 0, 1, 0, 0, 0}},
      {PadKind::kAnalog, platform::kPadLeft, {0, 1, 0, 0, 0, 0}},
      {PadKind::kAnalog, platform::kPadL2, {0, 1, 1, 0, 0, 0}},
      {PadKind::kAnalog, platform::kPadL1, {0, 0, 0, 1, 1, 0}},
      {PadKind::kAnalog, platform::kPadR1, {0, 0, 0, 1, 0, 1}},
      {PadKind::kReel1, platform::kPadR1, {1, 0, 1, 0, 0, 0}},
      {PadKind::kReel1, platform::kPadR2, {0, 1, 0, 1, 0, 0}},
      {PadKind::kReel1, platform::kPadL2, {0, 0, 0, 1, 1, 0}},
      {PadKind::kReel1, platform::kPadL1, {0, 0, 1, 0, 0, 1}},
      {PadKind::kReel2, platform::kPadUp, {1, 0, 0, 0, 0, 0}},
      {PadKind::kReel2, platform::kPadDown, {0, 1, 0, 0, 0, 0}},
      {PadKind::kReel2, platform::kPadL1, {0, 0, 1, 0, 0, 1}},
      {PadKind::kReel2, platform::kPadR2, {0, 0, 0, 1, 1, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << platform::PadKindName(k.kind) << " " << k.button);
    ResetPlayerController();
    ResetAll();
    Plug(k.kind, platform::NeutralPadInputs(k.kind));
    // Pressed after the pad has settled, since the flags follow the trigger, which lasts one
    // frame, and not the held button.
    Hold(0, k.button);
    Frame();
    const ControllerEx& c = P1();
    const bool got[6] = {c.m_bDragUp != 0,     c.m_bDragDown != 0,   c.m_bCameraFar != 0,
                         c.m_bCameraNear != 0, c.m_bCameraLeft != 0, c.m_bCameraRight != 0};
    EXPECT_EQ(std::vector<bool>(got, got + 6), std::vector<bool>(k.flags, k.flags + 6));
    Frame();  // held: no new trigger, no flag
    // The check while the button is held covers the drag, far and near flags; camera left and
    // right are not part of it.
    EXPECT_FALSE(c.m_bDragUp || c.m_bDragDown || c.m_bCameraFar || c.m_bCameraNear);
  }
}

TEST_F(ControllerExTest, NewDeviceClassIsInterpretedFromTheFollowingSample) {
  PadInputs in;
  in.lh = 255;
  P().Connect(0, 0, PadKind::kAnalog);  // digital mode at power-on
  P().SetInputs(0, 0, in);
  // A controller of the test's own is stepped one blank at a time. Frame runs two blanks, so it
  // could pass over the one sample in which the class has changed but the values have not.
  ControllerEx c;
  ASSERT_TRUE(c.Open(0, 0));
  bool digital = false;
  int switched = -1;
  // The analog class counts only after the normal class has been seen, so the loop catches the
  // switch itself. The limit of 30 blanks ends the test if the pad does not switch.
  for (int blank = 0; blank < 30 && switched < 0; ++blank) {
    Blank(c);
    if (c.m_nFishingControllerType == FISHCON_NORMAL) {
      digital = true;
    } else if (digital && c.m_nFishingControllerType == FISHCON_ANALOG) {
      switched = blank;
    }
  }
  ASSERT_GE(switched, 0);
  EXPECT_TRUE(P().IsAnalogMode(0, 0));
  EXPECT_EQ(c.m_nOldFishingControllerType, FISHCON_NORMAL);
  EXPECT_EQ(c.m_nAnalogStickX, 0);  // read by the digital pad's rules
  // The next sample is read by the analog rules: (255 - 128) / 8 = 15.
  Blank(c);
  EXPECT_EQ(c.m_nAnalogStickX, 15);
}

TEST_F(ControllerExTest, DigitalPadIsAskedForAnalogOncePerConnection) {
  P().Connect(0, 0, PadKind::kAnalog);
  // The -1 makes every mode request fail, however often it is repeated.
  P().FailModeRequests(0, 0, -1);  // a pad that never switches
  SetPlayerController();
  Frames(60);
  // Sixty frames leave room for many more requests than the limit, so an exact match shows that
  // the controller gave up.
  EXPECT_EQ(P().ModeRequestCount(0, 0), Controller::kMaxRequestTries);
  EXPECT_EQ(P1().m_nFishingControllerType, FISHCON_NORMAL);
  // After the requests have run out the pad must still work as a digital one, buttons included.
  Hold(0, platform::kPadCross);
  Frame();
  EXPECT_EQ(P1().m_nTriggerButton, platform::kPadCross);
  Frames(60);
  EXPECT_EQ(P().ModeRequestCount(0, 0), Controller::kMaxRequestTries);  // not asked again

  // Plugged in again, it is asked again, and this time switches.
  P().Disconnect(0, 0);
  Frame();
  P().Connect(0, 0, PadKind::kAnalog);
  Frames(12);
  // The new connection starts the request count from zero and no longer refuses, so the first
  // request succeeds and no second one follows.
  EXPECT_EQ(P().ModeRequestCount(0, 0), 1);
  EXPECT_TRUE(P().IsAnalogMode(0, 0));
  EXPECT_EQ(P1().m_nFishingControllerType, FISHCON_ANALOG);
}

TEST_F(ControllerExTest, BothPadsAreFoundAndSwitchedToTheirModes) {
  P().Connect(0, 0, PadKind::kAnalog);
  P().Connect(1, 0, PadKind::kReel2);
  SetPlayerController();
  // Both ports get the same twelve frames to finish detection, mode switch and alignment; neither
  // may hold up the other.
  Frames(12);
  EXPECT_TRUE(P().IsAnalogMode(0, 0));
  EXPECT_EQ(P1().m_nFishingControllerType, FISHCON_ANALOG);
  EXPECT_EQ(GetController(CONID_PLAYER2)->m_nFishingControllerType, FISHCON_DREVAK2);
  EXPECT_TRUE(P().IsAligned(0, 0));
  EXPECT_TRUE(P().IsAligned(1, 0));
}

// ---- vibration

TEST_F(ControllerExTest, MotorsRunByPatternFrameByFrame) {
  // Connected before Plug, because Plug opens both players and then runs the frames in which both
  // pads settle.
  P().Connect(1, 0, PadKind::kAnalog, true);
  Plug(PadKind::kAnalog, PadInputs());
  // Drops the commands sent while the pads were starting, so the lists below hold the vibration
  // alone.
  P().ClearActRecord();

  // Pattern 4 (0x55) for 6 frames: on in frames 0, 2 and 4, stopped after 5.
  ASSERT_TRUE(SetVibration(CONID_PLAYER1, 4, 6, VIBRATIONMODE_RIGHT, 1));
  EXPECT_EQ(P().SmallMotor(0, 0), 1);  // switched on at once
  // Pattern 2 (0x11) for 10 frames on player 2's big motor: frames 0, 4, 8.
  ASSERT_TRUE(SetVibration(CONID_PLAYER2, 2, 10, VIBRATIONMODE_LEFT, 200));
  Frames(12);
  // SetVibration itself sends the first entry. Then comes one entry per frame, read from the
  // pattern's lowest bit up: 0x55 gives 1, 0, 1, 0, 1, 0 for six frames, and a final 0 stops the
  // motor. That makes 1 + 6 + 1 = 8 entries, although twelve frames are run.
  EXPECT_EQ(Smalls(0), (std::vector<int>{1, 1, 0, 1, 0, 1, 0, 0}));
  // Counted the same way, 1 + 10 + 1 = 12 entries. The pattern has eight bits, so frame 8 starts
  // again at bit 0 and 0x11 turns the motor on a third time.
  EXPECT_EQ(Bigs(1), (std::vector<int>{200, 200, 0, 0, 0, 200, 0, 0, 0, 200, 0, 0}));
  EXPECT_FALSE(GetVibrationInfo(CONID_PLAYER1, VIBRATIONMODE_RIGHT)->m_bEnable);
  EXPECT_FALSE(GetVibrationInfo(CONID_PLAYER2, VIBRATIONMODE_LEFT)->m_bEnable);
  EXPECT_EQ(P().SmallMotor(0, 0), 0);
  EXPECT_EQ(P().BigMotor(1, 0), 0);
  // Frame commands go out on flip blanks only.
  for (const platform::PadActCommand& c : P().ActRecord()) {
    // The commands SetVibration sent at once share the blank of the first entry and are exempt;
    // the later ones come from the schedule and must fall on even blanks.
    if (c.blank != P().ActRecord().front().blank) {
      EXPECT_EQ(c.blank % 2, 0u) << c.blank;
    }
  }
}

TEST_F(ControllerExTest, ZeroFrameVibrationEndsAfterOneFrame) {
  Plug(PadKind::kAnalog, PadInputs());
  ASSERT_TRUE(SetVibration(CONID_PLAYER1, 7, 0, VIBRATIONMODE_LEFT, 90));
  Frame();
  const VIBRATIONINFO* v = GetVibrationInfo(CONID_PLAYER1, VIBRATIONMODE_LEFT);
  EXPECT_FALSE(v->m_bEnable);
  // The frame count stays at 0. If it were stepped below that it could wrap to a large number and
  // keep the motor running.
  EXPECT_EQ(v->m_ushFrame, 0);
  EXPECT_EQ(P().BigMotor(0, 0), 0);
}

TEST_F(ControllerExTest, BadOrRefusedVibrationRecordsNothing) {
  Plug(PadKind::kAnalog, PadInputs());
  P().ClearActRecord();
  // Pattern 7 is accepted elsewhere, so 8 is the first bad one. CONID_COM has no vibration entry
  // at all, and the two MAX values lie one past the last valid index.
  EXPECT_FALSE(SetVibration(CONID_COM, 7, 5, VIBRATIONMODE_LEFT, 100));
  EXPECT_FALSE(SetVibration(MAX_NUM_CONID, 7, 5, VIBRATIONMODE_LEFT, 100));
  EXPECT_FALSE(SetVibration(CONID_PLAYER1, 8, 5, VIBRATIONMODE_LEFT, 100));
  EXPECT_FALSE(SetVibration(CONID_PLAYER1, 7, 5, MAX_NUM_VIBRATIONMODE, 100));
  EXPECT_FALSE(SetVibration(CONID_PLAYER1, 255, 5, static_cast<VIBRATIONMODE>(200), 100));
  // Stopping a controller without an entry must do nothing, and in particular must not send a
  // command.
  StopVibration(CONID_COM, VIBRATIONMODE_LEFT);
  EXPECT_TRUE(P().ActRecord().empty());
  EXPECT_EQ(GetVibrationInfo(CONID_COM, VIBRATIONMODE_LEFT), nullptr);

  // Vibration switched off in the options: nothing starts, nothing runs.
  SaveData::Instance()->EnableVibration(false);
  EXPECT_FALSE(SetVibration(CONID_PLAYER1, 7, 5, VIBRATIONMODE_LEFT, 100));
  Frames(3);
  EXPECT_TRUE(P().ActRecord().empty());
  // Switched back on so that the refusal below comes from the missing pad and not from the option.
  // The setting lives in a singleton and would also outlast this part of the test.
  SaveData::Instance()->EnableVibration(true);

  // An unplugged pad refuses: no schedule entry.
  P().Disconnect(0, 0);
  // One frame lets the controller notice that the pad is gone before vibration is asked for.
  Frame();
  EXPECT_FALSE(SetVibration(CONID_PLAYER1, 7, 5, VIBRATIONMODE_LEFT, 100));
  EXPECT_FALSE(GetVibrationInfo(CONID_PLAYER1, VIBRATIONMODE_LEFT)->m_bEnable);
}

TEST_F(ControllerExTest, FishingMotorCallsScaleThePowerByDevice) {
  struct Case {
    PadKind kind;
    uint8_t a, b;
    int big;
  };
  // The reel 2 packs a into the high half of the byte and b into the low half: 3 and 5 give 0x35.
  // The others send a x 15, so 3 gives 45 whatever b is; 17 gives 255, the most that fits, and 18
  // wraps to 14.
  const Case cases[] = {
      {PadKind::kReel2, 3, 5, 0x35}, {PadKind::kReel2, 17, 1, 0x11},  // (17*16 | 1) & 0xFF
      {PadKind::kReel1, 3, 5, 45},   {PadKind::kAnalog, 17, 0, 255}, {PadKind::kAnalog, 18, 0, 14},  // 270 & 0xFF
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << platform::PadKindName(k.kind) << " " << int(k.a) << " " << int(k.b));
    ResetPlayerController();
    ResetAll();
    Plug(k.kind, platform::NeutralPadInputs(k.kind));
    P1().FcSetBigMotor(k.a, k.b);
    EXPECT_EQ(P().BigMotor(0, 0), k.big);
    // The small motor knows on and off, so a strength of 9 arrives as 1.
    P1().FcSetSmallMotor(9);
    EXPECT_EQ(P().SmallMotor(0, 0), 1);
    Frame();  // each call lasts one frame
    EXPECT_EQ(P().BigMotor(0, 0), 0);
    EXPECT_EQ(P().SmallMotor(0, 0), 0);
  }
  // The analog pad of the last case is still plugged in and working, so it is the cleared
  // m_bEnableMotor that keeps the motor off.
  P1().m_bEnableMotor = 0;
  P1().FcSetSmallMotor(9);
  EXPECT_EQ(P().SmallMotor(0, 0), 0);
}

TEST_F(ControllerExTest, StopVibrationAllStopsEveryMotor) {
  P().Connect(1, 0, PadKind::kAnalog, true);
  Plug(PadKind::kAnalog, PadInputs());
  // A hundred frames are far more than the one run below, so the motors can stop only through
  // StopVibrationAll and not by running out.
  ASSERT_TRUE(SetVibration(CONID_PLAYER1, 7, 100, VIBRATIONMODE_LEFT, 50));
  ASSERT_TRUE(SetVibration(CONID_PLAYER2, 7, 100, VIBRATIONMODE_RIGHT, 1));
  Frame();
  StopVibrationAll();
  // No frame is run in between: the motors must be off as soon as the call returns.
  EXPECT_EQ(P().BigMotor(0, 0), 0);
  EXPECT_EQ(P().SmallMotor(1, 0), 0);
  EXPECT_FALSE(GetVibrationInfo(CONID_PLAYER1, VIBRATIONMODE_LEFT)->m_bEnable);
  EXPECT_FALSE(GetVibrationInfo(CONID_PLAYER2, VIBRATIONMODE_RIGHT)->m_bEnable);
}

TEST_F(ControllerExTest, VibrationReachesAPadPluggedInAgain) {
  Plug(PadKind::kReel2, platform::NeutralPadInputs(PadKind::kReel2));
  P().Disconnect(0, 0);
  Frame();
  P().Connect(0, 0, PadKind::kReel2);
  // Gives the controller time to find the pad again and prepare it; vibration asked for earlier
  // could be refused.
  Frames(6);
  ASSERT_TRUE(SetVibration(CONID_PLAYER1, 7, 2, VIBRATIONMODE_LEFT, 77));
  EXPECT_EQ(P().BigMotor(0, 0), 77);
}

}  // namespace

namespace {

// The example script of docs/pads.md, run as the vblank job thread runs it.
TEST_F(ControllerExTest, ExampleScriptPlaysThroughBothPlayers) {
  std::string error;
  ASSERT_TRUE(P().LoadScript(ENGINE_SOURCE_DIR "/tests/platform/pads/example.pads", &error)) << error;
  SetPlayerController();
  const ControllerEx& p1 = *GetController(CONID_PLAYER1);
  const ControllerEx& p2 = *GetController(CONID_PLAYER2);
  int crossTriggers = 0;
  int castFrames = 0;
  std::vector<int> retrieve;
  bool silentWhileUnplugged = true;
  // Each pass runs one frame of two blanks, so the loop ends after the script has reached blank
  // 320.
  while (platform::Clock::Blanks() < 320) {
    Frame();
    uint64_t blank = platform::Clock::Blanks();
    // A trigger is set in the frame of the press alone, so a button held for many frames still
    // adds 1.
    crossTriggers += (p1.m_nTriggerButton & platform::kPadCross) != 0;
    castFrames += p2.m_bCasting != 0;
    // Frames end on even blanks, so this window takes four samples, at 100, 102, 104 and 106,
    // which match the four reel speeds expected below.
    if (blank >= 100 && blank <= 106) {
      retrieve.push_back(p1.m_nRetrieve);
    }
    if (blank > 200 && blank < 260) {
      // Once a frame breaks the silence the flag stays false to the end, so one bad frame anywhere
      // between the two blanks fails the test.
      silentWhileUnplugged = silentWhileUnplugged && p1.m_nPressButton == 0 && !p1.IsConnection();
    }
  }
  EXPECT_EQ(crossTriggers, 1);
  EXPECT_EQ(castFrames, 5);  // blanks 120 to 129: five frames
  EXPECT_EQ(p2.m_nFishingControllerType, FISHCON_DREVAK2);
  EXPECT_EQ(p2.m_nRetrieve, 12);
  EXPECT_EQ(retrieve, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_TRUE(silentWhileUnplugged);
  EXPECT_TRUE(p1.IsConnection());
  EXPECT_EQ(p1.m_nFishingControllerType, FISHCON_ANALOG);  // found again, switched again
  EXPECT_TRUE(P().IsAnalogMode(0, 0));
}

}  // namespace
