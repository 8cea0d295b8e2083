/*
 * Turns each raw pad report into the rod, reel, tilt, drag, camera and gesture values the game
 * reads. Both update entry points go through Sample, which classifies the report, unpacks it with
 * Decode, works out the newly pressed buttons and then, once per frame, runs UpdateControllerData
 * followed by CheckControllerData. These steps pass their results on through member fields, so
 * their order matters: the gestures, for example, need the tilt value set just before them.
 * Two-cycle sampling folds an extra sample taken between frames into the next one, so short
 * presses and reel bursts survive. The motor methods stand apart and send power to the pad.
 */
#include "system_davi/controllerex.h"

#include <cmath>

#include "platform/pads/pads.h"

namespace {

// Later code subtracts 128 from the stick bytes, so this value reads as no deflection.
constexpr uint8_t kCentre = 128;
constexpr uint32_t kReel2IdBits = 0x2000 | 0x8000;  // right and left: the reel 2 identifies itself with them

// value / 15 when positive, / 16 when negative: -16..15 maps onto -1..1.
float Rate(int value) {
  if (value > 0) {
    return static_cast<float>(value) / 15.0f;
  }
  if (value < 0) {
    return static_cast<float>(value) / 16.0f;
  }
  return 0.0f;
}

// Keeps four decimals, dropping the rest toward zero. |x| is at most a few
// units here, so the product stays far inside int range.
float TruncateTo4(float x) { return std::trunc(x * 10000.0f) / 10000.0f; }

bool Nonzero(uint32_t bits) { return bits != 0; }

}  // namespace

// Both device types start as analog, so the first sample's fishing values go through the analog
// case whatever is plugged in.
ControllerEx::ControllerEx()
    : Controller(),
      m_nOldFishingControllerType(FISHCON_ANALOG),
      m_nFishingControllerType(FISHCON_ANALOG),
      m_byAngleX(0),
      m_byAngleY(0),
      m_byAccelerationX(0),
      m_byAccelerationY(0),
      m_byAccelerationZ(0),
      m_byRetrieve(0),
      m_nRetrieve(0),
      m_nBefRetrieve(0),
      m_fRetrieveRate(0.0f),
      m_fEasyRetrieveRate(0.0f),
      m_fEasyRetrieveWait(0.0f),
      m_nAnalogStickX(0),
      m_nAnalogStickY(0),
      m_fAnalogStickRateX(0.0f),
      m_fAnalogStickRateY(0.0f),
      m_nT1GSensorX(0),
      m_nT1GSensorY(0),
      m_nT1GSensorZ(0),
      m_nT2VSensorX(0),
      m_nT2VSensorY(0),
      m_nT2GSensorY(0),
      m_nT2GSensorZ(0),
      m_nRodVectorX(0),
      m_nRodVectorY(0),
      m_fRodRateX(0.0f),
      m_fRodRateY(0.0f),
      m_nGSensorY(0),
      m_nGSensorZ(0),
      m_bEnableMotor(1),
      m_bCasting(0),
      m_bHooking(0),
      m_bDragUp(0),
      m_bDragDown(0),
      m_bCameraFar(0),
      m_bCameraNear(0),
      m_bCameraLeft(0),
      m_bCameraRight(0),
      m_nRStickBuffer{0, 0},
      m_nRSBufferIndex(0),
      m_BefAnalogRX(0),
      m_BefAnalogRY(0),
      m_bAnalogRequested(0) {}

ControllerEx::~ControllerEx() { Close(); }

FISHING_CONTROLLER_TYPE ControllerEx::Classify(const uint8_t* rdata) {
  uint8_t mode = rdata[1];
  // This test must come before the plain 0x73 one, which would otherwise claim the reel as an
  // analog pad. With mode 0x73, a button byte of 0x5F gives the second reel and 0xFF gives an
  // analog pad.
  if (mode == 0x73 && (rdata[2] & 0xA0) == 0) {
    return FISHCON_DREVAK2;  // left and right held (active low) on an analog report
  }
  if ((mode >> 4) == 0xE) {
    return FISHCON_DREVAK1;
  }
  if (mode == 0x73) {
    return FISHCON_ANALOG;
  }
  if (mode == 0x41) {
    return FISHCON_NORMAL;
  }
  return FISHCON_OTHER;
}

