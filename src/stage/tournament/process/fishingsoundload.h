#pragma once
// The fishing scene's sound banks, brought in when the scene starts.
//
// From start-up the sound driver holds only the resident bank (the engine's
// first load, into slot 0): the interface's sounds and the boat's engine.
// The sounds the fishing scene plays live in the fishing banks of the disc's
// sound data: bank 3 (the lure's contact, retrieve and pop sounds, the
// angler's short calls 0xD000.., the sounds the lake's surround sound sends
// as it ends) and bank 2 (the angler's calls 0x4067..). The scene loads
// them into slots 2 and 1 through the engine's staged load
// (SoundEx::SdLoad), polled once a picture from its first picture on, bank
// 3 first. Nothing in the scene waits for them: a sound asked for before
// its bank is in is refused by the driver, one line in the sound record
// naming the sound ("effect 0x16 is in no loaded bank").
//
// Each staged load first stops every sound (request 0x400), so the loads
// belong at the scene's start, before it plays anything. A bank the driver
// cannot load stops the program with a message (SoundEx::SdLoad): the
// disc's sound data is broken.
class FishingSoundLoad {
 public:
  struct Bank {
    int bank;
    int slot;
  };
  static constexpr int kBankNum = 2;
  static constexpr Bank kBanks[kBankNum] = {{3, 2}, {2, 1}};

  // One poll (once a picture): starts or polls the load of the next bank.
  // True once every bank is in; after that it sends nothing.
  bool Step();
  bool Done() const { return m_nNext >= kBankNum; }

 private:
  int m_nNext = 0;
};
