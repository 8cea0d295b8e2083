#pragma once
// Pad input. A static table holds one record per port and multitap slot; on
// every vertical blank each record in use runs one step of its set-up
// machine, which negotiates the pad's mode and actuators and reads its raw
// report. A Controller bound to a record turns the report into pressed,
// newly pressed (trigger) and auto-repeat button masks and stick positions;
// the sticks can also act as direction and face buttons.
//
// The game redraws at most every second blank, so the pads are sampled on
// every blank and the samples between two flips are merged (Update2Cycle):
// the frame sees the union of their presses and triggers, and repeat counts
// frames.
#include <cstdint>

#include "system/controllerinterface.h"
#include "system/heap.h"

class Controller : public HeapObject {
 public:
  static constexpr int kNumPort = 2;
  static constexpr int kNumSlot = 4;
  static constexpr int kDataSize = 32;

  // Phases of a record's set-up machine.
  enum : uint16_t {
    PHASE_SET_ACT_ALIGN = 0,  // send the actuator alignment
    PHASE_WAIT_ACT_ALIGN = 1,
    PHASE_SETTLE = 2,  // wait while the pad still runs the command
    PHASE_READ = 3,    // read the pad in its current mode
    PHASE_SET_ANALOG = 4,
    PHASE_WAIT_ANALOG = 5,
    PHASE_SET_DIGITAL = 6,
    PHASE_WAIT_DIGITAL = 7,
  };

  // Mode or alignment requests a record sends without one completing before
  // it gives up and reads the pad as it is. A pad that keeps refusing would
  // otherwise give empty input for ever.
  static constexpr uint8_t kMaxRequestTries = 5;

  // Mode ids a sample is taken from.
  static constexpr int kIdAnalog = 7;

  struct CONTROLLER_t {
    uint16_t m_nOpenCount;  // Controllers bound to the record
    int m_nState;           // last pad state
    int m_nID;              // current mode id (the extended id when positive)
    int m_nOldID;
    uint8_t m_bAnalog;          // analog mode wanted
    uint8_t m_bLockAnalog;      // always false here
    uint16_t m_nTransActAlign;  // the set-up phase
    uint8_t m_nCenterRH;
    uint8_t m_nCenterRV;
    uint8_t m_nCenterLH;
    uint8_t m_nCenterLV;
    uint8_t m_bEnableData;  // rdata holds a valid sample
    uint8_t rdata[kDataSize];
    uint8_t act_align[6];
    uint8_t m_nRequestTries;  // requests sent since one last completed
    alignas(64) uint8_t pad_dma_buf[256];
  };

  static CONTROLLER_t m_ct[kNumPort][kNumSlot];

  // All records: no users, state 0, phase 0, centred sticks, the actuator
  // alignment (small motor on byte 0, big motor on byte 1).
  static void Init();
  // All records: phase 0 and centred sticks.
  static void Reset();
  static void Exit();
  // One set-up step of every record in use.
  static void UpdateAllController();
  // The record's validity flag and raw data cleared; nothing for a port or
  // slot out of range.
  static void ClearData(uint8_t port, uint8_t slot);

  Controller();
  virtual ~Controller();

  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Binds to a record: false when already open, when the port or slot is out
  // of range, or when the pad library refuses to open the port for the
  // record's first user.
  bool Open(uint8_t port, uint8_t slot);
  // False when not open, or when the pad library refuses to close the port
  // for the record's last user. A closed controller reports no input.
  bool Close();
  bool IsConnection() const;
  // Asks the record to switch the pad to analog (true) or digital mode.
  void EnableAnalog(bool on);
  // The pad is in analog mode (mode id 7).
  bool IsEnableAnalog() const;
  // Sticks as buttons; `mask` bit 0 the left stick (onto the directions),
  // bit 1 the right stick (onto the face buttons).
  void EnableAnalogPressButton(bool on, uint32_t mask);
  void SetRepeatIntervalFrame(int frames);
  // No press, trigger or repeat (plain and stick-as-button masks), sticks at
  // the record's centre values.
  void ClearBuffer();
  void ClearActData();
  void InitRepeatFrame();

  // One sample.
  virtual void Update();
  // One sample with the merge of the samples between two flips: `second`
  // is true on a blank that flips nothing.
  virtual void Update2Cycle(bool second);

  // The record this controller reads; null when not open.
  CONTROLLER_t* Record() const;

  int m_hDevice;
  uint32_t m_nOldPressButton;
  uint32_t m_nPressButton;
  uint32_t m_nTriggerButton;
  uint32_t m_nRepeatButton;
  uint32_t m_nOldAnalogPressButton;
  uint32_t m_nAnalogPressButton;
  uint32_t m_nAnalogTriggerButton;
  uint8_t m_nRepeatStartFrame;
  uint8_t m_nRepeatIntervalFrame;
  uint8_t m_bOpen;
  uint8_t m_nPort;
  uint8_t m_nSlot;
  uint8_t m_nRH;
  uint8_t m_nRV;
  uint8_t m_nLH;
  uint8_t m_nLV;
  uint8_t m_bAnalogPressButton;
  uint16_t m_nCenterWidth;
  uint32_t m_analogPressButton;
  uint8_t m_pRepeatFrame[16];
  uint8_t act_direct[6];
  uint8_t m_bIsExist2CycleData;

 protected:
  // Whether the record holds a sample worth reading: pad found or stable, a
  // known mode id, valid data.
  static bool IsReadable(const CONTROLLER_t& ct);
  // The press mask from the report.
  void SampleButtons(const CONTROLLER_t& ct);
  // The stick-as-button masks from the current stick fields, added to the
  // press mask when enabled.
  void UpdateAnalogPressButton();
  // Auto-repeat from the press mask.
  void UpdateRepeat();
  // The sticks from the report in analog mode, centred otherwise.
  void ReadSticks(const CONTROLLER_t& ct);
};
