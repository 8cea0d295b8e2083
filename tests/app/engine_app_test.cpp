// The executable, run as a program on a generated disc: two runs with the
// same seed give the same summary (and so the same hash of every picture),
// the summary and the options say what they should, and a disc that cannot
// be opened is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "lib/hostdirwriter.h"
#include "lib/sampledisc.h"
#include "platform/card/card.h"
#include "platform/disc/tempdir.h"
#include "platform/gs/gs.h"

namespace {

struct Result {
  int status = -1;
  std::string out;
};

// Runs the engine executable with `args` (and the environment settings
// `env`, "NAME=value ..."); stdout, and its exit status. Its stderr goes to
// `errFile`.
Result RunEngine(const std::string& args, const std::string& env = "",
                 const std::string& errFile = "/dev/null") {
  const std::string cmd =
      env + " " + std::string(ENGINE_BINARY_DIR) + "/engine " + args + " 2>" + errFile;
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class EngineAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(tools::WriteHostDir(m_dir.Path("disc"), tools::SampleDiscFiles(), &error)) << error;
  }
  // Every run has a card directory of its own (missing unless a test makes
  // it), so parallel tests never meet over a card; a later --card wins.
  std::string Disc() const { return "--disc " + m_dir.Path("disc") + " --card " + m_dir.Path("own-card"); }
  testing_support::TempDir m_dir;
};

TEST_F(EngineAppTest, TwoRunsWithTheSameSeedGiveTheSameSummary) {
  const Result a = RunEngine(Disc() + " --frames 60 --seed 7 --quiet");
  const Result b = RunEngine(Disc() + " --frames 60 --seed 7 --quiet");
  ASSERT_EQ(a.status, 0) << a.out;
  ASSERT_EQ(b.status, 0) << b.out;
  EXPECT_EQ(a.out, b.out);
  // The pictures of the shared-data stage (its three files, then its
  // stand-in's creation and 30 idles), then the budget ends the second.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(a.out, m,
                               std::regex("frames 60 stages UNIONCHUNKLOAD,LOGO heap-high-water "
                                          "([0-9]+) pictures ([0-9]+) catches none hash ([0-9a-f]{16})\n")))
      << a.out;
  EXPECT_GT(std::stoul(m[1]), 0u);
  // The boot screen's blanks, every flipped frame, and the blank each stage
  // end waits.
  EXPECT_GT(std::stoul(m[2]), 60u);
}

