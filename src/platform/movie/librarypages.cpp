#include "platform/movie/librarypages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace platform {

namespace {

// One line of /proc/self/maps or a mapping's header in smaps:
// "start-end perms offset dev inode path".
struct MappingLine {
  std::uintptr_t start = 0, end = 0;
  char perms[5] = {};
  std::string path;
};

bool ParseMappingLine(const std::string& line, MappingLine* out) {
  unsigned long long start = 0, end = 0;
  char perms[5] = {};
  int pathAt = 0;
  if (std::sscanf(line.c_str(), "%llx-%llx %4s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3) return false;
  if (end <= start) return false;
  out->start = static_cast<std::uintptr_t>(start);
  out->end = static_cast<std::uintptr_t>(end);
  std::memcpy(out->perms, perms, sizeof perms);
  out->path = pathAt > 0 && static_cast<std::size_t>(pathAt) <= line.size() ? line.substr(static_cast<std::size_t>(pathAt)) : "";
  return true;
}

bool IsSharedLibrary(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  const std::size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  const std::size_t so = name.find(".so");
  return so != std::string::npos && (so + 3 == name.size() || name[so + 3] == '.');
}

// smaps's "Name:   N kB" lines.
bool KbField(const std::string& line, const char* name, std::size_t* kb) {
  const std::size_t n = std::strlen(name);
  if (line.compare(0, n, name) != 0) return false;
  unsigned long long v = 0;
  if (std::sscanf(line.c_str() + n, "%llu", &v) != 1) return false;
  *kb = static_cast<std::size_t>(v);
  return true;
}

}  // namespace

std::vector<std::uintptr_t> FileMappingStarts() {
  std::vector<std::uintptr_t> starts;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  MappingLine m;
  while (std::getline(maps, line)) {
    if (ParseMappingLine(line, &m) && !m.path.empty() && m.path[0] == '/') starts.push_back(m.start);
  }
  std::sort(starts.begin(), starts.end());
  return starts;
}

std::size_t DropCleanLibraryPages(const std::vector<std::uintptr_t>& before) {
  // The candidates are gathered first, the whole file read, and only then
  // dropped: nothing changes the mappings while smaps is read.
  struct Candidate {
    std::uintptr_t start, end;
    std::size_t rssKb;
  };
  std::vector<Candidate> drop;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  MappingLine m;
  bool candidate = false;
  std::size_t rssKb = 0;
  auto decide = [&](std::size_t anonymousKb) {
    if (candidate && anonymousKb == 0 && rssKb > 0) drop.push_back({m.start, m.end, rssKb});
    candidate = false;
  };
  while (std::getline(smaps, line)) {
    std::size_t kb = 0;
    if (ParseMappingLine(line, &m)) {
      // A read-only private mapping of a library that came in after `before`.
      candidate = m.perms[0] == 'r' && m.perms[1] == '-' && m.perms[3] == 'p' && IsSharedLibrary(m.path) &&
                  !std::binary_search(before.begin(), before.end(), m.start);
      rssKb = 0;
    } else if (KbField(line, "Rss:", &kb)) {
      rssKb = kb;
    } else if (KbField(line, "Anonymous:", &kb)) {
      // Anonymous comes after Rss in each mapping's block.
      decide(kb);
    } else if (KbField(line, "Locked:", &kb) && kb > 0) {
      std::erase_if(drop, [&](const Candidate& c) { return c.start == m.start; });
    }
  }
  std::size_t bytes = 0;
  for (const Candidate& c : drop) {
    if (madvise(reinterpret_cast<void*>(c.start), c.end - c.start, MADV_DONTNEED) == 0) bytes += c.rssKb * 1024;
  }
  return bytes;
}

}  // namespace platform
