// Inspects a save file: lists its slots with the state of their checksums
// and the main fields of each sound slot, and says exactly what is wrong
// with a damaged one. It reads the file only; nothing is repaired.
//
//   saveinfo [FILE] [--card DIR]          inspect a save file
//   saveinfo --write-sample FILE [--slots N]   write N new-game slots
//
// Exit status: 0 every slot sound, 1 a slot is damaged, 2 the file cannot be
// read or written, or the command line is wrong.
//
// Without FILE, the save on the card is inspected, and then every damaged
// save the game kept aside beside it ("BIKVDN-40917.damaged", ...): each is
// named and inspected too. They are damaged by nature, so they do not
// change the exit status, which is that of the save in use.
//
// The file is looked at before it is read, as the card looks at it: only a
// regular file of at most a card's capacity is read, and no open blocks
// (a FIFO, a device, a directory or a link to one is refused, not read).
#include <CLI/CLI.hpp>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "platform/card/card.h"
#include "stage/union/classes/fishcreator.h"
#include "system_davi/gamework.h"
#include "system_davi/savedata.h"

namespace {

const char* const kMonth[MONTH_KIND_MAX] = {"September", "October", "November", "March", "April",
                                            "May",       "June",    "July",     "August"};
const char* const kFish[FK_MAXNUM] = {"northern largemouth", "Florida largemouth", "smallmouth", "spotted",
                                      "bluegill",            "rainbow trout",      "channel catfish"};

void PrintSlot(const GameSaveTables& t, const SaveData::GameOptionData& o) {
  const TournamentHomeData& h = t.m_home;
  char name[10] = {};
  std::memcpy(name, h.m_szPlayerName, 8);
  std::printf("  money %u, year %u, month %s, player \"%s\", character %u%s\n", h.m_wMoney, h.m_ushYear,
              kMonth[h.m_nMonth], name, h.m_nCharactor + 1u,
              h.m_bIsTournamentNoPlay ? ", no tournament played yet" : "");
  std::printf("  records:");
  bool any = false;
  for (int k = 0; k < FK_MAXNUM; ++k) {
    const TournamentFishData& f = h.m_afishData[k];
    if (f.m_wFishNum == 0) continue;
    std::printf("%s %s %u (best %.1f g)", any ? ";" : "", kFish[k], f.m_wFishNum,
                static_cast<double>(f.m_weightMax.GetBase()) / 10.0);
    any = true;
  }
  std::printf("%s\n", any ? "" : " none");
  const AnglerData& p = t.m_anglerTable.m_aAnglerData[ANGLER_PLAYER];
  static const char* const kClass[4] = {"novice", "semi-pro", "pro", "no class"};
  std::printf("  player class %s, %u points, %u fish this year\n", kClass[p.m_nAnglerClass & 3], p.m_ushPts,
              p.m_ushFishNum);
  unsigned trophies = 0;
  for (const TrophyData& tr : t.m_trophy.m_aTrophy) trophies += tr.m_ushVictoryNum > 0 ? 1u : 0u;
  std::printf("  trophies %u of %u, water tank %u fish, %u kinds of lure owned\n", trophies,
              static_cast<unsigned>(TOURNAMENT_KIND_MAX),
              t.m_watertank.m_uchFishNum,
              static_cast<unsigned>(t.m_tacklebox.m_byHardbaitNum + t.m_tacklebox.m_bySoftbaitNum));
  // The committed current tackle: what the player fishes with next.
  const NowTackle& n = t.m_nowtackle;
  std::printf("  current tackle: lure %u, rig %u, rod %u, reel %u\n", static_cast<unsigned>(n.m_nLure),
              static_cast<unsigned>(n.m_nRig), static_cast<unsigned>(n.m_nRod), static_cast<unsigned>(n.m_nReel));
  std::printf("  options: music %u, announcer %u, effects %u, %s, %s, vibration %s, %s\n", o.m_byBgmVolume,
              o.m_byAnnounceVolume, o.m_bySoundEffectVolume, o.m_nUnitType ? "imperial" : "metric",
              o.m_nTemparatureType ? "Fahrenheit" : "Celsius", o.m_bVibration ? "on" : "off",
              o.m_bStereo ? "stereo" : "mono");
}

// Values the loader takes as read (it checks enumerations and caps, not
// what a record must hold to be a fish) but that a scene refuses where it
// uses them: each named, e.g. "; water tank fish 2: length 0 mm: out of
// range (loads as read)". Empty when every such value is in range.
std::string OutOfRange(const GameSaveTables& t) {
  std::string out;
  char text[160];
  for (int i = 0; i < WaterTankTable::kSize; ++i) {
    const FishingResult& r = t.m_watertank.m_afish[i];
    if (r.IsEmpty()) continue;
    // A fish has a length; a body of length 0 is refused by the tank.
    if (r.m_lengthesMeasure.GetMiliMeter() == 0) {
      std::snprintf(text, sizeof text, "; water tank fish %d: length %u mm: out of range (loads as read)", i + 1,
                    r.m_lengthesMeasure.GetMiliMeter());
      out += text;
    }
    if (r.m_byFishTexNum >= FishCreator::kSets) {
      std::snprintf(text, sizeof text, "; water tank fish %d: skin %u of %u: out of range (loads as read)", i + 1,
                    static_cast<unsigned>(r.m_byFishTexNum), FishCreator::kSets);
      out += text;
    }
  }
  return out;
}

int Inspect(const std::string& path) {
  std::vector<std::uint8_t> data;
  std::string why;
  if (platform::ReadCardFile(path, &data, &why) < 0) {
    std::fprintf(stderr, "saveinfo: cannot read %s: %s\n", path.c_str(), why.c_str());
    return 2;
  }
  const std::size_t slots = (data.size() + SaveData::kSlotSize - 1) / SaveData::kSlotSize;
  std::printf("save file %s: %zu bytes, %zu slot%s\n", path.c_str(), data.size(), slots, slots == 1 ? "" : "s");
  if (data.empty()) {
    std::printf("DAMAGED: the file is empty\n");
    return 1;
  }
  static GameSaveTables tables;
  int status = 0;
  for (std::size_t i = 0; i < slots; ++i) {
    const std::size_t at = i * SaveData::kSlotSize;
    const std::size_t size = std::min(SaveData::kSlotSize, data.size() - at);
    SaveData::GameOptionData options{};
    SaveData::SlotReport r;
    const SaveData::SLOT_STATE s = SaveData::InspectSlot(data.data() + at, size, &tables, &options, &r);
    std::printf("slot %zu at byte %zu: ", i, at);
    switch (s) {
      case SaveData::SLOT_OK:
        std::printf("ok, checksum 0x%08X%s\n", r.m_wStoredSum, OutOfRange(tables).c_str());
        PrintSlot(tables, options);
        break;
      case SaveData::SLOT_TRUNCATED:
        std::printf("DAMAGED: cut short, %zu of %zu bytes\n", size, SaveData::kSlotSize);
        status = 1;
        break;
      case SaveData::SLOT_CHECKSUM:
        std::printf("DAMAGED: checksum mismatch, stored 0x%08X, computed 0x%08X\n", r.m_wStoredSum,
                    r.m_wComputedSum);
        status = 1;
        break;
      case SaveData::SLOT_BAD_VALUE: {
        char text[200];
        r.m_error.Describe(text, sizeof text);
        std::printf("DAMAGED: checksum correct, but %s\n", text);
        status = 1;
        break;
      }
    }
  }
  return status;
}

// The damaged saves the game kept aside beside the save file at `save`.
std::vector<std::string> KeptAside(const std::string& save) {
  const std::size_t slash = save.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : save.substr(0, slash);
  const std::string prefix = save.substr(slash == std::string::npos ? 0 : slash + 1) + SaveData::kDamagedSuffix;
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return out;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) == 0) out.push_back(dir + "/" + name);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

