#pragma once
// Readers over the layout tables a 2D screen is cut and placed by. A TXC
// table gives, per label, the texel rectangle of one sprite in an atlas and
// its pivot; a POS-TXC table gives, per label, where a sprite stands on the
// 640 x 448 layout. Both are chunk blocks read in place (little-endian,
// 4-byte aligned):
//
//   header, 44 bytes: u32 type, char[32] source name, s32 label count,
//                     u32 record address (rewritten when wrapped)
//   then count records: TXC 24 bytes (u0, v0, u1, v1, cx, cy as floats;
//   right and bottom exclusive), POS-TXC 8 bytes (x, y as floats).
//
// A block is wrapped only when its header and every record it announces lie
// inside the block and it is 4-byte aligned: a short, misaligned or
// negative-count block gives null. A label outside 0 .. count - 1 is
// reported by OutOfTxcLabelRange and reads as zeros, so the builders refuse
// such a label instead of reading past the table. Readers never own the
// table memory; the block must outlive them.
#include <cstddef>
#include <cstdint>

#include "system/heap.h"
#include "system/type.h"

struct TXCINFO {
  float u0;
  float v0;
  float u1;  // exclusive
  float v1;  // exclusive
  float cx;  // pivot from the rectangle's top-left
  float cy;
};
static_assert(sizeof(TXCINFO) == 24);

struct POS_TXCINFO {
  float x;
  float y;
};
static_assert(sizeof(POS_TXCINFO) == 8);

// The header both table kinds share; records follow it.
struct BIN_TXCINFO {
  uint32_t nTxcType;     // not read
  char szFileName[32];   // not read
  int32_t nTxcNum;
  uint32_t pTxcInfo;     // arena address of the first record once wrapped
};
static_assert(sizeof(BIN_TXCINFO) == 44);
using POSBIN_TXCINFO = BIN_TXCINFO;

class Txc : public HeapObject {
 public:
  static constexpr std::size_t kHeaderBytes = sizeof(BIN_TXCINFO);

  // A reader over a bare record array (a table compiled into the program).
  // Null for a negative count, or a null array with records.
  static Txc* Create(const TXCINFO* pTxcInfo, int32_t nTxcNum);
  // False for null.
  static bool Destroy(Txc* pTxc);

  virtual ~Txc() = default;
  Txc(const Txc&) = delete;
  Txc& operator=(const Txc&) = delete;

  // True when the label names no record of this table.
  bool OutOfTxcLabelRange(int32_t nLabel) const { return nLabel < 0 || nLabel >= m_nTxcLabelNum; }
  // The label's record, or null outside the table.
  const TXCINFO* GetInfo(int32_t nLabel) const;
  float GetU0(int32_t nLabel) const;
  float GetV0(int32_t nLabel) const;
  // The last texel column and row (the stored exclusive edge minus 1).
  float GetU1(int32_t nLabel) const;
  float GetV1(int32_t nLabel) const;
  POINT2D GetCenter(int32_t nLabel) const;
  int32_t GetTxcLabelNum() const { return m_nTxcLabelNum; }

  const TXCINFO* m_pTxcInfo;
  int32_t m_nTxcLabelNum;

 protected:
  Txc(const TXCINFO* pTxcInfo, int32_t nTxcNum) : m_pTxcInfo(pTxcInfo), m_nTxcLabelNum(nTxcNum) {}
};

class TxcBin : public Txc {
 public:
  // Wraps a TXC block of blockSize bytes; null when the block is refused.
  // Writes the records' arena address into the block's pTxcInfo (the same
  // value every time, so a block may be wrapped by many readers).
  static TxcBin* Create(BIN_TXCINFO* pBinTxcInfo, std::size_t blockSize);
  static bool Destroy(TxcBin* pTxc) { return Txc::Destroy(pTxc); }

  BIN_TXCINFO* m_pBinTxcInfo;

 private:
  TxcBin(BIN_TXCINFO* block, const TXCINFO* records)
      : Txc(records, block->nTxcNum), m_pBinTxcInfo(block) {}
};

class PosTxc : public HeapObject {
 public:
  static bool Destroy(PosTxc* pPosTxc);

  PosTxc(const PosTxc&) = delete;
  PosTxc& operator=(const PosTxc&) = delete;

  bool OutOfTxcLabelRange(int32_t nLabel) const { return nLabel < 0 || nLabel >= m_nTxcLabelNum; }
  const POS_TXCINFO* GetInfo(int32_t nLabel) const;
  float GetPosX(int32_t nLabel) const;
  float GetPosY(int32_t nLabel) const;
  // (x, y, 0) with w = 1.
  POINT3D Get3DPos(int32_t nLabel) const;
  int32_t GetTxcLabelNum() const { return m_nTxcLabelNum; }

  const POS_TXCINFO* m_pPosTxcInfo;
  int32_t m_nTxcLabelNum;

 protected:
  PosTxc(const POS_TXCINFO* info, int32_t n) : m_pPosTxcInfo(info), m_nTxcLabelNum(n) {}
  // Virtual so a PosTxcBin is released whole through PosTxc::Destroy.
  virtual ~PosTxc() = default;
};

class PosTxcBin : public PosTxc {
 public:
  // As TxcBin::Create, for a POS-TXC block.
  static PosTxcBin* Create(POSBIN_TXCINFO* pPosBinTxcInfo, std::size_t blockSize);
  static bool Destroy(PosTxcBin* pPosTxc) { return PosTxc::Destroy(pPosTxc); }

  POSBIN_TXCINFO* m_pPosBinTxcInfo;

 private:
  PosTxcBin(POSBIN_TXCINFO* block, const POS_TXCINFO* records)
      : PosTxc(records, block->nTxcNum), m_pPosBinTxcInfo(block) {}
};