// Works by the type just classified, and must run after SampleButtons because it edits
// m_nPressButton.
void ControllerEx::Decode(const CONTROLLER_t& ct) {
  const uint8_t* r = ct.rdata;
  switch (m_nFishingControllerType) {
    case FISHCON_DREVAK2:
      // The identifying bits are down in every report of this reel. Left in, they would look like
      // right and left held by the player.
      m_nPressButton &= ~kReel2IdBits;
      m_nRH = kCentre;
      m_nRV = kCentre;
      // Bytes 4 to 7 are one packed run of bits: four 5-bit fields, then three 4-bit ones. The
      // stick fields are placed in the top five bits so they share the 0 to 255 scale of other
      // pads. With r[4] = 0x85 and r[5] = 0x40, m_nLH is 0x80 and m_nLV is 0xA0 | 0x08 = 168.
      m_nLH = static_cast<uint8_t>(r[4] & 0xF8);
      m_nLV = static_cast<uint8_t>(((r[4] * 32) & 0xE0) | ((r[5] >> 3) & 0x18));
      m_byAngleX = static_cast<uint8_t>((r[5] >> 1) & 0x1F);
      m_byAngleY = static_cast<uint8_t>(((r[5] * 16) & 0x10) | ((r[6] >> 4) & 0x0F));
      m_byAccelerationX = 0;
      m_byAccelerationY = static_cast<uint8_t>(r[6] & 0x0F);
      m_byAccelerationZ = static_cast<uint8_t>((r[7] >> 4) & 0x0F);
      m_byRetrieve = static_cast<uint8_t>(r[7] & 0x0F);
      break;
    case FISHCON_DREVAK1: {
      m_nRH = r[4];
      m_nRV = r[5];
      m_nLH = r[6];
      m_nLV = r[7];
      m_byAngleX = 0;
      m_byAngleY = 0;
      m_byAccelerationX = r[8];
      m_byAccelerationY = r[9];
      m_byAccelerationZ = r[10];
      // The raw reel byte runs to about 22 for the full speed of 15.
      int retrieve = static_cast<int>(static_cast<float>(r[11]) * 10.0f / 15.0f + 0.5f);
      // A raw 9 gives 6 and a raw 22 gives 15. From 24 up the rounded result passes 15 and is
      // capped.
      m_byRetrieve = static_cast<uint8_t>(retrieve > 15 ? 15 : retrieve);
      break;
    }
    default:
      if (IsEnableAnalog()) {
        m_nRH = r[4];
        m_nRV = r[5];
        m_nLH = r[6];
        m_nLV = r[7];
      } else {
        m_nRH = m_nRV = m_nLH = m_nLV = kCentre;
      }
      // Zeroed so that nothing stays behind from a reel that was plugged in before.
      m_byAngleX = 0;
      m_byAngleY = 0;
      m_byAccelerationX = 0;
      m_byAccelerationY = 0;
      m_byAccelerationZ = 0;
      m_byRetrieve = 0;
      break;
  }
}

