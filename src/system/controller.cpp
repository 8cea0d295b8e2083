/*
 * Turns raw pad reports into button masks and stick positions in two stages. UpdateAllController
 * steps the shared m_ct record of each opened port and slot through its set-up phases and, in
 * PHASE_READ, fills rdata; then Update or Update2Cycle on each Controller decodes its record.
 * Controllers opened on the same port and slot share one record, its phase and its data, and the
 * open count decides when the port is really opened and closed. Init has to run before any
 * Controller is opened, and UpdateAllController before the updates that should see the new sample.
 */
#include "system/controller.h"

#include <cstring>

#include "platform/pads/pads.h"

using platform::Pads;

Controller::CONTROLLER_t Controller::m_ct[Controller::kNumPort][Controller::kNumSlot];

namespace {

constexpr uint8_t kCentre = 128;
constexpr uint8_t kActAlign[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint32_t kLeftStickBits = 0xF000;
constexpr uint32_t kRightStickBits = 0x00F0;

// IsReadable turns away a sample with any other id, so a pad reporting an unlisted mode gives
// empty input even while it is being read.
bool IsKnownId(int id) {
  switch (id) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 0x100:
    case 0x300:
      return true;
    default:
      return false;
  }
}

bool IsStableOrFound(int state) { return state == platform::kPadStable || state == platform::kPadFound; }

// Stick-as-button bits of one axis: below -96 the first, 97 or more the
// second.
uint32_t AxisBits(uint8_t value, uint32_t low, uint32_t high) {
  int h = static_cast<int>(value) - 128;
  // The neutral band covers raw values 32 to 224: 31 gives -97 and sets `low`, 32 gives -96 and
  // sets nothing, 224 gives 96 and sets nothing, 225 gives 97 and sets `high`.
  if (h < -96) {
    return low;
  }
  if (h >= 97) {
    return high;
  }
  return 0;
}

// A request was sent (or refused) once more; after too many the record reads
// the pad as it is.
bool GiveUp(Controller::CONTROLLER_t& ct) {
  // The count goes up before the request is sent, so refused requests use up tries too. Five calls
  // let a request through and the sixth switches to PHASE_READ.
  if (ct.m_nRequestTries >= Controller::kMaxRequestTries) {
    ct.m_nTransActAlign = Controller::PHASE_READ;
    return true;
  }
  ++ct.m_nRequestTries;
  return false;
}

// Runs one phase step and never waits: a request goes out on one blank and its answer is polled on
// later ones. Entering PHASE_READ does not read yet; the first report is taken on the next step.
void StepRecord(uint8_t port, uint8_t slot) {
  Pads& pads = Pads::Instance();
  Controller::CONTROLLER_t& ct = Controller::m_ct[port][slot];

  ct.m_nState = pads.GetState(port, slot);
  if (ct.m_nState == platform::kPadDisconnected) {
    // Unplugged: negotiate from the start when it comes back, since a pad
    // plugged in again has lost its mode and actuator alignment.
    ct.m_nTransActAlign = Controller::PHASE_SET_ACT_ALIGN;
    ct.m_nRequestTries = 0;
    ct.m_nID = 0;
    Controller::ClearData(port, slot);
    return;
  }
  int id = pads.InfoMode(port, slot, platform::kPadModeCurrentId, 0);
  if (id == 0) {
    return;  // no answer this blank: keep the last data and phase
  }
  ct.m_nID = id;
  // A positive extended id replaces the current one, so the analog test, the 0x100 test and
  // IsKnownId all see the extended id.
  int ext = pads.InfoMode(port, slot, platform::kPadModeExtendedId, 0);
  if (ext > 0) {
    ct.m_nID = ext;
  }

  bool stable = ct.m_nState == platform::kPadStable;
  bool found = ct.m_nState == platform::kPadFound;
  switch (ct.m_nTransActAlign) {
    case Controller::PHASE_SET_ACT_ALIGN:
      // A pad in the found state, or one for which InfoAct gives 0, goes straight to reading
      // without an alignment request.
      if (found || pads.InfoAct(port, slot, -1, 0) == 0) {
        ct.m_nTransActAlign = Controller::PHASE_READ;
      } else if (stable && !GiveUp(ct)) {
        if (pads.SetActAlign(port, slot, ct.act_align) == 1) {
          ct.m_nTransActAlign = Controller::PHASE_WAIT_ACT_ALIGN;
        }
      }
      break;
    case Controller::PHASE_WAIT_ACT_ALIGN: {
      int req = pads.GetReqState(port, slot);
      if (req == platform::kPadRequestFailed) {
        // A failed request goes back to be sent again without clearing the try count, which is
        // what bounds the loop between these two phases.
        ct.m_nTransActAlign = Controller::PHASE_SET_ACT_ALIGN;
      } else if (req == platform::kPadRequestComplete) {
        ct.m_nRequestTries = 0;
        ct.m_nTransActAlign = Controller::PHASE_SETTLE;
      }
      break;
    }
    case Controller::PHASE_SETTLE:
      if (ct.m_nState != platform::kPadBusy) {
        ct.m_nTransActAlign = Controller::PHASE_READ;
      }
      break;
    case Controller::PHASE_READ:
      if (stable || found) {
        ct.m_bEnableData = pads.Read(port, slot, ct.rdata) > 0 ? 1 : 0;
      } else {
        // The try count is kept here. A pad that was already given up on thus returns to reading
        // at its next stable step instead of going through five more requests.
        ct.m_nTransActAlign = Controller::PHASE_SET_ACT_ALIGN;
      }
      break;
    case Controller::PHASE_SET_ANALOG:
    case Controller::PHASE_SET_DIGITAL: {
      bool analog = ct.m_nTransActAlign == Controller::PHASE_SET_ANALOG;
      if (found || (analog && stable && ct.m_nID == 0x100) || pads.InfoAct(port, slot, -1, 0) == 0) {
        ct.m_nTransActAlign = Controller::PHASE_READ;
      } else if (stable && !GiveUp(ct)) {
        // If the request is not accepted the phase stays as it is, and the next step tries again
        // until GiveUp ends it.
        if (pads.SetMainMode(port, slot, analog ? 1 : 0, 2) == 1) {
          ct.m_nTransActAlign = analog ? Controller::PHASE_WAIT_ANALOG : Controller::PHASE_WAIT_DIGITAL;
        }
      }
      break;
    }
    case Controller::PHASE_WAIT_ANALOG:
    case Controller::PHASE_WAIT_DIGITAL: {
      int req = pads.GetReqState(port, slot);
      if (req == platform::kPadRequestFailed) {
        ct.m_nTransActAlign = ct.m_nTransActAlign == Controller::PHASE_WAIT_ANALOG ? Controller::PHASE_SET_ANALOG
                                                                                   : Controller::PHASE_SET_DIGITAL;
      } else if (req == platform::kPadRequestComplete) {
        // Alignment is sent again after a mode change, and clearing the count gives it a full set
        // of tries of its own.
        ct.m_nRequestTries = 0;
        ct.m_nTransActAlign = Controller::PHASE_SET_ACT_ALIGN;
      }
      break;
    }
    default:
      ct.m_nTransActAlign = Controller::PHASE_SET_ACT_ALIGN;
      break;
  }

  // Outside PHASE_READ the record holds no valid sample, so its controllers report nothing pressed
  // during negotiation. This also drops the last report on the step that leaves PHASE_READ.
  if (ct.m_nTransActAlign != Controller::PHASE_READ) {
    Controller::ClearData(port, slot);
  }
}

}  // namespace

