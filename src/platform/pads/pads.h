#pragma once
// The pad layer: what the engine calls of the console's pad library with the
// multitap, answered by a stand-in that models the devices plugged into the
// two ports (docs/pads.md).
//
// Every call answers as the engine's negotiation expects: pad states
// (disconnected, finding, found, busy, stable), mode ids, actuator queries,
// mode and actuator-alignment requests that take a few blanks and then
// complete or fail, and reads in the console's report layout (status byte,
// mode byte, active-low buttons, sticks, the reel controllers' extra bytes).
// Every actuator command is recorded with the blank it was sent on.
//
// Time is the platform clock's blank count: each call first brings the
// devices up to Clock::Blanks() (script events of those blanks, request and
// detection countdowns, the live source). So a scripted run depends only on
// its script.
//
// Devices:
// - kDigital: a digital-only pad. Found (state 2), id 4, mode byte 0x41, no
//   actuators, no mode requests.
// - kAnalog: an analog pad with two motors. Stable (state 6); powers up in
//   digital mode (id 4, 0x41) unless connected in analog mode (id 7, 0x73);
//   takes mode and alignment requests.
// - kReel1: the first fishing-reel controller. Stable, id 0xE with extended id
//   0x100, mode byte 0xE5, two motors; sticks in bytes 4-7, three raw
//   acceleration bytes 8-10, the raw reel byte 11. It has one mode.
// - kReel2: the second fishing-reel controller. Stable, id 7, mode byte 0x73,
//   two motors; it identifies itself by reporting left and right held, and
//   packs a 5-bit stick, two 5-bit tilts, two 4-bit accelerations and a 4-bit
//   reel speed into bytes 4-7. It accepts mode requests and stays as it is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr int kPadPorts = 2;
constexpr int kPadSlots = 4;  // multitap slots; slot 0 without a multitap
constexpr int kPadReportBytes = 32;
constexpr int kPadActBytes = 6;

// Pad states.
enum PadState : int {
  kPadDisconnected = 0,
  kPadFinding = 1,
  kPadFound = 2,  // a pad that takes no commands: read it as it is
  kPadBusy = 5,   // a mode or actuator request is running
  kPadStable = 6,
  kPadError = 7,
};

// State of the last mode or actuator request of a pad.
enum PadRequestState : int {
  kPadRequestComplete = 0,
  kPadRequestFailed = 1,
  kPadRequestBusy = 2,
};

// What InfoMode answers.
enum PadModeTerm : int {
  kPadModeCurrentId = 1,
  kPadModeExtendedId = 2,
  kPadModeCurrentIndex = 3,
  kPadModeTable = 4,  // index -1: number of modes; index i: id of mode i
};

// Mode ids (the high nibble of the mode byte) and the extended id.
constexpr int kPadIdDigital = 4;
constexpr int kPadIdAnalog = 7;
constexpr int kPadIdReel1 = 0xE;
constexpr int kPadExtIdReel1 = 0x100;

// Mode bytes of the reports.
constexpr uint8_t kPadModeByteDigital = 0x41;
constexpr uint8_t kPadModeByteAnalog = 0x73;
constexpr uint8_t kPadModeByteReel1 = 0xE5;

// Button bits, 1 while held (the report carries them inverted).
enum PadButton : uint16_t {
  kPadL2 = 0x0001,
  kPadR2 = 0x0002,
  kPadL1 = 0x0004,
  kPadR1 = 0x0008,
  kPadTriangle = 0x0010,
  kPadCircle = 0x0020,
  kPadCross = 0x0040,
  kPadSquare = 0x0080,
  kPadSelect = 0x0100,
  kPadL3 = 0x0200,
  kPadR3 = 0x0400,
  kPadStart = 0x0800,
  kPadUp = 0x1000,
  kPadRight = 0x2000,
  kPadDown = 0x4000,
  kPadLeft = 0x8000,
};

// Button name ("cross", "l1", ...) to bit; 0 for an unknown name.
uint16_t PadButtonFromName(std::string_view name);

enum class PadKind : uint8_t { kDigital, kAnalog, kReel1, kReel2 };
// "digital", "analog", "reel1", "reel2".
const char* PadKindName(PadKind kind);

// What a player does to one device.
struct PadInputs {
  uint16_t buttons = 0;                            // held buttons, PadButton bits
  uint8_t rh = 128, rv = 128, lh = 128, lv = 128;  // sticks, 0..255, centre 128
  // Reel controllers. Reel 1: raw acceleration bytes (128 = none) and the raw
  // reel byte. Reel 2: 4-bit accelerations (8 = none; X unused), 5-bit tilts
  // and a 4-bit reel speed.
  uint8_t accelX = 128, accelY = 128, accelZ = 128;
  uint8_t tiltX = 0, tiltY = 0;
  uint8_t reel = 0;
};

// Neutral inputs for a device kind.
PadInputs NeutralPadInputs(PadKind kind);

// One actuator command as the engine sent it.
struct PadActCommand {
  uint64_t blank = 0;
  int port = 0;
  int slot = 0;
  uint8_t data[kPadActBytes] = {};
  bool accepted = false;
  // The motors after the command: the small one on (1) or off, the big one's
  // power. Without an actuator alignment no byte reaches a motor.
  uint8_t small = 0;
  uint8_t big = 0;
};

class Pads;

