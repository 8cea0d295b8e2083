/*
 * Simulates controllers in ports and slots, with detection and requests that take a number of
 * blanks. Time moves lazily: calls such as Read and GetState first run Advance, which steps blank
 * by blank to the clock, ticking device timers, then applying due script events, then calling the
 * live source. State works out what the caller may do, and Answering uses it to gate reads,
 * queries and motor commands. A request just starts a countdown, which TickDevice settles later.
 * All state sits in one Impl, which PowerOn replaces as a whole.
 */
#include "platform/pads/pads.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/pads/padscript.h"

namespace platform {
namespace {

constexpr int kDefaultFindBlanks = 2;
constexpr int kDefaultRequestBlanks = 2;

enum class Request : uint8_t { kNone, kMode, kAlign };

// Everything tied to one plugged-in controller. Connecting and disconnecting replace the whole
// struct, so counters, alignment, pending requests and planned failures do not outlive a replug.
struct Device {
  bool present = false;
  PadKind kind = PadKind::kAnalog;
  bool analog = false;  // analog pads: the current mode
  int findLeft = 0;     // blanks still being found

  Request request = Request::kNone;
  // Blanks until the pending request settles; it has meaning only while request is not kNone.
  int requestLeft = 0;
  bool requestAnalog = false;
  int requestState = kPadRequestComplete;
  // A positive count makes that many of the next settled requests fail.
  int failMode = 0;  // -1: every request fails
  int failAlign = 0;

  bool aligned = false;
  // Each entry names the actuator that the command byte at the same position drives. 0xFF matches
  // neither 0 nor 1, so such a byte drives nothing.
  uint8_t align[kPadActBytes] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t small = 0;
  uint8_t big = 0;

  int modeRequests = 0;
  int alignRequests = 0;
  uint64_t reads = 0;

  PadInputs in;
};

// The open flags belong to the port and not to the device, so an opened slot stays open while
// controllers are unplugged and replaced.
struct Port {
  bool multitap = false;
  bool open[kPadSlots] = {};
  Device dev[kPadSlots];
};

bool HasActuators(PadKind kind) { return kind != PadKind::kDigital; }

bool ValidTarget(int port, int slot) { return port >= 0 && port < kPadPorts && slot >= 0 && slot < kPadSlots; }

// Uses up one planned failure. A count of 2 gives true, true, then false; a negative count gives
// true for good and is not counted down.
bool TakeFailure(int* count) {
  if (*count < 0) {
    return true;
  }
  if (*count > 0) {
    --*count;
    return true;
  }
  return false;
}

}  // namespace

struct Pads::Impl {
  Port ports[kPadPorts];
  bool initialised = false;
  int findBlanks = kDefaultFindBlanks;
  int requestBlanks = kDefaultRequestBlanks;

  PadScript script;
  std::size_t next = 0;
  bool started = false;
  bool advancing = false;  // a live source's calls do not advance again
  uint64_t blank = 0;

  PadLiveSource* live = nullptr;
  std::vector<PadActCommand> record;

  // Also drops the script, the live source, the command record and changed timings, so a caller
  // must set these again after a reset. Each port then holds one analog pad, in digital mode and
  // still being found.
  void PowerOn() {
    *this = Impl();
    for (int port = 0; port < kPadPorts; ++port) {
      ConnectDevice(port, 0, PadKind::kAnalog, false);
    }
  }

  // The device a port and slot reaches now: null without a multitap for
  // slots above 0, or out of range.
  Device* Reach(int port, int slot) {
    if (!ValidTarget(port, slot)) {
      return nullptr;
    }
    if (slot > 0 && !ports[port].multitap) {
      return nullptr;
    }
    return &ports[port].dev[slot];
  }

  // Builds a fresh device and leaves the port's open flag alone. The caller must have checked port
  // and slot, since they index the arrays directly.
  void ConnectDevice(int port, int slot, PadKind kind, bool analogMode) {
    Device d;
    d.present = true;
    d.kind = kind;
    d.analog = kind == PadKind::kAnalog && analogMode;
    d.findLeft = findBlanks;
    d.in = NeutralPadInputs(kind);
    ports[port].dev[slot] = d;
  }

