#include "lib/inspect.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/disc/discimage.h"
#include "platform/printable.h"
#include "system/chunk.h"
#include "system/filebinder.h"
#include "system/filebindermanager.h"

namespace tools {

namespace {

using Bytes = std::vector<uint8_t>;

InspectResult Fail(int status, std::string message) { return InspectResult{status, std::move(message)}; }

// A path that is missing, or is neither a file nor a directory (a FIFO, a
// device), cannot be read at all (2); an image that opens wrong is bad (1).
std::unique_ptr<platform::DiscImage> Open(const std::string& image, InspectResult* r) {
  std::string error;
  auto disc = platform::OpenDiscImage(image, &error);
  if (!disc) {
    struct stat st {};
    const bool readable = ::stat(image.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
    *r = Fail(readable ? 1 : 2, platform::Printable(error));
  }
  return disc;
}

uint64_t SectorsOf(uint64_t bytes) { return (bytes + 2047) / 2048; }

// Two of the image's files that share a sector: the file system or the
// manifest was damaged, and one file's bytes are another's.
InspectResult CheckImageFiles(const platform::DiscImage& disc) {
  const platform::DiscImage::Entry* previous = nullptr;
  uint64_t previousEnd = 0;
  // Entries come sorted by sector.
  for (const auto& e : disc.Entries()) {
    if (e.directory || e.size == 0) continue;
    const uint64_t end = e.lsn + SectorsOf(e.size);
    if (previous != nullptr && e.lsn < previousEnd) {
      return Fail(1, platform::Printable(e.path) + ": sectors " + std::to_string(e.lsn) + ".." +
                         std::to_string(end) + " overlap " + platform::Printable(previous->path) +
                         " (sectors up to " + std::to_string(previousEnd) + ")");
    }
    if (previous == nullptr || end > previousEnd) {
      previous = &e;
      previousEnd = end;
    }
  }
  return {};
}

// The archive on the disc, checked by the engine's own directory parser.
struct Archive {
  bool present = false;
  uint32_t lsn = 0;
  uint32_t sectors = 0;
  BinderHeader header{};
};

// What the engine's directory parser leaves to the files' users: each
// entry must lie after the directory, its bytes and its block (the size in
// whole sectors, as the writer states it) inside the archive, and no two
// entries may share a sector.
InspectResult CheckArchiveEntries(const Archive& archive, uint32_t archiveBytes) {
  const char* path = g_lpszBindFiles[0];
  const BinderHeader& h = archive.header;
  auto entryName = [&](uint32_t i) {
    return "entry " + std::to_string(i) + " (\"" + platform::Printable(h.m_fileInfo[i].m_szFileName) + "\")";
  };
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < h.m_nNumFileInfo; ++i) {
    const FileInfo& f = h.m_fileInfo[i];
    const uint64_t start = uint64_t{f.m_nLsn} * 2048;
    const uint64_t rounded = SectorsOf(f.m_nFileSize) * 2048;
    std::string fault;
    if (f.m_nLsn < h.m_nNumSector) {
      fault = "starts at sector " + std::to_string(f.m_nLsn) + ", before the directory's end at sector " +
              std::to_string(h.m_nNumSector);
    } else if (start + f.m_nFileSize > archiveBytes) {
      fault = std::to_string(f.m_nFileSize) + " bytes at sector " + std::to_string(f.m_nLsn) +
              " run past the archive's " + std::to_string(archiveBytes) + " bytes";
    } else if (f.m_nBlockSize != rounded) {
      fault = "block size " + std::to_string(f.m_nBlockSize) + " is not its " + std::to_string(f.m_nFileSize) +
              " bytes in whole sectors (" + std::to_string(rounded) + ")";
    }
    if (!fault.empty()) return Fail(1, std::string(path) + ": " + entryName(i) + ": " + fault);
    if (f.m_nFileSize != 0) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return h.m_fileInfo[a].m_nLsn < h.m_fileInfo[b].m_nLsn; });
  uint32_t reach = 0;  // the entry reaching furthest so far
  for (std::size_t k = 0; k < order.size(); ++k) {
    const FileInfo& f = h.m_fileInfo[order[k]];
    const FileInfo& before = h.m_fileInfo[reach];
    const uint64_t beforeEnd = before.m_nLsn + SectorsOf(before.m_nFileSize);
    if (k > 0 && f.m_nLsn < beforeEnd) {
      return Fail(1, std::string(path) + ": " + entryName(order[k]) + " at sector " + std::to_string(f.m_nLsn) +
                         " overlaps " + entryName(reach) + " (sectors " + std::to_string(before.m_nLsn) + ".." +
                         std::to_string(beforeEnd) + ")");
    }
    if (k == 0 || f.m_nLsn + SectorsOf(f.m_nFileSize) > beforeEnd) reach = order[k];
  }
  return {};
}

InspectResult LoadArchive(platform::DiscImage& disc, Archive* out) {
  const char* path = g_lpszBindFiles[0];
  const auto* e = disc.Find(path);
  if (e == nullptr) return {};
  out->present = true;
  out->lsn = e->lsn;
  out->sectors = static_cast<uint32_t>((uint64_t{e->size} + 2047) / 2048);
  // The header sector first, then the whole directory it announces, as the
  // engine reads them.
  Bytes first(2048);
  if (out->sectors == 0 || !disc.ReadSectors(e->lsn, 1, first.data())) {
    return Fail(1, std::string(path) + ": its first sector cannot be read");
  }
  std::size_t have = e->size < 2048 ? e->size : 2048;
  FileBinder::ParseResult r = FileBinder::ParseDirectory(first.data(), have, out->sectors, false, &out->header);
  char why[200];
  if (r.error != BE_NONE) {
    FileBinder::DescribeError(r, first.data(), have, why, sizeof why);
    return Fail(1, std::string(path) + ": " + platform::Printable(why));
  }
  uint32_t headerSectors = out->header.m_nNumSector;
  Bytes dir(std::size_t{headerSectors} * 2048);
  if (!disc.ReadSectors(e->lsn, headerSectors, dir.data())) {
    return Fail(1, std::string(path) + ": its directory cannot be read");
  }
  r = FileBinder::ParseDirectory(dir.data(), dir.size(), out->sectors, true, &out->header);
  if (r.error != BE_NONE) {
    FileBinder::DescribeError(r, dir.data(), dir.size(), why, sizeof why);
    return Fail(1, std::string(path) + ": " + platform::Printable(why));
  }
  return CheckArchiveEntries(*out, e->size);
}

// A file's bytes: a disc path, or a name inside the archive.
InspectResult Fetch(const std::string& image, const std::string& name, Bytes* out) {
  InspectResult r;
  auto disc = Open(image, &r);
  if (!disc) return r;
  std::string norm;
  if (platform::NormalizeDiscPath(name, &norm) && disc->Find(norm) != nullptr) {
    if (!disc->ReadFile(norm, out)) return Fail(1, name + ": cannot be read from " + image);
    return r;
  }
  Archive archive;
  r = LoadArchive(*disc, &archive);
  if (r.status != 0) return r;
  const FileInfo* info = archive.present ? FileBinder::FindEntry(archive.header, name.c_str()) : nullptr;
  if (info == nullptr) return Fail(1, name + ": no such file on " + image + " nor in its archive");
  uint32_t sectors = static_cast<uint32_t>((uint64_t{info->m_nFileSize} + 2047) / 2048);
  Bytes data(std::size_t{sectors} * 2048);
  if (sectors != 0 && !disc->ReadSectors(archive.lsn + info->m_nLsn, sectors, data.data())) {
    return Fail(1, name + ": its sectors in the archive cannot be read");
  }
  data.resize(info->m_nFileSize);
  *out = std::move(data);
  return r;
}

struct ChunkPrinter {
  FILE* out;
};

bool PrintBlock(void* context, const Chunk::ChunkBlock& b, uint32_t tagOffset) {
  auto* p = static_cast<ChunkPrinter*>(context);
  std::fprintf(p->out, "%-8s %#10x %10u %10u\n", platform::Printable(b.m_sz8Cc).c_str(), tagOffset, b.m_nTotalSize,
               b.m_nSize);
  return true;
}

InspectResult ListChunk(const std::string& label, Bytes& data, FILE* out) {
  if (data.size() > 0xFFFFFFFFu) return Fail(1, label + ": larger than 4 GB");
  auto size = static_cast<uint32_t>(data.size());
  // First check, then list: a broken file prints nothing but the fault.
  Chunk::WalkResult r = Chunk::Walk(data.data(), size, nullptr, nullptr);
  if (r.error != CE_NONE) {
    char why[200];
    Chunk::DescribeError(r, data.data(), size, why, sizeof why);
    return Fail(1, label + ": " + why);
  }
  // The engine steps with fixed 16-byte tags and never reads the sizes the
  // file tag states; a file that states others, or a total past its own
  // end, was written for another layout or is damaged.
  const char* const tagNames[] = {"file tag", "block tag", "end tag"};
  for (std::size_t k = 0; k < 3; ++k) {
    const uint32_t stated = data[8 + k];
    if (stated != Chunk::kBlockTagSize) {
      return Fail(1, label + ": the file tag gives the " + tagNames[k] + " size as " + std::to_string(stated) +
                         ", not 16");
    }
  }
  const uint32_t total =
      uint32_t{data[12]} | uint32_t{data[13]} << 8 | uint32_t{data[14]} << 16 | uint32_t{data[15]} << 24;
  if (total > size) {
    return Fail(1, label + ": the file tag's total size " + std::to_string(total) + " runs past the file's end (" +
                       std::to_string(size) + " bytes)");
  }
  std::fprintf(out, "%s: %u bytes, %u blocks\n", platform::Printable(label).c_str(), size, r.blocks);
  std::fprintf(out, "%-8s %10s %10s %10s\n", "block", "tag at", "total", "size");
  ChunkPrinter printer{out};
  Chunk::Walk(data.data(), size, &PrintBlock, &printer);
  return {};
}

}  // namespace

