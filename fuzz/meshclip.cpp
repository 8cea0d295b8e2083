// Random vertices and matrices through the clipping mesh programs: whatever
// the camera, the model-view matrix and the positions, no vertex of a drawn
// primitive reaches the GS with a position outside the guard band or the
// depth range (the programs count such vertices: the count must stay 0), and
// no texture coordinate or Q that is not finite reaches it.
//
// Input: byte 0 the format (one of the clipping formats), byte 1 the
// primitive type, byte 2 which matrices come from the input (bit 0 the
// model-view, bit 1 the screen, bit 2 the canonical matrix; the others are
// a 640 x 448 camera), then the matrices' floats, then per vertex x, y, z,
// s, t.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "lib/meshwriter.h"
#include "platform/gs/dmastatus.h"
#include "platform/gs/gif.h"
#include "platform/gs/gs.h"
#include "platform/gs/microprogram_ids.h"
#include "platform/gs/vu1.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "platform/gs/vuprograms/meshprograms.h"

namespace {

namespace gs = platform::gs;
namespace md = platform::gs::meshdata;

constexpr uint32_t kClipFormats[] = {0x8, 0x9, 0xB, 0xE, 0xF, 0x1E, 0x1F, 0x5E, 0x1000009};
constexpr uint32_t kPrims[] = {md::kPrimTriangle, md::kPrimTriStrip, md::kPrimTriFan, md::kPrimLine,
                               md::kPrimLineStrip};

// Checks the floats of every ST and the Q of every RGBAQ.
class CheckingPort final : public gs::GsPort {
 public:
  void WriteRegister(uint8_t reg, uint64_t value) override {
    if (reg == 0x02) {  // ST
      Check(static_cast<uint32_t>(value));
      Check(static_cast<uint32_t>(value >> 32));
    } else if (reg == 0x01) {  // RGBAQ: Q in the upper word
      Check(static_cast<uint32_t>(value >> 32));
    }
  }
  void WriteImageData(const uint64_t*, std::size_t) override {}
  std::size_t ReadImageData(uint64_t*, std::size_t) override { return 0; }

 private:
  static void Check(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) __builtin_trap();
  }
};

struct Reader {
  const uint8_t* p;
  std::size_t n;
  uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  float Float() {
    if (n < 4) {
      n = 0;
      return 0.0f;
    }
    float f;
    std::memcpy(&f, p, 4);
    p += 4;
    n -= 4;
    return f;
  }
};

void Quiet(const char*) {}

void StoreMatrix(gs::Vu1& vu, uint32_t addr, const float m[4][4]) {
  for (uint32_t i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) vu.WriteF(addr + i, j, m[i][j]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool once = [] {
    gs::RegisterMeshPrograms();
    gs::SetFrontEndLogSink(Quiet);
    return true;
  }();
  (void)once;
  if (size < 3) return 0;
  Reader in{data, size};
  const uint32_t format = kClipFormats[in.Byte() % (sizeof kClipFormats / sizeof kClipFormats[0])];
  const uint32_t prim = kPrims[in.Byte() % (sizeof kPrims / sizeof kPrims[0])];
  const uint8_t mode = in.Byte();

  // The camera of the tests: identity view, 640 x 448, near -1.
  const float d = 553.18f, minZ = 15938355.0f;
  const float k = 65536.0f / 65535.0f;
  float canon[4][4] = {{-2 * d / 640, 0, 0, 0}, {0, -2 * d / 448, 0, 0}, {0, 0, k, 1}, {0, 0, k, 0}};
  float screen[4][4];
  const float view[4][4] = {{320, 0, 0, 0}, {0, -224, 0, 0}, {0, 0, 1 - minZ, 0}, {2048, 2048, minZ, 1}};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      screen[i][j] = canon[i][0] * view[0][j] + canon[i][1] * view[1][j] + canon[i][2] * view[2][j] +
                     canon[i][3] * view[3][j];
    }
  }
  float mv[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  auto read = [&in](float m[4][4]) {
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) m[i][j] = in.Float();
    }
  };
  if (mode & 1) {
    read(mv);
  } else {
    for (int j = 0; j < 3; ++j) mv[3][j] = in.Float();
  }
  if (mode & 2) read(screen);
  if (mode & 4) read(canon);

  tools::MeshModel model;
  model.fileName = "fuzz";
  model.format = format;
  model.prim = prim;
  model.textured = (mode & 8) == 0;
  model.layers = 1 + ((mode >> 4) & 3);
  std::vector<tools::MeshVertex> run;
  while (in.n >= 20 && run.size() < 48) {
    tools::MeshVertex v;
    for (float& c : v.pos) c = in.Float();
    v.uv[0] = in.Float();
    v.uv[1] = in.Float();
    run.push_back(v);
  }
  if (run.empty()) return 0;
  model.runs.push_back(run);
  std::vector<uint8_t> block;
  try {
    block = tools::WriteMeshImage(model);
  } catch (const std::invalid_argument&) {
    return 0;
  }

  CheckingPort port;
  gs::Gif gif(port);
  gs::Vu1 vu(gif);
  StoreMatrix(vu, md::kModelView, mv);
  StoreMatrix(vu, md::kScreenMatrix, screen);
  StoreMatrix(vu, md::kCanonicalMatrix, canon);
  for (uint32_t i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) vu.WriteF(md::kInverseScale + i, j, i == static_cast<uint32_t>(j) ? 1.0f : 0.0f);
  }
  for (int c = 0; c < 4; ++c) vu.WriteF(md::kMaterialColour, c, 1.0f);
  for (int c = 0; c < 3; ++c) vu.WriteF(md::kLights, c, 64.0f);
  // The first batch image: after the header, the CNT tag and the UNPACK.
  const std::size_t image = tools::kMeshHeaderSize + 32;
  uint32_t code;
  std::memcpy(&code, block.data() + image - 4, 4);
  const std::size_t bytes = std::size_t{(code >> 16) & 0xFF} * 16;
  if (image + bytes > block.size()) return 0;
  std::memcpy(vu.DataBytes(), block.data() + image, bytes);

  const uint64_t header = gs::MicroProgramHeader(gs::MeshProgramId(format));
  vu.WriteMicroHalf(0, static_cast<uint32_t>(header));
  vu.WriteMicroHalf(1, static_cast<uint32_t>(header >> 32));
  gs::vuprograms::ResetClipViolations();
  vu.Start(1, 0, 0);
  vu.TakeFault();
  if (gs::vuprograms::ClipViolations() != 0) __builtin_trap();
  return 0;
}
