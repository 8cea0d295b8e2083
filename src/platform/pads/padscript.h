#pragma once
// The pad script: headless input keyed by vertical blank (docs/pads.md).
//
//   # comment
//   <blank> <port>[:<slot>] <command> [arguments]
//
// <blank> is the blank number at which the event applies, or +N: N blanks
// after the previous event. Blanks never go back. Commands:
//   connect digital|analog|reel1|reel2 [analog|digital]
//   disconnect
//   buttons <names>|none      hold <names>      release <names>|all
//   lstick <h> <v>            rstick <h> <v>                 (0..255)
//   accel <x> <y> <z>   (reel1, 0..255)      accel <y> <z>   (reel2, 0..15)
//   tilt <x> <y>        (reel2, 0..31)
//   reel <n>            (reel1 raw byte 0..255, reel2 speed 0..15)
//   mode analog|digital (an analog pad's own mode button)
//   multitap on|off     (port only)
//   fail-mode <n>|always      fail-align <n>|always
// Button names: up down left right triangle circle cross square l1 l2 r1 r2
// l3 r3 start select, separated by spaces or '+'.
//
// One more line, before the first event, says who played the input:
//   play tour|person
// "tour" (the default) is a tour that keeps moving: the stand-in screens
// leave when their pictures are spent. "person" is a person at a window:
// screens that wait for a choice wait for it and the fishing outing lasts
// its day (docs/pads.md). A session recorded in a window says "play person",
// so that its replay waits where the person waited.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pads/pads.h"

namespace platform {

enum class PadCommand : uint8_t {
  kConnect,
  kDisconnect,
  kButtons,
  kHold,
  kRelease,
  kLeftStick,
  kRightStick,
  kAccel,
  kTilt,
  kReel,
  kMode,
  kMultitap,
  kFailMode,
  kFailAlign,
};

struct PadEvent {
  uint64_t blank = 0;
  int line = 0;
  uint8_t port = 0;
  uint8_t slot = 0;
  PadCommand command = PadCommand::kDisconnect;
  PadKind kind = PadKind::kAnalog;  // connect: the device; accel/reel: the device it is for
  bool flag = false;                // connect: analog mode; mode: analog; multitap: on
  uint16_t buttons = 0;             // buttons/hold/release
  uint8_t value[3] = {};            // sticks h v; accel x y z (reel2: 0 y z); tilt x y; reel n
  int count = 0;                    // fail-mode / fail-align; -1 always
};

// Who played a script's input (above).
enum class PadPlay : uint8_t { kTour, kPerson };

struct PadScript {
  std::vector<PadEvent> events;  // in blank order
  PadPlay play = PadPlay::kTour;
};

// The latest blank a script may name: about 2.3 years of blanks.
constexpr uint64_t kPadScriptMaxBlank = 0xFFFFFFFFu;
// The largest failure count.
constexpr int kPadScriptMaxFailCount = 1000;

// Parses a script. On success fills *out and returns true. On the first
// error returns false, leaves *out empty and sets *error to
// "<name>:<line>: <what>".
bool ParsePadScript(std::string_view text, std::string_view name, PadScript* out, std::string* error);

}  // namespace platform
