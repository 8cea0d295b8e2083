#pragma once
// The angler's chunk files: one fixed table of 69 rows (the file and its
// label list; a row's number is the chunk number every caller uses) and the
// singleton that owns one polled loader per requested row.
//
// The creator processes request a row once (LoadChunkData), poll it once
// per frame (CheckLoadChunkData) until it reports loaded, and only then
// read its blocks through GetChunkLoadPtr. Rows stay loaded until the row
// is destroyed or the loader is. Label indices used by the angler's tables
// are positions in the row's list, from 0 (docs/angler.md has the content).
//
// Between scenes the heap is emptied with the loader in it: an instance
// made before the heap's last clear is never handed out again (it counts as
// none), so a scene that needs the angler makes a new one. A row number
// outside 0..68 is refused with a message (null, false, nothing done).
#include <cstdint>

#include "stage/union/classes/chunkload2.h"
#include "system/heap.h"

struct HumanChunkLabel {
  const char* m_pchChunkFileName;
  int m_nNumChunkData;
  const CHUNKLABEL* m_pChunkLabel;
};

inline constexpr int kHumanChunkNum = 69;

// The table, in row order.
extern const HumanChunkLabel s_aHumanChunkLabelTbl[kHumanChunkNum];

class HumanChunkLoader : public HeapObject {
 public:
  // Makes the instance when there is none (or only a stale one).
  static void Create();
  // Deletes the instance (every row's loader with it), clears the sub-motion
  // bits. Nothing without an instance.
  static void Destroy();

  virtual ~HumanChunkLoader();
  HumanChunkLoader(const HumanChunkLoader&) = delete;
  HumanChunkLoader& operator=(const HumanChunkLoader&) = delete;

  // Requests row i: a loader of the instance's own, made on the first
  // request only.
  void LoadChunkData(int i);
  // One step of row i's load; true once loaded and linked. False for a row
  // never requested.
  bool CheckLoadChunkData(int i);
  // Hands row i to a loader the caller owns.
  void LoadChunkData(ChunkLoad2* pLoad, int i);
  // One step of the caller's loader into the caller's buffer of
  // `bufferSize` bytes (`i` unused); a file that does not fit stops the
  // program before any read.
  bool CheckLoadChunkData2(ChunkLoad2* pLoad, int i, unsigned char* pBuffer, uint32_t bufferSize);
  // Row i's loader, null when never requested.
  ChunkLoad2* GetChunkLoadPtr(int i) const;
  // Destroys row i's loader and clears the slot.
  void DestroyChunkData(int i);
  // Puts `load` (null for none) in row i's slot and hands back the loader
  // that was there, which the caller owns from then on: a scene that keeps
  // its rows loaded can lend a row's slot to another load of the same row
  // for a while and then put its own back, without loading it again. A row
  // outside the table is refused (null, the slots untouched).
  ChunkLoad2* ExchangeChunkData(int i, ChunkLoad2* load);

  // Per row, the live users of the row (counted by the angler and rod
  // processes); zeroed when an instance is made.
  static unsigned char s_ucHumanCounter[kHumanChunkNum];
  // Extra motion sets the angler creator must load; zeroed by Destroy.
  static unsigned char s_ucSubMotionFlg;

 private:
  HumanChunkLoader();
  friend HumanChunkLoader* GetHumanChunkLoader();
  static bool RowOk(int i, const char* what);

  ChunkLoad2* m_apChunkLoad[kHumanChunkNum] = {};

  static HumanChunkLoader* s_pRoot;
  static uint32_t s_nHeapEpoch;  // the heap's epoch when the instance was made
};

// The instance, null when there is none.
HumanChunkLoader* GetHumanChunkLoader();