// Goes further than the reset in UpdateControllerData by also dropping the gestures and stick
// rates, since neither is recomputed when there is no pad. The right-stick history is left as it
// is.
void ControllerEx::ClearFishingData() {
  m_nT1GSensorX = m_nT1GSensorY = m_nT1GSensorZ = 0;
  m_nT2VSensorX = m_nT2VSensorY = 0;
  m_nT2GSensorY = m_nT2GSensorZ = 0;
  m_nAnalogStickX = m_nAnalogStickY = 0;
  m_fAnalogStickRateX = m_fAnalogStickRateY = 0.0f;
  m_nRodVectorX = m_nRodVectorY = 0;
  m_fRodRateX = m_fRodRateY = 0.0f;
  m_nRetrieve = 0;
  m_fRetrieveRate = 0.0f;
  m_fEasyRetrieveRate = 0.0f;
  m_fEasyRetrieveWait = 0.0f;
  m_nGSensorY = m_nGSensorZ = 0;
  m_bDragUp = m_bDragDown = 0;
  m_bCameraFar = m_bCameraNear = m_bCameraLeft = m_bCameraRight = 0;
  m_bCasting = m_bHooking = 0;
}

// With twoCycle set, a sample marked second is only stored and flagged. The next one with second
// false merges it and does the per-frame work.
void ControllerEx::Sample(bool twoCycle, bool second) {
  m_nRepeatButton = 0;
  if (!m_bOpen) {
    return;
  }
  CONTROLLER_t& ct = m_ct[m_nPort][m_nSlot];
  if (ct.m_nState == platform::kPadDisconnected || ct.m_nState == platform::kPadFinding) {
    m_bAnalogRequested = 0;  // a pad plugged in (again) may be asked once
  }
  if (!IsReadable(ct)) {
    // No pad to read: no input at all, and no gesture or flag left over
    // from the last sample.
    ClearBuffer();
    InitRepeatFrame();
    ClearFishingData();
    return;
  }

  // The previous type is kept because UpdateControllerData selects its case by it, one sample
  // behind Decode.
  m_nOldFishingControllerType = m_nFishingControllerType;
  m_nFishingControllerType = Classify(ct.rdata);
  // Both values are saved here because the steps below overwrite them.
  uint8_t previousRetrieve = m_byRetrieve;
  uint32_t previousTrigger = m_nTriggerButton;

  SampleButtons(ct);
  Decode(ct);
  if (twoCycle && m_bIsExist2CycleData && m_byRetrieve < previousRetrieve &&
      (m_nFishingControllerType == FISHCON_DREVAK1 || m_nFishingControllerType == FISHCON_DREVAK2)) {
    // A reel turned within one frame counts at its fastest sample.
    m_byRetrieve = previousRetrieve;
    if (m_nFishingControllerType == FISHCON_DREVAK1) {
      // The raw byte is raised too, so decoding it again gives the same speed: 7 is stored as 10,
      // which decodes back to 7.
      ct.rdata[11] = static_cast<uint8_t>(previousRetrieve * 15 / 10);
    }
  }
  UpdateAnalogPressButton();
  m_nTriggerButton = m_nPressButton & ~m_nOldPressButton;
  if (twoCycle && m_bIsExist2CycleData) {
    // A tap that began and ended before this sample still counts. If the old buttons and old
    // trigger are both 0x0020 and nothing is down now, press and trigger both come out as 0x0020.
    m_nPressButton |= m_nOldPressButton;
    m_nTriggerButton |= previousTrigger;
  }
  if (!twoCycle || !second) {
    UpdateRepeat();
    UpdateControllerData();
    CheckControllerData();
  }
  if (twoCycle) {
    m_bIsExist2CycleData = second ? 1 : 0;
  }
}

void ControllerEx::Update() { Sample(false, false); }

void ControllerEx::Update2Cycle(bool second) { Sample(true, second); }

// Offsets run from -128 to 127, with negative y meaning up. Straight directions need 81 or more on
// one axis and under 50 on the other; diagonals need more than 50 on both. So (0, -90) is 1, (60,
// -60) is 2, and (60, 0) falls between zones as -1.
int ControllerEx::FcGetStickVectorNo(int stick) const {
  int x = (stick == 0 ? m_nLH : m_nRH) - 128;
  int y = (stick == 0 ? m_nLV : m_nRV) - 128;
  int ax = x < 0 ? -x : x;
  int ay = y < 0 ? -y : y;
  if (ax < 50 && ay < 50) {
    return 0;
  }
  if (ay >= 81 && ax < 50) {
    return y <= 0 ? 1 : 5;
  }
  if (ax >= 81 && ay < 50) {
    return x <= 0 ? 7 : 3;
  }
  if (x >= 51) {
    if (y < -50) {
      return 2;
    }
    return y >= 51 ? 4 : -1;
  }
  if (x < -50) {
    if (y < -50) {
      return 8;
    }
    return y >= 51 ? 6 : -1;
  }
  return -1;
}

