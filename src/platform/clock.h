#pragma once
// Virtual vertical blanks: the program's only time base (docs/time.md).
//
// The clock counts blanks at the NTSC field rate, 60000/1001 (59.94) per
// second. Headless (the default), a blank passes only when the engine waits
// for one: SyncV waits exactly one, and WaitWhile lets blanks pass until a
// condition that only the vblank side can change has changed. So a run's
// output depends on its inputs and never on the host's speed. Real-time
// mode runs the same code and, in addition, sleeps to each blank's deadline
// (for a window).
//
// One blank, in order: the blank hooks (devices that advance with the
// picture: pad script, sound driver), the VBLANK-start interrupt with its
// handlers, then the steps of the threads those handlers woke.
#include <cstdint>

namespace platform {

enum class ClockMode { kHeadless, kRealTime };

class Clock {
 public:
  // The NTSC field rate as an exact ratio.
  static constexpr uint32_t kRateNumerator = 60000;
  static constexpr uint32_t kRateDenominator = 1001;
  // Blanks a wait may last before it is taken for a deadlock (10 seconds of
  // picture). The frame hand-over needs at most two.
  static constexpr uint32_t kDefaultWaitBound = 600;

  // Back to blank 0, headless, default bound, no hooks.
  static void Reset();

  static void SetMode(ClockMode mode);
  static ClockMode Mode();

  // Blanks passed since start (or Reset).
  static uint64_t Blanks();

  // One blank passes. Not allowed inside a thread step or a handler (the
  // blank that runs them has not ended): that is fatal.
  static void Tick();

  // Waits for the next blank; returns the field then shown (0 even, 1 odd).
  static int SyncV();

  // Lets blanks pass while busy() is true; returns how many passed. busy()
  // is checked before each blank. After WaitBound() blanks with busy() still
  // true, nothing on the game thread can end the wait: the program stops
  // with "deadlock: ... waiting for <what>".
  template <class Busy>
  static uint32_t WaitWhile(Busy&& busy, const char* what) {
    uint32_t waited = 0;
    while (busy()) {
      if (waited >= WaitBound()) {
        Deadlock(what, waited);
      }
      Tick();
      ++waited;
    }
    return waited;
  }

  static void SetWaitBound(uint32_t blanks);
  static uint32_t WaitBound();

  // The 16-bit count of the bus-clock/256 timer (576,000 counts per second)
  // at the current blank: the time that seeds the random generator.
  static uint16_t Timer0();

  // Called at the start of every blank with the new blank number. Hooks run
  // in the order they were added; Reset removes them.
  using BlankHook = void (*)(uint64_t blank, void* ctx);
  static void AddBlankHook(BlankHook hook, void* ctx);

  [[noreturn]] static void Deadlock(const char* what, uint32_t waited);
};

}  // namespace platform