  // The live source hears of a motor change once; repeating the same values, as a game may do on
  // every blank, sends nothing.
  void SetMotors(int port, int slot, Device& d, uint8_t small, uint8_t big) {
    if (d.small == small && d.big == big) {
      return;
    }
    d.small = small;
    d.big = big;
    if (live != nullptr) {
      live->OnMotors(port, slot, small, big);
    }
  }

  void DisconnectDevice(int port, int slot) {
    Device& d = ports[port].dev[slot];
    // Stop the motors while the old values are still there to compare with. Clearing the device
    // first would make the change invisible and leave the live controller vibrating.
    SetMotors(port, slot, d, 0, 0);
    d = Device();
  }

  // One blank of a device's own timing.
  void TickDevice(int port, int slot, Device& d) {
    if (!d.present) {
      return;
    }
    if (d.findLeft > 0) {
      --d.findLeft;
    }
    // The countdown runs only while a request is pending, as the first test cuts the second short.
    // With requestLeft 2, the first tick leaves 1 and returns, and the second reaches 0 and
    // settles the request.
    if (d.request == Request::kNone || --d.requestLeft > 0) {
      return;
    }
    Request r = d.request;
    // Ends the busy state whether the request succeeds or fails; requestState below keeps the
    // outcome for GetReqState.
    d.request = Request::kNone;
    // A planned failure is used up when a request settles, not when it is made, and each request
    // type has its own count.
    bool fail = TakeFailure(r == Request::kMode ? &d.failMode : &d.failAlign);
    d.requestState = fail ? kPadRequestFailed : kPadRequestComplete;
    if (fail) {
      return;
    }
    if (r == Request::kMode) {
      // A mode change resets the actuators: the alignment must be sent again.
      if (d.kind == PadKind::kAnalog) {
        d.analog = d.requestAnalog;
      }
      d.aligned = false;
      SetMotors(port, slot, d, 0, 0);
    } else {
      d.aligned = true;
    }
  }

  // Carries out one event at once, for scripts and for SetMode. Port and slot must be in range.
  // Input events do not check that a device is present, and a later connect overwrites what they
  // wrote.
  void Apply(const PadEvent& e) {
    Device& d = ports[e.port].dev[e.slot];
    switch (e.command) {
      case PadCommand::kConnect:
        ConnectDevice(e.port, e.slot, e.kind, e.flag);
        break;
      case PadCommand::kDisconnect:
        DisconnectDevice(e.port, e.slot);
        break;
      case PadCommand::kButtons:
        d.in.buttons = e.buttons;
        break;
      case PadCommand::kHold:
        d.in.buttons = static_cast<uint16_t>(d.in.buttons | e.buttons);
        break;
      case PadCommand::kRelease:
        d.in.buttons = static_cast<uint16_t>(d.in.buttons & ~e.buttons);
        break;
      case PadCommand::kLeftStick:
        d.in.lh = e.value[0];
        d.in.lv = e.value[1];
        break;
      case PadCommand::kRightStick:
        d.in.rh = e.value[0];
        d.in.rv = e.value[1];
        break;
      case PadCommand::kAccel:
        // Only a reel 1 controller takes the X value; for the other kinds accelX keeps what it
        // had.
        if (e.kind == PadKind::kReel1) {
          d.in.accelX = e.value[0];
        }
        d.in.accelY = e.value[1];
        d.in.accelZ = e.value[2];
        break;
      case PadCommand::kTilt:
        d.in.tiltX = e.value[0];
        d.in.tiltY = e.value[1];
        break;
      case PadCommand::kReel:
        d.in.reel = e.value[0];
        break;
      case PadCommand::kMode:
        // The mode switch on the pad itself: it acts without a request or delay. Setting the mode
        // the pad already has keeps its alignment and motors.
        if (d.present && d.kind == PadKind::kAnalog && d.analog != e.flag) {
          d.analog = e.flag;
          d.aligned = false;
          SetMotors(e.port, e.slot, d, 0, 0);
        }
        break;
      case PadCommand::kMultitap:
        ports[e.port].multitap = e.flag;
        break;
      case PadCommand::kFailMode:
        d.failMode = e.count;
        break;
      case PadCommand::kFailAlign:
        d.failAlign = e.count;
        break;
    }
  }

