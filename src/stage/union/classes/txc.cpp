/*
 * Reads sprite rectangles and positions by label from tables that stay in the caller's memory. The
 * two Bin Create methods pass their block through WrapBlock, which checks it and finds the
 * records, while Txc::Create takes a bare array. The value getters reach a record through GetInfo,
 * whose range test turns a bad label into null and then into zeros.
 */
#include "stage/union/classes/txc.h"

#include "platform/arena.h"

namespace {

// The records of a table block, or null when the block cannot hold what its
// header announces. Record addresses are written back only for blocks in the
// arena (a chunk's); others keep 0, which the engine never reads.
template <typename Record>
const Record* WrapBlock(BIN_TXCINFO* block, std::size_t blockSize) {
  // The header must fit before its count is read, and this also keeps the subtraction below from
  // wrapping.
  if (block == nullptr || blockSize < sizeof(BIN_TXCINFO)) return nullptr;
  if (reinterpret_cast<uintptr_t>(block) % alignof(float) != 0) return nullptr;
  const int32_t n = block->nTxcNum;
  if (n < 0) return nullptr;
  // Dividing the space avoids overflow from multiplying a huge count. A 92-byte block leaves 48
  // bytes after the header, room for 2 TXC records, so a count of 3 is refused.
  if (static_cast<std::size_t>(n) > (blockSize - sizeof(BIN_TXCINFO)) / sizeof(Record)) return nullptr;
  auto* records = reinterpret_cast<const Record*>(reinterpret_cast<const std::byte*>(block) +
                                                  sizeof(BIN_TXCINFO));
  block->pTxcInfo = platform::Arena::Contains(records) ? platform::Arena::Addr32(records) : 0;
  // With a count of 0 this still points just past the header, so an empty table is accepted.
  return records;
}

}  // namespace

Txc* Txc::Create(const TXCINFO* pTxcInfo, int32_t nTxcNum) {
  if (nTxcNum < 0 || (pTxcInfo == nullptr && nTxcNum > 0)) return nullptr;
  return new Txc(pTxcInfo, nTxcNum);
}

bool Txc::Destroy(Txc* pTxc) {
  if (pTxc == nullptr) return false;
  delete pTxc;
  return true;
}

const TXCINFO* Txc::GetInfo(int32_t nLabel) const {
  return OutOfTxcLabelRange(nLabel) ? nullptr : &m_pTxcInfo[nLabel];
}

float Txc::GetU0(int32_t nLabel) const {
  const TXCINFO* r = GetInfo(nLabel);
  return r != nullptr ? r->u0 : 0.0f;
}

float Txc::GetV0(int32_t nLabel) const {
  const TXCINFO* r = GetInfo(nLabel);
  return r != nullptr ? r->v0 : 0.0f;
}

float Txc::GetU1(int32_t nLabel) const {
  const TXCINFO* r = GetInfo(nLabel);
  // A stored edge of 32 reads as 31; a bad label reads as 0, not -1.
  return r != nullptr ? r->u1 - 1.0f : 0.0f;
}

float Txc::GetV1(int32_t nLabel) const {
  const TXCINFO* r = GetInfo(nLabel);
  return r != nullptr ? r->v1 - 1.0f : 0.0f;
}

POINT2D Txc::GetCenter(int32_t nLabel) const {
  const TXCINFO* r = GetInfo(nLabel);
  return r != nullptr ? POINT2D(r->cx, r->cy) : POINT2D();
}

TxcBin* TxcBin::Create(BIN_TXCINFO* pBinTxcInfo, std::size_t blockSize) {
  const TXCINFO* records = WrapBlock<TXCINFO>(pBinTxcInfo, blockSize);
  if (records == nullptr) return nullptr;
  return new TxcBin(pBinTxcInfo, records);
}

bool PosTxc::Destroy(PosTxc* pPosTxc) {
  if (pPosTxc == nullptr) return false;
  delete pPosTxc;
  return true;
}

const POS_TXCINFO* PosTxc::GetInfo(int32_t nLabel) const {
  return OutOfTxcLabelRange(nLabel) ? nullptr : &m_pPosTxcInfo[nLabel];
}

float PosTxc::GetPosX(int32_t nLabel) const {
  const POS_TXCINFO* r = GetInfo(nLabel);
  return r != nullptr ? r->x : 0.0f;
}

float PosTxc::GetPosY(int32_t nLabel) const {
  const POS_TXCINFO* r = GetInfo(nLabel);
  return r != nullptr ? r->y : 0.0f;
}

POINT3D PosTxc::Get3DPos(int32_t nLabel) const {
  // A bad label gives (0, 0, 0, 1), the same as a real position at the origin, so callers must
  // test the label themselves.
  return POINT3D(GetPosX(nLabel), GetPosY(nLabel), 0.0f, 1.0f);
}

PosTxcBin* PosTxcBin::Create(POSBIN_TXCINFO* pPosBinTxcInfo, std::size_t blockSize) {
  const POS_TXCINFO* records = WrapBlock<POS_TXCINFO>(pPosBinTxcInfo, blockSize);
  if (records == nullptr) return nullptr;
  return new PosTxcBin(pPosBinTxcInfo, records);
}