// Resets the outputs first, so whatever a device does not supply reads as zero. m_nBefRetrieve is
// left alone because it carries the analog reel speed from frame to frame.
void ControllerEx::UpdateControllerData() {
  m_nT1GSensorX = m_nT1GSensorY = m_nT1GSensorZ = 0;
  m_nT2VSensorX = m_nT2VSensorY = 0;
  m_nT2GSensorY = m_nT2GSensorZ = 0;
  m_nAnalogStickX = m_nAnalogStickY = 0;
  m_nRodVectorX = m_nRodVectorY = 0;
  m_nRetrieve = 0;
  m_fRetrieveRate = 0.0f;
  m_fEasyRetrieveRate = 0.0f;
  m_fEasyRetrieveWait = 0.0f;
  m_nGSensorY = m_nGSensorZ = 0;
  m_bDragUp = m_bDragDown = 0;
  m_bCameraFar = m_bCameraNear = m_bCameraLeft = m_bCameraRight = 0;

  // The drag and camera flags come from newly pressed buttons, so holding one down does not keep
  // its flag set.
  const uint32_t t = m_nTriggerButton;
  // The left stick in sixteenths, -16..15: the rod direction on every device.
  auto stick = [this] {
    // Division drops toward zero, so offsets of up to 7 either way count as centred. The ends, 0
    // and 255, give -16 and 15.
    m_nAnalogStickX = (static_cast<int>(m_nLH) - 128) / 8;
    m_nAnalogStickY = (static_cast<int>(m_nLV) - 128) / 8;
    m_nRodVectorX = m_nAnalogStickX;
    m_nRodVectorY = m_nAnalogStickY;
  };

  switch (m_nOldFishingControllerType) {
    case FISHCON_ANALOG: {
      stick();
      // The right stick works the reel: each change of its direction number
      // moves the speed one step toward 0.05 x the distance it travelled.
      int rx = static_cast<int>(m_nRH) - 128;
      int ry = static_cast<int>(m_nRV) - 128;
      // The two slots alternate: this one takes the current direction while the other still holds
      // the last frame's.
      int index = m_nRSBufferIndex & 1;
      int d = FcGetStickVectorNo(1);
      m_nRStickBuffer[index] = d;
      int p = m_nRStickBuffer[index ^ 1];
      // Centring the stick discards the built-up speed before the step below, so reeling starts
      // again from zero.
      if (d == 0) {
        m_nBefRetrieve = 0;
      }
      // Without a direction change m_nRetrieve stays 0 for this frame, though the remembered speed
      // is kept. Moving from (127, 0) to (90, 90) covers about 97 units, so the target is 4, and a
      // remembered speed of 2 becomes 3.
      if (d != p && d != -1) {
        float dx = static_cast<float>(m_BefAnalogRX - rx);
        float dy = static_cast<float>(m_BefAnalogRY - ry);
        float v = 0.05f * std::sqrt(dx * dx + dy * dy);
        int target = static_cast<int>(v > 15.0f ? 15.0f : v);
        int retrieve = m_nBefRetrieve;
        if (target > retrieve) {
          ++retrieve;
        } else if (target < retrieve) {
          --retrieve;
        }
        m_nRetrieve = retrieve;
        m_nBefRetrieve = retrieve;
      }
      // Stored every frame, so the distance covers one frame's movement and not the path since the
      // last direction change.
      m_BefAnalogRX = rx;
      m_BefAnalogRY = ry;
      // The easy reel: how far the right stick is pushed.
      float ax = static_cast<float>(rx < 0 ? -rx : rx) / 128.0f;
      float ay = static_cast<float>(ry < 0 ? -ry : ry) / 128.0f;
      // Pushes under 0.3 are ignored as a dead zone, and the larger axis is capped at 0.5, which
      // is reached at 64 units.
      if (ax < 0.3f) {
        ax = 0.0f;
      }
      if (ay < 0.3f) {
        ay = 0.0f;
      }
      float easy = ax > ay ? ax : ay;
      m_fEasyRetrieveRate = easy > 0.5f ? 0.5f : easy;
      m_fEasyRetrieveWait = 15.0f;
      m_nRSBufferIndex = index ^ 1;
      // The button groups overlap on purpose of the masks: one L2 press sets both m_bDragDown and
      // m_bCameraFar.
      m_bDragUp = Nonzero(t & 0x2002);       // right or R2
      m_bDragDown = Nonzero(t & 0x8001);     // left or L2
      m_bCameraFar = Nonzero(t & 0x0003);    // L2 or R2
      m_bCameraNear = Nonzero(t & 0x000C);   // L1 or R1
      m_bCameraLeft = Nonzero(t & 0x0004);   // L1
      m_bCameraRight = Nonzero(t & 0x0008);  // R1
      break;
    }
    case FISHCON_NORMAL: {
      const CONTROLLER_t* ct = Record();
      // The case was chosen by the previous type, so the current report may already come from a
      // reel, which must not be asked to switch mode.
      bool reelMode = ct != nullptr && (ct->rdata[1] >> 4) == 0xE;
      if (!reelMode && !IsEnableAnalog() && !m_bAnalogRequested) {
        EnableAnalog(true);
        m_bAnalogRequested = 1;
      }
      break;
    }
    case FISHCON_DREVAK1:
      m_nRetrieve = m_byRetrieve;
      stick();
      // Gives -8 to 8, close to the second reel's -8 to 7, so both can share the limits in
      // CheckControllerData.
      m_nT1GSensorX = (static_cast<int>(m_byAccelerationX) - 128) / 15;
      m_nT1GSensorY = (static_cast<int>(m_byAccelerationY) - 128) / 15;
      m_nT1GSensorZ = (static_cast<int>(m_byAccelerationZ) - 128) / 15;
      m_nGSensorY = m_nT1GSensorY;
      m_nGSensorZ = m_nT1GSensorZ;
      m_bDragUp = Nonzero(t & 0x0008);       // R1
      m_bDragDown = Nonzero(t & 0x0002);     // R2
      m_bCameraFar = Nonzero(t & 0x000C);    // L1 or R1
      m_bCameraNear = Nonzero(t & 0x0003);   // L2 or R2
      m_bCameraLeft = Nonzero(t & 0x0001);   // L2
      m_bCameraRight = Nonzero(t & 0x0004);  // L1
      break;
    case FISHCON_DREVAK2:
      stick();
      m_nRetrieve = m_byRetrieve;
      m_nT2VSensorX = m_byAngleX;
      m_nT2VSensorY = m_byAngleY;
      m_nT2GSensorY = static_cast<int>(m_byAccelerationY) - 8;
      m_nT2GSensorZ = static_cast<int>(m_byAccelerationZ) - 8;
      m_nGSensorY = m_nT2GSensorY;
      m_nGSensorZ = m_nT2GSensorZ;
      m_bDragUp = Nonzero(t & 0x1000);       // up
      m_bDragDown = Nonzero(t & 0x4000);     // down
      m_bCameraFar = Nonzero(t & 0x000C);    // L1 or R1
      m_bCameraNear = Nonzero(t & 0x0003);   // L2 or R2
      m_bCameraLeft = Nonzero(t & 0x0003);   // L2 or R2
      m_bCameraRight = Nonzero(t & 0x000C);  // L1 or R1
      break;
    default:
      break;
  }

  m_fAnalogStickRateX = Rate(m_nAnalogStickX);
  m_fAnalogStickRateY = Rate(m_nAnalogStickY);
  // Rod and reel rates are cut to four decimals, so 7 / 15 becomes 0.4666; the stick rates above
  // keep full precision.
  m_fRodRateX = TruncateTo4(Rate(m_nRodVectorX));
  m_fRodRateY = TruncateTo4(Rate(m_nRodVectorY));
  m_fRetrieveRate = TruncateTo4(static_cast<float>(m_nRetrieve) / 15.0f);
  // A real reel drives the easy rate directly, and its wait stays 0.
  if (m_nOldFishingControllerType == FISHCON_DREVAK1 || m_nOldFishingControllerType == FISHCON_DREVAK2) {
    m_fEasyRetrieveRate = m_fRetrieveRate;
  }
}