// ---- records

void Controller::Init() {
  // Open counts go to 0 without closing a port, so a Controller still bound at this point would
  // find its record no longer stepped.
  for (auto& row : m_ct) {
    for (CONTROLLER_t& ct : row) {
      ct.m_nOpenCount = 0;
      ct.m_nState = 0;
      ct.m_nID = 0;
      ct.m_nOldID = 0;
      ct.m_bAnalog = 0;
      ct.m_bLockAnalog = 0;
      ct.m_nTransActAlign = PHASE_SET_ACT_ALIGN;
      ct.m_nCenterRH = ct.m_nCenterRV = ct.m_nCenterLH = ct.m_nCenterLV = kCentre;
      ct.m_bEnableData = 0;
      std::memset(ct.rdata, 0, sizeof ct.rdata);
      std::memcpy(ct.act_align, kActAlign, sizeof ct.act_align);
      ct.m_nRequestTries = 0;
    }
  }
}

// Open counts and ids stay, so bound controllers remain bound. A mode switch still in progress is
// dropped, since its phase is overwritten.
void Controller::Reset() {
  for (auto& row : m_ct) {
    for (CONTROLLER_t& ct : row) {
      ct.m_nTransActAlign = PHASE_SET_ACT_ALIGN;
      ct.m_nRequestTries = 0;
      ct.m_nCenterRH = ct.m_nCenterRV = ct.m_nCenterLH = ct.m_nCenterLV = kCentre;
    }
  }
}

