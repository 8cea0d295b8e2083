#pragma once
// The per-frame display list: one DMA chain for VIF1 in two halves. The main
// thread builds a frame into one half while the other, finished, is sent by
// the vblank job thread; Open switches halves.
//
// Room is checked: every append through this class (scratchpad copies,
// direct calls) that would not leave room for the closing END tag is
// dropped and the frame is marked overflowed, so a frame that outgrows its
// half loses drawing instead of overwriting the other half.
#include <cstddef>
#include <cstdint>

class DisplayList {
 public:
  static constexpr uint32_t kHalfBytes = 0x40000;
  static constexpr uint32_t kHalfWords = kHalfBytes / 4;

  DisplayList();
  virtual ~DisplayList();
  DisplayList(const DisplayList&) = delete;
  DisplayList& operator=(const DisplayList&) = delete;

  // Starts the next frame in the other half.
  void Open();
  // Ends the chain with a DMA END tag.
  void Close();
  // Sends the finished half to VIF1 (nothing when it is empty).
  void SendToVU();

  unsigned int* GetCurrentPtr() const { return m_lpCurrentPtr; }
  // Moves the write position after a direct write. A position outside the
  // half (less the END tag's room) means memory past it was already written:
  // that stops the program.
  void SetCurrentPtr(unsigned int* p);

  unsigned int* GetStartPtr() const { return m_lpStartPtr; }
  // Bytes written into the current half so far.
  uint32_t GetUsedBytes() const;
  // Bytes an append may still take (the END tag's quadword kept back).
  uint32_t GetRoom() const;
  // True once an append of this frame was dropped for lack of room.
  bool IsOverflowed() const { return m_bOverflow; }
  // Which half is being built (0 or 1).
  int GetHalf() const;

  // Appends a copy of bytes (a whole number of quadwords); false, with
  // nothing written, when it does not fit.
  bool Append(const void* data, uint32_t bytes);
  // Appends a DMA CALL of a prebuilt fragment (QWC 0); false when the list
  // is full.
  bool AppendCall(const void* fragment);

  // The two halves' storage in the engine arena.
  static unsigned int* GetBuffer();

  // Observes every send (the frame pacing tests count them).
  using SendHook = void (*)(DisplayList* list);
  static SendHook SetSendHook(SendHook hook);

 private:
  bool Reserve(uint32_t bytes);

  unsigned int* m_lpStartPtr;
  unsigned int* m_lpCurrentPtr;
  uint32_t m_nSize;  // words of one half
  bool m_bOverflow = false;
};

// The one display list of the program (the core owns it).
DisplayList* GetDL();