// Must follow UpdateControllerData, which sets m_nGSensorY. A first-reel byte of 188 or a
// second-reel value of 12 gives 4 and casts; 68 or 4 gives -4 and hooks. Pads without tilt leave
// it at 0, so only the buttons work there, and they set both gestures.
void ControllerEx::CheckControllerData() {
  bool button = Nonzero(m_nTriggerButton & 0x0220);  // circle or L3
  m_bCasting = (m_nGSensorY >= 4 || button) ? 1 : 0;
  m_bHooking = (m_nGSensorY <= -4 || button) ? 1 : 0;
}

bool ControllerEx::SetDrevak2SmallMotor(uint8_t power) {
  const CONTROLLER_t* ct = Record();
  if (ct == nullptr || (ct->m_nState != platform::kPadFound && ct->m_nState != platform::kPadStable)) {
    return false;
  }
  // This motor is only switched on or off, so any non-zero power becomes 1. The other motor's last
  // value in act_direct is sent along with it.
  act_direct[0] = power > 0 ? 1 : 0;
  return platform::Pads::Instance().SetActDirect(m_nPort, m_nSlot, act_direct) == 1;
}

bool ControllerEx::SetDrevak2BigMotor(uint8_t power) {
  const CONTROLLER_t* ct = Record();
  if (ct == nullptr || (ct->m_nState != platform::kPadFound && ct->m_nState != platform::kPadStable)) {
    return false;
  }
  act_direct[1] = power;
  return platform::Pads::Instance().SetActDirect(m_nPort, m_nSlot, act_direct) == 1;
}

