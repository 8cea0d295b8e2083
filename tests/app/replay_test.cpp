// Replays as tests: every pad script in tests/data/replays/ runs through the
// engine executable on the generated sample disc with a fixed seed, each
// with its own card directory, and must give the summary line stored beside
// it (NAME.expected). The run's hash trail (NAME.trail, one hash per
// presented picture) is stored too, so a replay whose line moved names the
// first picture that differs.
//
// A script's header may say "# replay-card: none" (no card inserted) or
// "# replay-card: fresh" (an empty card directory of its own, the default),
// and "# replay-args: ..." for further engine options.
//
// A change that moves a replay's line rewrites it with ENGINE_UPDATE_GOLDEN=1
// and says why in its commit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "golden.h"
#include "lib/hostdirwriter.h"
#include "lib/sampledisc.h"
#include "platform/disc/tempdir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kReplayDir = fs::path(ENGINE_SOURCE_DIR) / "tests/data/replays";
constexpr int kSeed = 1;

std::vector<std::string> ReplayNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kReplayDir)) {
    if (e.path().extension() == ".pads") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The value of a "# key: value" header line, or "".
std::string Header(const std::string& script, const std::string& key) {
  for (const std::string& line : Lines(script)) {
    const std::string prefix = "# " + key + ":";
    if (line.rfind(prefix, 0) == 0) {
      std::string v = line.substr(prefix.size());
      v.erase(0, v.find_first_not_of(' '));
      return v;
    }
  }
  return "";
}

// The first line two trails differ at, as "picture NNNNNN (golden HASH,
// replay HASH)".
std::string FirstDifferentPicture(const std::string& golden, const std::string& actual) {
  const std::vector<std::string> g = Lines(golden), a = Lines(actual);
  for (std::size_t i = 0; i < std::max(g.size(), a.size()); ++i) {
    const std::string gl = i < g.size() ? g[i] : "(none)";
    const std::string al = i < a.size() ? a[i] : "(none)";
    if (gl != al) return "the first picture that differs: golden '" + gl + "', replay '" + al + "'";
  }
  return "every picture is the same";
}

class ReplayTest : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() {
    s_dir = new testing_support::TempDir();
    std::string error;
    ASSERT_TRUE(tools::WriteHostDir(s_dir->Path("disc"), tools::SampleDiscFiles(), &error)) << error;
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  static testing_support::TempDir* s_dir;
};

testing_support::TempDir* ReplayTest::s_dir = nullptr;

TEST_P(ReplayTest, GivesItsSummaryLine) {
  const std::string name = GetParam();
  const fs::path script = kReplayDir / (name + ".pads");
  const std::string text = ReadFile(script);
  const std::string trail = s_dir->Path(name + ".trail");
  std::string card = s_dir->Path("card-" + name);
  const std::string cardMode = Header(text, "replay-card");
  ASSERT_TRUE(cardMode.empty() || cardMode == "none" || cardMode == "fresh") << cardMode;
  if (cardMode != "none") fs::create_directories(card);

  const std::string cmd = std::string(ENGINE_BINARY_DIR) + "/engine --disc " + s_dir->Path("disc") +
                          " --pads " + script.string() + " --seed " + std::to_string(kSeed) +
                          " --card " + card + " --hash-trail " + trail + " --quiet " +
                          Header(text, "replay-args") + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << "\n" << out;

  const std::string actualTrail = ReadFile(trail);
  const fs::path goldenTrailPath = kReplayDir / (name + ".trail");
  if (golden::Updating()) fs::copy_file(trail, goldenTrailPath, fs::copy_options::overwrite_existing);
  const std::string goldenTrail = ReadFile(goldenTrailPath);
  EXPECT_TRUE(golden::MatchesText(out, (kReplayDir / (name + ".expected")).string()))
      << FirstDifferentPicture(goldenTrail, actualTrail);
  EXPECT_TRUE(goldenTrail == actualTrail) << goldenTrailPath.string() << ": "
                                          << FirstDifferentPicture(goldenTrail, actualTrail);
}

INSTANTIATE_TEST_SUITE_P(Replays, ReplayTest, ::testing::ValuesIn(ReplayNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
