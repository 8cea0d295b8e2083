// The include check: which parts of the tree may include which. The build
// already fails when a file outside the SDL library includes SDL2 (only that
// library has SDL2 on its include path); this test says so by name, and
// guards what the build cannot see: src/system reaching into the stages and
// the game data beyond the files the engine's design ties together, and the
// system libraries each kept to the one file that wraps it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
  std::string file;  // relative to the source tree
  int line = 0;
  std::string target;
};

std::vector<Include> IncludesUnder(const std::vector<std::string>& dirs) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  std::vector<Include> out;
  const fs::path root(ENGINE_SOURCE_DIR);
  for (const std::string& dir : dirs) {
    for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".cc")) continue;
      std::ifstream in(entry.path());
      std::string text;
      int n = 0;
      std::smatch m;
      while (std::getline(in, text)) {
        ++n;
        if (std::regex_search(text, m, kInclude)) {
          out.push_back({fs::relative(entry.path(), root).generic_string(), n, m[1].str()});
        }
      }
    }
  }
  return out;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A target as the tree names it: quoted includes inside src/system may name
// their neighbours plainly ("core.h") or step out of the directory.
std::string Normalise(const Include& inc) {
  std::string t = inc.target;
  const fs::path dir = fs::path(inc.file).parent_path();
  if (StartsWith(t, "../") || StartsWith(t, "./")) {
    t = (dir / t).lexically_normal().generic_string();
    if (StartsWith(t, "src/")) t = t.substr(4);
  }
  return t;
}

TEST(Layering, SdlStaysInTheSdlLibraryAndTheExecutable) {
  for (const Include& inc : IncludesUnder({"src", "tools", "tests", "bench", "fuzz"})) {
    if (!StartsWith(inc.target, "SDL")) continue;
    const bool allowed = StartsWith(inc.file, "src/sdl/") || StartsWith(inc.file, "src/app/") ||
                         StartsWith(inc.file, "tests/sdl/");
    EXPECT_TRUE(allowed) << inc.file << ":" << inc.line << " includes " << inc.target
                         << ": SDL2 code belongs in src/sdl";
  }
}

TEST(Layering, TheSystemReachesIntoStagesAndGameDataOnlyWhereTheDesignTiesThem) {
  // The calls core -> stage manager -> stage -> core are how the engine is
  // built: the manager drives the stage base class, the core's start-up and
  // frame run the game's save, sound, controller and start-up window, and
  // the frame's capture step the depth read-back. Nothing else in
  // src/system names a stage or the game data, except the lake-bottom fog
  // mesh of the game's engine pieces: the ground builder makes it for lake
  // beds and the background frame hands it the viewing camera's position.
  const std::map<std::string, std::set<std::string>> allowed = {
      {"src/system/stagemanager.h", {"stage/stage/stage.h"}},
      {"src/system/stagefactory.h", {"stage/stage/stage.h"}},
      {"src/system/controllerinterface.cpp", {"system_davi/controllerex.h", "system_davi/savedata.h"}},
      {"src/system/core.cpp",
       {"stage/union/classes/getpixel.h", "stage/union/process/getzbufproc.h", "system_davi/controllerex.h",
        "system_davi/savedata.h", "system_davi/soundex.h", "system_davi/startupwindow.h",
        "system_davi/systemwork.h"}},
      {"src/system/groundbuilder.cpp", {"system_davi/lakebottomfogmesh.h"}},
      {"src/system/bgmultimeshframe.cpp", {"system_davi/lakebottomfogmesh.h"}},
  };
  for (const Include& inc : IncludesUnder({"src/system"})) {
    const std::string t = Normalise(inc);
    if (!StartsWith(t, "stage/") && !StartsWith(t, "system_davi/")) continue;
    const auto it = allowed.find(inc.file);
    const bool ok = it != allowed.end() && it->second.count(t) != 0;
    EXPECT_TRUE(ok) << inc.file << ":" << inc.line << " includes " << t
                    << ": src/system must not depend on the stages or the game data";
  }
}

TEST(Layering, EachSystemLibraryIsWrappedByOneFile) {
  // Library header prefix -> the only files that include it.
  const std::map<std::string, std::set<std::string>> wrappers = {
      {"cdio/", {"src/platform/disc/isoimage.cpp"}},
      {"png.h", {"src/platform/gs/png.cpp"}},
      {"libisofs/", {"tools/lib/isobuilder.cpp"}},
  };
  for (const Include& inc : IncludesUnder({"src", "tools", "tests", "bench", "fuzz"})) {
    for (const auto& [prefix, files] : wrappers) {
      if (StartsWith(inc.target, prefix)) {
        EXPECT_TRUE(files.count(inc.file) != 0)
            << inc.file << ":" << inc.line << " includes " << inc.target << "; only " << *files.begin()
            << " may";
      }
    }
  }
}

TEST(Layering, TheEngineDoesNotIncludeTheExecutableOrTheTools) {
  for (const Include& inc : IncludesUnder({"src/system", "src/system_davi", "src/sound", "src/stage", "src/platform"})) {
    const std::string t = Normalise(inc);
    EXPECT_FALSE(StartsWith(t, "app/") || StartsWith(t, "sdl/") || StartsWith(t, "lib/"))
        << inc.file << ":" << inc.line << " includes " << t;
  }
}

}  // namespace
