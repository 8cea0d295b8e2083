#pragma once
// Writers of the 2D layout tables (TXC: per label a texel rectangle and a
// pivot; POS-TXC: per label a layout point) and of the compiled-scene
// blocks the fuzz seeds carry. Formats in docs/2d.md.
#include <string>
#include <vector>

#include "lib/bytes.h"

namespace tools {

struct TxcRect {
  float u0, v0, u1, v1;  // right and bottom exclusive
  float cx, cy;          // pivot from the top-left
};

struct PosPoint {
  float x, y;
};

// 44-byte header (type, source name, count, address 0) then the records.
Bytes WriteTxcTable(const std::vector<TxcRect>& records, const std::string& source = "",
                    uint32_t type = 1);
Bytes WritePosTxcTable(const std::vector<PosPoint>& points, const std::string& source = "",
                       uint32_t type = 2);

// Broken variants for the readers' tests and seeds.
enum class TxcFault {
  kCountPastBlock,  // the count announces one record more than the block holds
  kNegativeCount,   // count -1
  kHeaderOnly,      // cut inside the header
};
Bytes BreakTxcTable(Bytes valid, TxcFault fault);

}  // namespace tools

namespace tools {
// Seeds of the layout-table and scene-table fuzz targets, under
// dir/layouttables and dir/scenetables.
bool WriteLayoutSeeds(const std::string& dir);
}  // namespace tools
