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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gs/gsregs.h"  // register numbers and field layouts

namespace platform::gs {

struct WordChains;  // wordchain.h: the readout's word chains
class Gif;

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
  // One vertex of a PACKED tag, its registers already converted: ST when
  // hasSt, then RGBAQ, then the position register xyzReg (XYZ2, XYZ3, XYZF2
  // or XYZF3). The same as those writes one by one, in that order (this
  // default); the chip takes the three in one call.
  virtual void WriteVertex(bool hasSt, uint64_t st, uint64_t rgbaq, uint8_t xyzReg, uint64_t xyz) {
    if (hasSt) WriteRegister(ST, st);
    WriteRegister(RGBAQ, rgbaq);
    WriteRegister(xyzReg, xyz);
  }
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
  void WriteVertex(bool hasSt, uint64_t st, uint64_t rgbaq, uint8_t xyzReg, uint64_t xyz) override;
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
  // Gives back the pages of local memory that hold only zeros (cleared
  // buffers), once what is queued is drawn: they read as zeros again and
  // cost nothing until drawn on. Memory is unchanged. For a stage that
  // needs host memory more than the chip's cleared areas (a movie).
  void GiveBackZeroPages();

  // The picture the display circuits would show now, read through PMODE,
  // DISPFB1/2, DISPLAY1/2 and SMODE2 as the hardware does. One picture pixel
  // is one frame-buffer pixel: a 640 x 448 buffer read in FIELD mode
  // (SMODE2 INT 1, FFMD 0, DH 447) gives 640 x 448, a 640 x 224 buffer read
  // in FRAME mode (INT 1, FFMD 1, DH 447: every line shown in both fields)
  // gives 640 x 224. See docs/gs.md.
  Picture Display() const;
  // The same picture a row at a time, so a reader that only looks at rows
  // (a hash, a PNG file) never holds it whole: begin(width, height) once,
  // then row(y, rgba) for each row top first, its width * 4 bytes valid
  // only during the call. When given, piece(rgba, bytes) is handed each
  // row in consecutive pieces as they are read out, all of a row's before
  // its row call (its bytes valid only during the call): a reader of bytes
  // alone (the run's hash) takes them so, and its work on one piece runs
  // beside the readout of the next. When given, chains (wordchain.h) are
  // stepped over every row's bytes by the readout itself, in the loop that
  // merges them, if the rows are whole words (an even width; then
  // chains->stepped is set after begin); their values are read after begin
  // and written back before the call returns.
  void DisplayRows(const std::function<void(int width, int height)>& begin,
                   const std::function<void(int y, const uint8_t* rgba)>& row,
                   const std::function<void(const uint8_t* rgba, std::size_t bytes)>& piece = {},
                   WordChains* chains = nullptr) const;
  // The width and height Display() would give now, without reading a
  // pixel (nor drawing what is queued).
  void DisplaySize(int* width, int* height) const;

  // For tests: when on, every pixel is drawn by the general scalar pixel
  // pipeline, with none of the fast paths (flat fills, page fills, spans
  // specialised per primitive, vector spans), and the display read pixel by
  // pixel. Both must give the same memory and pictures, bit for bit.
  void SetReferencePath(bool on);

  // Which instruction set the fast spans and the display's merge use: by
  // default the widest the processor has of AVX-512 (the spans; the merge
  // and fills then take AVX2), AVX2 and SSE2 (the x86-64 baseline). For
  // tests and benchmarks, which force each; every choice gives the same
  // memory and pictures, bit for bit. False (nothing changed) when the
  // processor lacks the set asked for.
  enum class SpanVectors { kBest, kSse2, kAvx2, kAvx512 };
  bool SetSpanVectors(SpanVectors v);

  // Threads that draw (1 or more; 0 is taken as 1). Each thread owns
  // bands of rows, so each pixel is written by one thread in the order the
  // primitives came: memory is the same, bit for bit, for any count.
  void SetThreads(int threads);
  int Threads() const;

  // The pixels of the spans drawn since the last reset (rows of primitives
  // after the scissor, before any test; a filled rectangle counts as its
  // rows would), counted only while drawing on one thread:
  // what a benchmark divides its time by for a cost a pixel drawn.
  uint64_t SpanPixels() const;

  // With more than one thread, primitives are queued and a queue is handed
  // to the drawing threads when it is long enough (drawn while the game's
  // thread goes on) or when it must be, and waited for when something needs
  // memory it touches. Counted since start for each cause, only when
  // something was queued: what a benchmark reports to show how often the
  // game's thread hands over or waits, and for what.
  enum class QueueDraw {
    kOverlap,      // a primitive's buffers or texels overlap a queued one's
                   // (the queue handed over, a new one begun)
    kAlone,        // a primitive that must be drawn on its own
    kFull,         // the queue long enough to hand over (no wait)
    kClut,         // a CLUT load reads memory a queued primitive draws on
    kTransfer,     // a transfer's rectangle, host to local or back, or a copy
    kTexture,      // a texture decode (or its further rows) reads drawn memory
    kTextureSlots, // every decoded-texture slot is sampled by the queue
    kDisplay,      // the display read out
    kOther,        // the memory handed out, a reset, a setting, the faults
    kDecodeBehind, // the queue handed over for a texture decoded behind it (no wait)
    kDecodeInBand, // the queue handed over for a small decode its band's thread does (no wait)
    kDecodeInBands,// the queue handed over for a large decode done band by band, each
                   // part by its band's thread (no wait; kDecodeBehind when some
                   // rows must still be decoded behind the queue on every thread)
    kDecodeMarker, // a small decode its band's thread does where its walk of the
                   // queue filled meets it (no hand-over, no wait; kDecodeInBand
                   // when it must end the queue instead)
    kCount
  };
  uint64_t QueueDraws(QueueDraw cause) const;

  // A vertical blank: flips the CSR field bit and raises its VSINT event.
  void VerticalBlank();

  // Bad register values and transfers are clamped, cut or ignored, never
  // fatal; each one is counted here and the last is described.
  uint64_t FaultCount() const;
  const std::string& LastFault() const;

  // The chip's state, opaque outside its own sources.
  struct Impl;

 private:
  // The GIF's PACKED vertex loop runs the chip's vertex path inline
  // (gsvertex.h) when the chip is its port.
  friend class Gif;
  std::unique_ptr<Impl> m_impl;
};

// The one chip of the running program.
Gs& TheGs();

// Writes a picture as an 8-bit RGBA PNG; false (with nothing left behind but
// possibly a partial file) when the file cannot be written.
bool WritePng(const Picture& picture, const std::string& path);
// The same file written a row at a time, so the picture need not be held
// whole: Begin, then Row for each row top first (width * 4 bytes), then End.
// Each returns false once the file cannot be written; End is false too when
// fewer rows came than Begin announced. A writer dropped before End leaves
// a partial file.
class PngRowWriter {
 public:
  PngRowWriter();
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;
  bool Begin(const std::string& path, int width, int height);
  bool Row(const uint8_t* rgba);
  bool End();
  // The system's reason (an errno value) for the last failure; 0 when none
  // is known.
  int Errno() const { return m_errno; }

 private:
  struct State;
  std::unique_ptr<State> m_s;
  int m_errno = 0;
};
// Reads any PNG into 8-bit RGBA; false when the file is missing or bad.
bool ReadPng(const std::string& path, Picture* picture);

}  // namespace platform::gs