int InspectCard(const std::string& save) {
  const int status = Inspect(save);
  for (const std::string& kept : KeptAside(save)) {
    std::printf("\nkept aside by the game as damaged: %s\n", kept.c_str());
    std::fflush(stdout);
    Inspect(kept);
  }
  return status;
}

int WriteSample(const std::string& path, int slots) {
  GameWork::Instance()->Reset();
  SaveData* sd = SaveData::Instance();
  sd->CompressPackData();
  sd->CreateCheckSum();
  // Only a regular file is replaced; the open never blocks on a FIFO.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "saveinfo: cannot write %s: not a regular file\n", path.c_str());
    return 2;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const int err = errno;
  for (int i = 0; ok && i < slots; ++i) {
    const auto* p = reinterpret_cast<const char*>(&sd->m_gameSaveData);
    std::size_t left = SaveData::kSlotSize;
    while (ok && left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) {
        p += n;
        left -= static_cast<std::size_t>(n);
      }
    }
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "saveinfo: cannot write %s: %s\n", path.c_str(),
                 fd < 0 ? std::strerror(err) : "the host refused the write");
    return 2;
  }
  std::printf("wrote %u new-game slot%s to %s\n", static_cast<unsigned>(slots), slots == 1 ? "" : "s", path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lists the slots of a save file and says what is wrong with a damaged one"};
  std::string file;
  std::string card = platform::Card::kDefaultDirectory;
  std::string sample;
  int slots = 1;
  app.add_option("file", file, "save file (default: the save file on the card)");
  app.add_option("--card", card, "card directory holding the save")->capture_default_str();
  app.add_option("--write-sample", sample, "write a save file of new-game slots instead");
  app.add_option("--slots", slots, "slots to write with --write-sample")->check(CLI::Range(1, 64));
  // Every failure ends with the documented status: a wrong command line or
  // anything unforeseen is 2, never an abort.
  try {
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
      const int shown = app.exit(e);
      return shown == 0 ? 0 : 2;
    }
    if (!sample.empty()) return WriteSample(sample, slots);
    if (file.empty()) return InspectCard(card + SaveData::kSaveFile);
    return Inspect(file);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "saveinfo: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "saveinfo: unexpected failure\n");
  }
  return 2;
}