  void ApplyEventsUpTo(uint64_t b) {
    // Stops at the first later event, so the events must be sorted by blank. Those of the same
    // blank apply in script order.
    while (next < script.events.size() && script.events[next].blank <= b) {
      Apply(script.events[next]);
      ++next;
    }
  }

  // Brings the devices up to the clock's blank.
  void Advance(Pads& pads) {
    if (advancing) {
      return;
    }
    // OnBlank may call back into methods such as Connect that advance too. Without the flag, such
    // a call would start the next blank before this one is done.
    advancing = true;
    AdvanceTo(pads, Clock::Blanks());
    advancing = false;
  }

  void AdvanceTo(Pads& pads, uint64_t now) {
    // Skipped blanks are not made up for here: device timers do not tick, all events due so far
    // apply together, and the live source is called once.
    if (!started || now < blank) {
      // First use, or the clock was reset: start from here.
      started = true;
      blank = now;
      ApplyEventsUpTo(now);
      if (live != nullptr) {
        live->OnBlank(now, pads);
      }
      return;
    }
    // A clock that jumped by 5 gives five full steps, so no countdown or OnBlank call is lost.
    // Timers tick before events: with a find time of 2, a pad connected at blank 10 is still being
    // found at 11 and answers at 12.
    while (blank < now) {
      ++blank;
      for (int port = 0; port < kPadPorts; ++port) {
        for (int slot = 0; slot < kPadSlots; ++slot) {
          TickDevice(port, slot, ports[port].dev[slot]);
        }
      }
      ApplyEventsUpTo(blank);
      if (live != nullptr) {
        live->OnBlank(blank, pads);
      }
    }
  }

  int State(int port, int slot) {
    // The checks run from the outside in: a closed port hides its device, finding hides a pending
    // request, and only an idle device shows as found or stable.
    if (!ValidTarget(port, slot) || !ports[port].open[slot]) {
      return kPadDisconnected;
    }
    Device* d = Reach(port, slot);
    // An open slot above 0 becomes unreachable when its multitap is switched off, though its open
    // flag stays set.
    if (d == nullptr || !d->present) {
      return kPadDisconnected;
    }
    if (d->findLeft > 0) {
      return kPadFinding;
    }
    if (d->request != Request::kNone) {
      return kPadBusy;
    }
    return d->kind == PadKind::kDigital ? kPadFound : kPadStable;
  }

