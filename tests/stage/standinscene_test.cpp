// The shared-data stand-in on the whole engine: it loads the three shared
// chunk files once per run, and a second visit (as the debug select can
// start it again) leaves the blocks as they are instead of asking for a
// fourth; a shared file missing from the disc stops the program naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/binderwriter.h"
#include "stage/stage/tour.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/core_engine_test.h"
#include "system/unionresource.h"

namespace {

std::string g_sceneLog;

void OnSceneEnd(STAGE_NO no, void*) {
  const UnionResource* r = UnionResource::Instance();
  char line[160];
  std::snprintf(line, sizeof line, "%s blocks %d first %p used %u common %d\n", StageName(no),
                r->GetNumResourceBlock(), static_cast<void*>(r->GetResourceBlock(0)), r->GetUsedSize(),
                UnionChunkLoad::Instance()->GetNumChunkData(UnionChunkLoad::UCK_COMMON));
  g_sceneLog += line;
}

// The sample disc with the archive rebuilt without `leaveOut`.
std::vector<tools::DiscFile> FilesWithoutArchived(const std::string& leaveOut) {
  std::vector<tools::BinderFile> archived;
  for (tools::BinderFile& f : tools::SampleArchiveFiles()) {
    if (f.name != leaveOut) archived.push_back(std::move(f));
  }
  return tools::SampleDiscFilesWithArchive(archived);
}

// The shared-data stage twice in a row, then the end.
[[noreturn]] void RunSharedDataTwice() {
  testing_support::PowerOn(tools::SampleDiscFiles(), 2);
  static const STAGE_NO twice[] = {UNIONCHUNKLOAD_STAGE, UNIONCHUNKLOAD_STAGE, EXITAPP_STAGE};
  Tour::SelectList(twice, 3);
  StageManager::Instance()->SetEndHook(OnSceneEnd, nullptr);
  RunEngine();
  // The two lines agree: the same blocks, the same table.
  const std::size_t nl = g_sceneLog.find('\n');
  const bool same = g_sceneLog.substr(0, nl + 1) == g_sceneLog.substr(nl + 1);
  std::fprintf(stderr, "%s%s\n", g_sceneLog.c_str(), same ? "unchanged" : "changed");
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(SharedDataStandInDeathTest, LoadsTheSharedFilesOncePerRun) {
  EXPECT_EXIT(RunSharedDataTwice(), ::testing::ExitedWithCode(0),
      "UNIONCHUNKLOAD blocks 3 first 0x[0-9a-f]+ used [0-9]+ common 101\n"
      "UNIONCHUNKLOAD blocks 3 first 0x[0-9a-f]+ used [0-9]+ common 101\n"
      "unchanged");
}

TEST(SharedDataStandInDeathTest, AMissingSharedFileStopsNamingIt) {
  EXPECT_DEATH(
      {
        testing_support::PowerOn(FilesWithoutArchived("UNISIGN.CHK"), 2);
        RunEngine();
      },
      "shared chunk file UNISIGN.CHK: not found on the disc");
}

// A shared file whose first sector is zeroed, or whose block runs past
// its end, stops the program once, naming the file and the fault.
TEST(SharedDataStandInDeathTest, ABrokenSharedFileStopsNamingItOnce) {
  struct Case {
    const char* file;
    std::size_t at;      // the first byte damaged
    std::size_t length;  // bytes zeroed, or 0 for a block total set past the end
    const char* message;
  };
  const Case cases[] = {
      {"UNICOMMON.CHK", 0, 2048, "shared chunk file UNICOMMON.CHK: not a chunk file: the file tag is not \"CHK \""},
      {"UNILANG.CHK", 16 + 8, 0, "shared chunk file UNILANG.CHK: block 0 \\(\"UL000\"\\) at offset 0x10: total "
                                 "4294967280 runs past the end of the image"},
  };
  for (const Case& c : cases) {
    std::vector<tools::BinderFile> archived = tools::SampleArchiveFiles();
    for (tools::BinderFile& f : archived) {
      if (f.name != c.file) continue;
      if (c.length != 0) {
        std::fill(f.data.begin() + static_cast<std::ptrdiff_t>(c.at),
                  f.data.begin() + static_cast<std::ptrdiff_t>(c.at + c.length), 0);
      } else {
        tools::PutU32(f.data, c.at, 0xFFFFFFF0u);
      }
    }
    EXPECT_DEATH(
        {
          testing_support::PowerOn(tools::SampleDiscFilesWithArchive(archived), 2);
          RunEngine();
        },
        c.message)
        << c.file;
  }
}

}  // namespace
