// The pad-script parser on arbitrary bytes: it must answer every input with
// a script or a message naming a line, and a script it accepts must run.
#include "platform/pads/padscript.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/pads/pads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::PadScript script;
  std::string error;
  if (!platform::ParsePadScript(text, "fuzz", &script, &error)) {
    if (error.rfind("fuzz:", 0) != 0) {
      __builtin_trap();  // every refusal names the script and a line
    }
    return 0;
  }
  platform::Clock::Reset();
  platform::Pads& pads = platform::Pads::Instance();
  pads.Reset();
  pads.Init();
  pads.UseScript(script);
  for (int port = 0; port < platform::kPadPorts; ++port) {
    for (int slot = 0; slot < platform::kPadSlots; ++slot) {
      pads.PortOpen(port, slot);
    }
  }
  uint8_t report[platform::kPadReportBytes];
  for (int blank = 0; blank < 24; ++blank) {
    platform::Clock::Tick();
    for (int port = 0; port < platform::kPadPorts; ++port) {
      for (int slot = 0; slot < platform::kPadSlots; ++slot) {
        pads.GetState(port, slot);
        pads.InfoMode(port, slot, platform::kPadModeCurrentId, 0);
        pads.Read(port, slot, report);
      }
    }
  }
  return 0;
}