void Controller::Exit() {}

void Controller::UpdateAllController() {
  for (uint8_t port = 0; port < kNumPort; ++port) {
    for (uint8_t slot = 0; slot < kNumSlot; ++slot) {
      // Records without a user are skipped, so their state and id keep the values of the last
      // step.
      if (m_ct[port][slot].m_nOpenCount > 0) {
        StepRecord(port, slot);
      }
    }
  }
}

void Controller::ClearData(uint8_t port, uint8_t slot) {
  if (port >= kNumPort || slot >= kNumSlot) {
    return;
  }
  m_ct[port][slot].m_bEnableData = 0;
  std::memset(m_ct[port][slot].rdata, 0, kDataSize);
}

// ---- one controller

Controller::Controller()
    : m_hDevice(0),
      m_nOldPressButton(0),
      m_nPressButton(0),
      m_nTriggerButton(0),
      m_nRepeatButton(0),
      m_nOldAnalogPressButton(0),
      m_nAnalogPressButton(0),
      m_nAnalogTriggerButton(0),
      m_nRepeatStartFrame(10),
      m_nRepeatIntervalFrame(3),
      m_bOpen(0),
      m_nPort(0),
      m_nSlot(0),
      m_nRH(kCentre),
      m_nRV(kCentre),
      m_nLH(kCentre),
      m_nLV(kCentre),
      m_bAnalogPressButton(0),
      m_nCenterWidth(110),
      m_analogPressButton(1),
      m_pRepeatFrame{},
      act_direct{},
      m_bIsExist2CycleData(0) {
  ClearBuffer();
  ClearActData();
  InitRepeatFrame();
}

Controller::~Controller() { Close(); }

bool Controller::Open(uint8_t port, uint8_t slot) {
  if (m_bOpen || port >= kNumPort || slot >= kNumSlot) {
    return false;
  }
  CONTROLLER_t& ct = m_ct[port][slot];
  // Only the first user opens the port and restarts the set-up. A later one joins the record in
  // its current phase, leaving the others' input undisturbed.
  if (ct.m_nOpenCount == 0) {
    if (Pads::Instance().PortOpen(port, slot) != 1) {
      return false;
    }
    // A fresh user: negotiate from the start, with no stale sample.
    ct.m_nTransActAlign = PHASE_SET_ACT_ALIGN;
    ct.m_nRequestTries = 0;
    ClearData(port, slot);
  }
  ++ct.m_nOpenCount;
  m_nPort = port;
  m_nSlot = slot;
  m_bOpen = 1;
  m_bIsExist2CycleData = 0;
  return true;
}

bool Controller::Close() {
  if (!m_bOpen) {
    return false;
  }
  CONTROLLER_t& ct = m_ct[m_nPort][m_nSlot];
  if (ct.m_nOpenCount == 1) {
    // If the port refuses to close, nothing has changed yet: the controller is still open and
    // counted, and Close can be called again.
    if (Pads::Instance().PortClose(m_nPort, m_nSlot) != 1) {
      return false;
    }
    ClearData(m_nPort, m_nSlot);
  }
  // The count can be 0 here if Init ran while this controller was open; without the test the
  // 16-bit count would wrap to 65535.
  if (ct.m_nOpenCount > 0) {
    --ct.m_nOpenCount;
  }
  m_bOpen = 0;
  m_nPort = 0;
  m_nSlot = 0;
  // A closed controller is never sampled again: it must not keep reporting
  // its last press.
  ClearBuffer();
  InitRepeatFrame();
  m_bIsExist2CycleData = 0;
  return true;
}

