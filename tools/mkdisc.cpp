// Generates the sample disc image and the fuzz corpora from the format
// writers in tools/lib. After writing the image it reads every file back and
// compares it with what it wrote: straight from the image, and then through
// the engine's own drive, archive directory and file layer.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "lib/anglerchunks.h"
#include "lib/camerascenes.h"
#include "lib/extraseeds.h"
#include "lib/fishchunks.h"
#include "lib/fishpond.h"
#include "lib/lurechunks.h"
#include "lib/gfxsamples.h"
#include "lib/meshheaderseeds.h"
#include "lib/stageseeds.h"
#include "lib/motionsamples.h"
#include "lib/mpegencoder.h"
#include "lib/psswriter.h"
#include "lib/gsfrontseeds.h"
#include "lib/isobuilder.h"
#include "lib/layouttables.h"
#include "lib/lureworld.h"
#include "lib/lurestepworld.h"
#include "lib/readback.h"
#include "lib/rodchunks.h"
#include "lib/sampledisc.h"
#include "lib/lakescenery.h"
#include "lib/skinnedfigure.h"
#include "lib/sounddata.h"
#include "lib/topographywriter.h"
#include "lib/weatherchunk.h"

// Runs in one of two modes: with --corpus it writes the fuzz seeds and returns, otherwise it
// builds the disc image and checks it. Once the command line is parsed, the status is 0 only when
// every step of the chosen mode succeeded and 1 at the first step that failed.
int main(int argc, char** argv) {
  CLI::App app{"Writes the sample disc image"};
  std::string out = "out/sample.iso";
  std::string corpus;
  bool quiet = false;
  // CLI11 keeps references to these variables and fills them while parsing, so an option that
  // isn't given leaves its initial value: without --out the image goes to out/sample.iso.
  app.add_option("--out", out, "image to write");
  app.add_option("--corpus", corpus, "write fuzz seed corpora into this directory instead");
  app.add_flag("--quiet", quiet, "no progress output");
  // The macro catches CLI11's own parse errors and returns from main with the status of app.exit,
  // which is 0 for --help and nonzero for a wrong command line. That is why it can stand before
  // the try block.
  CLI11_PARSE(app, argc, argv);

  // Filled by the calls that take its address. The other seed writers return only a bool, so each
  // of their messages has to name the group of seeds that failed.
  std::string error;
  try {
    // A non-empty directory selects the corpus mode, and --out is then ignored. An empty one,
    // given or defaulted, means the image is built.
    if (!corpus.empty()) {
      if (!tools::WriteSeedCorpora(corpus, &error)) {
        std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
        return 1;
      }
      if (!tools::WriteDmaChainSeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the DMA chain seeds under %s\n", corpus.c_str());
        return 1;
      }
      // The || chain stops at the first writer that fails, so the later ones don't run, and the
      // shared message can't tell which of them it was.
      if (!tools::WriteGfxSeeds(corpus) || !tools::WriteHeaderSeeds(corpus) ||
          !tools::WriteSaveSlotSeeds(corpus) || !tools::WritePadScriptSeeds(corpus) ||
          !tools::WriteSoundDataSeeds(corpus) ||
          !tools::WriteMovieDataSeeds(corpus) || !tools::WriteSmallTargetSeeds(corpus) ||
          !tools::WriteMotionSeeds(corpus) ||
          !tools::WriteCameraSceneSeeds(corpus) || !tools::WriteCameraSceneChunkSeeds(corpus) ||
          !tools::WritePssSeeds(corpus) ||
          !tools::WriteMovieSeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the seed corpora under %s\n", corpus.c_str());
        return 1;
      }
      if (!tools::WriteStageSelectSeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the stage select seeds under %s\n", corpus.c_str());
        return 1;
      }
      if (!tools::WriteTopographySeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the topography seeds under %s\n", corpus.c_str());
        return 1;
      }
      // The 2D layout and scene tables.
      if (!tools::WriteLayoutSeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the 2D table seeds under %s\n", corpus.c_str());
        return 1;
      }
      if (!tools::WriteAnglerSeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the angler seeds under %s\n", corpus.c_str());
        return 1;
      }
      if (!tools::WriteRodReelSeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the rod and reel seeds under %s\n", corpus.c_str());
        return 1;
      }
      if (!tools::WriteLureSeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the lure file seeds under %s\n", corpus.c_str());
        return 1;
      }
      // The weather seeds are written only after the skinned figure seeds succeed. Their images
      // are shrunk by 4 in each direction, so the 256 x 128 flare becomes 64 x 32: 2,048 pixels
      // instead of 32,768.
      if (!tools::WriteSkinnedFigureSeeds(corpus) || !tools::WriteWeatherChunkSeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the skinned figure and weather seeds under %s\n", corpus.c_str());
        return 1;
      }
      if (!tools::WriteLureResponseSeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the lure response seeds under %s\n", corpus.c_str());
        return 1;
      }
      if (!tools::WriteLureStepSeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the lure step seeds under %s\n", corpus.c_str());
        return 1;
      }
      if (!tools::WriteFishSeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the fish chunk seeds under %s\n", corpus.c_str());
        return 1;
      }
      if (!tools::WriteLakeScenerySeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the lake scenery seeds under %s\n", corpus.c_str());
        return 1;
      }
      if (!tools::WriteFishBiteSeeds(corpus)) {
        std::fprintf(stderr, "mkdisc: cannot write the fish bite seeds under %s\n", corpus.c_str());
        return 1;
      }
      if (!quiet) std::printf("mkdisc: seed corpora written to %s\n", corpus.c_str());
      return 0;
    }
    // This list is both the input of the image and the reference for the two read-backs below, so
    // it must stay unchanged until they're done.
    std::vector<tools::DiscFile> files = tools::SampleDiscFiles();
    tools::IsoBuilder iso;
    for (const tools::DiscFile& f : files) iso.AddFile(f.path, f.data);
    if (!iso.Write(out, &error)) {
      std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
      return 1;
    }
    // The direct comparison comes first, so a bad image is reported before the engine's layers are
    // involved. On a failure here or in the next check, the image just written stays at the output
    // path.
    if (!tools::ReadBackImage(out, files, &error)) {
      std::fprintf(stderr, "mkdisc: read-back failed: %s\n", error.c_str());
      return 1;
    }
    // Also takes the expected archive contents, since this pass goes through the archive directory
    // as well as the disc's files.
    if (!tools::ReadBackThroughEngine(out, files, tools::SampleArchiveFiles(), &error)) {
      std::fprintf(stderr, "mkdisc: read-back through the engine failed: %s\n", error.c_str());
      return 1;
    }
    // --quiet drops only this success line; errors still go to stderr. The count is of the disc's
    // files, without the separate list of archive files.
    if (!quiet) std::printf("mkdisc: wrote %s (%zu files, read back and verified)\n", out.c_str(), files.size());
  } catch (const std::exception& e) {
    // A standard exception from either mode ends here with the same status as a reported failure,
    // and its text comes from the exception, not from the error string.
    std::fprintf(stderr, "mkdisc: %s\n", e.what());
    return 1;
  }
  return 0;
}
