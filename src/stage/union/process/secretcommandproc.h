#pragma once
// Watches one controller for a fixed sequence of button presses and raises
// m_bCommandOK once the whole sequence has been entered. Each entry is a
// pad mask that must equal the controller's whole newly-pressed word on the
// frame of that press, so an entry names exactly the buttons pressed
// together. Wrong presses are tolerated up to m_nCommandLimitTime (a count
// of presses despite its name); one more restarts the sequence. Frames
// without a new press never count, so there is no time limit.
//
// The owner switches checking with m_bCheckEnable (off at construction) and
// reads m_bCommandOK; what a recognised sequence does is the owner's affair.
//
// A list is pad masks ended by 0xFFFFFFFF. The table holds at most 16 masks
// and the terminator: a longer list, or one that lacks its terminator, is
// cut after 16 masks instead of being copied past the table.
#include <cstdint>

#include "system/process.h"

class SecretCommandProc : public Process {
 public:
  enum STATE_STEP : uint8_t { STATE_INIT = 0, STATE_INPUT = 1, STATE_IDLE = 2 };

  static constexpr uint32_t kTerminator = 0xFFFFFFFFu;
  static constexpr int kMaxCommand = 16;

  // Constructs the process and creates it under pParentProcess (PRI_NORMAL,
  // PP_TAIL). in_pComList may be null (an empty sequence).
  static SecretCommandProc* CreateSecretCommandProc(Process* pParentProcess, int in_nContNo,
                                                    const uint32_t* in_pComList,
                                                    uint32_t nCommandLimitTime);

  SecretCommandProc(int in_nContNo, const uint32_t* in_pComList, uint32_t nCommandLimitTime);
  ~SecretCommandProc() override = default;

  bool OnCreate() override { return true; }
  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  // One frame of recognition; always true.
  bool Entry();
  // Restarts the recognition and copies the masks of in_pComList up to its
  // terminator (at most kMaxCommand), then the terminator.
  void SetCommandList(const uint32_t* in_pComList);

  // The home scene's sequence: eleven words. Its ninth entry is 0, which no
  // press can match (a frame with no new press is never compared), so the
  // sequence cannot be completed past its eighth entry; its last word,
  // 0xbeeceebc, is no pad mask and no terminator. A twelfth word of ours,
  // the terminator, ends the list so that copying it never reads past it.
  static const uint32_t s_anORVANECommandTable[12];

  STATE_STEP m_nState;
  uint8_t m_bCheckEnable;
  int m_nControllerNo;
  int m_nCommanIndex;
  uint32_t m_nCommandListTable[kMaxCommand + 1];
  uint8_t m_bCommandOK;
  uint32_t m_nCommandLimitTime;
  uint32_t m_nCommandCtr;
};
