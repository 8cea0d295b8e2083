#include "lib/inspect.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/disc/discimage.h"
#include "system/chunk.h"
#include "system/filebinder.h"
#include "system/filebindermanager.h"

namespace tools {

namespace {

using Bytes = std::vector<uint8_t>;

InspectResult Fail(int status, std::string message) { return InspectResult{status, std::move(message)}; }

std::unique_ptr<platform::DiscImage> Open(const std::string& image, InspectResult* r) {
  std::string error;
  auto disc = platform::OpenDiscImage(image, &error);
  if (!disc) *r = Fail(error.find("no such") != std::string::npos ? 2 : 1, error);
  return disc;
}

// The archive on the disc, checked by the engine's own directory parser.
struct Archive {
  bool present = false;
  uint32_t lsn = 0;
  uint32_t sectors = 0;
  BinderHeader header{};
};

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
    return Fail(1, std::string(path) + ": " + why);
  }
  uint32_t headerSectors = out->header.m_nNumSector;
  Bytes dir(std::size_t{headerSectors} * 2048);
  if (!disc.ReadSectors(e->lsn, headerSectors, dir.data())) {
    return Fail(1, std::string(path) + ": its directory cannot be read");
  }
  r = FileBinder::ParseDirectory(dir.data(), dir.size(), out->sectors, true, &out->header);
  if (r.error != BE_NONE) {
    FileBinder::DescribeError(r, dir.data(), dir.size(), why, sizeof why);
    return Fail(1, std::string(path) + ": " + why);
  }
  return {};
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
  std::fprintf(p->out, "%-8s %#10x %10u %10u\n", b.m_sz8Cc, tagOffset, b.m_nTotalSize, b.m_nSize);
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
  std::fprintf(out, "%s: %u bytes, %u blocks\n", label.c_str(), size, r.blocks);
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
  std::fprintf(out, "%s: %u sectors\n", image.c_str(), disc->NumSectors());
  std::fprintf(out, "%8s %10s  %s\n", "sector", "bytes", "path");
  for (const auto& e : disc->Entries()) {
    if (e.directory) {
      std::fprintf(out, "%8u %10s  %s\\\n", e.lsn, "<dir>", e.path.c_str());
    } else {
      std::fprintf(out, "%8u %10u  %s\n", e.lsn, e.size, e.path.c_str());
    }
  }
  Archive archive;
  r = LoadArchive(*disc, &archive);
  if (r.status != 0 || !archive.present) return r;
  std::fprintf(out, "\n%s: %u sectors, directory of %u sectors, %u files\n", g_lpszBindFiles[0], archive.sectors,
               archive.header.m_nNumSector, archive.header.m_nNumFileInfo);
  std::fprintf(out, "%8s %10s  %s\n", "sector", "bytes", "name");
  for (uint32_t i = 0; i < archive.header.m_nNumFileInfo; ++i) {
    const FileInfo& f = archive.header.m_fileInfo[i];
    std::fprintf(out, "%8u %10u  %s\n", archive.lsn + f.m_nLsn, f.m_nFileSize, f.m_szFileName);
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
