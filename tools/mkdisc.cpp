// Generates the sample disc image and the fuzz corpora from the format
// writers in tools/lib.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "lib/gsfrontseeds.h"

int main(int argc, char** argv) {
  CLI::App app{"Writes the sample disc image"};
  std::string out = "out/sample.iso";
  std::string corpus;
  bool quiet = false;
  app.add_option("--out", out, "image to write");
  app.add_option("--corpus", corpus, "write fuzz seed corpora into this directory instead");
  app.add_flag("--quiet", quiet, "no progress output");
  CLI11_PARSE(app, argc, argv);
  if (!corpus.empty()) {
    if (!tools::WriteDmaChainSeeds(corpus)) {
      std::fprintf(stderr, "mkdisc: cannot write the DMA chain seeds under %s\n", corpus.c_str());
      return 1;
    }
    return 0;
  }
  if (!quiet) std::printf("mkdisc: no formats to write yet\n");
  return 0;
}
