/*
 * Turns changes in the first slot of each port into pad script lines. OnBlank runs the wrapped
 * source, compares the pads with m_seen and appends the differences to m_text, connection lines
 * before input lines because a connect resets the inputs. Text joins the header, the play line,
 * the recorded lines and the closing note from End, and Write saves the result.
 */
#include "platform/pads/padrecorder.h"

#include <fstream>

namespace platform {
namespace {

std::string ButtonNames(uint16_t buttons) {
  static const char* const kNames[] = {"up", "down",  "left", "right", "triangle", "circle", "cross", "square",
                                       "l1", "l2",    "r1",   "r2",    "l3",       "r3",     "start", "select"};
  std::string out;
  for (const char* name : kNames) {
    if ((buttons & PadButtonFromName(name)) != 0) {
      if (!out.empty()) out += '+';
      out += name;
    }
  }
  // Releasing the last button is a change too, so an empty mask needs a word of its own.
  return out.empty() ? "none" : out;
}

std::string Pair(const char* what, int a, int b) {
  return std::string(what) + " " + std::to_string(a) + " " + std::to_string(b);
}

}  // namespace

void PadRecorder::Line(uint64_t blank, int port, const std::string& what) {
  m_text += std::to_string(blank) + " " + std::to_string(port) + " " + what + "\n";
}

void PadRecorder::OnBlank(uint64_t blank, Pads& pads) {
  if (m_source != nullptr) m_source->OnBlank(blank, pads);
  for (int port = 0; port < kPadPorts; ++port) {
    Seen& seen = m_seen[static_cast<std::size_t>(port)];
    const bool connected = pads.IsConnected(port, 0);
    const PadKind kind = pads.Kind(port, 0);
    // A controller swapped for another kind between two blanks gets both lines at the same blank:
    // the disconnect here, then a connect with the new kind below.
    if (seen.connected && (!connected || kind != seen.kind)) {
      Line(blank, port, "disconnect");
      seen.connected = false;
    }
    if (!connected) continue;
    if (!seen.connected) {
      std::string what = std::string("connect ") + PadKindName(kind);
      if (kind == PadKind::kAnalog && pads.IsAnalogMode(port, 0)) what += " analog";
      Line(blank, port, what);
      seen.connected = true;
      seen.kind = kind;
      // Pads gives a newly connected device these same inputs, so comparing against them writes
      // just what differs and the replay starts from equal values.
      seen.in = NeutralPadInputs(kind);
    }
    const PadInputs in = pads.Inputs(port, 0);
    PadInputs& was = seen.in;
    if (in.buttons != was.buttons) Line(blank, port, "buttons " + ButtonNames(in.buttons));
    if (kind != PadKind::kDigital) {
      if (in.lh != was.lh || in.lv != was.lv) Line(blank, port, Pair("lstick", in.lh, in.lv));
      if (in.rh != was.rh || in.rv != was.rv) Line(blank, port, Pair("rstick", in.rh, in.rv));
    }
    if (kind == PadKind::kReel1) {
      if (in.accelX != was.accelX || in.accelY != was.accelY || in.accelZ != was.accelZ) {
        Line(blank, port,
             Pair("accel", in.accelX, in.accelY) + " " + std::to_string(in.accelZ));
      }
      if (in.reel != was.reel) Line(blank, port, "reel " + std::to_string(in.reel));
    }
    was = in;
  }
}

void PadRecorder::OnMotors(int port, int slot, uint8_t small, uint8_t big) {
  if (m_source != nullptr) m_source->OnMotors(port, slot, small, big);
}

void PadRecorder::End(uint64_t blank, uint32_t frames) {
  // Assigned, not appended: a second call replaces the first note, and Text puts it after the
  // recorded lines.
  m_end = "# the session ended at blank " + std::to_string(blank) + " after " + std::to_string(frames) +
          " frames: replay it with --frames " + std::to_string(frames) + "\n";
}

std::string PadRecorder::Text() const {
  return "# pad script recorded from a windowed session (--record-pads)\n" +
         std::string(m_play == PadPlay::kPerson ? "play person\n" : "play tour\n") + m_text + m_end;
}

bool PadRecorder::Write(const std::string& path, std::string* error) const {
  std::ofstream out(path, std::ios::binary);
  out << Text();
  out.close();
  // Closing first flushes the buffered text, so a failed write shows here as well as a failed
  // open.
  if (!out) {
    if (error != nullptr) *error = "cannot write the pad recording " + path;
    return false;
  }
  return true;
}

}  // namespace platform
