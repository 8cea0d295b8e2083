// The chip's thread: the ring alone (every command run once, in order, image
// data whole and copied, a drain sees everything before it), and Gs with
// the thread behind it (a read after queued writes sees them, the memory of
// any thread count the same).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gs/chipthread.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_test_util.h"

namespace {

using platform::gs::ChipThread;

// What the consumer saw: each command as (kind, arg, count, sum of its
// words), and a slow consumer's delay a command.
struct Seen {
  std::vector<uint64_t> log;
  int delay = 0;
};

void Record(void* context, ChipThread::Kind kind, uint32_t arg, const uint64_t* words, std::size_t count) {
  auto& seen = *static_cast<Seen*>(context);
  uint64_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum = sum * 31 + words[i];
  static std::atomic<int> busy{0};
  for (int i = 0; i < seen.delay; ++i) busy.fetch_add(1, std::memory_order_relaxed);
  seen.log.insert(seen.log.end(), {uint64_t{kind}, arg, count, sum});
}

uint64_t Next(uint64_t& state) {
  state = state * 6364136223846793005u + 1442695040888963407u;
  return state >> 33;
}

// Register writes, commands without words and image data from none to
// several parts long, with drains between; a fast consumer (often asleep,
// woken by pushes) and a slow one (the ring full, the producer waiting).
// Each drain checks what ran so far against what was pushed; the caller's
// buffer is overwritten as soon as a push returns.
TEST(ChipThread, RunsEveryCommandOnceInOrderImagesWholeAndCopied) {
  constexpr std::size_t kImageSizes[] = {0, 1, 7, ChipThread::kPartWords - 1, ChipThread::kPartWords,
                                         ChipThread::kPartWords + 1, 3 * ChipThread::kPartWords + 5};
  for (int delay : {0, 300}) {
    Seen seen;
    seen.delay = delay;
    std::vector<uint64_t> expected;
    std::vector<uint64_t> image;
    uint64_t rng = 99 + static_cast<uint64_t>(delay);
    {
      ChipThread chip(Record, &seen);
      for (int i = 0; i < 60000; ++i) {
        const uint64_t r = Next(rng);
        if (r % 997 == 0) {
          const std::size_t n = kImageSizes[r / 997 % std::size(kImageSizes)];
          image.resize(n);
          uint64_t sum = 0;
          for (std::size_t k = 0; k < n; ++k) sum = sum * 31 + (image[k] = Next(rng));
          chip.PushImage(image.data(), n);
          std::fill(image.begin(), image.end(), 0);  // the ring holds its own copy
          expected.insert(expected.end(), {uint64_t{ChipThread::kImage}, 0, n, sum});
        } else if (r % 61 == 0) {
          chip.Push(ChipThread::kVerticalBlank);
          expected.insert(expected.end(), {uint64_t{ChipThread::kVerticalBlank}, 0, 0, 0});
        } else {
          const auto arg = static_cast<uint32_t>(r % 4096);
          chip.Push(ChipThread::kRegister, arg, r * 3);
          expected.insert(expected.end(), {uint64_t{ChipThread::kRegister}, arg, 1, r * 3});
        }
        if (r % 1499 == 0) {
          chip.Drain();
          ASSERT_EQ(seen.log, expected) << "delay " << delay << ", after push " << i;
        }
      }
    }
    // Ending the thread runs what was still queued.
    EXPECT_EQ(seen.log, expected) << "delay " << delay;
  }
}

// A drain that returns has seen every write the consumer made for the
// commands before it, many times in a row with short queues (the consumer
// asleep or just going to sleep at each drain): a lost wake hangs, an early
// return reads an older value.
TEST(ChipThread, ADrainSeesEveryCommandBeforeItRun) {
  struct Last {
    uint64_t value = 0;
  } last;
  ChipThread chip([](void* c, ChipThread::Kind, uint32_t, const uint64_t* w, std::size_t) {
    static_cast<Last*>(c)->value = w[0];
  }, &last);
  uint64_t rng = 5;
  for (uint64_t i = 1; i <= 200000; ++i) {
    chip.Push(ChipThread::kRegister, 0, i);
    if (Next(rng) % 3 == 0) {
      chip.Drain();
      ASSERT_EQ(last.value, i);
    }
  }
}

using namespace platform::gs;
using namespace gstest;

// The chips compared: one thread (every call at once, no chip thread even
// when asked for) and several (the writes queued).
std::vector<std::unique_ptr<Gs>> Chips() {
  std::vector<std::unique_ptr<Gs>> chips;
  for (int n : {1, 2, 8}) {
    chips.push_back(std::make_unique<Gs>());
    chips.back()->SetThreads(n);
    chips.back()->SetChipThread(true);
  }
  return chips;
}

// Each reading call, right after writes it depends on, on a chip whose
// writes are queued.
TEST(GsChipThread, AReadAfterQueuedWritesSeesThem) {
  for (auto& chip : Chips()) {
    Gs& gs = *chip;
    const int threads = gs.Threads();
    for (uint64_t v = 1; v <= 300; ++v) {
      gs.WriteRegister(FOGCOL, v);
      ASSERT_EQ(gs.ReadRegister(FOGCOL), v) << threads << " threads";
      gs.WritePrivileged(BGCOLOR, v * 5);
      ASSERT_EQ(gs.ReadPrivileged(BGCOLOR), v * 5) << threads << " threads";
      const uint64_t field = gs.ReadPrivileged(CSR) & (1u << 13);
      gs.VerticalBlank();
      ASSERT_NE(gs.ReadPrivileged(CSR) & (1u << 13), field) << threads << " threads";
      // An upload, then its pixels read back through a local-to-host
      // transfer and through the memory.
      const uint32_t pixels[4] = {static_cast<uint32_t>(v), static_cast<uint32_t>(v * 7), 0xDEADBEEF, 0x12345678};
      Upload(gs, 64, 1, PSMCT32, v % 32, v % 16, 2, 2, pixels, sizeof pixels);
      ASSERT_EQ(Pixel(gs, PSMCT32, 64, 1, v % 32 + 1, v % 16), v * 7) << threads << " threads";
      gs.WriteRegister(BITBLTBUF, BitBltBuf(64, 1, PSMCT32, 0, 0, 0));
      gs.WriteRegister(TRXPOS, TrxPos(v % 32, v % 16, 0, 0));
      gs.WriteRegister(TRXREG, TrxReg(2, 2));
      gs.WriteRegister(TRXDIR, 1);
      uint64_t back[2] = {};
      ASSERT_EQ(gs.ReadImageData(back, 2), 2u) << threads << " threads";
      ASSERT_EQ(std::memcmp(back, pixels, sizeof pixels), 0) << threads << " threads";
    }
    EXPECT_EQ(gs.FaultCount(), 0u) << gs.LastFault();
    if (threads == 1) {
      EXPECT_EQ(gs.ChipDrains(), 0u);
    }
  }
}

// Many short writes and reads, with uploads longer than a part of the ring
// and draws between: each chip's memory, faults and pictures the same as
// one thread's.
TEST(GsChipThread, ManyShortWritesAndReadsLeaveTheSameMemory) {
  auto chips = Chips();
  std::vector<uint32_t> big(256 * 256);
  uint64_t rng = 17;
  for (int round = 0; round < 40; ++round) {
    for (auto& p : big) p = static_cast<uint32_t>(Next(rng));
    const auto x = static_cast<uint32_t>(Next(rng) % 64), y = static_cast<uint32_t>(Next(rng) % 64);
    for (auto& chip : chips) {
      Gs& gs = *chip;
      Upload(gs, 0, 4, PSMCT32, 0, 0, 256, 256, big.data(), big.size() * 4);
      gs.WriteRegister(FRAME_1, Frame(0, 4, PSMCT32));
      gs.WriteRegister(ZBUF_1, Zbuf(300, PSMZ24, 1));
      gs.WriteRegister(SCISSOR_1, Scissor(0, 255, 0, 255));
      gs.WriteRegister(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
      gs.WriteRegister(TEST_1, gstest::Test(0, 0, 0, 0, 0, 0, 1, 1));
      gs.WriteRegister(PRIM, Prim(6));  // a sprite
      gs.WriteRegister(RGBAQ, Rgbaq(round * 5, 200, 30, 128));
      gs.WriteRegister(XYZ2, Xyz(Sx(x), Sy(y)));
      gs.WriteRegister(XYZ2, Xyz(Sx(x + 40), Sy(y + 24)));
      for (int k = 0; k < 50; ++k) {
        gs.WriteRegister(FOGCOL, static_cast<uint64_t>(k));
        ASSERT_EQ(gs.ReadRegister(FOGCOL), static_cast<uint64_t>(k));
        ASSERT_EQ(Pixel(gs, PSMCT32, 0, 4, x + 2, y + 2) & 0xFFFFFF,
                  static_cast<uint32_t>(round * 5) | 200u << 8 | 30u << 16);
        ASSERT_EQ(Pixel(gs, PSMCT32, 0, 4, 200, 200 + k), big[(200 + k) * 256 + 200]);
      }
    }
    for (std::size_t i = 1; i < chips.size(); ++i)
      ASSERT_EQ(std::memcmp(chips[0]->LocalMemory(), chips[i]->LocalMemory(), Gs::kLocalMemoryBytes), 0)
          << chips[i]->Threads() << " threads, round " << round;
  }
  for (auto& chip : chips) EXPECT_EQ(chip->FaultCount(), 0u) << chip->LastFault();
}

}  // namespace
