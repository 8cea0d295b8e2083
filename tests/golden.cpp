/*
 * Compares a test's picture, text or bytes with a stored file and words the failure message. Each
 * matcher resolves its path, rewrites the file first if Updating() says so, then reads it back
 * from disk and compares that copy, so an update run still goes through the reading path.
 * FirstDifference decides whether pictures match; OutputStem and Difference come in only after a
 * mismatch. Nothing is cached: the environment and the golden are read again on each call.
 */
#include "golden.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace golden {
namespace {

namespace fs = std::filesystem;

std::string Resolve(const std::string& path) {
  if (fs::path(path).is_absolute()) return path;
  return std::string(ENGINE_SOURCE_DIR) + "/tests/data/" + path;
}

// A file name for the mismatch output: the golden's path under tests/data
// with '/' turned into '_', without its extension.
std::string OutputStem(const std::string& resolved) {
  // A golden outside tests/data keeps its whole path here. Turning its slashes into underscores
  // then also makes it relative: "/tmp/x.png" ends as "_tmp_x". Left absolute, it would replace
  // OutputDir() in the join below.
  std::string rel = resolved;
  const std::string data = std::string(ENGINE_SOURCE_DIR) + "/tests/data/";
  if (rel.rfind(data, 0) == 0) rel = rel.substr(data.size());
  rel = fs::path(rel).replace_extension().string();
  for (char& c : rel) {
    if (c == '/') c = '_';
  }
  return (fs::path(OutputDir()) / rel).string();
}

// Reads four bytes, so p must point at a whole pixel: 255, 0, 16, 128 gives "FF001080".
std::string Hex(const uint8_t* p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", p[0], p[1], p[2], p[3]);
  return buf;
}

// The byte counts are compared too, because the loops index the actual picture with offsets
// bounded only by the golden's size.
bool SameSize(const platform::gs::Picture& a, const platform::gs::Picture& b) {
  return a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size();
}

// Call only after SameSize has held.
platform::gs::Picture Difference(const platform::gs::Picture& golden, const platform::gs::Picture& actual) {
  platform::gs::Picture d = golden;
  for (std::size_t i = 0; i + 3 < d.rgba.size(); i += 4) {
    const bool differs = std::equal(&golden.rgba[i], &golden.rgba[i] + 4, &actual.rgba[i]) == false;
    if (differs) {
      d.rgba[i] = 255;
      d.rgba[i + 1] = 0;
      d.rgba[i + 2] = 0;
    } else {
      // A quarter of 255 is 63, so no dimmed pixel can be mistaken for the full red of a differing
      // one.
      for (int c = 0; c < 3; ++c) d.rgba[i + c] = static_cast<uint8_t>(golden.rgba[i + c] / 4);
    }
    // Opaque throughout, so a pixel that differs only in its alpha still shows.
    d.rgba[i + 3] = 255;
  }
  return d;
}

}  // namespace

// Unset, empty and "0" mean no; any other value, even "no", means yes.
bool Updating() {
  const char* v = std::getenv("ENGINE_UPDATE_GOLDEN");
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

std::string OutputDir() {
  const std::string dir = std::string(ENGINE_BINARY_DIR) + "/golden-out";
  // With an error code a failed creation does not throw, and the path is returned either way.
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

std::string FirstDifference(const platform::gs::Picture& golden, const platform::gs::Picture& actual) {
  if (!SameSize(golden, actual)) {
    std::ostringstream s;
    s << "size: golden " << golden.width << "x" << golden.height << " actual " << actual.width << "x"
      << actual.height;
    return s.str();
  }
  std::size_t count = 0;
  std::size_t first = golden.rgba.size();
  for (std::size_t i = 0; i + 3 < golden.rgba.size(); i += 4) {
    if (!std::equal(&golden.rgba[i], &golden.rgba[i] + 4, &actual.rgba[i])) {
      if (count == 0) first = i;
      ++count;
    }
  }
  if (count == 0) return "";
  // Four bytes to a pixel: in a picture 640 wide, byte 5132 is pixel 1283, reported as (3, 2).
  const std::size_t pixel = first / 4;
  std::ostringstream s;
  s << "pixel (" << pixel % static_cast<std::size_t>(golden.width) << ", "
    << pixel / static_cast<std::size_t>(golden.width) << "): golden " << Hex(&golden.rgba[first]) << " actual "
    << Hex(&actual.rgba[first]) << "; " << count << " pixel" << (count == 1 ? "" : "s") << " differ";
  return s.str();
}

::testing::AssertionResult MatchesPicture(const platform::gs::Picture& actual, const std::string& goldenPath) {
  const std::string path = Resolve(goldenPath);
  if (Updating() && !platform::gs::WritePng(actual, path)) {
    return ::testing::AssertionFailure() << "cannot rewrite " << path;
  }
  platform::gs::Picture golden;
  if (!platform::gs::ReadPng(path, &golden)) {
    return ::testing::AssertionFailure() << "cannot read " << path << " (ENGINE_UPDATE_GOLDEN=1 writes it)";
  }
  const std::string diff = FirstDifference(golden, actual);
  if (diff.empty()) return ::testing::AssertionSuccess();
  const std::string stem = OutputStem(path);
  platform::gs::WritePng(actual, stem + ".actual.png");
  std::string written = stem + ".actual.png";
  // Pictures of different sizes have no pixel-by-pixel difference, so only the actual one is
  // written.
  if (SameSize(golden, actual)) {
    platform::gs::WritePng(Difference(golden, actual), stem + ".diff.png");
    written += " and " + stem + ".diff.png";
  }
  return ::testing::AssertionFailure() << "the picture differs from " << path << ": " << diff << " (wrote "
                                       << written << ")";
}

::testing::AssertionResult MatchesText(const std::string& actual, const std::string& goldenPath) {
  const std::string path = Resolve(goldenPath);
  if (Updating()) {
    // Binary mode on both sides keeps line endings as they are, so they count in the comparison.
    std::ofstream out(path, std::ios::binary);
    out << actual;
    if (!out.good()) return ::testing::AssertionFailure() << "cannot rewrite " << path;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.good()) return ::testing::AssertionFailure() << "cannot read " << path << " (ENGINE_UPDATE_GOLDEN=1 writes it)";
  std::stringstream golden;
  golden << in.rdbuf();
  if (golden.str() == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " expects\n  " << golden.str() << "but the test gave\n  " << actual;
}

::testing::AssertionResult MatchesBytes(const std::vector<std::uint8_t>& actual, const std::string& goldenPath) {
  const std::string path = Resolve(goldenPath);
  if (Updating()) {
    // A new golden may name a folder that does not exist yet; an output stream would not create
    // it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(actual.data()), static_cast<std::streamsize>(actual.size()));
    if (!out.good()) return ::testing::AssertionFailure() << "cannot rewrite " << path;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.good()) return ::testing::AssertionFailure() << "cannot read " << path << " (ENGINE_UPDATE_GOLDEN=1 writes it)";
  const std::vector<std::uint8_t> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (golden == actual) return ::testing::AssertionSuccess();
  // Stops at the end of the shorter one, so when one is a prefix of the other the byte named is
  // the shorter length: 2 for {1, 2, 3} against {1, 2}.
  std::size_t i = 0;
  while (i < golden.size() && i < actual.size() && golden[i] == actual[i]) ++i;
  return ::testing::AssertionFailure() << path << " (" << golden.size() << " bytes) differs from the test's "
                                       << actual.size() << " bytes first at byte " << i;
}

}  // namespace golden
