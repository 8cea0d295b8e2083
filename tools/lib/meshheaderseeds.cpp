/*
 * Fills two seed folders, one for texture headers and one for mesh headers, from the sample
 * blocks. Each sample is written as it is under its label, then once per fault with a numbered
 * suffix, the damage being done by BreakTexImage or BreakMeshImage. Both folders are made before
 * the first file, and after a failed write no further file is written.
 */
#include "lib/meshheaderseeds.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "lib/gfxsamples.h"
#include "lib/meshwriter.h"
#include "lib/texwriter.h"

namespace tools {
namespace {

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

}  // namespace

bool WriteHeaderSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  // create_directories returns false for a folder that already exists, so only ec tells a failure
  // from a repeated run.
  std::error_code ec;
  const fs::path tex = fs::path(dir) / "texheader";
  const fs::path mesh = fs::path(dir) / "meshheader";
  fs::create_directories(tex, ec);
  if (ec) return false;
  fs::create_directories(mesh, ec);
  if (ec) return false;
  bool ok = true;
  // The position in this list becomes the number in the file name, so kUnknownPsm gives the label
  // plus _broken3; faults added at the end leave the existing names alone.
  const TexFault texFaults[] = {TexFault::kTruncated,        TexFault::kLevelPastBlock,
                                TexFault::kTooManyMipLevels, TexFault::kUnknownPsm,
                                TexFault::kQwordSizeMismatch, TexFault::kZeroTagSize,
                                TexFault::kHeaderOnly};
  for (const GfxBlock& b : SampleTextureBlocks()) {
    ok = ok && WriteFile(tex / b.label, b.data);
    int k = 0;
    for (TexFault f : texFaults) {
      ok = ok && WriteFile(tex / (b.label + "_broken" + std::to_string(k++)), BreakTexImage(b.data, f));
    }
  }
  const MeshFault meshFaults[] = {MeshFault::kBadSignature,   MeshFault::kBadVersion,
                                  MeshFault::kTruncated,      MeshFault::kNoRet,
                                  MeshFault::kUnpackPastBlock, MeshFault::kGifPastBlock,
                                  MeshFault::kGifPastUnpack,   MeshFault::kZeroTag};
  for (const GfxBlock& b : SampleMeshBlocks()) {
    ok = ok && WriteFile(mesh / b.label, b.data);
    int k = 0;
    for (MeshFault f : meshFaults) {
      ok = ok && WriteFile(mesh / (b.label + "_broken" + std::to_string(k++)), BreakMeshImage(b.data, f));
    }
  }
  return ok;
}

}  // namespace tools