  // The device when it can be asked anything (found, busy or stable).
  Device* Answering(int port, int slot) {
    int s = State(port, slot);
    // A busy device still answers, so reading goes on while a mode or alignment request is
    // pending.
    if (s == kPadFound || s == kPadBusy || s == kPadStable) {
      return Reach(port, slot);
    }
    return nullptr;
  }
};

const char* PadKindName(PadKind kind) {
  switch (kind) {
    case PadKind::kDigital:
      return "digital";
    case PadKind::kAnalog:
      return "analog";
    case PadKind::kReel1:
      return "reel1";
    case PadKind::kReel2:
      return "reel2";
  }
  return "?";
}

PadInputs NeutralPadInputs(PadKind kind) {
  PadInputs in;
  // The reel 2 report keeps four bits each of accelY and accelZ, so 8 lies in the middle of 0..15.
  // It does not carry accelX.
  if (kind == PadKind::kReel2) {
    in.accelX = 0;
    in.accelY = 8;
    in.accelZ = 8;
  }
  return in;
}

Pads& Pads::Instance() {
  // Created on first use and not deleted, so it stays usable while other static objects are
  // destroyed at exit.
  static Pads* pads = new Pads();
  return *pads;
}

Pads::Pads() : m_impl(new Impl()) { m_impl->PowerOn(); }

void Pads::Reset() { m_impl->PowerOn(); }

int Pads::Init() {
  m_impl->initialised = true;
  return 1;
}

int Pads::End() {
  // Closes the slots but leaves controllers plugged in, so a new Init and PortOpen find them as
  // they were.
  for (Port& p : m_impl->ports) {
    std::fill(std::begin(p.open), std::end(p.open), false);
  }
  m_impl->initialised = false;
  return 1;
}

int Pads::PortOpen(int port, int slot) {
  // Advance first, so that a multitap event due at this blank counts for the checks below.
  m_impl->Advance(*this);
  if (!m_impl->initialised || !ValidTarget(port, slot) || m_impl->ports[port].open[slot]) {
    return 0;
  }
  if (slot > 0 && !m_impl->ports[port].multitap) {
    return 0;
  }
  m_impl->ports[port].open[slot] = true;
  return 1;
}

int Pads::PortClose(int port, int slot) {
  m_impl->Advance(*this);
  if (!ValidTarget(port, slot) || !m_impl->ports[port].open[slot]) {
    return 0;
  }
  m_impl->ports[port].open[slot] = false;
  return 1;
}

int Pads::GetState(int port, int slot) {
  m_impl->Advance(*this);
  return m_impl->State(port, slot);
}

int Pads::GetReqState(int port, int slot) {
  m_impl->Advance(*this);
  // Uses Reach rather than State, so the result of a request can be asked for even when the port
  // is closed. An absent device reports complete, which keeps a caller from waiting on it.
  Device* d = m_impl->Reach(port, slot);
  if (d == nullptr || !d->present) {
    return kPadRequestComplete;
  }
  return d->request != Request::kNone ? kPadRequestBusy : d->requestState;
}

int Pads::BuildReport(PadKind kind, bool analogMode, const PadInputs& in, uint8_t* out) {
  // Clears the full report, so bytes the chosen kind does not fill are zero even beyond the
  // returned length.
  std::memset(out, 0, kPadReportBytes);
  uint16_t buttons = in.buttons;
  uint8_t mode = kPadModeByteDigital;
  switch (kind) {
    case PadKind::kDigital:
      break;
    case PadKind::kAnalog:
      if (analogMode) {
        mode = kPadModeByteAnalog;
        out[4] = in.rh;
        out[5] = in.rv;
        out[6] = in.lh;
        out[7] = in.lv;
      }
      break;
    case PadKind::kReel1:
      mode = kPadModeByteReel1;
      out[4] = in.rh;
      out[5] = in.rv;
      out[6] = in.lh;
      out[7] = in.lv;
      out[8] = in.accelX;
      out[9] = in.accelY;
      out[10] = in.accelZ;
      out[11] = in.reel;
      break;
    case PadKind::kReel2: {
      mode = kPadModeByteAnalog;
      // Left and right held together identify the device.
      buttons = static_cast<uint16_t>(buttons | kPadLeft | kPadRight);
      // Packs seven values into 32 bits, high bits first: four of 5 bits (stick X and Y, tilt X
      // and Y), then three of 4 bits. Stick values lose their low three bits. With both stick
      // values at 128, lh is 0x80 and lv is 16, so out[4] is 0x80 | 4 = 0x84 and the low two bits
      // of lv leave the top of out[5] zero.
      unsigned lh = in.lh & 0xF8u;
      unsigned lv = (in.lv >> 3) & 0x1Fu;
      unsigned tx = in.tiltX & 0x1Fu;
      unsigned ty = in.tiltY & 0x1Fu;
      out[4] = static_cast<uint8_t>(lh | (lv >> 2));
      out[5] = static_cast<uint8_t>(((lv & 3u) << 6) | (tx << 1) | (ty >> 4));
      out[6] = static_cast<uint8_t>(((ty & 0x0Fu) << 4) | (in.accelY & 0x0Fu));
      out[7] = static_cast<uint8_t>(((in.accelZ & 0x0Fu) << 4) | (in.reel & 0x0Fu));
      break;
    }
  }
  out[0] = 0;
  out[1] = mode;
  // A pressed button is a 0 bit in the report, so no buttons gives 0xFFFF. The high byte goes
  // first.
  uint16_t low = static_cast<uint16_t>(~buttons);
  out[2] = static_cast<uint8_t>(low >> 8);
  out[3] = static_cast<uint8_t>(low & 0xFF);
  // The low four bits of the mode byte count the 16-bit units after the two header bytes: a value
  // of 3 gives 2 + 2 * 3 = 8 bytes.
  return 2 + 2 * (mode & 0x0F);
}

int Pads::Read(int port, int slot, uint8_t* out) {
  m_impl->Advance(*this);
  Device* d = m_impl->Answering(port, slot);
  // On 0 the caller's buffer is left untouched, so old report data may still be in it.
  if (d == nullptr || out == nullptr) {
    return 0;
  }
  ++d->reads;
  return BuildReport(d->kind, d->analog, d->in, out);
}

int Pads::InfoMode(int port, int slot, int term, int index) {
  m_impl->Advance(*this);
  Device* d = m_impl->Answering(port, slot);
  if (d == nullptr) {
    return 0;
  }
  // Each kind sets its current id and the list of ids it can take. An analog pad alone has two,
  // and its current one follows the mode.
  int current = kPadIdDigital;
  int modes[2] = {kPadIdDigital, 0};
  int count = 1;
  switch (d->kind) {
    case PadKind::kDigital:
      break;
    case PadKind::kAnalog:
      current = d->analog ? kPadIdAnalog : kPadIdDigital;
      modes[1] = kPadIdAnalog;
      count = 2;
      break;
    case PadKind::kReel1:
      current = kPadIdReel1;
      modes[0] = kPadIdReel1;
      break;
    case PadKind::kReel2:
      current = kPadIdAnalog;
      modes[0] = kPadIdAnalog;
      break;
  }
  switch (term) {
    case kPadModeCurrentId:
      return current;
    case kPadModeExtendedId:
      return d->kind == PadKind::kReel1 ? kPadExtIdReel1 : 0;
    case kPadModeCurrentIndex:
      return d->kind == PadKind::kAnalog && d->analog ? 1 : 0;
    case kPadModeTable:
      // Index -1 asks for the length of the table; other indexes outside it give 0.
      if (index == -1) {
        return count;
      }
      return index >= 0 && index < count ? modes[index] : 0;
    default:
      return 0;
  }
}

int Pads::InfoAct(int port, int slot, int actuator, int term) {
  m_impl->Advance(*this);
  Device* d = m_impl->Answering(port, slot);
  if (d == nullptr || !HasActuators(d->kind)) {
    return 0;
  }
  // Actuator -1 asks how many there are: 0 is the small on/off motor and 1 the big one with a
  // power value.
  if (actuator == -1) {
    return 2;
  }
  if (actuator != 0 && actuator != 1) {
    return 0;
  }
  switch (term) {
    case 0:
      return actuator == 0 ? 1 : 2;  // on/off, or power
    case 1:
      return actuator == 0 ? 1 : 0;
    case 2:
      return actuator == 0 ? 1 : 8;  // data bits
    case 3:
      return actuator == 0 ? 50 : 100;
    default:
      return 0;
  }
}

int Pads::SetMainMode(int port, int slot, int mode, int lock) {
  m_impl->Advance(*this);
  // Needing the stable state also refuses a second request while one is pending, and digital pads,
  // which do not get beyond found.
  if (m_impl->State(port, slot) != kPadStable || (mode != 0 && mode != 1) || (lock != 2 && lock != 3)) {
    return 0;
  }
  Device& d = *m_impl->Reach(port, slot);
  // A reel 2 controller accepts the request although its mode cannot change; on success it still
  // loses its alignment and its motors stop.
  if (d.kind != PadKind::kAnalog && d.kind != PadKind::kReel2) {
    return 0;
  }
  d.request = Request::kMode;
  d.requestLeft = m_impl->requestBlanks;
  d.requestAnalog = mode == 1;
  ++d.modeRequests;
  return 1;
}

int Pads::SetActAlign(int port, int slot, const uint8_t* align) {
  m_impl->Advance(*this);
  if (align == nullptr || m_impl->State(port, slot) != kPadStable) {
    return 0;
  }
  Device& d = *m_impl->Reach(port, slot);
  if (!HasActuators(d.kind)) {
    return 0;
  }
  std::memcpy(d.align, align, kPadActBytes);
  // The new table is stored at once but has no effect until the request succeeds. Motor commands
  // sent before then are accepted and set both motors to 0.
  d.aligned = false;
  d.request = Request::kAlign;
  d.requestLeft = m_impl->requestBlanks;
  ++d.alignRequests;
  return 1;
}

int Pads::SetActDirect(int port, int slot, const uint8_t* data) {
  m_impl->Advance(*this);
  if (data == nullptr) {
    return 0;
  }
  PadActCommand c;
  c.blank = Clock::Blanks();
  c.port = port;
  c.slot = slot;
  std::memcpy(c.data, data, kPadActBytes);
  Device* d = m_impl->Answering(port, slot);
  // Accepted means that a device with motors answered, not that a motor turns: without an
  // alignment both values stay 0.
  if (d != nullptr && HasActuators(d->kind)) {
    c.accepted = true;
    uint8_t small = 0;
    uint8_t big = 0;
    if (d->aligned) {
      // With align {0, 1, 0xFF, ...} and data {5, 0x80, ...}, small becomes 1 and big 0x80. If two
      // entries name the same actuator, the later byte wins.
      for (int i = 0; i < kPadActBytes; ++i) {
        if (d->align[i] == 0) {
          small = data[i] != 0 ? 1 : 0;
        } else if (d->align[i] == 1) {
          big = data[i];
        }
      }
    }
    m_impl->SetMotors(port, slot, *d, small, big);
    c.small = d->small;
    c.big = d->big;
  }
  // Refused commands are recorded too, so the record shows each command that had data.
  m_impl->record.push_back(c);
  return c.accepted ? 1 : 0;
}

bool Pads::LoadScript(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) {
      *error = path + ": cannot open the pad script";
    }
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    if (error != nullptr) {
      *error = path + ": cannot read the pad script";
    }
    return false;
  }
  return LoadScriptText(text.str(), path, error);
}

