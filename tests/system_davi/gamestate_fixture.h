/*
 * Gives the tests a common base that starts the timer, game work and save data over and detaches
 * the sound option port. Its static helpers make fish, push them into a live well and pack the
 * save tables into bytes that can be compared whole. TearDown resets just the timer and the port;
 * the next SetUp takes care of the rest.
 */
#pragma once
// A fresh game state for every test: the singletons live for the whole
// program, so each test starts them over.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/timer.h"
#include "system_davi/gamework.h"
#include "system_davi/savedata.h"
#include "system_davi/systemwork.h"

class GameStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHardwareTimer(0);
    GameWork::Instance()->Reset();
    SaveData::Instance()->Init();
    SystemWork::SetSoundOptionPort(nullptr);
    gw = GameWork::Instance();
  }
  void TearDown() override {
    platform::SetHardwareTimer(0);
    SystemWork::SetSoundOptionPort(nullptr);
  }

  static std::vector<std::uint8_t> Pack(const GameSaveTables& t) {
    // The buffer has the full pack size and starts at zero, so any byte the packing leaves alone
    // compares equal.
    std::vector<std::uint8_t> out(GameSaveTables::kPackSize);
    char* c = reinterpret_cast<char*>(out.data());
    EXPECT_TRUE(t.CompressPackData(&c, c + out.size()));
    return out;
  }
  static std::vector<std::uint8_t> PackCommitted() {
    GameSaveTables t;
    GameWork::Instance()->GetSaveTables(&t);
    return Pack(t);
  }
  static FishingResult Catch(FISH_KIND kind, std::uint32_t grams) {
    FishingResult f;
    f.m_nFishKind = kind;
    f.m_weights.SetGram(grams);
    // The length follows from the weight, so a heavier fish is never shorter: 700 g gives 700 / 4
    // + 100 = 275 mm.
    f.m_lengthesMeasure.SetMiliMeter(grams / 4 + 100);
    return f;
  }

  static bool Push(LiveWellTable& lw, FISH_KIND kind, std::uint32_t grams) {
    const FishingResult f = Catch(kind, grams);
    return lw.PushBack(&f);
  }

  GameWork* gw = nullptr;
};