InspectResult InspectList(const std::string& image, FILE* out) {
  InspectResult r;
  auto disc = Open(image, &r);
  if (!disc) return r;
  std::fprintf(out, "%s: %u sectors\n", platform::Printable(image).c_str(), disc->NumSectors());
  std::fprintf(out, "%8s %10s  %s\n", "sector", "bytes", "path");
  for (const auto& e : disc->Entries()) {
    if (e.directory) {
      std::fprintf(out, "%8u %10s  %s\\\n", e.lsn, "<dir>", platform::Printable(e.path).c_str());
    } else {
      std::fprintf(out, "%8u %10u  %s\n", e.lsn, e.size, platform::Printable(e.path).c_str());
    }
  }
  r = CheckImageFiles(*disc);
  if (r.status != 0) return r;
  Archive archive;
  r = LoadArchive(*disc, &archive);
  if (r.status != 0 || !archive.present) return r;
  std::fprintf(out, "\n%s: %u sectors, directory of %u sectors, %u files\n", g_lpszBindFiles[0], archive.sectors,
               archive.header.m_nNumSector, archive.header.m_nNumFileInfo);
  std::fprintf(out, "%8s %10s  %s\n", "sector", "bytes", "name");
  for (uint32_t i = 0; i < archive.header.m_nNumFileInfo; ++i) {
    const FileInfo& f = archive.header.m_fileInfo[i];
    std::fprintf(out, "%8u %10u  %s\n", archive.lsn + f.m_nLsn, f.m_nFileSize,
                 platform::Printable(f.m_szFileName).c_str());
  }
  return r;
}

InspectResult InspectCat(const std::string& image, const std::string& name, FILE* out) {
  Bytes data;
  InspectResult r = Fetch(image, name, &data);
  if (r.status != 0) return r;
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), out) != data.size()) {
    return Fail(2, "cannot write the output");
  }
  return r;
}

InspectResult InspectChunkFile(const std::string& hostFile, FILE* out) {
  // A FIFO would block the read, a device never end it.
  struct stat st {};
  if (::stat(hostFile.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return Fail(2, platform::Printable(hostFile) + ": not a regular file");
  }
  std::ifstream f(hostFile, std::ios::binary);
  if (!f) return Fail(2, hostFile + ": cannot open");
  Bytes data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return ListChunk(hostFile, data, out);
}

InspectResult InspectChunkInImage(const std::string& image, const std::string& name, FILE* out) {
  Bytes data;
  InspectResult r = Fetch(image, name, &data);
  if (r.status != 0) return r;
  return ListChunk(name, data, out);
}

}  // namespace tools
