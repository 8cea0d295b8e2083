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

#include "platform/gs/gs.h"

namespace platform::gs {

class PictureSink {
 public:
  virtual ~PictureSink() = default;
  // The index-th presented picture of the run (from 0).
  virtual void Present(uint32_t index, const Picture& picture) = 0;
};

// Every K-th picture (index % every == 0) as DIR/pictureNNNNNN.png, NNNNNN
// the index. After the first file that cannot be written it writes no more
// and Failed() names the file.
class PngDirectorySink : public PictureSink {
 public:
  PngDirectorySink(std::string dir, uint32_t every) : m_dir(std::move(dir)), m_every(every) {}
  void Present(uint32_t index, const Picture& picture) override;

  uint32_t Written() const { return m_written; }
  bool Failed() const { return !m_failedPath.empty(); }
  const std::string& FailedPath() const { return m_failedPath; }

 private:
  std::string m_dir;
  uint32_t m_every;
  uint32_t m_written = 0;
  std::string m_failedPath;
};

}  // namespace platform::gs
