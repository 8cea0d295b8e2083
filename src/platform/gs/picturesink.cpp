#include "platform/gs/picturesink.h"

#include <cstdio>
#include <filesystem>

namespace platform::gs {

void PngDirectorySink::Present(uint32_t index, const Picture& picture) {
  if (m_every == 0 || index % m_every != 0 || Failed()) return;
  char name[64];
  std::snprintf(name, sizeof name, "picture%06u.png", index);
  const std::string path = (std::filesystem::path(m_dir) / name).string();
  if (WritePng(picture, path)) {
    ++m_written;
  } else {
    m_failedPath = path;
  }
}

}  // namespace platform::gs
