// The seed corpora `mkdisc --corpus` writes, against the fuzz targets the
// source tree holds: a target added without seeds starts from nothing in
// every bounded CI run, and finds little in seconds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
