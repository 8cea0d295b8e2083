#pragma once
// Pad input. What exists so far is what start-up, the stage start and the
// vblank job thread call: the controller objects with their open and close,
// and the per-blank entry point. Reading the pads (modes, triggers, repeat,
// sticks) and vibration are completed here with the pad layer.
#include <cstdint>

#include "system/heap.h"

class Controller : public HeapObject {
 public:
  static constexpr int kNumPorts = 2;
  static constexpr int kNumSlots = 4;

  Controller();
  virtual ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Binds the object to a pad port and multitap slot. False when it is
  // already open, or for a port or slot that does not exist.
  bool Open(uint8_t port, uint8_t slot);
  // False when not open.
  bool Close();
  bool IsOpen() const { return m_bOpen != 0; }
  uint8_t GetPort() const { return m_nPort; }
  uint8_t GetSlot() const { return m_nSlot; }

  // The record table: every port and slot has no user and its set-up phase
  // at the start.
  static void Init();
  static void Reset();
  static void Exit();
  // Objects bound to a port and slot (0 for one that does not exist).
  static int OpenCount(int port, int slot);

  uint32_t m_nOldPressButton = 0;
  uint32_t m_nPressButton = 0;
  uint32_t m_nTriggerButton = 0;
  uint32_t m_nRepeatButton = 0;

 protected:
  uint8_t m_bOpen = 0;
  uint8_t m_nPort = 0;
  uint8_t m_nSlot = 0;
};

// Reads both pads; drives vibration too when `second` is false (the blank
// on which a frame is flipped, so once per frame).
void UpdateController2Cycle(bool second);

// Until the pads are read here, each cycle is reported to this hook, so that
// the vblank pacing of sampling and vibration can be observed. Returns the
// previous hook.
using ControllerCycleHook = void (*)(bool second);
ControllerCycleHook SetControllerCycleHook(ControllerCycleHook hook);
