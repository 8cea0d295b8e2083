/*
 * Writes the files in list order as f0.bin, f1.bin and so on, and gives each a manifest line with
 * its start sector. The sector is a running sum, so the list's order decides the layout.
 */
#include "lib/hostdirwriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tools {

bool WriteHostDir(const std::string& dir, const std::vector<DiscFile>& files, std::string* error,
                  uint32_t firstLsn) {
  namespace fs = std::filesystem;
  // The error code is not examined; a missing directory shows up when the first file cannot be
  // written.
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::ofstream manifest(fs::path(dir) / "MANIFEST");
  manifest << "# host-directory disc: file <lsn> <disc path> <host file>\n";
  uint32_t lsn = firstLsn;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const DiscFile& f = files[i];
    char hostName[32];
    std::snprintf(hostName, sizeof hostName, "f%zu.bin", i);
    std::string host = hostName;
    std::ofstream out(fs::path(dir) / host, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.data.data()), static_cast<std::streamsize>(f.data.size()));
    if (!out) {
      if (error) *error = "cannot write " + (fs::path(dir) / host).string();
      return false;
    }
    manifest << "file " << lsn << " " << f.path << " " << host << "\n";
    lsn += SectorsFor(f.data.size());
    // An empty file still moves the position on, so that the next file gets another sector number.
    if (f.data.empty()) ++lsn;
  }
  if (!manifest) {
    if (error) *error = "cannot write the manifest in " + dir;
    return false;
  }
  return true;
}

}  // namespace tools
