#include "platform/movie/librarypages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The resident kilobytes of the mapping that starts at p (smaps), -1 when
// there is none.
long RssKb(const void* p) {
  char head[32];
  std::snprintf(head, sizeof head, "%lx-", reinterpret_cast<unsigned long>(p));
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool in = false;
  while (std::getline(smaps, line)) {
    if (line.rfind(head, 0) == 0) in = true;
    if (in && line.rfind("Rss:", 0) == 0) return std::atol(line.c_str() + 4);
  }
  return -1;
}

// A file of `pages` pages named like a library, each page filled with its
// index.
struct FakeLibrary {
  std::string dir, path;
  std::size_t bytes;
  explicit FakeLibrary(const char* name, std::size_t pages) {
    char templ[] = "/tmp/librarypagesXXXXXX";
    dir = mkdtemp(templ);
    path = dir + "/" + name;
    bytes = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + 1);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, bytes, f);
    std::fclose(f);
  }
  ~FakeLibrary() {
    unlink(path.c_str());
    rmdir(dir.c_str());
  }
  unsigned char* Map(int prot) const {
    const int fd = open(path.c_str(), O_RDONLY);
    void* p = mmap(nullptr, bytes, prot, MAP_PRIVATE, fd, 0);
    close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
  }
};

unsigned Sum(const unsigned char* p, std::size_t n) {
  unsigned s = 0;
  for (std::size_t i = 0; i < n; ++i) s += p[i];
  return s;
}

// Only a library's clean read-only pages mapped after `before` leave the
// process; they read back the same. A mapping with a private copy, one
// mapped before, and a file not named like a library keep theirs.
TEST(LibraryPages, DropsOnlyCleanReadOnlyLibraryPagesMappedSince) {
  const FakeLibrary early("libearly.so.1", 8), clean("libclean.so.3", 8), copied("libcopied.so", 8),
      data("clean.dat", 8);
  unsigned char* earlyMap = early.Map(PROT_READ);
  ASSERT_NE(earlyMap, nullptr);
  const std::vector<std::uintptr_t> before = platform::FileMappingStarts();
  EXPECT_TRUE(std::binary_search(before.begin(), before.end(), reinterpret_cast<std::uintptr_t>(earlyMap)));

  unsigned char* cleanMap = clean.Map(PROT_READ);
  unsigned char* copiedMap = copied.Map(PROT_READ | PROT_WRITE);
  unsigned char* dataMap = data.Map(PROT_READ);
  ASSERT_NE(cleanMap, nullptr);
  ASSERT_NE(copiedMap, nullptr);
  ASSERT_NE(dataMap, nullptr);
  copiedMap[5] = 0xEE;  // a private copy of its first page
  ASSERT_EQ(mprotect(copiedMap, copied.bytes, PROT_READ), 0);  // read-only after "relocation"
  const unsigned want = Sum(cleanMap, clean.bytes);
  // Every page of every mapping touched (the sums are used, so the reads stay).
  EXPECT_NE(Sum(earlyMap, early.bytes) + Sum(copiedMap, copied.bytes) + Sum(dataMap, data.bytes), 0u);
  const long kb = static_cast<long>(clean.bytes / 1024);
  ASSERT_EQ(RssKb(cleanMap), kb);

  EXPECT_GE(platform::DropCleanLibraryPages(before), clean.bytes);
  EXPECT_EQ(RssKb(cleanMap), 0);
  EXPECT_EQ(RssKb(earlyMap), kb);
  EXPECT_EQ(RssKb(copiedMap), kb);
  EXPECT_EQ(RssKb(dataMap), kb);
  EXPECT_EQ(copiedMap[5], 0xEE);
  EXPECT_EQ(Sum(cleanMap, clean.bytes), want);  // the file's bytes again

  munmap(earlyMap, early.bytes);
  munmap(cleanMap, clean.bytes);
  munmap(copiedMap, copied.bytes);
  munmap(dataMap, data.bytes);
}

}  // namespace
