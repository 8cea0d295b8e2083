#pragma once
// Places the lake's ambient sounds around the listener: per sound code one
// surround setting of three bytes, sent through the sound interface:
//   left/right  64 at the centre, 1 (right, x' = 1) to 127 (left, x' = −1);
//   front/back  the same scale on z';
//   distance    0 at the source rising to 255 at the range, 255 meaning
//               out of range (then sent centred, (64, 64, 255)).
// (x', y', z') is the listener's viewing direction turned about y by the
// bearing of the nearest source (the earlier one on a tie).
//
// Bad arguments (no source, a range of 0 or less, null or non-finite
// positions) are sent as out of range and answered false, never measured.
#include "system/heap.h"
#include "system/type.h"

class TournamentLakeSound : public HeapObject {
 public:
  static constexpr int kEndSurroundA = 0x1056;
  static constexpr int kEndSurroundB = 0x1055;

  virtual ~TournamentLakeSound() = default;

  static TournamentLakeSound* CreateTournamentLakeSound();
  // Sends 0x1056 then 0x1055 (also for null), then deletes the object.
  static bool Destroy(TournamentLakeSound* lpSound);

  // Pos0: Num source positions of sound Code; Pos1: the listener; Look: its
  // unit viewing direction; Dist: the range; AddVolume: added to the
  // distance value. False when out of range.
  bool SetSurround(int Code, int Num, const POINT3D* Pos0, const POINT3D* Pos1, const POINT3D* Look, float Dist,
                   float AddVolume);
  // True while the sound of the low 16 bits of Code plays.
  bool PlayBackCheck(int Code);

  // The three bytes SetSurround sends, and whether in range; no sound.
  struct Surround {
    unsigned char pan;
    unsigned char frontBack;
    unsigned char distance;
    bool inRange;
  };
  static Surround Compute(int Num, const POINT3D* Pos0, const POINT3D* Pos1, const POINT3D* Look, float Dist,
                          float AddVolume);
};
