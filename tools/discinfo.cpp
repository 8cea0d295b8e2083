// Looks inside a disc image: lists its files, prints one, and (through the
// engine's own parsers) lists the archive's directory and a chunk file's
// blocks. Whatever is wrong with a bad image, archive or chunk file is named
// exactly, and the exit status is then non-zero.
//
//   discinfo ls IMAGE            files of the image, then the archive's
//                                directory
//   discinfo cat IMAGE NAME      a file's bytes on stdout (a disc path, or a
//                                name inside the archive)
//   discinfo chunk FILE          the blocks of a chunk file on the host
//   discinfo chunk IMAGE NAME    the blocks of a chunk file on the image
//
// Exit status: 0 fine, 1 the input is bad, 2 it cannot be read at all.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "lib/inspect.h"
#include "platform/printable.h"

int main(int argc, char** argv) {
  CLI::App app{"Lists and checks what a disc image holds"};
  app.require_subcommand(1);

  std::string image, name, file;
  CLI::App* ls = app.add_subcommand("ls", "list the image's files and the archive's directory");
  ls->add_option("IMAGE", image, "ISO 9660 image or host-directory disc")->required();

  CLI::App* cat = app.add_subcommand("cat", "write one file's bytes to stdout");
  cat->add_option("IMAGE", image, "ISO 9660 image or host-directory disc")->required();
  cat->add_option("NAME", name, "disc path (\\PIKRA\\...) or a name inside the archive")->required();

  std::string chunkA, chunkB;
  CLI::App* chunk = app.add_subcommand("chunk", "list a chunk file's blocks");
  chunk->add_option("FILE", chunkA, "chunk file on the host, or an image when NAME follows")->required();
  chunk->add_option("NAME", chunkB, "chunk file inside the image");

  CLI11_PARSE(app, argc, argv);

  tools::InspectResult r;
  if (*ls) {
    r = tools::InspectList(image, stdout);
  } else if (*cat) {
    r = tools::InspectCat(image, name, stdout);
  } else {
    r = chunkB.empty() ? tools::InspectChunkFile(chunkA, stdout) : tools::InspectChunkInImage(chunkA, chunkB, stdout);
  }
  if (r.status != 0) std::fprintf(stderr, "discinfo: %s\n", platform::Printable(r.message).c_str());
  return r.status;
}
