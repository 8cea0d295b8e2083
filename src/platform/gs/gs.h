#pragma once
// The graphics chip stand-in: the boundary between the front end that walks
// DMA chains and runs VIF, VU1 and GIF (src/platform/gs/dma*, vif*, vu1*,
// gif*) and the chip itself (registers, 4 MB of local memory, the
// rasteriser, display output: src/platform/gs/gs*, gsmem*, raster*,
// display*).
//
// The front end only ever calls the chip through this class: every GIF
// packet ends up as register writes (PACKED data is converted to register
// values by the GIF first) or as image data for a host-to-local or
// local-to-host transfer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gs {

// General-purpose register numbers as written through A+D.
enum Reg : uint8_t {
  PRIM = 0x00, RGBAQ = 0x01, ST = 0x02, UV = 0x03, XYZF2 = 0x04, XYZ2 = 0x05,
  TEX0_1 = 0x06, TEX0_2 = 0x07, CLAMP_1 = 0x08, CLAMP_2 = 0x09, FOG = 0x0A,
  XYZF3 = 0x0C, XYZ3 = 0x0D, TEX1_1 = 0x14, TEX1_2 = 0x15, TEX2_1 = 0x16,
  TEX2_2 = 0x17, XYOFFSET_1 = 0x18, XYOFFSET_2 = 0x19, PRMODECONT = 0x1A,
  PRMODE = 0x1B, TEXCLUT = 0x1C, SCANMSK = 0x22, MIPTBP1_1 = 0x34,
  MIPTBP1_2 = 0x35, MIPTBP2_1 = 0x36, MIPTBP2_2 = 0x37, TEXA = 0x3B,
  FOGCOL = 0x3D, TEXFLUSH = 0x3F, SCISSOR_1 = 0x40, SCISSOR_2 = 0x41,
  ALPHA_1 = 0x42, ALPHA_2 = 0x43, DIMX = 0x44, DTHE = 0x45, COLCLAMP = 0x46,
  TEST_1 = 0x47, TEST_2 = 0x48, PABE = 0x49, FBA_1 = 0x4A, FBA_2 = 0x4B,
  FRAME_1 = 0x4C, FRAME_2 = 0x4D, ZBUF_1 = 0x4E, ZBUF_2 = 0x4F,
  BITBLTBUF = 0x50, TRXPOS = 0x51, TRXREG = 0x52, TRXDIR = 0x53,
  HWREG = 0x54, SIGNAL = 0x60, FINISH = 0x61, LABEL = 0x62,
};

// Privileged registers, by their offset from 0x12000000.
enum PrivReg : uint32_t {
  PMODE = 0x0000, SMODE1 = 0x0010, SMODE2 = 0x0020, SRFSH = 0x0030,
  SYNCH1 = 0x0040, SYNCH2 = 0x0050, SYNCV = 0x0060, DISPFB1 = 0x0070,
  DISPLAY1 = 0x0080, DISPFB2 = 0x0090, DISPLAY2 = 0x00A0, EXTBUF = 0x00B0,
  EXTDATA = 0x00C0, EXTWRITE = 0x00D0, BGCOLOR = 0x00E0, CSR = 0x1000,
  IMR = 0x1010, BUSDIR = 0x1040, SIGLBLID = 0x1080,
};

// One presented picture: 8-bit RGBA, row-major, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// What the GIF needs of the chip. Gs implements it; tests of the front end
// may record the calls instead.
class GsPort {
 public:
  virtual ~GsPort() = default;
  virtual void WriteRegister(uint8_t reg, uint64_t value) = 0;
  virtual void WriteImageData(const uint64_t* data, std::size_t count64) = 0;
  virtual std::size_t ReadImageData(uint64_t* out, std::size_t count64) = 0;
};

class Gs final : public GsPort {
 public:
  static constexpr std::size_t kLocalMemoryBytes = 4 * 1024 * 1024;

  Gs();
  ~Gs() override;
  Gs(const Gs&) = delete;
  Gs& operator=(const Gs&) = delete;

  // Clears local memory and every register to its power-on value.
  void Reset();

  // A general-purpose register write. Writing PRIM starts a primitive,
  // XYZ2/XYZF2 add a vertex with a drawing kick, XYZ3/XYZF3 add one without.
  void WriteRegister(uint8_t reg, uint64_t value) override;
  uint64_t ReadRegister(uint8_t reg) const;

  // Image data of a host-to-local transfer started by TRXDIR = 0.
  void WriteImageData(const uint64_t* data, std::size_t count64) override;
  // Image data of a local-to-host transfer started by TRXDIR = 1; returns
  // the number of 64-bit words produced (0 when no such transfer is open).
  std::size_t ReadImageData(uint64_t* out, std::size_t count64) override;

  void WritePrivileged(uint32_t reg, uint64_t value);
  uint64_t ReadPrivileged(uint32_t reg) const;

  // Raw local memory, for tests and for the display output.
  uint8_t* LocalMemory();
  const uint8_t* LocalMemory() const;

  // The picture the display circuits would show now, read through PMODE,
  // DISPFB1/2, DISPLAY1/2 and SMODE2 as the hardware does. One picture pixel
  // is one frame-buffer pixel: a 640 x 448 buffer read in FIELD mode
  // (SMODE2 INT 1, FFMD 0, DH 447) gives 640 x 448, a 640 x 224 buffer read
  // in FRAME mode (INT 1, FFMD 1, DH 447: every line shown in both fields)
  // gives 640 x 224. See docs/gs.md.
  Picture Display() const;

  // A vertical blank: flips the CSR field bit and raises its VSINT event.
  void VerticalBlank();

  // Bad register values and transfers are clamped, cut or ignored, never
  // fatal; each one is counted here and the last is described.
  uint64_t FaultCount() const;
  const std::string& LastFault() const;

  // The chip's state, opaque outside its own sources.
  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

// The one chip of the running program.
Gs& TheGs();

// Writes a picture as an 8-bit RGBA PNG; false (with nothing left behind but
// possibly a partial file) when the file cannot be written.
bool WritePng(const Picture& picture, const std::string& path);
// Reads any PNG into 8-bit RGBA; false when the file is missing or bad.
bool ReadPng(const std::string& path, Picture* picture);

}  // namespace platform::gs
