#pragma once
// A fresh kernel, clock and sound driver stand-in, and the engine's sound
// statics at power-on, with the sample disc's sound data in memory, and
// helpers to bring the interface up the way start-up does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/sounddata.h"
#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/sound/sounddriver.h"
#include "platform/sound/soundstorage.h"
#include "sound/src/sdinterface.h"
#include "system/cdvd.h"
#include "system_davi/soundex.h"

namespace sound_testing {

inline const tools::SoundBytes& SampleData() {
  static const tools::SoundBytes data = tools::SampleSoundData();
  return data;
}

class SoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Kernel::Reset();
    platform::Clock::Reset();
    Cdvd::ResetCDVDSemaphore();  // the drive lock the hand-over hooks take
    SdInterfaceExit();
    // The engine's sound statics too: a staged load an earlier test left
    // pending would pass for finished on its first poll.
    SoundEx::Reset();
    Driver().Reset();
    m_storage = std::make_unique<platform::MemorySoundStorage>();
    m_storage->Add(tools::kSampleSoundDataPath, SampleData());
    Driver().SetStorage(m_storage.get());
    Driver().Start();
  }
  void TearDown() override {
    SdInterfaceExit();
    SoundEx::Reset();
    Driver().Reset();
    platform::Clock::Reset();
    platform::Kernel::Reset();
  }

  static platform::SoundDriver& Driver() { return platform::SoundDriver::Instance(); }
  platform::MemorySoundStorage& Storage() { return *m_storage; }

  // The start-up sequence up to the first load, without waiting for it.
  static void BeginStartUp() {
    ASSERT_EQ(SdInterfaceInit(), 1);
    SdSetCDMode();
    SdSetCDHostIo("\\PIKRA\\SOUND");
    SdMakeCDPos();
    SdFirstLoad();
  }
  // The whole start-up: the first load polled once per blank until the
  // driver answers 0. Returns the blanks waited.
  static uint32_t StartUp() {
    BeginStartUp();
    uint32_t blanks = 0;
    do {
      platform::Clock::SyncV();
      ++blanks;
    } while (SdGetLoadInfo() != 0 && blanks < 1000);
    return blanks;
  }

  // The record's lines (heading left out), with their blank columns.
  static std::vector<std::string> Lines() {
    std::vector<std::string> out;
    std::string text = Driver().Record().Text();
    std::size_t at = text.find('\n') + 1;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      out.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }
  // The last line without its blank column and run count.
  static std::string LastCall() {
    std::vector<std::string> lines = Lines();
    if (lines.empty()) return {};
    std::string line = lines.back();
    std::size_t run = line.find("  (x");
    if (run != std::string::npos) line.resize(run);
    std::size_t start = line.find_first_not_of(' ');
    std::size_t space = line.find(' ', start);
    return space == std::string::npos ? line : line.substr(space + 1);
  }
  static uint64_t Calls() { return Driver().Record().Calls(); }

  // Lets blanks pass.
  static void Blanks(int n) {
    for (int i = 0; i < n; ++i) platform::Clock::SyncV();
  }

 private:
  std::unique_ptr<platform::MemorySoundStorage> m_storage;
};

}  // namespace sound_testing
