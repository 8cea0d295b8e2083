// The pad layer stand-in: the script format and its errors, the report
// layout of every device, the states and requests it answers, the multitap,
// and the actuator record.
#include "platform/pads/pads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/pads/padscript.h"

namespace {

using platform::Clock;
using platform::Kernel;
using platform::PadInputs;
using platform::PadKind;
using platform::Pads;

// Clock, Kernel and Pads are process-wide, so without the resets a test would inherit the blanks,
// open ports and connected pads of the one before it. Tests that only parse a script or build a
// report use plain TEST, as they need none of this state.
class PadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Kernel::Reset();
    Clock::Reset();
    Pads::Instance().Reset();
    Pads::Instance().Init();
  }
  void TearDown() override {
    Pads::Instance().Reset();
    Clock::Reset();
    Kernel::Reset();
  }
  static Pads& P() { return Pads::Instance(); }
};

struct BadScript {
  const char* text;
  const char* error;  // the whole message, with the script named "pads.txt"
};

TEST(PadScriptTest, ErrorsNameTheLineAndWhatIsWrong) {
  const BadScript cases[] = {
      {"0 0 connect analog\n1 0 hold cros\n", "pads.txt:2: unknown button 'cros'"},
      {"0 0 connect analog\n1 0 hold cross+\n", "pads.txt:2: a button name is missing around a '+' in 'cross+'"},
      {"0 0 connect analog\n1 0 hold cross++circle\n",
       "pads.txt:2: a button name is missing around a '+' in 'cross++circle'"},
      {"0 0 connect analog\n1 0 hold +up\n", "pads.txt:2: a button name is missing around a '+' in '+up'"},
      {"0 0 connect analog\n1 0 lstick 123456789012345678901234 0\n",
       "pads.txt:2: stick value '123456789012345678901234' is out of range 0..255"},
      {"0 0 connect analog\n\n# a comment\n1 0 lstick 256 0\n", "pads.txt:4: stick value '256' is out of range 0..255"},
      {"0 0 connect analog\n1 0 rstick 12 -1\n", "pads.txt:2: stick value must be a number, not '-1'"},
      {"0 0 connect analog\n1 0 lstick 1\n", "pads.txt:2: 'lstick' takes 2 arguments, not 1"},
      {"5 0 connect analog\n3 0 hold cross\n", "pads.txt:2: blank 3 is before the previous event's blank 5"},
      {"x 0 connect analog\n", "pads.txt:1: bad blank 'x': a number 0..4294967295 or +N"},
      {"4294967296 0 connect analog\n", "pads.txt:1: bad blank '4294967296': a number 0..4294967295 or +N"},
      {"9 0 connect analog\n+4294967290 0 hold up\n",
       "pads.txt:2: bad blank '+4294967290': +N with the result at most 4294967295"},
      {"0 0 connect analog\n+-5 0 hold up\n", "pads.txt:2: bad blank '+-5': +N takes N as digits only"},
      {"0 0 connect analog\n+ 0 hold up\n", "pads.txt:2: bad blank '+': +N takes N as digits only"},
      {"0 2 connect analog\n", "pads.txt:1: bad port '2': 0 or 1, optionally :0 to :3 for a multitap slot"},
      {"0 0:4 connect analog\n", "pads.txt:1: bad port '0:4': 0 or 1, optionally :0 to :3 for a multitap slot"},
      {"0 1:2 connect analog\n", "pads.txt:1: slot 2 needs the multitap on port 1 ('1 multitap on' first)"},
      {"0 0:1 multitap on\n", "pads.txt:1: 'multitap' applies to a port, not a slot"},
      {"0 0 hold cross\n", "pads.txt:1: 'hold': nothing is connected to port 0 slot 0"},
      {"0 0 connect analog\n0 0 connect digital\n",
       "pads.txt:2: port 0 slot 0 is already connected ('disconnect' first)"},
      {"0 0 connect joystick\n", "pads.txt:1: unknown device 'joystick' (digital, analog, reel1, reel2)"},
      {"0 0 connect reel1 analog\n", "pads.txt:1: only an analog pad starts in a chosen mode (analog or digital)"},
      {"0 0 connect analog\n0 0 tilt 1 1\n", "pads.txt:2: 'tilt' needs a reel2 connected"},
      {"0 0 connect reel2\n0 0 tilt 32 1\n", "pads.txt:2: tilt '32' is out of range 0..31"},
      {"0 0 connect reel2\n0 0 accel 16 0\n", "pads.txt:2: acceleration '16' is out of range 0..15"},
      {"0 0 connect reel2\n0 0 accel 1 2 3\n", "pads.txt:2: 'accel' on a reel2 takes two values <y> <z> (0..15)"},
      {"0 0 connect reel1\n0 0 accel 1 2\n", "pads.txt:2: 'accel' on a reel1 takes three values <x> <y> <z> (0..255)"},
      {"0 0 connect reel1\n0 0 reel 256\n", "pads.txt:2: reel value '256' is out of range 0..255"},
      {"0 0 connect reel2\n0 0 reel 16\n", "pads.txt:2: reel value '16' is out of range 0..15"},
      {"0 0 connect digital\n0 0 reel 1\n", "pads.txt:2: 'reel' needs a reel1 or reel2 connected"},
      {"0 0 connect digital\n0 0 mode analog\n", "pads.txt:2: 'mode' needs an analog pad connected"},
      {"0 0 connect analog\n0 0 fail-mode 1001\n",
       "pads.txt:2: 'fail-mode' takes a count 0..1000 or 'always', not '1001'"},
      {"0 0 connect analog\n0 0 frobnicate\n", "pads.txt:2: unknown command 'frobnicate'"},
      {"0 0\n", "pads.txt:1: expected '<blank> <port>[:<slot>] <command> ...'"},
      {"0 0 connect analog\n1 0 hold \x01\n", "pads.txt:2: unknown button '\\x01'"},
      {"0 0 connect analog\n0 0 disconnect\n0 0 disconnect\n",
       "pads.txt:3: 'disconnect': nothing is connected to port 0 slot 0"},
      {"0 0 connect analog\nplay person\n", "pads.txt:2: 'play' comes once, before the first event"},
      {"play person\n# a comment\nplay tour\n", "pads.txt:3: 'play' comes once, before the first event"},
      {"play someone\n", "pads.txt:1: expected 'play tour' or 'play person'"},
      {"play\n", "pads.txt:1: expected 'play tour' or 'play person'"},
  };
  for (const BadScript& c : cases) {
    platform::PadScript script;
    // Stale events, put in so that a parser returning early without clearing them fails the
    // emptiness check below.
    script.events.resize(3);
    std::string error;
    EXPECT_FALSE(platform::ParsePadScript(c.text, "pads.txt", &script, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(script.events.empty());
    // A refused script keeps nothing of its 'play' line: 'play person' followed by a second 'play'
    // fails and still ends as a tour.
    EXPECT_EQ(script.play, platform::PadPlay::kTour);
  }
}

TEST(PadScriptTest, ParsesEveryCommandWithRelativeBlanksAndComments) {
  // A leading + counts from the previous event: +10 after blank 0 gives 10, +1 then gives 11, and
  // the plain 12 is absolute. One line ends in a carriage return and newline, which must not spoil
  // its last value.
  const char* text =
      "# two players\n"
      "0 0 connect analog analog   # starts in analog mode\n"
      "0 1 multitap on\n"
      "0 1:3 connect reel2\n"
      "+10 0 hold cross+up start\n"
      "+1 0 release up\n"
      "12 0 lstick 0 255\r\n"
      "12 1:3 tilt 31 0\n"
      "12 1:3 accel 15 0\n"
      "12 1:3 reel 9\n"
      "20 0 fail-mode always\n"
      "20 0 fail-align 3\n"
      "20 0 buttons none\n";
  platform::PadScript script;
  std::string error;
  ASSERT_TRUE(platform::ParsePadScript(text, "s", &script, &error)) << error;
  ASSERT_EQ(script.events.size(), 12u);
  const auto& e = script.events;
  EXPECT_EQ(e[0].command, platform::PadCommand::kConnect);
  EXPECT_TRUE(e[0].flag);
  EXPECT_EQ(e[2].slot, 3);
  EXPECT_EQ(e[2].kind, PadKind::kReel2);
  EXPECT_EQ(e[3].blank, 10u);
  EXPECT_EQ(e[3].buttons, platform::kPadCross | platform::kPadUp | platform::kPadStart);
  EXPECT_EQ(e[4].blank, 11u);
  EXPECT_EQ(e[4].line, 6);
  EXPECT_EQ(e[5].value[0], 0);
  EXPECT_EQ(e[5].value[1], 255);
  // A reel2 takes only y and z, so its first argument lands at index 1, not 0.
  EXPECT_EQ(e[7].value[1], 15);  // reel2 acceleration y
  EXPECT_EQ(e[8].value[0], 9);
  // 'always' is stored as -1, outside the real counts 0..1000.
  EXPECT_EQ(e[9].count, -1);
  EXPECT_EQ(e[10].count, 3);
  EXPECT_EQ(e[11].command, platform::PadCommand::kButtons);
  EXPECT_EQ(e[11].buttons, 0);
  // Without a 'play' line a script is a tour's; with one, who it names.
  EXPECT_EQ(script.play, platform::PadPlay::kTour);
  // Parsing into the same object again: one event afterwards means the twelve earlier ones were
  // replaced, not added to.
  ASSERT_TRUE(platform::ParsePadScript("# recorded\nplay person\n0 0 connect analog\n", "s", &script, &error)) << error;
  EXPECT_EQ(script.play, platform::PadPlay::kPerson);
  ASSERT_EQ(script.events.size(), 1u);
  ASSERT_TRUE(platform::ParsePadScript("play tour\n", "s", &script, &error)) << error;
  EXPECT_EQ(script.play, platform::PadPlay::kTour);
}

TEST_F(PadsTest, LoadScriptReportsTheFileAndLineAndKeepsTheOldScript) {
  std::string error;
  EXPECT_FALSE(P().LoadScript("/nonexistent/pads.txt", &error));
  EXPECT_EQ(error, "/nonexistent/pads.txt: cannot open the pad script");

  std::string path = ::testing::TempDir() + "pads_test_script.txt";
  {
    // The inner block closes the stream, which flushes the text before LoadScript opens the file.
    std::ofstream f(path);
    f << "0 0 connect digital\n3 0 hold circle\n4 0 lstick 300 0\n";
  }
  EXPECT_FALSE(P().LoadScript(path, &error));
  EXPECT_EQ(error, path + ":3: stick value '300' is out of range 0..255");
  // The power-on pads are still there.
  EXPECT_TRUE(P().IsConnected(0, 0));
  EXPECT_TRUE(P().IsConnected(1, 0));
  std::remove(path.c_str());
}

// Loading a script takes the power-on pad out of port 0: the port reads as disconnected until the
// script's own connect at blank 2.
TEST_F(PadsTest, ScriptEventsApplyAtTheirBlanks) {
  std::string error;
  ASSERT_TRUE(
      P().LoadScriptText("2 0 connect digital\n6 0 hold cross\n7 0 release cross\n9 0 disconnect\n", "s", &error))
      << error;
  ASSERT_EQ(P().PortOpen(0, 0), 1);
  // Blank: state (finding for two blanks after the connect), cross in the report.
  struct Row {
    int state;
    bool cross;
  };
  // Indexed by blank. The connect at 2 gives state 1 at blanks 2 and 3 and state 2 from blank 4;
  // cross is down at 6 alone, since the release at 7 acts at once; the disconnect at 9 drops
  // straight to 0.
  const Row rows[] = {
      {0, false}, {0, false}, {1, false}, {1, false}, {2, false}, {2, false},
      {2, true},  {2, false}, {2, false}, {0, false}, {0, false},
  };
  for (int blank = 0; blank <= 10; ++blank) {
    if (blank > 0) {
      Clock::Tick();
    }
    EXPECT_EQ(P().GetState(0, 0), rows[blank].state) << "blank " << blank;
    uint8_t report[platform::kPadReportBytes] = {};
    int n = P().Read(0, 0, report);
    if (rows[blank].state == platform::kPadFound) {
      EXPECT_EQ(n, 4) << "blank " << blank;
      // Buttons are sent inverted, so a clear bit means pressed; cross is 0x40 in the low byte,
      // which is report[3].
      EXPECT_EQ((report[3] & 0x40) == 0, rows[blank].cross) << "blank " << blank;
    } else {
      EXPECT_EQ(n, 0) << "blank " << blank;
    }
  }
}

TEST(PadReportTest, LayoutOfEveryDevice) {
  uint8_t r[platform::kPadReportBytes];
  PadInputs in;
  in.buttons = platform::kPadCross | platform::kPadStart;  // 0x0840, sent as 0xF7BF
  in.rh = 1;
  in.rv = 2;
  in.lh = 3;
  in.lv = 4;

  // Byte 1 holds the device id in its high half and, in its low half, the number of byte pairs
  // after the two-byte header: 0x41 means 2 + 1 * 2 = 4 bytes, 0x73 means 8 and 0xE5 means 12.
  EXPECT_EQ(Pads::BuildReport(PadKind::kDigital, false, in, r), 4);
  // The comparison reads past the returned length: r starts uninitialised, so BuildReport must
  // also zero the bytes after a short report.
  EXPECT_EQ(std::vector<uint8_t>(r, r + 8), (std::vector<uint8_t>{0x00, 0x41, 0xF7, 0xBF, 0, 0, 0, 0}));

  // An analog pad in digital mode sends no sticks.
  EXPECT_EQ(Pads::BuildReport(PadKind::kAnalog, false, in, r), 4);
  EXPECT_EQ(std::vector<uint8_t>(r, r + 8), (std::vector<uint8_t>{0x00, 0x41, 0xF7, 0xBF, 0, 0, 0, 0}));
  EXPECT_EQ(Pads::BuildReport(PadKind::kAnalog, true, in, r), 8);
  EXPECT_EQ(std::vector<uint8_t>(r, r + 8), (std::vector<uint8_t>{0x00, 0x73, 0xF7, 0xBF, 1, 2, 3, 4}));

  in.accelX = 10;
  in.accelY = 20;
  in.accelZ = 30;
  in.reel = 21;
  EXPECT_EQ(Pads::BuildReport(PadKind::kReel1, false, in, r), 12);
  EXPECT_EQ(std::vector<uint8_t>(r, r + 13),
            (std::vector<uint8_t>{0x00, 0xE5, 0xF7, 0xBF, 1, 2, 3, 4, 10, 20, 30, 21, 0}));

  // Reel 2: left and right always held; a 5-bit stick, 5-bit tilts, 4-bit
  // accelerations and reel packed into bytes 4-7.
  PadInputs r2;
  r2.lh = 200;  // 11001 000
  r2.lv = 40;   // 00101 000
  r2.tiltX = 17;
  r2.tiltY = 9;
  r2.accelY = 3;
  r2.accelZ = 12;
  r2.reel = 15;
  EXPECT_EQ(Pads::BuildReport(PadKind::kReel2, false, r2, r), 8);
  // Seven fields are packed from the top bit down: lh 11001, lv 00101, tiltX 10001, tiltY 01001,
  // accelY 0011, accelZ 1100, reel 1111. Those 32 bits cut into bytes are C9 62 93 CF. The sticks
  // lose their low three bits: 200 >> 3 = 25 and 40 >> 3 = 5. Left and right held make 0xA000, so
  // the inverted high byte is 0x5F.
  EXPECT_EQ(std::vector<uint8_t>(r, r + 8), (std::vector<uint8_t>{0x00, 0x73, 0x5F, 0xFF, 0xC9, 0x62, 0x93, 0xCF}));
}

TEST_F(PadsTest, StatesIdsAndActuatorsOfEachDevice) {
  struct Row {
    PadKind kind;
    bool analog;
    int state;
    int id;
    int extId;
    int actuators;
    int modes;
  };
  // A reel2 gives the same id 7 as an analog pad in analog mode; in this table only the mode
  // count, 1 against 2, separates them.
  const Row rows[] = {
      {PadKind::kDigital, false, platform::kPadFound, 4, 0, 0, 1},
      {PadKind::kAnalog, false, platform::kPadStable, 4, 0, 2, 2},
      {PadKind::kAnalog, true, platform::kPadStable, 7, 0, 2, 2},
      {PadKind::kReel1, false, platform::kPadStable, 0xE, 0x100, 2, 1},
      {PadKind::kReel2, false, platform::kPadStable, 7, 0, 2, 1},
  };
  ASSERT_EQ(P().PortOpen(0, 0), 1);
  for (const Row& row : rows) {
    // Connect replaces whatever the port holds, unlike a script's connect, and sends the port
    // through finding again.
    P().Connect(0, 0, row.kind, row.analog);
    EXPECT_EQ(P().GetState(0, 0), platform::kPadFinding);
    EXPECT_EQ(P().InfoMode(0, 0, platform::kPadModeCurrentId, 0), 0);
    // Finding lasts two blanks, and until it ends InfoMode answers 0 for the id.
    Clock::Tick();
    Clock::Tick();
    SCOPED_TRACE(platform::PadKindName(row.kind));
    EXPECT_EQ(P().GetState(0, 0), row.state);
    EXPECT_EQ(P().InfoMode(0, 0, platform::kPadModeCurrentId, 0), row.id);
    EXPECT_EQ(P().InfoMode(0, 0, platform::kPadModeExtendedId, 0), row.extId);
    // Index -1 asks for the number of entries instead of one entry; InfoAct below takes it the
    // same way.
    EXPECT_EQ(P().InfoMode(0, 0, platform::kPadModeTable, -1), row.modes);
    EXPECT_EQ(P().InfoAct(0, 0, -1, 0), row.actuators);
  }
}

// An accepted request returns 1 at once but settles two blanks later, with its outcome in
// GetReqState, so a return of 1 does not mean the mode has changed.
TEST_F(PadsTest, RequestsRunForTheirBlanksThenCompleteOrFail) {
  ASSERT_EQ(P().PortOpen(0, 0), 1);
  P().Connect(0, 0, PadKind::kAnalog);
  Clock::Tick();
  Clock::Tick();
  ASSERT_EQ(P().GetState(0, 0), platform::kPadStable);

  ASSERT_EQ(P().SetMainMode(0, 0, 1, 2), 1);
  EXPECT_EQ(P().GetState(0, 0), platform::kPadBusy);
  EXPECT_EQ(P().GetReqState(0, 0), platform::kPadRequestBusy);
  EXPECT_EQ(P().SetMainMode(0, 0, 1, 2), 0);  // busy: refused
  Clock::Tick();
  EXPECT_EQ(P().GetState(0, 0), platform::kPadBusy);
  Clock::Tick();
  EXPECT_EQ(P().GetState(0, 0), platform::kPadStable);
  EXPECT_EQ(P().GetReqState(0, 0), platform::kPadRequestComplete);
  EXPECT_EQ(P().InfoMode(0, 0, platform::kPadModeCurrentId, 0), 7);

  // A planned failure does not refuse the request: it is accepted, runs its two blanks and then
  // ends as failed.
  P().FailModeRequests(0, 0, 1);
  ASSERT_EQ(P().SetMainMode(0, 0, 0, 2), 1);
  Clock::Tick();
  Clock::Tick();
  EXPECT_EQ(P().GetReqState(0, 0), platform::kPadRequestFailed);
  EXPECT_EQ(P().InfoMode(0, 0, platform::kPadModeCurrentId, 0), 7);  // unchanged
  ASSERT_EQ(P().SetMainMode(0, 0, 0, 2), 1);                         // the one failure is used up
  Clock::Tick();
  Clock::Tick();
  EXPECT_EQ(P().GetReqState(0, 0), platform::kPadRequestComplete);
  EXPECT_EQ(P().InfoMode(0, 0, platform::kPadModeCurrentId, 0), 4);

  // Bad arguments and pads that take no requests are refused.
  EXPECT_EQ(P().SetMainMode(0, 0, 2, 2), 0);
  EXPECT_EQ(P().SetMainMode(0, 0, 1, 0), 0);
  EXPECT_EQ(P().SetMainMode(1, 0, 1, 2), 0);  // port 1 not open
  P().Connect(0, 0, PadKind::kDigital);
  Clock::Tick();
  Clock::Tick();
  // A digital pad has one mode and no actuators, so both kinds of request are refused although the
  // port is open and the pad is found.
  EXPECT_EQ(P().SetMainMode(0, 0, 1, 2), 0);
  const uint8_t align[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(P().SetActAlign(0, 0, align), 0);
}

TEST_F(PadsTest, MultitapSlotsOpenOnlyWithTheMultitap) {
  // Connecting does not depend on the multitap: the pad can sit in slot 2 already, but the slot
  // cannot be opened until the multitap is on.
  P().Connect(1, 2, PadKind::kDigital);
  EXPECT_EQ(P().PortOpen(1, 2), 0);
  EXPECT_EQ(P().PortOpen(2, 0), 0);
  EXPECT_EQ(P().PortOpen(0, 4), 0);
  EXPECT_EQ(P().PortOpen(0, -1), 0);
  P().SetMultitap(1, true);
  EXPECT_EQ(P().PortOpen(1, 2), 1);
  EXPECT_EQ(P().PortOpen(1, 2), 0);  // already open
  Clock::Tick();
  Clock::Tick();
  EXPECT_EQ(P().GetState(1, 2), platform::kPadFound);
  EXPECT_EQ(P().GetState(1, 1), platform::kPadDisconnected);  // open slot with nothing in it
  // Taking the multitap away hides the pad but leaves the slot open, which is why the first
  // PortClose still succeeds and the second returns 0.
  P().SetMultitap(1, false);
  EXPECT_EQ(P().GetState(1, 2), platform::kPadDisconnected);
  EXPECT_EQ(P().PortClose(1, 2), 1);
  EXPECT_EQ(P().PortClose(1, 2), 0);
  Pads::Instance().End();
  EXPECT_EQ(P().PortOpen(0, 0), 0);  // not initialised
}

TEST_F(PadsTest, ActuatorCommandsReachTheMotorsThroughTheAlignmentAndAreRecorded) {
  ASSERT_EQ(P().PortOpen(0, 0), 1);
  P().Connect(0, 0, PadKind::kAnalog);
  Clock::Tick();
  Clock::Tick();
  const uint8_t on[6] = {1, 200, 0, 0, 0, 0};
  // Not aligned: taken, but no byte drives a motor.
  EXPECT_EQ(P().SetActDirect(0, 0, on), 1);
  EXPECT_EQ(P().SmallMotor(0, 0), 0);
  // Each entry names the motor its data byte drives: 0 small, 1 big, 0xFF none. So byte 0 (1) goes
  // to the big motor and byte 1 (200) to the small one, which reads 1 for it. Unswapped, the big
  // motor would get 200.
  const uint8_t align[6] = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF};  // swapped: byte 0 the big motor
  ASSERT_EQ(P().SetActAlign(0, 0, align), 1);
  // The alignment is a request too, so the two blanks must pass before the next command can use
  // it.
  Clock::Tick();
  Clock::Tick();
  EXPECT_EQ(P().SetActDirect(0, 0, on), 1);
  EXPECT_EQ(P().SmallMotor(0, 0), 1);
  EXPECT_EQ(P().BigMotor(0, 0), 1);
  EXPECT_EQ(P().SetActDirect(1, 0, on), 0);  // port 1 not open
  // Each SetActDirect call leaves a line, even the refused one; the alignment leaves none. Bytes
  // are in hex, 200 being C8. The blanks are 2 and 4 because two ticks follow the connect and two
  // more the alignment.
  EXPECT_EQ(P().ActRecordText(),
            "blank 2 port 0 slot 0 act 01 C8 00 00 00 00 small 0 big 0\n"
            "blank 4 port 0 slot 0 act 01 C8 00 00 00 00 small 1 big 1\n"
            "blank 4 port 1 slot 0 act 01 C8 00 00 00 00 small 0 big 0 refused\n");
}

}  // namespace
