#pragma once
// The static 512 KB area that holds the chunk files shared by every in-game
// scene. It lies in the engine arena, outside the heap, so it survives every
// stage change; blocks are reserved one after the other, each on a 32-byte
// boundary, and are never given back during a run.
#include <cstdint>

class UnionResource {
 public:
  static constexpr uint32_t kResourceSize = 524288;
  static constexpr int kMaxResourceBlock = 3;
  static constexpr uint32_t kBlockAlign = 32;

  static UnionResource* Instance();

  // The next `size` bytes of the area as block number GetNumResourceBlock().
  // Null (nothing reserved) for a negative size, a fourth block, or a size
  // the rest of the area cannot hold.
  uint8_t* ReserveResource(int size);
  // Parses block `kind` as a chunk file and returns the data of its block
  // named `labelName`; null for a missing label, a block not reserved, or a
  // block that is not a sound chunk file. With `size`, the data size of the
  // block found is stored there (0 when none is).
  void* Query(const char* labelName, int kind, uint32_t* size = nullptr);

  int GetNumResourceBlock() const { return m_nNumResourceBlock; }
  uint8_t* GetResourceBlock(int n) const;
  uint32_t GetResourceBlockSize(int n) const;
  uint32_t GetUsedSize() const { return static_cast<uint32_t>(m_lpEndOfResource - m_lpTopOfResource); }
  uint8_t* GetTopOfResource() const { return m_lpTopOfResource; }

  // Empties the area (for a fresh start of the shared data, and for tests).
  void Reset();

 private:
  UnionResource();

  uint8_t* m_lpTopOfResource;
  uint8_t* m_lpEndOfResource;
  uint8_t* m_apResourceBlock[kMaxResourceBlock] = {};
  int m_nNumResourceBlock = 0;
  uint32_t m_anResourceBlockSize[kMaxResourceBlock] = {};
};
