#include "lib/readback.h"

#include "platform/disc/discimage.h"

namespace tools {

bool ReadBackImage(const std::string& image, const std::vector<DiscFile>& files, std::string* error) {
  std::unique_ptr<platform::DiscImage> disc = platform::OpenDiscImage(image, error);
  if (!disc) return false;
  for (const DiscFile& f : files) {
    Bytes got;
    if (!disc->ReadFile(f.path, &got)) {
      if (error) *error = f.path + " cannot be read back from " + image;
      return false;
    }
    if (got != f.data) {
      if (error) *error = f.path + " reads back different bytes (" + std::to_string(got.size()) + " against " +
                          std::to_string(f.data.size()) + " written)";
      return false;
    }
  }
  return true;
}

}  // namespace tools