TEST_F(EngineAppTest, WritesEveryKthPictureAndDocumentsItsOptions) {
  const std::string out = m_dir.Path("frames");
  const Result r = RunEngine(Disc() + " --frames 20 --png-every 10 --out " + out + " --quiet");
  ASSERT_EQ(r.status, 0) << r.out;
  platform::gs::Picture boot, frame;
  ASSERT_TRUE(platform::gs::ReadPng(out + "/picture000000.png", &boot));
  ASSERT_TRUE(platform::gs::ReadPng(out + "/picture000020.png", &frame));
  EXPECT_FALSE(std::filesystem::exists(out + "/picture000005.png"));
  // The shared-data loading stage runs in the 640 x 224 mode.
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 224);

  const Result help = RunEngine("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"--disc", "--frames", "--seed", "--out", "--png-every", "--quiet", "--pads", "--card",
        "--window", "--pad-map", "--sound-wav", "--hash-trail", "--record-pads", "--tour",
        "--stage-log", "--threads"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

// The stage log of a run without its " blank N" ends.
std::string StageLogOf(const std::string& path) {
  std::ifstream in(path);
  std::string text, line;
  while (std::getline(in, line)) {
    const std::size_t b = line.rfind(" blank ");
    text += line.substr(0, b) + "\n";
  }
  return text;
}

// Drawing over threads changes no picture: runs with 1, 2 and 8 drawing
// threads give the same hash trail, picture by picture, through the logo,
// the movies, the title and the opening demo's lake (a shorter stretch
// under the sanitizers).
TEST_F(EngineAppTest, AnyNumberOfDrawingThreadsGivesTheSameHashTrail) {
#if defined(ENGINE_ASAN)
  const std::string frames = " --frames 150";
#else
  const std::string frames = " --frames 360";
#endif
  const std::string pads = std::string(ENGINE_SOURCE_DIR) + "/tests/data/replays/default_tour.pads";
  std::string first;
  for (const char* threads : {"1", "2", "8"}) {
    const std::string trail = m_dir.Path(std::string("trail") + threads);
    const Result r = RunEngine(Disc() + frames + " --quiet --pads " + pads + " --threads " + threads +
                               " --hash-trail " + trail);
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(trail);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    if (first.empty())
      first = text;
    else
      EXPECT_TRUE(text == first) << threads << " threads give another hash trail";
  }
  EXPECT_NE(RunEngine(Disc() + " --frames 4 --quiet --threads 0").status, 0);
}

TEST_F(EngineAppTest, TheStageLogFollowsTheSceneStageTableAlongEachTour) {
  const char* const m16 = "mode SM_640x448_RGB32_Z16";
  // The whole default tour is some twelve hundred pictures; the sanitizer
  // build already plays it whole in the card-tour replay (the same presses
  // and stages), so there it checks only the short tours below.
#if !defined(ENGINE_ASAN)
  const std::string pads = std::string(ENGINE_SOURCE_DIR) + "/tests/data/replays/default_tour.pads";
  const std::string log = m_dir.Path("default.log");
  const Result r = RunEngine(Disc() + " --quiet --pads " + pads + " --stage-log " + log);
  ASSERT_EQ(r.status, 0) << r.out;
  // The shared-data stage alone in 640 x 224; tournament and opening demo
  // 512 x 448 Z24, the water tank 640 x 448 Z24; home and the aquarium save
  // keep the game menu's colour; the movies: opening (skippable), the
  // sound-system logo (not), opening. The debug select chooses EXITAPP.
  std::string want;
  auto line = [&](const std::string& s) { want += s + "\n"; };
  line("11 UNIONCHUNKLOAD mode SM_640x224_RGB32_Z24 overlays UNICL.OVL@1 clear 0,0,0 root UnionChunkLoadProc next 7 LOGO movies -");
  line(std::string("7 LOGO ") + m16 + " overlays LOGO.OVL@1 clear 0,0,0 root LogoProc next 10 MOVIE movies -");
  line(std::string("10 MOVIE ") + m16 + " overlays - clear 0,0,0 root MovieProc next 8 TITLE movies OPENING.PSS:skip");
  line(std::string("8 TITLE ") + m16 + " overlays TITLE.OVL@1 clear 0,0,0 root TitleProc next 10 MOVIE movies -");
  line(std::string("10 MOVIE ") + m16 + " overlays - clear 0,0,0 root MovieProc next 10 MOVIE movies DOLBY.PSS:noskip");
  line(std::string("10 MOVIE ") + m16 + " overlays - clear 0,0,0 root MovieProc next 8 TITLE movies OPENING.PSS:skip");
  line(std::string("8 TITLE ") + m16 + " overlays TITLE.OVL@1 clear 0,0,0 root TitleProc next 9 OPENINGDEMO movies -");
  line("9 OPENINGDEMO mode SM_512x448_RGB32_Z24 overlays FISHING.OVL@1,OPENING.OVL@2 clear 0,0,0 root OpeningDemoProc next 6 CHARACTORSELECT movies -");
  line(std::string("6 CHARACTORSELECT ") + m16 + " overlays CHARASEL.OVL@1,UNION2D.OVL@2 clear 0,0,0 root CharactorSelectProc next 1 GAMEMENU movies -");
  line(std::string("1 GAMEMENU ") + m16 + " overlays GAMEMENU.OVL@1,UNION2D.OVL@2 clear 0,0,81 root GameMenuProc next 3 HOME movies -");
  line(std::string("3 HOME ") + m16 + " overlays HOME.OVL@1,UNION2D.OVL@2 clear 0,0,81 root HomeProc next 4 TNMINTRO movies -");
  line(std::string("4 TNMINTRO ") + m16 + " overlays TNMINTRO.OVL@1 clear 0,0,0 root TnmIntroProc next 2 TOURNAMENT movies -");
  line("2 TOURNAMENT mode SM_512x448_RGB32_Z24 overlays FISHING.OVL@1,TOURNAME.OVL@2 clear 0,0,0 root TournamentProc next 12 TNMRANK movies -");
  line(std::string("12 TNMRANK ") + m16 + " overlays TNMRANK.OVL@1 clear 0,0,0 root TnmRankProc next 13 ITEMGET movies -");
  line(std::string("13 ITEMGET ") + m16 + " overlays ITEMGET.OVL@1 clear 0,0,0 root ItemGetProc next 14 BAGPTGET movies -");
  line(std::string("14 BAGPTGET ") + m16 + " overlays BAGPTGET.OVL@1 clear 0,0,0 root BagPtGetProc next 16 COMINGSOON movies -");
  line(std::string("16 COMINGSOON ") + m16 + " overlays COMING.OVL@1 clear 0,0,0 root ComingSoonProc next 8 TITLE movies -");
  line(std::string("8 TITLE ") + m16 + " overlays TITLE.OVL@1 clear 0,0,0 root TitleProc next 5 WATERTANK movies -");
  line("5 WATERTANK mode SM_640x448_RGB32_Z24 overlays WTANK.OVL@1,UNION2D.OVL@2 clear 0,0,0 root WaterTankProc next 1 GAMEMENU movies -");
  line(std::string("1 GAMEMENU ") + m16 + " overlays GAMEMENU.OVL@1,UNION2D.OVL@2 clear 0,0,81 root GameMenuProc next 15 SAVEAQUARIUM movies -");
  line(std::string("15 SAVEAQUARIUM ") + m16 + " overlays SAVEAQUA.OVL@1 clear 0,0,81 root SaveAquariumProc next 0 DEBUGSELECT movies -");
  line(std::string("0 DEBUGSELECT ") + m16 + " overlays - clear 0,0,0 root D_Select next 17 EXITAPP movies -");
  EXPECT_EQ(StageLogOf(log), want);
#endif

  // The versus road: the item stage sends it to the coming-soon screen,
  // which goes on to the title. The warning demo: the coming-soon screen
  // goes to the logo, and the logo to the opening movie.
  struct Case {
    const char* tour;
    const char* stages;
  } cases[] = {
      {"variety", "UNIONCHUNKLOAD,GAMEMENU,ITEMGET,COMINGSOON,TITLE "},
      {"warning", "UNIONCHUNKLOAD,TITLE,COMINGSOON,LOGO,MOVIE,TITLE "},
  };
  for (const Case& c : cases) {
    const std::string path = m_dir.Path(std::string(c.tour) + ".log");
    const Result t = RunEngine(Disc() + " --quiet --tour " + c.tour + " --stage-log " + path);
    ASSERT_EQ(t.status, 0) << c.tour;
    EXPECT_NE(t.out.find(std::string("stages ") + c.stages), std::string::npos) << t.out;
    const std::string text = StageLogOf(path);
    EXPECT_NE(text.find("next 8 TITLE movies -\n8 TITLE"), std::string::npos) << text;
    EXPECT_NE(text.find("root TitleProc next 17 EXITAPP movies -\n"), std::string::npos) << text;
  }
  EXPECT_NE(StageLogOf(m_dir.Path("variety.log")).find("13 ITEMGET " + std::string(m16) +
                                                  " overlays ITEMGET.OVL@1 clear 0,0,0 root ItemGetProc next 16 COMINGSOON"),
            std::string::npos);
  EXPECT_NE(StageLogOf(m_dir.Path("warning.log")).find("root ComingSoonProc next 7 LOGO"), std::string::npos);

  // A tour that is not one, and a log that cannot be written.
  EXPECT_NE(RunEngine(Disc() + " --quiet --frames 4 --tour sideways").status, 0);
  const Result unwritable =
      RunEngine(Disc() + " --quiet --frames 4 --stage-log " + m_dir.Path("no-dir/log.txt"));
  EXPECT_EQ(unwritable.status, 4);
}

// An output asked for that cannot be written whole (a full device, a
// directory in the file's place, a path under a regular file) fails the
// run with status 4 and one line naming the output, its path and the
// reason; the run still plays to its end, so its summary and the other
// outputs are whole.
TEST_F(EngineAppTest, AnOutputNotWrittenWholeFailsTheRunNamingItAndTheRunPlaysOn) {
  const std::string dir = m_dir.Path("a-directory");
  std::filesystem::create_directories(dir);
  const std::string file = m_dir.Path("a-file");
  std::ofstream(file) << "x";
  // Picture 10 of a PNG directory is a directory; in another, it is a full
  // device.
  const std::string pngDir = m_dir.Path("png-dir"), pngFull = m_dir.Path("png-full");
  std::filesystem::create_directories(pngDir + "/picture000010.png");
  std::filesystem::create_directories(pngFull);
  std::filesystem::create_symlink("/dev/full", pngFull + "/picture000010.png");
  const std::string full = "No space left on device";
  struct Case {
    std::string args;
    std::string line;
  };
  const Case cases[] = {
      {"--hash-trail /dev/full", "engine: cannot write the hash trail /dev/full: " + full},
      {"--sound-wav /dev/full", "engine: cannot write the sound /dev/full: " + full},
      {"--sound-wav " + dir, "engine: cannot write the sound " + dir + ": Is a directory"},
      {"--sound-log /dev/full", "engine: cannot write the sound record /dev/full: " + full},
      {"--stage-log /dev/full", "engine: cannot write the stage log /dev/full: " + full},
      {"--stage-log " + file + "/log.txt", "engine: cannot write the stage log " + file + "/log.txt: Not a directory"},
      {"--png-every 10 --out " + pngDir, "engine: cannot write the picture " + pngDir +
                                             "/picture000010.png: Is a directory; no more pictures are written"},
      {"--png-every 10 --out " + pngFull, "engine: cannot write the picture " + pngFull +
                                              "/picture000010.png: " + full + "; no more pictures are written"},
  };
  const Result plain = RunEngine(Disc() + " --quiet --frames 60");
  ASSERT_EQ(plain.status, 0);
  const std::string good = m_dir.Path("good.log");
  for (const Case& c : cases) {
    std::filesystem::remove(good);
    // A second output beside the failing one, which must come out whole.
    const std::string other = c.args.find("--sound-log") == 0 ? " --stage-log " + good : " --sound-log " + good;
    const std::string err = m_dir.Path("failed.txt");
    const Result r = RunEngine(Disc() + " --quiet --frames 60 " + c.args + other, "", err);
    EXPECT_EQ(r.status, 4) << c.args;
    std::ifstream in(err);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.args;
    // The whole run (its hash aside: a WAV that cannot be opened is noted
    // in the sound record).
    EXPECT_EQ(r.out.substr(0, r.out.find(" hash ")), plain.out.substr(0, plain.out.find(" hash "))) << c.args;
    std::ifstream otherIn(good);
    const std::string text((std::istreambuf_iterator<char>(otherIn)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(!text.empty() && text.back() == '\n') << c.args;
  }
  // The frames before the failed one are written; none after it.
  EXPECT_TRUE(std::filesystem::exists(pngDir + "/picture000000.png"));
  EXPECT_FALSE(std::filesystem::exists(pngDir + "/picture000020.png"));
}

// A fatal stop ends the program with the engine's objects alive in its
// arena (here the opening demo's loading screen and its water, when the
// angler's file is missing): under the sanitizers the leak checker must not
// report what they own, and the status stays 3.
TEST_F(EngineAppTest, AFatalStopKeepsItsStatusAndReportsNoLeak) {
  std::vector<tools::BinderFile> archived = tools::SampleArchiveFiles();
  std::erase_if(archived, [](const tools::BinderFile& f) { return f.name == "JUMAN.CHK"; });
  std::string error;
  ASSERT_TRUE(tools::WriteHostDir(m_dir.Path("disc-noangler"), tools::SampleDiscFilesWithArchive(archived), &error))
      << error;
  const std::string err = m_dir.Path("fatal.txt");
  const Result r = RunEngine("--disc " + m_dir.Path("disc-noangler") + " --card " + m_dir.Path("own-card") +
                                 " --frames 1500 --quiet",
                             "ASAN_OPTIONS=detect_leaks=1", err);
  std::ifstream in(err);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(r.status, 3) << text;
  EXPECT_NE(text.find("engine: fatal: "), std::string::npos) << text;
  EXPECT_NE(text.find("JUMAN.CHK"), std::string::npos) << text;
  EXPECT_EQ(text.find("LeakSanitizer"), std::string::npos) << text;
}

// A normal run says nothing on stderr that is not a warning or an error
// (a skipped movie, for one, is no fault).
TEST_F(EngineAppTest, ANormalRunPrintsOnlyWarningsAndErrors) {
  const std::string err = m_dir.Path("normal.txt");
  const Result r = RunEngine(Disc() + " --frames 400 --progress-every 0 --quiet", "", err);
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_TRUE(line.find("warning") != std::string::npos || line.find("error") != std::string::npos) << line;
  }
}

// The executable needs neither SDL2 nor the codec library: a headless run
// through the first movie opens the codec's (libenginemovie.so, for the
// movie) and never SDL2, whose window library only --window opens.
TEST_F(EngineAppTest, AHeadlessRunOpensTheCodecLibraryForItsMovieAndNeverSdl) {
  std::string needed;
  {
    FILE* p = popen(("readelf -d " + std::string(ENGINE_BINARY_DIR) + "/engine 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) needed.append(buf.data(), n);
    ASSERT_EQ(pclose(p), 0) << needed;
  }
  ASSERT_NE(needed.find("(NEEDED)"), std::string::npos) << needed;
  for (const char* lib : {"libavcodec", "libavutil", "libSDL2"}) EXPECT_EQ(needed.find(lib), std::string::npos) << lib;

  const std::string err = m_dir.Path("loader.txt");
  const Result r = RunEngine(Disc() + " --frames 100 --quiet", "LD_DEBUG=files", err);
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream in(err);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(std::regex_search(log, std::regex("calling init: [^\n]*/libenginemovie\\.so")));
  EXPECT_EQ(log.find("libSDL2"), std::string::npos);
  EXPECT_EQ(log.find("libenginewindow"), std::string::npos);
}

TEST_F(EngineAppTest, ADiscThatCannotBeOpenedIsRefused) {
  EXPECT_EQ(RunEngine("--disc " + m_dir.Path("nothing-here.iso") + " --quiet").status, 2);
  EXPECT_NE(RunEngine(Disc() + " --frames 0").status, 0);
  // A FIFO is named for what it is (and never opened: it would block).
  const std::string fifo = m_dir.Path("pipe"), err = m_dir.Path("fifo.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(RunEngine("--disc " + fifo + " --quiet", "", err).status, 2);
  std::ifstream in(err);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "engine: cannot open the disc image " + fifo + ": " + fifo + ": a FIFO, not an image file");
}

TEST_F(EngineAppTest, TheCardDirectoryLeavesAHeadlessRunAsItWas) {
  // Nothing in the tour touches the card: with one, without one (a missing
  // directory) and with the run's own the summary is the same, and the card
  // is left as it was.
  const std::string card = m_dir.Path("card0");
  std::filesystem::create_directories(card);
  const Result plain = RunEngine(Disc() + " --frames 40 --seed 3 --quiet");
  const Result withCard = RunEngine(Disc() + " --frames 40 --seed 3 --quiet --card " + card);
  const Result noCard =
      RunEngine(Disc() + " --frames 40 --seed 3 --quiet --card " + m_dir.Path("no-card"));
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(withCard.status, 0);
  EXPECT_EQ(noCard.status, 0);
  EXPECT_EQ(withCard.out, plain.out);
  EXPECT_EQ(noCard.out, plain.out);
  EXPECT_TRUE(std::filesystem::is_empty(card));
  EXPECT_FALSE(std::filesystem::exists(m_dir.Path("no-card")));
}

TEST_F(EngineAppTest, ACardAnotherEngineHoldsIsInUseAndTheRunGoesOnWithout) {
  const std::string card = m_dir.Path("shared-card");
  std::filesystem::create_directories(card);
  const Result alone = RunEngine(Disc() + " --frames 30 --seed 5 --quiet --card " + card);
  ASSERT_EQ(alone.status, 0);
  // This process holds the card as a running engine would.
  platform::HostCard holder(card, platform::HostCard::Sharing::Exclusive);
  ASSERT_EQ(holder.Type(), platform::Card::kTypeCard);
  const std::string err = m_dir.Path("stderr.txt");
  const Result second = RunEngine(Disc() + " --frames 30 --seed 5 --quiet --card " + card, "", err);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, alone.out);
  std::ifstream in(err);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("card in use: " + card), std::string::npos) << said;
  EXPECT_NE(said.find("running with no card"), std::string::npos) << said;
}

// A card holding a save file made from the first slot of the golden save
// (a played career with two fish in its water tank), after `change` has
// altered its bytes; the checksum is sealed again.
std::vector<std::uint8_t> CareerOnCard(const std::string& card,
                                       void (*change)(std::vector<std::uint8_t>&) = nullptr) {
  std::ifstream in(std::string(ENGINE_SOURCE_DIR) + "/tests/data/save/golden_slots.bin", std::ios::binary);
  std::vector<std::uint8_t> slot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  slot.resize(16132);
  if (change != nullptr) {
    change(slot);
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < 16128; ++i) sum += i + slot[i];
    for (int i = 0; i < 4; ++i) slot[16128 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
  }
  std::filesystem::create_directories(card + "/BIKVDN-40917");
  std::ofstream(card + "/BIKVDN-40917/BIKVDN-40917", std::ios::binary)
      .write(reinterpret_cast<const char*>(slot.data()), static_cast<std::streamsize>(slot.size()));
  return slot;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Two engines on one card: the one that finds it held runs to its end with
// no card, also after the holder has gone, so it never writes over the
// career the card holds (it never read it), and it says so once. The holder
// stands in for the first engine, and leaves while the second still plays
// the tour up to its catch and the save after it.
TEST_F(EngineAppTest, AnEngineThatFoundTheCardInUseNeverWritesItEvenAfterTheHolderLeaves) {
  const std::string card = m_dir.Path("career-card");
  const std::vector<std::uint8_t> career = CareerOnCard(card);
  auto holder = std::make_unique<platform::HostCard>(card, platform::HostCard::Sharing::Exclusive);
  ASSERT_EQ(holder->Type(), platform::Card::kTypeCard);
  const std::string err = m_dir.Path("second.txt");
  const std::string pads = std::string(ENGINE_SOURCE_DIR) + "/tests/data/replays/default_tour.pads";
  const std::string cmd = std::string(ENGINE_BINARY_DIR) + "/engine " + Disc() + " --seed 1 --quiet --pads " + pads +
                          " --card " + card + " 2>" + err;
  FILE* second = popen(cmd.c_str(), "r");
  ASSERT_NE(second, nullptr);
  // The holder leaves once the second engine has looked at the card.
  bool looked = false;
  for (int i = 0; i < 1200 && !(looked = ReadText(err).find("card in use") != std::string::npos); ++i) {
    ::usleep(100000);
  }
  EXPECT_TRUE(looked) << "the second engine looked at the card while it was held";
  holder.reset();
  std::string out;
  std::array<char, 4096> buf;
  for (std::size_t n; (n = fread(buf.data(), 1, buf.size(), second)) > 0;) out.append(buf.data(), n);
  const int status = pclose(second);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_NE(out.find("catches largemouth"), std::string::npos) << "the tour lands its fish and saves: " << out;

  std::ifstream saved(card + "/BIKVDN-40917/BIKVDN-40917", std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>()),
            career)
      << "the career on the card is as it was";
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(card)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u) << "nothing else written beside it";
  const std::string said = ReadText(err);
  EXPECT_EQ(Count(said, "engine: card in use: " + card +
                            " is held by another engine; running with no card to the end of the run"),
            1u)
      << said;
  EXPECT_EQ(said.find("taken over"), std::string::npos) << said;
  EXPECT_EQ(said.find("save:"), std::string::npos) << "no card is no failure: " << said;
}

// A save whose checksum is right but whose water tank holds a fish of
// length 0 and one with a skin the bodies do not have: saveinfo flags both
// and counts the slot sound; the game menu loads it as read, the tank
// leaves both fish out and says so, the tour plays to its end, and the
// card still holds the career as it was read.
TEST_F(EngineAppTest, ASaveWithImpossibleFishLoadsAsReadAndPlaysToTheEnd) {
  const std::string card = m_dir.Path("odd-fish-card");
  CareerOnCard(card, [](std::vector<std::uint8_t>& slot) {
    // The career's two fish are its tank's records 1 and 5.
    constexpr std::size_t kTank = 1059, kRecord = 21;
    slot[kTank] = 0;                                        // record 1: a skin it has,
    for (int i = 0; i < 4; ++i) slot[kTank + 13 + i] = 0;  // and a length of 0
    slot[kTank + 4 * kRecord] = 7;                          // record 5: skin 7
  });
  const auto saveInfo = [&card] {
    std::string info;
    if (FILE* p = popen((std::string(ENGINE_BINARY_DIR) + "/saveinfo --card " + card + " 2>&1").c_str(), "r")) {
      std::array<char, 4096> buf;
      for (std::size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) info.append(buf.data(), n);
      EXPECT_EQ(pclose(p), 0) << "a value taken as read leaves the slot sound: " << info;
    }
    return info;
  };
  const std::string flags =
      "; water tank fish 1: length 0 mm: out of range (loads as read); water tank fish 5: skin 7 of 3: out of "
      "range (loads as read)\n";
  const std::string before = saveInfo();
  EXPECT_NE(before.find("slot 0 at byte 0: ok, checksum 0x"), std::string::npos) << before;
  EXPECT_NE(before.find(flags), std::string::npos) << before;

  const std::string err = m_dir.Path("odd-fish.txt");
  const std::string pads = std::string(ENGINE_SOURCE_DIR) + "/tests/data/replays/saved_career_tour.pads";
  const Result r = RunEngine(Disc() + " --seed 1 --quiet --pads " + pads + " --card " + card, "", err);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("WATERTANK"), std::string::npos) << r.out;
  const std::string said = ReadText(err);
  EXPECT_EQ(said.find("save: warning"), std::string::npos) << "not a damaged save: " << said;
  EXPECT_NE(said.find("fish size: length 0 mm"), std::string::npos) << said;
  EXPECT_EQ(Count(said, "water tank: a fish's skin 7 is out of range (the save holds it as read): left out\n"), 1u)
      << said;
  const std::string after = saveInfo();
  EXPECT_NE(after.find("player \"ANGLER88\""), std::string::npos) << "the career went on: " << after;
  EXPECT_NE(after.find(flags), std::string::npos) << "kept as read: " << after;
}

