#pragma once
// The body of one fish. So far only the model store that every fish body
// shares.
class FishCreator;

class FishOperatorProc {
 public:
  static void SetFishCreator(FishCreator* lpFishCreator) { s_FishCreator = lpFishCreator; }
  static void ResetFishCreator() { s_FishCreator = nullptr; }
  static FishCreator* GetFishCreator() { return s_FishCreator; }

 private:
  static FishCreator* s_FishCreator;
};
