#include "lib/inspect.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/disc/discimage.h"

namespace tools {

namespace {

InspectResult Fail(int status, std::string message) { return InspectResult{status, std::move(message)}; }

std::unique_ptr<platform::DiscImage> Open(const std::string& image, InspectResult* r) {
  std::string error;
  auto disc = platform::OpenDiscImage(image, &error);
  if (!disc) *r = Fail(error.find("no such") != std::string::npos ? 2 : 1, error);
  return disc;
}

}  // namespace

InspectResult InspectList(const std::string& image, FILE* out) {
  InspectResult r;
  auto disc = Open(image, &r);
  if (!disc) return r;
  std::fprintf(out, "%s: %u sectors\n", image.c_str(), disc->NumSectors());
  std::fprintf(out, "%8s %10s  %s\n", "sector", "bytes", "path");
  for (const auto& e : disc->Entries()) {
    if (e.directory) {
      std::fprintf(out, "%8u %10s  %s\\\n", e.lsn, "<dir>", e.path.c_str());
    } else {
      std::fprintf(out, "%8u %10u  %s\n", e.lsn, e.size, e.path.c_str());
    }
  }
  return r;
}

InspectResult InspectCat(const std::string& image, const std::string& name, FILE* out) {
  InspectResult r;
  auto disc = Open(image, &r);
  if (!disc) return r;
  std::vector<uint8_t> data;
  if (!disc->ReadFile(name, &data)) return Fail(1, name + ": no such file on " + image);
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), out) != data.size()) {
    return Fail(2, "cannot write the output");
  }
  return r;
}

InspectResult InspectChunkFile(const std::string& hostFile, FILE* out) {
  (void)out;
  return Fail(2, hostFile + ": chunk inspection is not available in this build");
}

InspectResult InspectChunkInImage(const std::string& image, const std::string& name, FILE* out) {
  (void)out;
  return Fail(2, image + " " + name + ": chunk inspection is not available in this build");
}

}  // namespace tools