TEST_F(EngineAppTest, ArgumentsGivenLaterOverrideEarlierOnes) {
  // As scripts/run passes its own defaults first and the user's after them.
  const std::string out = m_dir.Path("later-frames");
  const Result r = RunEngine(Disc() + " --out " + m_dir.Path("earlier-frames") +
                             " --png-every 30 --frames 60 --quiet --out " + out + " --png-every 10");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(out + "/picture000010.png"));
  EXPECT_FALSE(std::filesystem::exists(m_dir.Path("earlier-frames")));
}

TEST_F(EngineAppTest, TheWindowModeRunsOnSdlsDummyDriversAndFailsCleanlyWithoutADisplay) {
  const std::string dummy = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";
  const Result shown = RunEngine(Disc() + " --window --frames 20 --quiet", dummy);
  EXPECT_EQ(shown.status, 0) << shown.out;
  EXPECT_EQ(shown.out.rfind("frames 20 stages UNIONCHUNKLOAD ", 0), 0u) << shown.out;

  // A mapping file for the window's keys; one it refuses stops the run
  // before it starts, and so does a mapping without a window.
  const std::string map = m_dir.Path("pads.map");
  const std::string bad = m_dir.Path("bad.map");
  {
    std::FILE* f = std::fopen(map.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("key Space cross\nbutton a circle\n", f);
    std::fclose(f);
    f = std::fopen(bad.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("key Space nothing-of-the-kind\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(RunEngine(Disc() + " --window --frames 4 --quiet --pad-map " + map, dummy).status, 0);
  EXPECT_EQ(RunEngine(Disc() + " --window --frames 4 --quiet --pad-map " + bad, dummy).status, 2);
  EXPECT_EQ(RunEngine(Disc() + " --frames 4 --quiet --pad-map " + map).status, 2);

  // The window's live input recorded as a pad script replays headless to
  // the same line; recording needs the window.
  const std::string recorded = m_dir.Path("recorded.pads");
  const std::string card = " --card " + m_dir.Path("no-card");
  const Result live =
      RunEngine(Disc() + " --window --frames 20 --quiet --record-pads " + recorded + card, dummy);
  ASSERT_EQ(live.status, 0);
  const Result replayed = RunEngine(Disc() + " --frames 20 --quiet --pads " + recorded + card);
  EXPECT_EQ(replayed.status, 0);
  EXPECT_EQ(replayed.out, live.out);
  EXPECT_EQ(RunEngine(Disc() + " --frames 4 --quiet --record-pads " + recorded).status, 2);

  // No display: a clear refusal, not a crash and not a headless run.
  const Result none =
      RunEngine(Disc() + " --window --frames 4 --quiet", "SDL_VIDEODRIVER=no-such-driver");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
}

// The text of a file ("" when there is none).
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A window's failures are the engine's own one line each: no display (no
// server named, no driver asked for) refuses the window with exit 2 rather
// than running with a window nobody sees; no sound card leaves the run
// silent with one warning. What the display and sound libraries print as
// they are probed never reaches stderr.
TEST_F(EngineAppTest, AWindowWithoutADisplayOrASoundCardSaysSoInOneLine) {
  const std::string err = m_dir.Path("err.txt");
  const Result none = RunEngine(Disc() + " --window --frames 4 --quiet",
                                "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=", err);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  const std::string said = FileText(err);
  EXPECT_EQ(said.rfind("engine: cannot open a window: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  // A sound library that finds no device (an ALSA configuration naming no
  // card), through the run's first movies, where the sound data's rate is
  // known and the card is opened.
  const std::string conf = m_dir.Path("asound.conf");
  {
    std::ofstream(conf) << "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n";
  }
  const Result silent = RunEngine(Disc() + " --window --frames 150 --quiet",
                                  "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=" + conf, err);
  EXPECT_EQ(silent.status, 0);
  EXPECT_EQ(silent.out.rfind("frames 150 stages ", 0), 0u) << silent.out;
  const std::string warned = FileText(err);
  EXPECT_EQ(warned.rfind("engine: warning: no sound: ", 0), 0u) << warned;
  EXPECT_EQ(std::count(warned.begin(), warned.end(), '\n'), 1) << warned;

  // The dummy sound device takes one opening: the movie's sound shares it
  // with the driver's, and nothing is refused.
  const std::string log = m_dir.Path("sound.log");
  const Result shared = RunEngine(Disc() + " --window --frames 150 --quiet --sound-log " + log,
                                  "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", err);
  EXPECT_EQ(shared.status, 0);
  EXPECT_EQ(FileText(err), "");
  const std::string record = FileText(log);
  EXPECT_NE(record.find("block-trans 1 0x13 "), std::string::npos) << "no movie sound played";
  EXPECT_EQ(record.find("output"), std::string::npos) << log;
}

// A person plays as long as he likes: a window without --frames has no
// budget. With no keys pressed it waits at the name entry, and is still
// running after the headless default budget's 2500 frames (about 84
// seconds of real time); the test then ends it.
TEST_F(EngineAppTest, AWindowWithoutFramesRunsPastTheDefaultBudget) {
  const std::string cmd = "sh -c 'echo $$; exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                          std::string(ENGINE_BINARY_DIR) + "/engine " + Disc() +
                          " --window --threads 1 --progress-every 2600 2>&1'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::array<char, 512> line;
  ASSERT_NE(fgets(line.data(), line.size(), p), nullptr);
  const pid_t pid = static_cast<pid_t>(std::atol(line.data()));
  ASSERT_GT(pid, 0);
  std::string seen, said;
  while (fgets(line.data(), line.size(), p) != nullptr) {
    said += line.data();
    if (std::strncmp(line.data(), "engine: frame 2600,", 19) == 0) {
      seen = line.data();
      break;
    }
  }
  kill(pid, SIGTERM);
  pclose(p);
  EXPECT_EQ(seen, "engine: frame 2600, stage CHARACTORSELECT\n") << said;
  EXPECT_EQ(said.find("frames "), std::string::npos) << "the run ended:\n" << said;
}

// The 16-bit samples of a WAV file's data (after its 44-byte header).
std::vector<int16_t> WavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> s(b.size() > 44 ? (b.size() - 44) / 2 : 0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(b[44 + 2 * i]) |
                                                      static_cast<uint8_t>(b[45 + 2 * i]) << 8));
  }
  return s;
}

// The idle tour's first 200 pictures hold its two movies (the opening, the
// sound-system logo, the opening again). What the player hears, the WAV,
// is silent until the first movie's sound starts and then holds that sound
// in every blank while each movie plays. Writing it changes nothing of the
// run: the summary is the one of a run without it.
TEST_F(EngineAppTest, TheSoundWavHoldsTheMoviesSound) {
  const std::string wav = m_dir.Path("idle.wav"), log = m_dir.Path("idle.log");
  const Result r = RunEngine(Disc() + " --quiet --frames 200 --sound-wav " + wav + " --sound-log " + log);
  ASSERT_EQ(r.status, 0) << r.out;
  const Result plain = RunEngine(Disc() + " --quiet --frames 200");
  EXPECT_EQ(r.out, plain.out);

  // From the record: the blank the sound data's directory came (the WAV's
  // first frame), and each movie's sound, from its block transfer's start
  // to its stop.
  std::ifstream in(log);
  std::string line;
  long first = -1;
  std::vector<std::pair<long, long>> movies;
  while (std::getline(in, line)) {
    const long blank = std::atol(line.c_str());
    if (line.find("event data directory") != std::string::npos) first = blank;
    if (line.find("block-trans 1 0x13 ") != std::string::npos) movies.push_back({blank, -1});
    if (line.find("block transfer 1 stopped") != std::string::npos && !movies.empty()) movies.back().second = blank;
  }
  ASSERT_GE(first, 0);
  ASSERT_EQ(movies.size(), 3u);
  const std::vector<int16_t> s = WavSamples(wav);
  // The loudest sample of a blank (22,050 frames a second, 60000/1001
  // blanks a second, counted from the directory's blank).
  auto peak = [&](long blank) {
    auto frame = [&](long b) { return static_cast<std::size_t>((b - first) * 22050LL * 1001 / 60000); };
    int p = 0;
    for (std::size_t i = 2 * frame(blank); i < 2 * frame(blank + 1) && i < s.size(); ++i) {
      p = std::max(p, std::abs(static_cast<int>(s[i])));
    }
    return p;
  };
  ASSERT_GT(s.size(), 2 * static_cast<std::size_t>((movies.back().second - first) * 22050LL * 1001 / 60000));
  for (long b = first; b < movies.front().first; ++b) EXPECT_EQ(peak(b), 0) << "blank " << b;
  for (const auto& [start, stop] : movies) {
    ASSERT_GT(stop, start + 10);
    for (long b = start + 2; b < stop - 1; ++b) EXPECT_GT(peak(b), 0) << "blank " << b;
  }
}

}  // namespace
