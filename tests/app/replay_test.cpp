// Replays as tests: every pad script in tests/data/replays/ runs through the
// engine executable on the generated sample disc with a fixed seed, each
// with its own card directory, and must give the summary line stored beside
// it (NAME.expected). The run's hash trail (NAME.trail, one hash per
// presented picture) is stored too, so a replay whose line moved names the
// first picture that differs and writes that picture under
// <build>/golden-out/replay-NAME/. The run's sound record names no request
// the sound driver does not know.
//
// A script's header may say "# replay-card: none" (no card inserted),
// "# replay-card: fresh" (an empty card directory of its own, the default),
// "# replay-card: save FILE" (a card holding FILE, a source-tree path, as
// its save) or "# replay-card: damaged FILE" (the same with one bit of the
// save's first slot flipped), "# replay-seed: N" (the hardware timer's
// value at power-on, which seeds the random generator and so the month's
// weather; the default 1), and "# replay-args: ..." for further engine
// options. A card that held a save, or any card of a replay stored with a
// NAME.saveinfo, is inspected with saveinfo after the run and must give
// that text (the card's path written "CARD", here and in the engine's
// output). Under the sanitizer
// build, where a picture costs many times more, "# replay-sanitized: skip"
// leaves out a replay whose run another one already covers, and
// "# replay-sanitized: N" plays only its first N blanks and checks only that
// the engine ends cleanly; without the header the replay runs whole.
//
// A change that moves a replay's line rewrites it with ENGINE_UPDATE_GOLDEN=1
// and says why in its commit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "golden.h"
#include "lib/hostdirwriter.h"
#include "lib/sampledisc.h"
#include "platform/disc/tempdir.h"
#include "run_shell.h"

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

// The index of the first picture two trails differ at; -1 when they agree.
long FirstDifferentIndex(const std::string& golden, const std::string& actual) {
  const std::vector<std::string> g = Lines(golden), a = Lines(actual);
  for (std::size_t i = 0; i < std::max(g.size(), a.size()); ++i) {
    if (i >= g.size() || i >= a.size() || g[i] != a[i]) return static_cast<long>(i);
  }
  return -1;
}

// The text with every mention of the card's directory written "CARD".
std::string Anonymous(std::string text, const std::string& card) {
  for (std::size_t at = text.find(card); at != std::string::npos; at = text.find(card, at + 4)) {
    text.replace(at, card.size(), "CARD");
  }
  return text;
}

// Runs a command; its output (stdout and stderr) and whether it exited 0.
bool RunCommand(const std::string& cmd, std::string* out) { return testing_support::RunShell(cmd, out) == 0; }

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
  const std::string soundLog = s_dir->Path(name + ".sound");
  std::string card = s_dir->Path("card-" + name);
  std::string cardMode = Header(text, "replay-card");
  std::string cardSave;
  for (const char* kind : {"save ", "damaged "}) {
    if (cardMode.rfind(kind, 0) == 0) {
      cardSave = cardMode.substr(std::strlen(kind));
      cardMode = std::string(kind, std::strlen(kind) - 1);
    }
  }
  ASSERT_TRUE(cardMode.empty() || cardMode == "none" || cardMode == "fresh" || !cardSave.empty()) << cardMode;
  const auto prepareCard = [&] {
    std::error_code ec;
    fs::remove_all(card, ec);
    if (cardMode == "none") return;
    fs::create_directories(card);
    if (cardSave.empty()) return;
    std::string bytes = ReadFile(fs::path(ENGINE_SOURCE_DIR) / cardSave);
    ASSERT_FALSE(bytes.empty()) << cardSave;
    if (cardMode == "damaged") bytes[100] = static_cast<char>(bytes[100] ^ 0x40);
    fs::create_directories(card + "/BIKVDN-40917");
    std::ofstream(card + "/BIKVDN-40917/BIKVDN-40917", std::ios::binary) << bytes;
  };
  prepareCard();

  const std::string seed = Header(text, "replay-seed");
  ASSERT_EQ(seed.find_first_not_of("0123456789"), std::string::npos) << seed;
  std::string cmd = std::string(ENGINE_BINARY_DIR) + "/engine --disc " + s_dir->Path("disc") +
                          " --pads " + script.string() + " --seed " + (seed.empty() ? std::to_string(kSeed) : seed) +
                          " --card " + card + " --hash-trail " + trail + " --sound-log " + soundLog + " --quiet " +
                          Header(text, "replay-args");
  std::string out;
