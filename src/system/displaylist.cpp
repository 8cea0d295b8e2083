#include "system/displaylist.h"

namespace {
DisplayList::SendHook s_sendHook = nullptr;
}

void DisplayList::SendToVU() {
  if (s_sendHook != nullptr) {
    s_sendHook(this);
  }
}

DisplayList::SendHook DisplayList::SetSendHook(SendHook hook) {
  SendHook old = s_sendHook;
  s_sendHook = hook;
  return old;
}