void ControllerEx::FcSetSmallMotor(uint8_t power) {
  // With motors disabled nothing is sent at all, not even a stop.
  if (!m_bEnableMotor) {
    return;
  }
  if (m_nFishingControllerType == FISHCON_OTHER) {
    power = 0;
  }
  // The port number serves as the player.
  SetVibration(static_cast<CONID>(m_nPort), 7, 1, VIBRATIONMODE_RIGHT, power);
}

void ControllerEx::FcSetBigMotor(uint8_t a, uint8_t b) {
  if (!m_bEnableMotor) {
    return;
  }
  uint8_t power = 0;
  switch (m_nFishingControllerType) {
    case FISHCON_DREVAK2:
      // The second reel takes a as the high four bits and b as the low four, so 3 and 5 give 0x35.
      // Both should be 0 to 15, as higher bits of a are lost.
      power = static_cast<uint8_t>(((a * 16) | b) & 0xFF);
      break;
    case FISHCON_ANALOG:
    case FISHCON_NORMAL:
    case FISHCON_DREVAK1:
      // Here b is ignored. An a of 10 gives 150 and 17 gives 255, while 18 wraps round to 14.
      power = static_cast<uint8_t>((a * 15) & 0xFF);
      break;
    default:
      power = 0;
      break;
  }
  SetVibration(static_cast<CONID>(m_nPort), 7, 1, VIBRATIONMODE_LEFT, power);
}