#if defined(ENGINE_ASAN)
  // One drawing thread: under the sanitizers every thread's walk of the
  // drawing queue costs many times more, and a tour drew at less than half
  // the speed on eight. The pictures are the same on any number (the
  // executable's own test of the threads shows it).
  cmd += " --threads 1";
  const std::string sanitized = Header(text, "replay-sanitized");
  if (sanitized == "skip") GTEST_SKIP() << name << " is covered by another replay under the sanitizers";
  if (!sanitized.empty()) {
    ASSERT_EQ(sanitized.find_first_not_of("0123456789"), std::string::npos) << sanitized;
    ASSERT_TRUE(RunCommand(cmd + " --frames " + sanitized + " 2>&1", &out)) << cmd << "\n" << out;
    return;
  }
#endif
  ASSERT_TRUE(RunCommand(cmd + " 2>&1", &out)) << cmd << "\n" << out;
  out = Anonymous(out, card);
  // What the tour left on a card that held a save: the career it continued
  // (or the damaged save it kept aside) and the new save.
  if (!cardSave.empty() || fs::exists(kReplayDir / (name + ".saveinfo"))) {
    std::string info;
    RunCommand(std::string(ENGINE_BINARY_DIR) + "/saveinfo --card " + card + " 2>&1", &info);
    EXPECT_TRUE(golden::MatchesText(Anonymous(info, card), (kReplayDir / (name + ".saveinfo")).string()));
  }

  const std::string actualTrail = ReadFile(trail);
  const fs::path goldenTrailPath = kReplayDir / (name + ".trail");
  if (golden::Updating()) fs::copy_file(trail, goldenTrailPath, fs::copy_options::overwrite_existing);
  const std::string goldenTrail = ReadFile(goldenTrailPath);
  // A replay that moved names the first picture that differs, and writes
  // that picture (replayed once more, from a fresh card) beside the test's
  // output.
  std::string differs = "every picture is the same";
  const long first = FirstDifferentIndex(goldenTrail, actualTrail);
  if (first >= 0) {
    const std::string dir = golden::OutputDir() + "/replay-" + name;
    prepareCard();
    std::string again;
    const std::string againTrail = dir + "/again.trail";
    fs::create_directories(dir);
    RunCommand(cmd + " --out " + dir + " --png-every " + std::to_string(first == 0 ? 100000000 : first) +
                   " --hash-trail " + againTrail + " 2>&1",
               &again);
    char file[64];
    std::snprintf(file, sizeof file, "picture%06ld.png", first);
    differs = "the first picture that differs is number " + std::to_string(first) + " (written to " + dir + "/" +
              file + ")";
    // A second run that differs from the first says the run itself is not
    // deterministic here (a race, a read of memory never written), rather
    // than steadily different on this machine.
    const long rerun = FirstDifferentIndex(actualTrail, ReadFile(againTrail));
    differs += rerun < 0 ? "; run again, it gave the same trail as its first run"
                         : "; run again, it differed from its first run at picture " + std::to_string(rerun);
  }
  EXPECT_TRUE(golden::MatchesText(out, (kReplayDir / (name + ".expected")).string())) << differs;
  // The sound driver knows every request the run sent.
  const std::string sound = ReadFile(soundLog);
  EXPECT_FALSE(sound.empty());
  EXPECT_EQ(sound.find("unknown"), std::string::npos) << soundLog;
  EXPECT_TRUE(goldenTrail == actualTrail) << goldenTrailPath.string() << ": " << differs;
}

INSTANTIATE_TEST_SUITE_P(Replays, ReplayTest, ::testing::ValuesIn(ReplayNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
