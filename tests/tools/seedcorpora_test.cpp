// What the fuzz targets stand on outside the engine: the seed corpora
// `mkdisc --corpus` writes, against the fuzz targets the source tree holds
// (a target added without seeds starts from nothing in every bounded CI
// run, and finds little in seconds), and stderr buffered only where its
// lines are thrown away.
#include <fcntl.h>
#include <stdio_ext.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/fuzzstderr.h"
#include "platform/disc/tempdir.h"

namespace {

namespace fs = std::filesystem;

// The targets' names: fuzz/NAME.cpp, one executable each.
std::vector<std::string> FuzzTargetNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(ENGINE_SOURCE_DIR) / "fuzz")) {
    if (e.is_regular_file() && e.path().extension() == ".cpp") names.push_back(e.path().stem().string());
  }
  return names;
}

// Seed files in dir/name that hold at least one byte.
int NonEmptySeeds(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return 0;
  int n = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file() && e.file_size() > 0) ++n;
  }
  return n;
}

}  // namespace

TEST(SeedCorpora, EveryFuzzTargetHasSeeds) {
  testing_support::TempDir dir;
  const std::string cmd = std::string(ENGINE_BINARY_DIR) + "/mkdisc --corpus '" + dir.Path() + "' --quiet";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
  const std::vector<std::string> names = FuzzTargetNames();
  ASSERT_GE(names.size(), 30u) << "the fuzz sources were not found under " << ENGINE_SOURCE_DIR;
  for (const std::string& name : names) EXPECT_GT(NonEmptySeeds(fs::path(dir.Path()) / name), 0) << name;
  // No corpus for a target that does not exist (a misspelt directory is
  // never read, and its target has none).
  for (const fs::directory_entry& e : fs::directory_iterator(dir.Path())) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(std::find(names.begin(), names.end(), name) != names.end()) << "seeds for no target: " << name;
  }
}

// Each case in a child process whose stderr the case points elsewhere: the
// answer, the bytes left waiting in the stream after a line is written, and
// what reached the pipe or file when the child stops without flushing (as a
// target stopped by a fault does).
TEST(FuzzStderr, BufferedOnlyWhenSentToDevNull) {
  enum class To { kDevNull, kPipe, kFile };
  struct Case {
    To to;
    bool buffered;
  };
  const Case cases[] = {{To::kDevNull, true}, {To::kPipe, false}, {To::kFile, false}};
  testing_support::TempDir dir;
  const std::string file = dir.Path("err.txt");
  const std::string line = "a warning\n";
  for (const Case& c : cases) {
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int fd = c.to == To::kPipe   ? fds[1]
                     : c.to == To::kFile ? ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                         : ::open("/dev/null", O_WRONLY);
      if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(9);
      const bool buffered = tools::BufferStderrWhenDiscarded();
      std::fputs(line.c_str(), stderr);
      const std::size_t pending = __fpending(stderr);
      ::_exit((buffered ? 1 : 0) | (pending == line.size() ? 2 : pending == 0 ? 0 : 4));
    }
    ::close(fds[1]);
    char got[64] = {};
    const ssize_t n = ::read(fds[0], got, sizeof got - 1);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.buffered ? 3 : 0) << static_cast<int>(c.to);
    if (c.to == To::kPipe) {
      EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0u), line);
    }
    if (c.to == To::kFile) {
      std::ifstream in(file);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), line);
    }
  }
}
