#pragma once
// Where presented pictures go. The executable presents every picture the
// screen shows (each flip, and each blank waited after drawing) to the
// sinks it chose: the run's hash and its per-picture trail (src/app), a
// directory of PNG files (here), a window (the SDL library). A sink only
// looks: nothing it does reaches the engine, so the choice of sinks never
// changes a run.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/wordchain.h"

namespace platform::gs {

class PictureSink {
 public:
  virtual ~PictureSink() = default;
  // The index-th presented picture of the run (from 0).
  virtual void Present(uint32_t index, const Picture& picture) = 0;

  // The same picture a row at a time (PresentDisplay below): BeginRows,
  // RowOf for each row top first (width * 4 bytes, valid during the call),
  // EndRows. By default the rows are gathered into one picture handed to
  // Present; a sink that looks at rows alone overrides the three, so the
  // run never holds the picture whole for it (a whole picture is over a
  // megabyte, read out for every picture shown).
  virtual void BeginRows(uint32_t index, int width, int height);
  virtual void RowOf(int y, const uint8_t* rgba);
  virtual void EndRows();
  // A sink that looks only at the bytes, not at where rows end, may take
  // them in pieces instead of rows: TakesPieces true, and PresentDisplay
  // then hands it PieceOf (each row's bytes in order, in pieces as they are
  // read out, between BeginRows and EndRows) and no RowOf. Its work on a
  // piece then runs beside the readout of the next.
  virtual bool TakesPieces() const { return false; }
  virtual void PieceOf(const uint8_t* /*rgba*/, std::size_t /*bytes*/) {}
  // A sink that takes pieces only to step word chains (wordchain.h: the
  // run's hash) may offer the chains themselves, before BeginRows: it adds
  // pointers to their values to `chains` and returns true, or returns false
  // (and adds nothing) when there is no room for all of them. The readout
  // then steps them in the loop that merges the bytes, and the sink is
  // handed no pieces for that picture, when chains->stepped is set;
  // otherwise it takes pieces as above. Either way the values at EndRows
  // are the same.
  virtual bool AddChains(WordChains* /*chains*/) { return false; }

 private:
  uint32_t m_gatheredIndex = 0;
  Picture m_gathered;
};

// Reads the picture the display shows now a row at a time and hands it to
// every sink as the index-th picture.
void PresentDisplay(const Gs& gs, uint32_t index, const std::vector<PictureSink*>& sinks);

// Every K-th picture (index % every == 0) as DIR/pictureNNNNNN.png, NNNNNN
// the index. After the first file that cannot be written it writes no more
// and Failed() names the file.
class PngDirectorySink : public PictureSink {
 public:
  PngDirectorySink(std::string dir, uint32_t every) : m_dir(std::move(dir)), m_every(every) {}
  void Present(uint32_t index, const Picture& picture) override;
  // Rows go straight to the file.
  void BeginRows(uint32_t index, int width, int height) override;
  void RowOf(int y, const uint8_t* rgba) override;
  void EndRows() override;

  uint32_t Written() const { return m_written; }
  bool Failed() const { return !m_failedPath.empty(); }
  const std::string& FailedPath() const { return m_failedPath; }
  // The system's reason the failed picture was not written.
  const std::string& FailedCause() const { return m_failedCause; }

 private:
  std::string m_dir;
  uint32_t m_every;
  uint32_t m_written = 0;
  std::string m_failedPath;
  std::string m_failedCause;
  // The picture being written a row at a time, if this one is written.
  bool m_writing = false;
  bool m_rowsGood = false;
  std::string m_rowsPath;
  PngRowWriter m_rows;
  // The file name of the index-th picture, or "" when it is not written.
  std::string PathFor(uint32_t index) const;
};

}  // namespace platform::gs
