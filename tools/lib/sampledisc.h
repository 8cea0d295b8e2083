#pragma once
// The layout of the sample disc, shared by the generator (mkdisc), the tests
// that need a whole disc, and the fuzz seed corpora.
//
//   \PIKRA\IOPRP255.IMG            processor image placeholder
//   \PIKRA\MODULES\*.IRX           the seven system module placeholders
//   \PIKRA\SOUND\MAIN.IRX          the sound driver placeholder
//   \PIKRA\SOUND\SDDATA.BIN        sound data placeholder
//   \PIKRA\DAVI.FBD                the archive: the seventeen overlays, the
//                                  shared chunk files, the loading-screen
//                                  chunk files and the three icons
#include <string>
#include <vector>

#include "lib/binderwriter.h"
#include "lib/bytes.h"

namespace tools {

struct DiscFile {
  std::string path;  // disc path without version, e.g. "\PIKRA\DAVI.FBD"
  Bytes data;
};

// The seven system modules, in load order, and where the sound driver lives.
extern const char* const kSystemModules[7];

// The shared chunk files: one per shared kind (common, signboard, language),
// each with its label list (block names "UC000"..., "US000"..., "UL000"...).
struct SharedChunkInfo {
  const char* fileName;
  const char* labelPrefix;
  int numLabels;
};
extern const SharedChunkInfo kSharedChunks[3];
std::string SharedLabel(int kind, int index);
Bytes SharedChunkFile(int kind);

// A loading-screen chunk file "NLD00nJ.CHK" (n = 1..5): blocks "NLDTEX" and
// "NLDPAL".
Bytes LoadingScreenChunk(int n);

// The files stored in the archive, in archive order.
std::vector<BinderFile> SampleArchiveFiles();
// Every file on the disc (the archive already built).
std::vector<DiscFile> SampleDiscFiles();
// Every file on the disc with the archive built from `archived` instead:
// broken or missing archived files for tests.
std::vector<DiscFile> SampleDiscFilesWithArchive(const std::vector<BinderFile>& archived);

// Writes the fuzz seed corpora: dir/<target>/<seed> for each parser's target.
// False with *error on an I/O failure.
bool WriteSeedCorpora(const std::string& dir, std::string* error);

}  // namespace tools