bool Pads::LoadScriptText(std::string_view text, std::string_view name, std::string* error) {
  PadScript script;
  // Parsed into a local script, so a parse error leaves the running script and the plugged-in
  // devices as they were.
  if (!ParsePadScript(text, name, &script, error)) {
    return false;
  }
  UseScript(script);
  return true;
}

void Pads::UseScript(const PadScript& script) {
  Impl& m = *m_impl;
  // Finish the blanks up to now under the old script, so that m.blank is current when the new
  // events are applied below.
  m.Advance(*this);
  for (int port = 0; port < kPadPorts; ++port) {
    for (int slot = 0; slot < kPadSlots; ++slot) {
      // Unplugs the default pads as well: a script starts with empty ports and must connect what
      // it needs. Ports the engine has opened stay open.
      m.DisconnectDevice(port, slot);
    }
    m.ports[port].multitap = false;
  }
  m.script = script;
  m.next = 0;
  // Events of blanks already passed apply now.
  m.ApplyEventsUpTo(m.blank);
}

PadPlay Pads::ScriptPlay() const { return m_impl->script.play; }

// Does not advance, so the source gets its first OnBlank when the next blank is processed. Only
// the pointer is kept, so the source must outlive its use here; null removes it.
void Pads::SetLiveSource(PadLiveSource* source) { m_impl->live = source; }

