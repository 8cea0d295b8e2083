#pragma once
// The per-frame display list: the DMA chain for VIF1 in two halves, built by
// the main thread and sent by the vblank job thread on the blank it flips a
// frame.
//
// Only the send exists so far; the halves, Open/Close and the packet writer
// are completed in this class with the renderer. Until the list builds real
// chains, each send is reported to a hook, so that the frame pacing can be
// observed.
class DisplayList {
 public:
  // Sends the finished half to VIF1.
  void SendToVU();

  using SendHook = void (*)(DisplayList* list);
  // Installs the hook called by every send; returns the previous one.
  static SendHook SetSendHook(SendHook hook);
};
