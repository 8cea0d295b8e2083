#pragma once
// Runs a shell command line for the tests that drive the engine executable:
// everything it writes to its stdout (add "2>&1" for stderr too) and its
// exit status, -1 when it could not be started or did not exit normally.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace testing_support {

inline int RunShell(const std::string& cmd, std::string* out) {
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return -1;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out->append(buf.data(), n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