void Pads::Connect(int port, int slot, PadKind kind, bool analogMode) {
  if (ValidTarget(port, slot)) {
    m_impl->Advance(*this);
    m_impl->ConnectDevice(port, slot, kind, analogMode);
  }
}

void Pads::Disconnect(int port, int slot) {
  if (ValidTarget(port, slot)) {
    m_impl->Advance(*this);
    m_impl->DisconnectDevice(port, slot);
  }
}

void Pads::SetMultitap(int port, bool on) {
  if (port >= 0 && port < kPadPorts) {
    m_impl->Advance(*this);
    m_impl->ports[port].multitap = on;
  }
}

void Pads::SetInputs(int port, int slot, const PadInputs& inputs) {
  if (ValidTarget(port, slot)) {
    // Replaces the inputs as a whole without advancing, so a live source can push them from inside
    // OnBlank. Set them after connecting, since a connect resets them to neutral.
    m_impl->ports[port].dev[slot].in = inputs;
  }
}

PadInputs Pads::Inputs(int port, int slot) const {
  return ValidTarget(port, slot) ? m_impl->ports[port].dev[slot].in : PadInputs();
}

void Pads::SetMode(int port, int slot, bool analog) {
  if (!ValidTarget(port, slot)) {
    return;
  }
  m_impl->Advance(*this);
  // Goes through the same event as a script's mode line, so both ways lose the alignment and stop
  // the motors alike. The range check above keeps the casts to 8 bits exact.
  PadEvent e;
  e.port = static_cast<uint8_t>(port);
  e.slot = static_cast<uint8_t>(slot);
  e.command = PadCommand::kMode;
  e.flag = analog;
  m_impl->Apply(e);
}

