#include "lib/binderwriter.h"

#include <stdexcept>

namespace tools {

Bytes WriteBinder(const std::vector<BinderFile>& files, std::vector<BinderEntryLayout>* layout) {
  if (files.size() > kBinderMaxEntries) {
    throw std::invalid_argument("an archive holds at most 370 files, not " + std::to_string(files.size()));
  }
  for (const BinderFile& f : files) {
    if (f.name.empty() || f.name.size() > 15) {
      throw std::invalid_argument("archive name \"" + f.name + "\" must have 1 to 15 characters");
    }
  }
  uint32_t headerSectors = SectorsFor(BinderEntryOffset(files.size()));
  // The whole archive's room at once (growing it file by file moved every
  // byte written so far on each growth), then the header sectors zeroed and
  // each file appended with its padding: zeroing the whole archive first
  // wrote every file's bytes twice, and the fuzz targets write one an input.
  std::size_t total = std::size_t{headerSectors} * 2048;
  for (const BinderFile& f : files) total += std::size_t{SectorsFor(f.data.size())} * 2048;
  Bytes out;
  out.reserve(total);
  out.resize(std::size_t{headerSectors} * 2048, 0);
  PutText(out, 0, "BNDR", 4);
  PutU32(out, 4, 2048);
  PutU32(out, 8, headerSectors);
  PutU32(out, 12, static_cast<uint32_t>(files.size()));
  if (layout) layout->clear();
  uint32_t sector = headerSectors;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const BinderFile& f = files[i];
    uint32_t sectors = SectorsFor(f.data.size());
    std::size_t e = BinderEntryOffset(i);
    PutText(out, e, f.name, kBinderNameField);
    PutU32(out, e + 256, sector);
    PutU32(out, e + 260, static_cast<uint32_t>(f.data.size()));
    PutU32(out, e + 264, sectors * 2048);
    if (layout) layout->push_back(BinderEntryLayout{f.name, sector, static_cast<uint32_t>(f.data.size())});
    out.insert(out.end(), f.data.begin(), f.data.end());
    out.resize((std::size_t{sector} + sectors) * 2048, 0);
    sector += sectors;
  }
  return out;
}

}  // namespace tools
