#pragma once
// The menu key-state record of the fishing scene. The program only
// constructs it; every field starts cleared (the timers at 15 frames), so
// whatever fills it never reads an unset flag or trigger word.
#include <cstdint>

#include "system/heap.h"

class CtrlMenuKey : public HeapObject {
 public:
  CtrlMenuKey() = default;
  virtual ~CtrlMenuKey() = default;

  uint8_t m_bOkKey = 0;
  uint8_t m_bCancelKey = 0;
  uint8_t m_bStartKey = 0;
  uint8_t m_bUpKey = 0;
  uint8_t m_bDownKey = 0;
  uint8_t m_bLeftKey = 0;
  uint8_t m_bRightKey = 0;
  uint8_t m_bUpPress = 0;
  uint8_t m_bDownPress = 0;
  uint8_t m_bLeftPress = 0;
  uint8_t m_bRightPress = 0;
  uint8_t m_bUpRepeat = 0;
  uint8_t m_bDownRepeat = 0;
  int32_t m_nAnaUpPressTimer = 15;
  int32_t m_nAnaDownPressTimer = 15;
  uint32_t m_nTrigger = 0;
  uint8_t m_bSVAnalog[2] = {0, 0};
  uint8_t m_bSHAnalog[2] = {0, 0};
};
