// The main job as a user runs it: the built executable, started as its own
// process on a sample disc written by the built disc writer, with the
// README's options (the default tour's pad script, a PNG every 30th
// picture, no card, one drawing thread). What it reports is the child's
// own: "peak-rss-MB" and "peak-rss-MiB" are its peak resident memory, and
// "cpu-s" its CPU time, user and system. BM_WholeTour's peak cannot stand
// for this one: that benchmark's process also holds the sample disc it
// builds in memory and everything the other benchmarks linked in.
//
// The disc and the frames go to a directory of their own under the system's
// temporary directory, removed afterwards. A build without the executable
// or the disc writer beside the benchmarks skips with the reason.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs `args` (args[0] a path) with stdout and stderr to /dev/null; true
// when it exits 0. `usage` receives the child's resource use.
bool RunChild(const std::vector<std::string>& args, rusage* usage, std::string* error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = "cannot start " + args[0];
    return false;
  }
  int status = 0;
  if (wait4(pid, &status, 0, usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = args[0] + " did not exit 0";
    return false;
  }
  return true;
}

void BM_MainJob(benchmark::State& state) {
  namespace fs = std::filesystem;
  const std::string bin = ENGINE_BINARY_DIR;
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  const fs::path dir = tmp / ("engine-mainjob-bench-" + std::to_string(getpid()));
  fs::create_directories(dir, ec);
  const std::string disc = (dir / "sample.iso").string();
  std::string error;
  rusage made{};
  if (!RunChild({bin + "/mkdisc", "--out", disc, "--quiet"}, &made, &error)) {
    fs::remove_all(dir, ec);
    state.SkipWithError(error.c_str());
    return;
  }
  double cpu = 0, peakKiB = 0;
  for (auto _ : state) {
    rusage usage{};
    if (!RunChild({bin + "/engine", "--disc", disc, "--out", (dir / "frames").string(), "--png-every", "30", "--pads",
                   ENGINE_SOURCE_DIR "/tests/data/replays/default_tour.pads", "--card", (dir / "no-card").string(),
                   "--quiet", "--threads", "1"},
                  &usage, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // ru_maxrss is in KiB; the goal is in MB (10^6 bytes), so both are given.
    if (static_cast<double>(usage.ru_maxrss) > peakKiB) peakKiB = static_cast<double>(usage.ru_maxrss);
  }
  fs::remove_all(dir, ec);
  if (state.iterations() == 0) return;
  state.counters["cpu-s"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
  state.counters["peak-rss-MiB"] = benchmark::Counter(peakKiB / 1024.0);
  state.counters["peak-rss-MB"] = benchmark::Counter(peakKiB * 1024.0 / 1e6);
}

// One run is half a minute of the child's CPU; the benchmark's own time is
// only its waiting.
BENCHMARK(BM_MainJob)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