// Live input (the window): told of every blank before the pads are read, so
// it can push its current inputs with Pads::SetInputs.
class PadLiveSource {
 public:
  virtual ~PadLiveSource() = default;
  virtual void OnBlank(uint64_t blank, Pads& pads) = 0;
  // The motors of a port changed (live rumble).
  virtual void OnMotors(int port, int slot, uint8_t small, uint8_t big) = 0;
};

struct PadScript;
enum class PadPlay : uint8_t;

class Pads {
 public:
  // The one pad layer. Never destroyed, so controllers closed by static
  // destructors at exit can still call it.
  static Pads& Instance();

  // Power-on: no script and no live source; an analog pad (in digital mode)
  // on slot 0 of both ports, no multitap, all ports closed, empty record,
  // default timings, not initialised.
  void Reset();

  // ---- the pad library, as the engine calls it
  // Start and end of the library: End closes every port.
  int Init();
  int End();
  // Opens a port and slot for reading: 1, or 0 (not initialised, port or
  // slot out of range, already open, a slot above 0 without a multitap).
  int PortOpen(int port, int slot);
  // 1, or 0 when the port and slot were not open.
  int PortClose(int port, int slot);
  // A PadState; disconnected for a port that is not open.
  int GetState(int port, int slot);
  // A PadRequestState for the pad's last request.
  int GetReqState(int port, int slot);
  // Copies the current report (kPadReportBytes bytes) to `out`: the number of
  // data bytes (mode byte's words × 2 + 2), or 0 when there is no pad to read
  // (then `out` is left alone).
  int Read(int port, int slot, uint8_t* out);
  // Mode ids by PadModeTerm; 0 when no pad can be asked (disconnected,
  // finding) or the term or index is unknown.
  int InfoMode(int port, int slot, int term, int index);
  // actuator -1: the number of actuators. Actuator 0 (small) or 1 (big):
  // term 0 its function (1 on/off, 2 power), 1 its sub-function, 2 its data
  // length in bits, 3 its current draw. 0 otherwise.
  int InfoAct(int port, int slot, int actuator, int term);
  // Mode request: mode 0 digital, 1 analog; lock 2 unlocked, 3 locked.
  // 1 when accepted (the pad turns busy), 0 when refused.
  int SetMainMode(int port, int slot, int mode, int lock);
  // Actuator alignment request: byte i of a later command drives actuator
  // align[i] (0 small, 1 big, 0xFF none). 1 when accepted, 0 when refused.
  int SetActAlign(int port, int slot, const uint8_t* align);
  // Actuator values; recorded whether accepted or not. 1 when accepted (a pad
  // with actuators that is found, busy or stable), 0 otherwise.
  int SetActDirect(int port, int slot, const uint8_t* data);

  // ---- scripted input (docs/pads.md)
  // Loads a pad script file and uses it from now on: the ports start empty
  // and the script's events apply at their blanks. On failure nothing
  // changes and *error says "FILE:LINE: what" (or why the file could not be
  // read).
  bool LoadScript(const std::string& path, std::string* error);
  // The same from text; `name` stands for the file name in messages.
  bool LoadScriptText(std::string_view text, std::string_view name, std::string* error);
  // Uses an already parsed script.
  void UseScript(const PadScript& script);
  // Who played the script in use (its 'play' line); kTour without one.
  PadPlay ScriptPlay() const;

  // ---- live input (the window)
  // Null for none. Not owned.
  void SetLiveSource(PadLiveSource* source);

  // ---- direct control (tests and live input); apply at once
  void Connect(int port, int slot, PadKind kind, bool analogMode = false);
  void Disconnect(int port, int slot);
  void SetMultitap(int port, bool on);
  void SetInputs(int port, int slot, const PadInputs& inputs);
  PadInputs Inputs(int port, int slot) const;
  // The pad itself switches mode (its mode button): analog pads only.
  void SetMode(int port, int slot, bool analog);
  // The next `count` mode / alignment requests of a pad fail; -1: all.
  void FailModeRequests(int port, int slot, int count);
  void FailAlignRequests(int port, int slot, int count);
  // Blanks a newly connected pad is being found (default 2) and a request
  // runs (default 2); at least 1 each.
  void SetTimings(int findBlanks, int requestBlanks);

  // ---- observation
  bool IsConnected(int port, int slot) const;
  // The connected device's kind (kAnalog when nothing is connected).
  PadKind Kind(int port, int slot) const;
  bool IsPortOpen(int port, int slot) const;
  bool IsAnalogMode(int port, int slot) const;
  bool IsAligned(int port, int slot) const;
  // Requests accepted so far.
  int ModeRequestCount(int port, int slot) const;
  int AlignRequestCount(int port, int slot) const;
  // Reads that delivered a report.
  uint64_t ReadCount(int port, int slot) const;
  uint8_t SmallMotor(int port, int slot) const;
  uint8_t BigMotor(int port, int slot) const;
  const std::vector<PadActCommand>& ActRecord() const;
  void ClearActRecord();
  // The record as text, one command a line:
  // "blank B port P slot S act XX XX XX XX XX XX small N big N[ refused]".
  std::string ActRecordText() const;

  // The report of a device with the given inputs, as Read delivers it.
  // Returns the data-byte count.
  static int BuildReport(PadKind kind, bool analogMode, const PadInputs& in, uint8_t* out);

  Pads(const Pads&) = delete;
  Pads& operator=(const Pads&) = delete;

 private:
  Pads();
  struct Impl;
  Impl* m_impl;
};

}  // namespace platform
