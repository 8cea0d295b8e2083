#include "platform/clock.h"

#include <chrono>
#include <thread>
#include <vector>

#include "platform/fatal.h"
#include "platform/kernel.h"

namespace platform {
namespace {

using Blank = std::chrono::duration<int64_t, std::ratio<Clock::kRateDenominator, Clock::kRateNumerator>>;
using Steady = std::chrono::steady_clock;

// A real-time run that falls this many blanks behind its deadlines starts
// counting afresh instead of hurrying through the missed blanks.
constexpr int64_t kMaxLag = 8;

struct Hook {
  Clock::BlankHook fn;
  void* ctx;
};

struct State {
  uint64_t blanks = 0;
  ClockMode mode = ClockMode::kHeadless;
  uint32_t waitBound = Clock::kDefaultWaitBound;
  std::vector<Hook> hooks;
  bool inBlank = false;
  bool haveOwner = false;
  std::thread::id owner;
  Steady::time_point epoch;  // real-time mode: when blank 0 was
};

State& S() {
  static State s;
  return s;
}

void Anchor(State& s) {
  s.epoch = Steady::now() - std::chrono::duration_cast<Steady::duration>(Blank(static_cast<int64_t>(s.blanks)));
}

}  // namespace

void Clock::Reset() { S() = State(); }

void Clock::SetMode(ClockMode mode) {
  State& s = S();
  s.mode = mode;
  if (mode == ClockMode::kRealTime) {
    Anchor(s);
  }
}

ClockMode Clock::Mode() { return S().mode; }

uint64_t Clock::Blanks() { return S().blanks; }

void Clock::Tick() {
  State& s = S();
  if (s.inBlank || Kernel::InThreadStep() || Kernel::InHandler()) {
    Fatal("a blank cannot pass inside blank %llu's own work (a hook, handler or thread step waited for a blank)",
          static_cast<unsigned long long>(s.blanks));
  }
  // Everything the vblank side shares with the main loop stays on one
  // thread: only the game thread may let time pass.
  if (!s.haveOwner) {
    s.owner = std::this_thread::get_id();
    s.haveOwner = true;
  } else if (s.owner != std::this_thread::get_id()) {
    Fatal("a blank was let pass from a thread other than the game thread");
  }

  s.inBlank = true;
  ++s.blanks;
  if (s.mode == ClockMode::kRealTime) {
    Steady::time_point deadline =
        s.epoch + std::chrono::duration_cast<Steady::duration>(Blank(static_cast<int64_t>(s.blanks)));
    Steady::time_point now = Steady::now();
    if (now < deadline) {
      std::this_thread::sleep_until(deadline);
    } else if (now - deadline > std::chrono::duration_cast<Steady::duration>(Blank(kMaxLag))) {
      Anchor(s);
    }
  }
  // Hooks may add hooks: index, not iterate.
  for (std::size_t i = 0; i < s.hooks.size(); ++i) {
    Hook h = s.hooks[i];
    h.fn(s.blanks, h.ctx);
  }
  s.inBlank = false;
  // The interrupt and the woken threads run with the blank itself counted;
  // inside them Tick is refused through the kernel's handler and step
  // depths.
  Kernel::RaiseInterrupt(kCauseVblankStart);
  Kernel::DispatchWokenThreads();
}

int Clock::SyncV() {
  Tick();
  return static_cast<int>(S().blanks & 1);
}

void Clock::SetWaitBound(uint32_t blanks) { S().waitBound = blanks; }

uint32_t Clock::WaitBound() { return S().waitBound; }

uint16_t Clock::Timer0() {
  // 576,000 counts per second over 60000/1001 blanks per second is 9609.6
  // counts per blank, 48048/5.
  uint64_t counts = S().blanks * 48048u / 5u;
  return static_cast<uint16_t>(counts & 0xFFFFu);
}

void Clock::AddBlankHook(BlankHook hook, void* ctx) {
  if (hook != nullptr) {
    S().hooks.push_back(Hook{hook, ctx});
  }
}

void Clock::Deadlock(const char* what, uint32_t waited) {
  Fatal("deadlock: %u blanks passed waiting for %s, and nothing on the game thread can end the wait",
        waited, what != nullptr ? what : "an unnamed condition");
}

}  // namespace platform
