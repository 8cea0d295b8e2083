// The two pad-driven pieces of the stage sequence on arbitrary input: the
// hidden button command with an arbitrary list (terminated or not, longer
// than its table or not), tolerance and controller number, and the debug
// stage select, both fed arbitrary pad words frame by frame. Neither may
// read past its table, choose a stage outside 0..17 (the stage number
// stops the program on one) or let its window leave the list.
//
// Input: byte 0 the tolerance, byte 1 the controller number (signed), byte
// 2 the list's length in words (mod 24), the list's words (little-endian),
// then per frame three 16-bit words: held, newly pressed, repeat pulses.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "stage/debugselect/debugselectproc.h"
#include "stage/stage/stage.h"
#include "stage/union/process/secretcommandproc.h"
#include "system/conid.h"
#include "system/controllerinterface.h"
#include "system/core.h"
#include "system/stagemanager.h"
#include "system_davi/controllerex.h"

namespace {

uint16_t Word16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint32_t tolerance = data[0] % 8;
  const int controller = static_cast<int8_t>(data[1]);
  const std::size_t words = data[2] % 24;
  std::size_t at = 3;
  // Exactly the words given, with no terminator added: a list that lacks
  // one must be cut at the table's room, never read past its end.
  std::vector<uint32_t> list;
  for (std::size_t i = 0; i < words && at + 4 <= size; ++i, at += 4) {
    uint32_t w;
    std::memcpy(&w, data + at, 4);
    list.push_back(w);
  }
  const bool terminated = !list.empty() && list.back() == SecretCommandProc::kTerminator;
  if (!terminated) list.push_back(SecretCommandProc::kTerminator);

  SecretCommandProc command(controller, list.data(), tolerance);
  command.m_bCheckEnable = 1;
  DebugSelectProc select;
  bool selecting = true;
  ControllerEx* pad = GetController(CONID_PLAYER1);
  for (; at + 6 <= size; at += 6) {
    pad->m_nPressButton = Word16(data + at);
    pad->m_nTriggerButton = Word16(data + at + 2);
    pad->m_nRepeatButton = Word16(data + at + 4);
    command.Entry();
    if (command.m_nCommanIndex < 0 || command.m_nCommanIndex > SecretCommandProc::kMaxCommand ||
        command.m_nState > SecretCommandProc::STATE_IDLE ||
        command.m_nCommandListTable[SecretCommandProc::kMaxCommand] != SecretCommandProc::kTerminator) {
      __builtin_trap();
    }
    if (selecting) {
      bActive = true;
      selecting = select.Entry();
      if (select.m_nStageNo < 0 || select.m_nStageNo > EXITAPP_STAGE || select.m_nScroll < 0 ||
          select.m_nScroll > EXITAPP_STAGE + 1 - DebugSelectProc::kWindowRows ||
          Stage::GetStageNo() != select.m_nStageNo) {
        __builtin_trap();
      }
    }
  }
  pad->m_nPressButton = pad->m_nTriggerButton = pad->m_nRepeatButton = 0;
  StageManager::Instance()->Reset();
  return 0;
}