void Pads::FailModeRequests(int port, int slot, int count) {
  if (ValidTarget(port, slot)) {
    // The count sits in the device, so it must be set after the controller is connected; a replug
    // clears it.
    m_impl->ports[port].dev[slot].failMode = count < 0 ? -1 : count;
  }
}

void Pads::FailAlignRequests(int port, int slot, int count) {
  if (ValidTarget(port, slot)) {
    m_impl->ports[port].dev[slot].failAlign = count < 0 ? -1 : count;
  }
}

void Pads::SetTimings(int findBlanks, int requestBlanks) {
  // At least one blank each, so a caller sees the finding and busy states. Countdowns already
  // running keep their old length.
  m_impl->findBlanks = std::max(1, findBlanks);
  m_impl->requestBlanks = std::max(1, requestBlanks);
}

bool Pads::IsConnected(int port, int slot) const {
  // This and the queries below do not advance the devices: they show the state as of the last
  // processed blank.
  return ValidTarget(port, slot) && m_impl->ports[port].dev[slot].present;
}

PadKind Pads::Kind(int port, int slot) const {
  // An empty slot also gives kAnalog, so ask IsConnected to tell the two apart.
  return IsConnected(port, slot) ? m_impl->ports[port].dev[slot].kind : PadKind::kAnalog;
}

bool Pads::IsPortOpen(int port, int slot) const { return ValidTarget(port, slot) && m_impl->ports[port].open[slot]; }

bool Pads::IsAnalogMode(int port, int slot) const {
  return ValidTarget(port, slot) && m_impl->ports[port].dev[slot].analog;
}

bool Pads::IsAligned(int port, int slot) const {
  return ValidTarget(port, slot) && m_impl->ports[port].dev[slot].aligned;
}

int Pads::ModeRequestCount(int port, int slot) const {
  return ValidTarget(port, slot) ? m_impl->ports[port].dev[slot].modeRequests : 0;
}

int Pads::AlignRequestCount(int port, int slot) const {
  return ValidTarget(port, slot) ? m_impl->ports[port].dev[slot].alignRequests : 0;
}

uint64_t Pads::ReadCount(int port, int slot) const {
  return ValidTarget(port, slot) ? m_impl->ports[port].dev[slot].reads : 0;
}

uint8_t Pads::SmallMotor(int port, int slot) const {
  return ValidTarget(port, slot) ? m_impl->ports[port].dev[slot].small : 0;
}

uint8_t Pads::BigMotor(int port, int slot) const {
  return ValidTarget(port, slot) ? m_impl->ports[port].dev[slot].big : 0;
}

const std::vector<PadActCommand>& Pads::ActRecord() const { return m_impl->record; }

// Nothing else but a reset empties the record, so it grows with each command in a long session.
void Pads::ClearActRecord() { m_impl->record.clear(); }

std::string Pads::ActRecordText() const {
  std::string text;
  char line[160];
  for (const PadActCommand& c : m_impl->record) {
    // One line per command, with the raw bytes next to the motor values they led to, so a wrong
    // alignment can be told from wrong data.
    std::snprintf(line, sizeof line, "blank %llu port %d slot %d act %02X %02X %02X %02X %02X %02X small %u big %u%s\n",
                  static_cast<unsigned long long>(c.blank), c.port, c.slot, c.data[0], c.data[1], c.data[2], c.data[3],
                  c.data[4], c.data[5], static_cast<unsigned>(c.small), static_cast<unsigned>(c.big),
                  c.accepted ? "" : " refused");
    text += line;
  }
  return text;
}

}  // namespace platform