Controller::CONTROLLER_t* Controller::Record() const { return m_bOpen ? &m_ct[m_nPort][m_nSlot] : nullptr; }

// Asks the pad library directly, so the answer may be newer than the m_nState stored by the last
// step.
bool Controller::IsConnection() const { return m_bOpen && Pads::Instance().GetState(m_nPort, m_nSlot) > 0; }

// Only sets the phase; the requests are sent by later UpdateAllController calls. Input is empty
// until the switch and the alignment after it are done, for every controller sharing the record.
void Controller::EnableAnalog(bool on) {
  if (!m_bOpen) {
    return;
  }
  CONTROLLER_t& ct = m_ct[m_nPort][m_nSlot];
  ct.m_bAnalog = on ? 1 : 0;
  ct.m_nTransActAlign = on ? PHASE_SET_ANALOG : PHASE_SET_DIGITAL;
  ct.m_nRequestTries = 0;
}

bool Controller::IsEnableAnalog() const { return m_ct[m_nPort][m_nSlot].m_nID == kIdAnalog; }

void Controller::EnableAnalogPressButton(bool on, uint32_t mask) {
  m_bAnalogPressButton = on ? 1 : 0;
  m_analogPressButton = mask;
}

// The value is cut to 8 bits, so 256 becomes 0. With the start value of 10, an interval above 245
// puts the repeat mark beyond 255, where the counter stops, and a held button then fires only
// once.
void Controller::SetRepeatIntervalFrame(int frames) { m_nRepeatIntervalFrame = static_cast<uint8_t>(frames); }

void Controller::ClearBuffer() {
  // An unreadable pad must not keep its last trigger: the frame would see it
  // again and again.
  m_nPressButton = 0;
  m_nOldPressButton = 0;
  m_nTriggerButton = 0;
  m_nRepeatButton = 0;
  m_nAnalogPressButton = 0;
  m_nOldAnalogPressButton = 0;
  m_nAnalogTriggerButton = 0;
  // Port and slot are 0 while closed, so the index is valid even from the constructor. A
  // Controller constructed before Init takes centres of 0 from the zeroed table, not 128.
  const CONTROLLER_t& ct = m_ct[m_nPort][m_nSlot];
  m_nRH = ct.m_nCenterRH;
  m_nRV = ct.m_nCenterRV;
  m_nLH = ct.m_nCenterLH;
  m_nLV = ct.m_nCenterLV;
}

void Controller::ClearActData() { std::memset(act_direct, 0, sizeof act_direct); }

void Controller::InitRepeatFrame() { std::memset(m_pRepeatFrame, 0, sizeof m_pRepeatFrame); }

// The data flag matters because a cleared report is all zero bytes, which SampleButtons would
// decode as all sixteen buttons pressed.
bool Controller::IsReadable(const CONTROLLER_t& ct) {
  return IsStableOrFound(ct.m_nState) && IsKnownId(ct.m_nID) && ct.m_bEnableData != 0;
}

void Controller::SampleButtons(const CONTROLLER_t& ct) {
  m_nOldPressButton = m_nPressButton;
  // The report holds a 0 bit for a pressed button, hence the complement; the mask drops the upper
  // half that the complement sets. Bytes 0xFF and 0xBF give 0xFFBF, which becomes 0x0040.
  m_nPressButton = ~((static_cast<uint32_t>(ct.rdata[2]) << 8) | ct.rdata[3]) & 0xFFFFu;
}

void Controller::UpdateAnalogPressButton() {
  m_nOldAnalogPressButton = m_nAnalogPressButton;
  // ReadSticks runs at the end of an update, so the stick fields used here are those of the
  // previous sample.
  m_nAnalogPressButton = AxisBits(m_nLH, 0x8000, 0x2000) | AxisBits(m_nLV, 0x1000, 0x4000) |
                         AxisBits(m_nRH, 0x0080, 0x0020) | AxisBits(m_nRV, 0x0010, 0x0040);
  m_nAnalogTriggerButton = m_nAnalogPressButton & ~m_nOldAnalogPressButton;
  if (m_bAnalogPressButton) {
    uint32_t mask =
        ((m_analogPressButton & 1) ? kLeftStickBits : 0) | ((m_analogPressButton & 2) ? kRightStickBits : 0);
    // Stick bits join the press mask before triggers and repeats are worked out, so they behave
    // like real buttons there. They also reach the next sample's old mask, so a stick held over
    // gives one trigger.
    m_nPressButton |= m_nAnalogPressButton & mask;
  }
}

