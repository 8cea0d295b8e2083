// The save inspection command, run as a user would run it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "card_helpers.h"

namespace {
// The arguments reach a shell unquoted, so spaces separate them and a path must hold none. Both
// output streams end up in the returned text. When popen fails, *status is left alone, so the
// callers set it to -1 first.
std::string RunTool(const std::string& args, int* status) {
  const std::string cmd = std::string(ENGINE_BINARY_DIR) + "/saveinfo " + args + " 2>&1";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    // fgets hands over at most 511 characters at a time; appending the pieces rejoins a longer
    // line.
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    // pclose returns a wait status, not an exit code, so it has to be unpacked; an end by a signal
    // becomes -1, which no test here expects.
    const int rc = ::pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  return out;
}
}  // namespace

// Damages three slots of a good sample in three ways, and expects each fault to be named, the good
// slot among them still to be listed, and the exit status to go from 0 to 1.
TEST(SaveInfoTool, ListsSlotsAndNamesEachFault) {
  const std::string dir = FreshCardDir("saveinfo");
  const std::string file = dir + "/save.bin";
  int status = -1;
  RunTool("--write-sample " + file + " --slots 4", &status);
  ASSERT_EQ(status, 0);
  std::vector<std::uint8_t> d = ReadHostFile(file);
  // The edits below index into d unchecked, so a wrong size has to stop the test here.
  ASSERT_EQ(d.size(), 4u * 16132u);

  std::string out = RunTool(file, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("slot 3 at byte 48396: ok"), std::string::npos) << out;
  EXPECT_NE(out.find("money 300, year 1, month September"), std::string::npos) << out;

  // Flipping the lowest bit moves the byte sum by one, while the stored checksum stays as it was.
  d[100] ^= 1;                                    // slot 0: checksum
  std::uint8_t* s1 = d.data() + 16132;            // slot 1: a class of 6 under a good checksum
  // Records are 9 bytes long from byte 74, with the class at offset 8: record 4 gives 74 + 36 + 8
  // = 118, the byte the report must name.
  s1[74 + 4 * 9 + 8] = 6;
  std::uint32_t sum = 0;
  // The checksum adds every byte and its index over the first 16128 bytes and is stored in the 4
  // bytes after them. Without this new sum the slot would fail as a mismatch, and the class check
  // would not be shown.
  for (std::uint32_t i = 0; i < 16128; ++i) sum += i + s1[i];
  std::memcpy(s1 + 16128, &sum, 4);
  // Slots 0 to 2 stay whole, and 100 bytes remain from 48396 on.
  d.resize(3 * 16132 + 100);                      // slot 3: cut short
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));

  out = RunTool(file, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("slot 0 at byte 0: DAMAGED: checksum mismatch"), std::string::npos) << out;
  EXPECT_NE(out.find("slot 1 at byte 16132: DAMAGED: checksum correct, but byte 118: angler record class 4 is 6"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("slot 2 at byte 32264: ok"), std::string::npos) << out;
  EXPECT_NE(out.find("slot 3 at byte 48396: DAMAGED: cut short, 100 of 16132 bytes"), std::string::npos) << out;

  RunTool("--card " + dir + "/absent", &status);
  EXPECT_EQ(status, 2);
}

TEST(SaveInfoTool, OddFilesAreRefusedWithStatus2AndNeverWaitedOn) {
  const std::string dir = FreshCardDir("saveinfo-odd");
  std::filesystem::create_directory(dir + "/folder");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir + "/zero");
  // A relative target is resolved from the link's own directory, so the link named loop leads back
  // to itself.
  std::filesystem::create_symlink("gone", dir + "/dangling");
  std::filesystem::create_symlink("loop", dir + "/loop");
  std::ofstream(dir + "/huge").close();
  // 9 * 1048576 = 9437184, above the 8388608 limit; resizing sets the length without the test
  // writing that much data.
  std::filesystem::resize_file(dir + "/huge", 9u * 1024u * 1024u);
  std::filesystem::create_directory(dir + "/card");
  std::ofstream(dir + "/card/BIKVDN-40917") << "a plain file where the save folder goes";
  const struct {
    std::string args;
    const char* says;
  } cases[] = {
      {dir + "/folder", "a directory: not a usable card file"},
      {dir + "/fifo", "a FIFO: not a usable card file"},
      {dir + "/zero", "a link to a character device: not a usable card file"},
      {dir + "/dangling", "a link to nothing: not a usable card file"},
      {dir + "/loop", "a link loop: not a usable card file"},
      {dir + "/huge", "9437184 bytes, more than a card holds (8388608)"},
      {"--card " + dir + "/card", "a file stands where a directory is needed"},
      {"--write-sample " + dir + "/fifo", "cannot write"},
      {"--write-sample " + dir + "/folder", "cannot write"},
      {"--slots 0 --write-sample " + dir + "/x", "--slots"},
      {"--no-such-option", "--no-such-option"},
  };
  ::alarm(60);  // a tool that waits on the FIFO ends the test process instead
  for (const auto& c : cases) {
    int status = -1;
    const std::string out = RunTool(c.args, &status);
    EXPECT_EQ(status, 2) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
  }
  ::alarm(0);
  // A refused write must leave its target as it was: the FIFO not replaced by a regular file, and
  // nothing left behind in the folder.
  EXPECT_EQ(std::filesystem::status(dir + "/fifo").type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(std::filesystem::is_empty(dir + "/folder"));
}

// On a card, the damaged saves the game kept aside beside the save are
// named and inspected after it; the status is the save's own.
TEST(SaveInfoTool, NamesTheDamagedSavesKeptAsideBesideTheSave) {
  const std::string card = FreshCardDir("saveinfo-kept");
  const std::string folder = card + "/BIKVDN-40917";
  std::filesystem::create_directories(folder);
  int status = -1;
  RunTool("--write-sample " + folder + "/BIKVDN-40917 --slots 1", &status);
  ASSERT_EQ(status, 0);
  std::vector<std::uint8_t> d = ReadHostFile(folder + "/BIKVDN-40917");
  d[100] ^= 1;
  std::ofstream(folder + "/BIKVDN-40917.damaged", std::ios::binary)
      .write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
  // The flipped byte is still in this copy, but 5000 bytes end before the checksum at 16128, so
  // the length is the fault to expect.
  d.resize(5000);
  std::ofstream(folder + "/BIKVDN-40917.damaged2", std::ios::binary)
      .write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));

  const std::string out = RunTool("--card " + card, &status);
  EXPECT_EQ(status, 0) << "the save in use is sound: " << out;
  const std::size_t save = out.find("save file " + folder + "/BIKVDN-40917: 16132 bytes, 1 slot\nslot 0 at byte 0: ok");
  // The closing newline keeps this search from matching the .damaged2 line.
  const std::size_t kept = out.find("kept aside by the game as damaged: " + folder + "/BIKVDN-40917.damaged\n");
  const std::size_t kept2 = out.find("kept aside by the game as damaged: " + folder + "/BIKVDN-40917.damaged2\n");
  ASSERT_NE(save, std::string::npos) << out;
  ASSERT_NE(kept, std::string::npos) << out;
  ASSERT_NE(kept2, std::string::npos) << out;
  EXPECT_LT(save, kept);
  EXPECT_LT(kept, kept2);
  // Searching from kept onwards skips the report on the save itself.
  EXPECT_NE(out.find("DAMAGED: checksum mismatch", kept), std::string::npos) << out;
  EXPECT_NE(out.find("DAMAGED: cut short, 5000 of 16132 bytes", kept2), std::string::npos) << out;
}
