// The whole tour under random pad scripts, through the engine executable on
// the generated sample disc: whatever a person presses (buttons pressed and
// held, sticks pushed, on both ports), every run ends cleanly within its
// frame budget and every stage it visits shows a moving picture: no visit
// of more than a couple of pictures presents one picture throughout.
//
// Each seed makes one script; CI plays a few seeds, ENGINE_SOAK_SEEDS=N
// plays seeds 1..N. A failing seed's script, stage log and hash trail stay
// under <build>/golden-out/soak-SEED/ so that the run can be replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "golden.h"
#include "lib/hostdirwriter.h"
#include "lib/sampledisc.h"
#include "platform/disc/tempdir.h"
#include "run_shell.h"

namespace soak {

namespace fs = std::filesystem;

#if defined(ENGINE_ASAN)
// A picture costs many times more under the sanitizers: the first stages
// (the movies, the opening demo with its lake) only.
constexpr int kFrames = 600;
constexpr int kDefaultSeeds = 1;
#else
constexpr int kFrames = 2500;
constexpr int kDefaultSeeds = 3;
#endif
// A visit must present more pictures than this before it is asked to move:
// a stage the person leaves at its first picture (a skipped movie, a choice
// made at once) has had no time to.
constexpr std::size_t kShortVisit = 2;

std::vector<int> SoakSeeds() {
  int n = kDefaultSeeds;
  if (const char* env = std::getenv("ENGINE_SOAK_SEEDS")) {
    const int v = std::atoi(env);
    if (v > 0) n = v;
  }
  std::vector<int> seeds;
  for (int s = 1; s <= n; ++s) seeds.push_back(s);
  return seeds;
}

// A small generator of our own, so a seed's script is the same on every
// machine and library.
struct Lcg {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
};

// Random presses, holds and stick moves on both ports (mostly player 1),
// every 2 to 40 blanks over the run's blanks.
std::string RandomScript(int seed, int blanks) {
  static const char* const kButtons[] = {"up",     "down", "left", "right", "triangle", "circle", "cross",
                                         "square", "l1",   "l2",   "r1",    "r2",       "start",  "select"};
  Lcg g{static_cast<uint64_t>(seed) * 0x9E3779B97F4A7C15ull + 1};
  struct Event {
    int blank;
    std::string text;
  };
  std::vector<Event> events;
  for (int t = 1; t < blanks;) {
    t += g.Range(2, 40);
    const int port = g.Range(0, 9) < 3 ? g.Range(0, 1) : 0;
    const int kind = g.Range(0, 99);
    const std::string p = std::to_string(port);
    if (kind < 70) {
      const char* b = kButtons[g.Range(0, 13)];
      events.push_back({t, p + " hold " + b});
      events.push_back({t + g.Range(2, 30), p + " release " + b});
    } else {
      const char* stick = g.Range(0, 1) == 0 ? "lstick" : "rstick";
      const bool centre = kind >= 85;
      const int h = centre ? 128 : g.Range(0, 255), v = centre ? 128 : g.Range(0, 255);
      events.push_back({t, p + " " + stick + " " + std::to_string(h) + " " + std::to_string(v)});
    }
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.blank < b.blank; });
  std::string script = "# soak seed " + std::to_string(seed) + "\n0 0 connect analog\n0 1 connect analog\n";
  for (const Event& e : events) script += std::to_string(e.blank) + " " + e.text + "\n";
  return script;
}

std::vector<std::string> FileLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

class SoakTest : public ::testing::TestWithParam<int> {};

TEST_P(SoakTest, EveryStageVisitedMovesAndTheRunEndsCleanly) {
  const int seed = GetParam();
  testing_support::TempDir dir;
  std::string error;
  ASSERT_TRUE(tools::WriteHostDir(dir.Path("disc"), tools::SampleDiscFiles(), &error)) << error;
  fs::create_directories(dir.Path("card"));
  const std::string script = dir.Path("soak.pads");
  {
    std::ofstream(script) << RandomScript(seed, kFrames * 3);
  }
  const std::string log = dir.Path("stages.log"), trail = dir.Path("trail.txt");
  const std::string cmd = std::string(ENGINE_BINARY_DIR) + "/engine --disc " + dir.Path("disc") + " --card " +
                          dir.Path("card") + " --pads " + script + " --seed " + std::to_string(seed) +
                          " --frames " + std::to_string(kFrames) + " --stage-log " + log + " --hash-trail " +
                          trail + " --quiet 2>&1";
  std::string out;
  const int status = testing_support::RunShell(cmd, &out);

  // What went wrong, with the run kept for a replay.
  std::string failures;
  if (status != 0) failures += "exit status " + std::to_string(status) + "\n";
  for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer"}) {
    if (out.find(report) != std::string::npos) failures += std::string("a sanitizer report (") + report + ")\n";
  }
  if (out.rfind("frames ", 0) != 0 && out.find("\nframes ") == std::string::npos) failures += "no summary line\n";

  const std::vector<std::string> hashes = [&] {
    std::vector<std::string> h;
    for (const std::string& line : FileLines(trail)) h.push_back(line.substr(line.find(' ') + 1));
    return h;
  }();
  struct Visit {
    std::string stage;
    long first;
  };
  std::vector<Visit> visits;
  for (const std::string& line : FileLines(log)) {
    std::istringstream in(line);
    std::string number, name;
    in >> number >> name;
    const std::size_t at = line.rfind(" picture ");
    const std::string first = at == std::string::npos ? "-" : line.substr(at + 9);
    visits.push_back({name, first == "-" ? -1 : std::stol(first)});
  }
  if (visits.empty()) failures += "no stage visited\n";
  for (std::size_t i = 0; i < visits.size(); ++i) {
    if (visits[i].first < 0) continue;
    long end = static_cast<long>(hashes.size());
    for (std::size_t j = i + 1; j < visits.size(); ++j) {
      if (visits[j].first >= 0) {
        end = visits[j].first;
        break;
      }
    }
    if (end - visits[i].first <= static_cast<long>(kShortVisit)) continue;
    const std::set<std::string> distinct(hashes.begin() + visits[i].first, hashes.begin() + end);
    if (distinct.size() < 2) {
      failures += visits[i].stage + " from picture " + std::to_string(visits[i].first) + ": " +
                  std::to_string(end - visits[i].first) + " pictures, all the same\n";
    }
  }

  if (!failures.empty()) {
    const fs::path keep = fs::path(golden::OutputDir()) / ("soak-" + std::to_string(seed));
    std::error_code ec;
    fs::create_directories(keep, ec);
    for (const std::string& f : {script, log, trail}) {
      fs::copy_file(f, keep / fs::path(f).filename(), fs::copy_options::overwrite_existing, ec);
    }
    ADD_FAILURE() << "seed " << seed << " (kept in " << keep.string() << "):\n" << failures << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakTest, ::testing::ValuesIn(SoakSeeds()),
                         [](const ::testing::TestParamInfo<int>& info) { return "seed" + std::to_string(info.param); });

}  // namespace soak
