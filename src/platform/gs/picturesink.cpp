/*
 * Reads the displayed picture out once and feeds it to a list of sinks as rows, as byte pieces or
 * through word chains the readout steps itself. The base sink gathers rows into a whole picture
 * for Present; the PNG sink streams them to a file instead. Chains are collected before the
 * readout starts, and BeginRows, the data and EndRows then follow in that order.
 */
#include "platform/gs/picturesink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>

#include "platform/writefailure.h"

namespace platform::gs {

void PictureSink::BeginRows(uint32_t index, int width, int height) {
  m_gatheredIndex = index;
  m_gathered.width = width;
  m_gathered.height = height;
  m_gathered.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
}

void PictureSink::RowOf(int y, const uint8_t* rgba) {
  const std::size_t bytes = static_cast<std::size_t>(m_gathered.width) * 4;
  if (y < 0 || y >= m_gathered.height) return;
  std::memcpy(m_gathered.rgba.data() + static_cast<std::size_t>(y) * bytes, rgba, bytes);
}

// A subclass whose Present goes through the row calls must override EndRows, as PngDirectorySink
// does, or the two would call each other without end.
void PictureSink::EndRows() { Present(m_gatheredIndex, m_gathered); }

void PresentDisplay(const Gs& gs, uint32_t index, const std::vector<PictureSink*>& sinks) {
  // The sinks whose chains the readout may step (by their place in sinks).
  WordChains chains;
  std::vector<bool> chained(sinks.size(), false);
  for (std::size_t i = 0; i < sinks.size(); ++i) chained[i] = sinks[i]->TakesPieces() && sinks[i]->AddChains(&chains);
  // Pieces are needed by the sinks that offered no chains, and by those
  // that did when the readout cannot step them (rows that are not whole
  // words: an odd width).
  int width = 0, height = 0;
  gs.DisplaySize(&width, &height);
  bool anyPieces = false;
  for (std::size_t i = 0; i < sinks.size(); ++i)
    anyPieces = anyPieces || (sinks[i]->TakesPieces() && (!chained[i] || width % 2 != 0));
  std::function<void(const uint8_t*, std::size_t)> piece;
  if (anyPieces) {
    piece = [&sinks, &chained, &chains](const uint8_t* rgba, std::size_t bytes) {
      // `chains` is captured by reference because the readout sets `stepped` only after this
      // closure is made.
      for (std::size_t i = 0; i < sinks.size(); ++i)
        if (sinks[i]->TakesPieces() && !(chained[i] && chains.stepped)) sinks[i]->PieceOf(rgba, bytes);
    };
  }
  gs.DisplayRows(
      [&](int width, int height) {
        for (PictureSink* sink : sinks) sink->BeginRows(index, width, height);
      },
      [&](int y, const uint8_t* rgba) {
        for (PictureSink* sink : sinks)
          if (!sink->TakesPieces()) sink->RowOf(y, rgba);
      },
      piece, chains.count > 0 ? &chains : nullptr);
  for (PictureSink* sink : sinks) sink->EndRows();
}

std::string PngDirectorySink::PathFor(uint32_t index) const {
  // The zero test comes first and guards the modulo. With m_every 30, pictures 0, 30 and 60 get a
  // path.
  if (m_every == 0 || index % m_every != 0 || Failed()) return {};
  char name[64];
  std::snprintf(name, sizeof name, "picture%06u.png", index);
  return (std::filesystem::path(m_dir) / name).string();
}

void PngDirectorySink::Present(uint32_t index, const Picture& picture) {
  // The rows' way, so a whole picture's failure has its reason too.
  BeginRows(index, picture.width, picture.height);
  const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
  for (int y = 0; y < picture.height; ++y) RowOf(y, picture.rgba.data() + static_cast<std::size_t>(y) * stride);
  EndRows();
}

void PngDirectorySink::BeginRows(uint32_t index, int width, int height) {
  m_rowsPath = PathFor(index);
  m_writing = !m_rowsPath.empty();
  if (m_writing) m_rowsGood = m_rows.Begin(m_rowsPath, width, height);
}

void PngDirectorySink::RowOf(int, const uint8_t* rgba) {
  if (m_writing && m_rowsGood) m_rowsGood = m_rows.Row(rgba);
}

void PngDirectorySink::EndRows() {
  if (!m_writing) return;
  m_writing = false;
  // End runs even after a failed row, to close the file; it then leaves the failing row's errno in
  // place for the cause below.
  const bool ended = m_rows.End();
  if (m_rowsGood && ended) {
    ++m_written;
  } else {
    // A non-empty path here makes Failed() true, so PathFor turns down each later picture.
    m_failedPath = m_rowsPath;
    m_failedCause = platform::WriteFailure(m_rows.Errno());
  }
}

}  // namespace platform::gs
