#pragma once
// Records live pad input as a pad script (--record-pads FILE in --window
// mode): the script, given to --pads, replays the session's input blank for
// blank.
//
// The recorder stands between the pads and the live source: on every blank
// it lets the source push its inputs first, then compares what each port's
// first slot holds with what it last wrote and writes the difference as
// script lines at that blank (connect, disconnect, buttons, lstick, rstick,
// and for a reel 1 controller accel and reel). A script's events apply at
// the same point of the blank as the live source's inputs, so the inputs the
// engine reads are the same. A device plugged in between blanks is written
// at the next blank, which is when the script plugs it in again.
#include <array>
#include <cstdint>
#include <string>

#include "platform/pads/pads.h"
#include "platform/pads/padscript.h"

namespace platform {

class PadRecorder : public PadLiveSource {
 public:
  // Records what `source` (not owned) gives.
  explicit PadRecorder(PadLiveSource* source) : m_source(source) {}

  void OnBlank(uint64_t blank, Pads& pads) override;
  void OnMotors(int port, int slot, uint8_t small, uint8_t big) override;

  // Who plays the session (a person, unless told otherwise): the script's
  // 'play' line, so that its replay waits where the session waited.
  void SetPlay(PadPlay play) { m_play = play; }

  // The script so far, with a header comment and its 'play' line.
  std::string Text() const;
  // Writes Text() to `path`; false with *error when it cannot.
  bool Write(const std::string& path, std::string* error) const;
  // Notes the last blank of the run in the script (a comment).
  void End(uint64_t blank, uint32_t frames);

 private:
  struct Seen {
    bool connected = false;
    PadKind kind = PadKind::kAnalog;
    PadInputs in;
  };
  void Line(uint64_t blank, int port, const std::string& what);

  PadLiveSource* m_source;
  std::array<Seen, kPadPorts> m_seen{};
  std::string m_text;
  std::string m_end;
  PadPlay m_play = PadPlay::kPerson;
};

}  // namespace platform
