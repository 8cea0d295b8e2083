// The save inspection command, run as a user would run it.
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "card_helpers.h"

namespace {
std::string RunTool(const std::string& args, int* status) {
  const std::string cmd = std::string(ENGINE_BINARY_DIR) + "/saveinfo " + args + " 2>&1";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    const int rc = ::pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  return out;
}
}  // namespace

TEST(SaveInfoTool, ListsSlotsAndNamesEachFault) {
  const std::string dir = FreshCardDir("saveinfo");
  const std::string file = dir + "/save.bin";
  int status = -1;
  RunTool("--write-sample " + file + " --slots 4", &status);
  ASSERT_EQ(status, 0);
  std::vector<std::uint8_t> d = ReadHostFile(file);
  ASSERT_EQ(d.size(), 4u * 16132u);

  std::string out = RunTool(file, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("slot 3 at byte 48396: ok"), std::string::npos) << out;
  EXPECT_NE(out.find("money 300, year 1, month September"), std::string::npos) << out;

  d[100] ^= 1;                                    // slot 0: checksum
  std::uint8_t* s1 = d.data() + 16132;            // slot 1: a class of 6 under a good checksum
  s1[74 + 4 * 9 + 8] = 6;
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < 16128; ++i) sum += i + s1[i];
  std::memcpy(s1 + 16128, &sum, 4);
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
