// The engine executable. Until the start-up sequence is wired in, it runs a
// self-check of the platform layer and reports it in one summary line.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "platform/arena.h"
#include "system/syslocale.h"

int main(int argc, char** argv) {
  CLI::App app{"Lake fishing engine: boots from a disc image and runs its stage loop headless"};
  std::string disc = "out/sample.iso";
  std::string out = "out/frames";
  bool quiet = false;
  app.add_option("--disc", disc, "disc image to boot from");
  app.add_option("--out", out, "directory for PNG frames");
  app.add_flag("--quiet", quiet, "print only the summary line");
  CLI11_PARSE(app, argc, argv);

  void* probe = platform::Arena::Reserve("self-check", 64, 64);
  bool ok = platform::Arena::FromAddr32(platform::Arena::Addr32(probe), 64) == probe &&
            SysLocale::Instance()->GetLocaleType() == LCT_JPN;
  std::printf("engine self-check: %s (arena %zu MB)\n", ok ? "ok" : "FAILED",
              platform::Arena::kSize >> 20);
  return ok ? 0 : 1;
}
