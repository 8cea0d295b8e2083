#pragma once
// The players' controllers: a Controller that also tells which device is
// plugged in (an analog pad, a digital pad, or one of the two fishing-reel
// controllers) and derives the fishing inputs from it: rod direction, reel
// speed, tilt and acceleration, the casting and hooking gestures, drag and
// camera flags. On an analog pad, circling the right stick works the reel.
#include <cstdint>

#include "system/controller.h"

enum FISHING_CONTROLLER_TYPE : uint8_t {
  FISHCON_ANALOG = 0,
  FISHCON_NORMAL = 1,   // a digital pad
  FISHCON_DREVAK1 = 2,  // the first reel controller
  FISHCON_DREVAK2 = 3,  // the second reel controller
  FISHCON_OTHER = 4,
  FISHCON_CONTROLLER_TYPE_MAX = 5,
};

class ControllerEx : public Controller {
 public:
  ControllerEx();
  ~ControllerEx() override;

  // One sample: device class, decoding, masks, repeat, fishing values and
  // gestures.
  void Update() override;
  // The same with the merge of the samples between two flips; repeat, the
  // fishing values and the gestures once per frame (`second` false).
  void Update2Cycle(bool second) override;

  // The 8-way direction of the left (`stick` 0) or right stick: 0 centre,
  // 1 up, 2 up-right, 3 right, ... 8 up-left, -1 between zones.
  int FcGetStickVectorNo(int stick) const;

  // Keep a motor running for this frame (call every frame it should run).
  void FcSetSmallMotor(uint8_t power);
  void FcSetBigMotor(uint8_t a, uint8_t b);

  // Direct motor commands; only while the pad is found or stable. True when
  // the pad took the command.
  bool SetDrevak2SmallMotor(uint8_t power);
  bool SetDrevak2BigMotor(uint8_t power);

  // The fishing values from this frame's sample (by the previous sample's
  // device class), then the gestures.
  void UpdateControllerData();
  void CheckControllerData();

  // The device class of a report.
  static FISHING_CONTROLLER_TYPE Classify(const uint8_t* rdata);

  FISHING_CONTROLLER_TYPE m_nOldFishingControllerType;
  FISHING_CONTROLLER_TYPE m_nFishingControllerType;
  uint8_t m_byAngleX;
  uint8_t m_byAngleY;
  uint8_t m_byAccelerationX;
  uint8_t m_byAccelerationY;
  uint8_t m_byAccelerationZ;
  uint8_t m_byRetrieve;
  int m_nRetrieve;
  int m_nBefRetrieve;
  float m_fRetrieveRate;
  float m_fEasyRetrieveRate;
  float m_fEasyRetrieveWait;
  int m_nAnalogStickX;
  int m_nAnalogStickY;
  float m_fAnalogStickRateX;
  float m_fAnalogStickRateY;
  int m_nT1GSensorX;
  int m_nT1GSensorY;
  int m_nT1GSensorZ;
  int m_nT2VSensorX;
  int m_nT2VSensorY;
  int m_nT2GSensorY;
  int m_nT2GSensorZ;
  int m_nRodVectorX;
  int m_nRodVectorY;
  float m_fRodRateX;
  float m_fRodRateY;
  int m_nGSensorY;
  int m_nGSensorZ;
  uint8_t m_bEnableMotor;
  uint8_t m_bCasting;
  uint8_t m_bHooking;
  uint8_t m_bDragUp;
  uint8_t m_bDragDown;
  uint8_t m_bCameraFar;
  uint8_t m_bCameraNear;
  uint8_t m_bCameraLeft;
  uint8_t m_bCameraRight;
  int m_nRStickBuffer[2];
  int m_nRSBufferIndex;
  int m_BefAnalogRX;
  int m_BefAnalogRY;
  // A digital pad is asked once per connection to switch to analog mode:
  // asking every frame would restart the negotiation and lose samples.
  uint8_t m_bAnalogRequested;

 private:
  void Sample(bool twoCycle, bool second);
  // The sticks and reel values of this sample by its device class.
  void Decode(const CONTROLLER_t& ct);
  // Values, flags and gestures zeroed.
  void ClearFishingData();
};