// Each counter is 0 while its button is up. With start 10 and interval 3, a press fires at once
// and leaves 4; ten frames later the counter reads 13 and fires again, leaving 11, and from then
// on it fires every third frame. Bits are only added to m_nRepeatButton, so the caller clears it
// first.
void Controller::UpdateRepeat() {
  unsigned start = m_nRepeatStartFrame;
  unsigned interval = m_nRepeatIntervalFrame;
  for (int bit = 0; bit < 16; ++bit) {
    uint8_t& counter = m_pRepeatFrame[bit];
    if ((m_nPressButton & (1u << bit)) == 0) {
      counter = 0;
      continue;
    }
    if (counter == 0) {
      m_nRepeatButton |= 1u << bit;
      counter = static_cast<uint8_t>(interval);
    } else if (counter >= start + interval) {
      // At or past the mark (the timings may have been shortened while the
      // button was held): repeat and count the interval again.
      m_nRepeatButton |= 1u << bit;
      counter = static_cast<uint8_t>(start);
    }
    // Stopping at 255 keeps the counter of a long hold from wrapping to 0, which would count as a
    // new press.
    if (counter < 0xFF) {
      ++counter;
    }
  }
}

void Controller::ReadSticks(const CONTROLLER_t& ct) {
  // In any mode but id 7 the sticks are set to centre, so bytes 4 to 7 of the report are never
  // taken for positions.
  if (IsEnableAnalog()) {
    m_nRH = ct.rdata[4];
    m_nRV = ct.rdata[5];
    m_nLH = ct.rdata[6];
    m_nLV = ct.rdata[7];
  } else {
    m_nRH = m_nRV = m_nLH = m_nLV = kCentre;
  }
}

// The order matters: the stick bits must be in the press mask before the trigger is derived, and
// the repeat needs the finished mask. An unreadable record also resets the repeat counters, so a
// button still held when the pad returns counts as newly pressed.
void Controller::Update() {
  m_nRepeatButton = 0;
  if (!m_bOpen) {
    return;
  }
  const CONTROLLER_t& ct = m_ct[m_nPort][m_nSlot];
  if (!IsReadable(ct)) {
    ClearBuffer();
    InitRepeatFrame();
    return;
  }
  SampleButtons(ct);
  UpdateAnalogPressButton();
  m_nTriggerButton = m_nPressButton & ~m_nOldPressButton;
  UpdateRepeat();
  ReadSticks(ct);
}

void Controller::Update2Cycle(bool second) {
  m_nRepeatButton = 0;
  if (!m_bOpen) {
    return;
  }
  const CONTROLLER_t& ct = m_ct[m_nPort][m_nSlot];
  if (!IsReadable(ct)) {
    ClearBuffer();
    InitRepeatFrame();
    return;
  }
  // Saved first because the trigger field is overwritten below, and a press seen only in the
  // earlier sample would be lost to the frame.
  uint32_t previousTrigger = m_nTriggerButton;
  SampleButtons(ct);
  UpdateAnalogPressButton();
  m_nTriggerButton = m_nPressButton & ~m_nOldPressButton;
  if (m_bIsExist2CycleData) {
    // The samples since the last flip are one frame's input.
    m_nPressButton |= m_nOldPressButton;
    m_nTriggerButton |= previousTrigger;
  }
  // Repeat counters advance only on the sample that ends a frame, after the merge, so their
  // timings are in frames and not in blanks.
  if (!second) {
    UpdateRepeat();
  }
  ReadSticks(ct);
  // Tells the next call whether this sample belongs to the same frame. After a flip it is 0, so
  // the next sample starts afresh.
  m_bIsExist2CycleData = second ? 1 : 0;
}
