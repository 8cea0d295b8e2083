#pragma once
// The fixture of the tests that drive the save machine against a card: the
// game state fresh, the save data initialised, and the card's icon file
// read from the sample disc's writer (the card's save writes it beside the
// slots), so a save runs to its end as it does in the game.

#include <cstdint>
#include <cstring>
#include <vector>

#include "gamestate_fixture.h"
#include "lib/icons.h"
#include "system/memorycard.h"

class SaveCardFixture : public GameStateTest {
 protected:
  void SetUp() override {
    GameStateTest::SetUp();
    MemoryCard::SetDiscReader(ReadIconFile);
    InitSaveData();
    sd = SaveData::Instance();
  }
  void TearDown() override {
    MemoryCard::SetDiscReader(nullptr);
    sd->SetMemoryCard(nullptr);
    GameStateTest::TearDown();
  }
  SaveData* sd = nullptr;

 private:
  static int ReadIconFile(const char* discName, void* dst, std::uint32_t size) {
    const std::vector<std::uint8_t> b = tools::MakeIconFile(discName);
    if (b.size() != size) return -1;
    std::memcpy(dst, b.data(), size);
    return static_cast<int>(size);
  }
};

// Saves slot 0 as the fishing scene does, `run(step)` carrying out one
// operation to its end: is there a save file? Then save into it, else
// create it and save.
template <class Run>
SaveData::RESULT SaveSlotZeroLikeTheGame(Run run) {
  SaveData::RESULT r = run(SaveData::STEP_ISEXIST);
  if (r == SaveData::RESULT_NOMEMORYCARD) return r;
  if (r != SaveData::RESULT_SUCCESS) {
    r = run(SaveData::STEP_CREATE);
    if (r != SaveData::RESULT_SUCCESS) return r;
  }
  return run(SaveData::STEP_SAVE);
}
