#pragma once
// The three icon files of the save directory, as the sample disc carries
// them. The card copies them from the disc when a save is first created.
// Each file is exactly the size the save code copies.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools {

constexpr std::uint32_t kIconFileSize = 63912;

struct IconFile {
  const char* name;  // the disc name, e.g. "ICON_N.ICO"
  std::vector<std::uint8_t> bytes;
};

// The normal, copy and delete icons in that order.
std::vector<IconFile> MakeIconFiles();
// One icon by its disc name; empty when the name is not an icon.
std::vector<std::uint8_t> MakeIconFile(const std::string& discName);
// Hands each icon file to the disc generator's file sink.
void WriteIconFiles(const std::function<void(const std::string& name, const std::vector<std::uint8_t>& bytes)>& add);

}  // namespace tools
