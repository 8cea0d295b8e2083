#pragma once
// The motion player of one appended part of a lure (hook, popper tail,
// propeller, spinner blade). So far only its life cycle.
#include "system/heap.h"

class ChunkLoad;
enum LURE_KIND : unsigned char;
enum RIG_KIND : unsigned char;

enum LURE_APPEND_KIND : unsigned char {
  LURE_APPEND_KIND_FRONT_HOOK = 0,
  LURE_APPEND_KIND_BACK_HOOK = 1,
  LURE_APPEND_KIND_POPPER_TAIL = 2,
  LURE_APPEND_KIND_BUZZ_BAIT_PROPELLER = 3,
  LURE_APPEND_KIND_SPINNER_BAIT_BLADE_1 = 4,
  LURE_APPEND_KIND_SPINNER_BAIT_BLADE_2 = 5,
  LURE_APPEND_KIND_NUM = 6,
};

class LureAppendMotion : public HeapObject {
 public:
  static LureAppendMotion* Create(ChunkLoad* lpChunkLoad, LURE_KIND LureKind, RIG_KIND RigKind,
                                  LURE_APPEND_KIND LureAppendObjKind);
  // Destroys and frees; null is ignored.
  static void Destroy(LureAppendMotion* lpMotion);
  virtual ~LureAppendMotion();

  LURE_KIND GetLureKind() const { return m_LureKind; }
  RIG_KIND GetRigKind() const { return m_RigKind; }
  LURE_APPEND_KIND GetLureAppendObjKind() const { return m_LureAppendObjKind; }
  ChunkLoad* GetChunkLoad() const { return m_lpChunkLoad; }

 protected:
  LureAppendMotion(ChunkLoad* lpChunkLoad, LURE_KIND LureKind, RIG_KIND RigKind,
                   LURE_APPEND_KIND LureAppendObjKind);

 private:
  LURE_KIND m_LureKind;
  RIG_KIND m_RigKind;
  LURE_APPEND_KIND m_LureAppendObjKind;
  ChunkLoad* m_lpChunkLoad;
};
