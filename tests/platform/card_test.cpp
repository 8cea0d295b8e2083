/*
 * Drives HostCard, a card kept as a host directory, and compares what its calls answer with what
 * then lies on the host's disk. The tests start from fresh directories and go behind the card's
 * back with std::filesystem to plant temporaries, odd files or another directory. Two rules run
 * through them: writes through a handle reach the host only when Close commits them, and an
 * exclusive card is settled by its first look, not by its constructor. Failures come back as
 * negative CardError values, so a test can tell a refusal from a count, a handle or zero.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "card_helpers.h"
#include "platform/card/card.h"

using platform::Card;
using platform::CardError;
using platform::CardStatus;
using platform::HostCard;

// The constructor accepts a path that does not exist and must not create it; the absence shows in
// the answers of later calls.
TEST(HostCard, MissingDirectoryIsNoCard) {
  HostCard card(FreshCardDir("nocard") + "/absent");
  EXPECT_EQ(card.Type(), Card::kTypeNone);
  EXPECT_EQ(card.Open("/A/B", Card::kModeRead), CardError(CardStatus::NoCard));
  platform::CardEntry e[1];
  EXPECT_EQ(card.List("/A/*", e, 1), CardError(CardStatus::NoCard));
}

TEST(HostCard, NamesAreCheckedBeforeTheHostSeesThem) {
  HostCard card(FreshCardDir("names"));
  // Among these are empty parts, leading dots, a space, a wildcard, a part of 34 characters and a
  // path five parts deep. MakeDir must refuse them by their text alone, whatever is on the host.
  const char* bad[] = {"", "/", "/../x", "/a/../../x", "/.hidden", "/a//b", "/with space",
                       "/0123456789012345678901234567890123", "/a*", "/a/b/c/d/e"};
  for (const char* p : bad) EXPECT_EQ(card.MakeDir(p), CardError(CardStatus::BadName)) << p;
  EXPECT_EQ(card.MakeDir("/SAVE-1"), 0);
  // Without its leading slash the name still means the same folder.
  EXPECT_EQ(card.MakeDir("SAVE-1"), CardError(CardStatus::Exists));
  EXPECT_EQ(card.Open("/SAVE-1/F", Card::kModeRead), CardError(CardStatus::NotFound));
  // The file does not exist either, but the mode is judged first: BadMode, not NotFound.
  EXPECT_EQ(card.Open("/SAVE-1/F", 0), CardError(CardStatus::BadMode));
}

TEST(HostCard, ReadsWritesSeeksAndLists) {
  const std::string dir = FreshCardDir("io");
  HostCard card(dir);
  ASSERT_EQ(card.MakeDir("/D"), 0);
  int h = card.Open("/D/F", Card::kModeWrite | Card::kModeCreate);
  ASSERT_GE(h, 0);
  // The file is still empty, so this seeks past its end. The write that follows leaves a gap of 10
  // zero bytes before "xyz", 13 bytes in all.
  EXPECT_EQ(card.Seek(h, 10, 0), 10);
  EXPECT_EQ(card.Write(h, "xyz", 3), 3);
  // Even a read of nothing is refused on a handle opened only for writing.
  EXPECT_EQ(card.Read(h, nullptr, 0), CardError(CardStatus::BadMode)) << "write-only";
  EXPECT_TRUE(ReadHostFile(dir + "/D/F").empty()) << "nothing reaches the host before the close";
  EXPECT_EQ(card.Close(h), 0);
  EXPECT_EQ(card.Close(h), CardError(CardStatus::NotOpen));

  h = card.Open("/D/F", Card::kModeRead);
  ASSERT_GE(h, 0);
  char buf[32];
  // Origin 2 counts from the end: 13 - 4 = 9. The read of 32 then gets the 4 bytes left, the last
  // zero of the gap and "xyz".
  EXPECT_EQ(card.Seek(h, -4, 2), 9);
  EXPECT_EQ(card.Read(h, buf, 32), 4) << "short at the end of the file";
  EXPECT_EQ(std::memcmp(buf, "\0xyz", 4), 0);
  EXPECT_EQ(card.Read(h, buf, 32), 0);
  // Origin 1 counts from the current position, now 13, so this would land at -7.
  EXPECT_EQ(card.Seek(h, -20, 1), CardError(CardStatus::NoSpace));
  EXPECT_EQ(card.Close(h), 0);

  // Works only because the handles opened above were closed: a leaked one would use up a place and
  // the last of these opens would fail.
  int handles[Card::kMaxOpen];
  for (int& x : handles) x = card.Open("/D/F", Card::kModeRead);
  EXPECT_EQ(card.Open("/D/F", Card::kModeRead), CardError(CardStatus::TooManyOpen));
  for (int x : handles) card.Close(x);

  h = card.Open("/D/F", Card::kModeWrite);
  // The capacity itself is a valid position; it is the first byte written there that does not fit.
  EXPECT_EQ(card.Seek(h, static_cast<int>(Card::kCapacity), 0), static_cast<int>(Card::kCapacity));
  EXPECT_EQ(card.Write(h, "x", 1), CardError(CardStatus::NoSpace));
  // Abandon gives the handle back without a commit, so the file keeps its 13 bytes.
  EXPECT_EQ(card.Abandon(h), 0);
  EXPECT_EQ(ReadHostFile(dir + "/D/F").size(), 13u);

  ASSERT_EQ(card.WriteFile("/D/G1", "1", 1), 0);
  ASSERT_EQ(card.WriteFile("/D/G2", "22", 2), 0);
  std::ofstream(dir + "/D/.G3.tmp") << "left by a crash";
  platform::CardEntry e[8];
  ASSERT_EQ(card.List("/D/G*", e, 8), 2);
  EXPECT_STREQ(e[0].m_szName, "G1");
  EXPECT_EQ(e[1].m_nSize, 2u);
  // F, G1 and G2; the planted .G3.tmp is left out.
  EXPECT_EQ(card.List("/D/*", e, 8), 3) << "temporaries are never listed";
  // The count is cut to the room in the caller's array, with no sign that more entries exist.
  EXPECT_EQ(card.List("/D/*", e, 1), 1);
  // A folder that is not there lists as empty, unlike an absent card, which is an error.
  EXPECT_EQ(card.List("/NONE/*", e, 8), 0);
  EXPECT_EQ(card.Delete("/D/G1"), 0);
  EXPECT_EQ(card.Delete("/D/G1"), CardError(CardStatus::NotFound));
}

TEST(HostCard, ACrashDuringCommitLeavesTheOldOrTheNewFile) {
  const std::string dir = FreshCardDir("crash");
  HostCard card(dir);
  ASSERT_EQ(card.MakeDir("/D"), 0);
  ASSERT_EQ(card.WriteFile("/D/F", "old-contents", 12), 0);
  const std::vector<std::uint8_t> oldBytes = ReadHostFile(dir + "/D/F");

  const struct {
    HostCard::CrashPoint at;
    bool newExpected;
  } cases[] = {
      {HostCard::CrashPoint::AfterTempWrite, false},
      {HostCard::CrashPoint::AfterTempSync, false},
      {HostCard::CrashPoint::AfterRename, true},
  };
  // The file is written anew each round, since the AfterRename case leaves the new contents
  // behind.
  for (const auto& c : cases) {
    ASSERT_EQ(card.WriteFile("/D/F", "old-contents", 12), 0);
    // Opening for writing without kModeCreate keeps the existing bytes, so the three written below
    // replace only "old" and the length stays 12.
    const int h = card.Open("/D/F", Card::kModeWrite);
    ASSERT_GE(h, 0);
    ASSERT_EQ(card.Write(h, "NEW", 3), 3);
    // Set before Close, because the commit happens there. It covers one commit only: the WriteFile
    // that opens the next round succeeds.
    card.SimulateCrash(c.at);
    // Close fails even when the rename is done and the new file is in place, so a failure here
    // does not prove that the old contents remain.
    EXPECT_LT(card.Close(h), 0);
    const std::vector<std::uint8_t> now = ReadHostFile(dir + "/D/F");
    const std::string text(now.begin(), now.end());
    EXPECT_EQ(text, c.newExpected ? "NEW-contents" : "old-contents");
    // The next open sees a whole file, never the temporary.
    const int r = card.Open("/D/F", Card::kModeRead);
    char buf[16] = {};
    EXPECT_EQ(card.Read(r, buf, 16), 12);
    card.Close(r);
  }
  (void)oldBytes;
}

namespace {

// What a test puts where a card file should be. Each is an unusable card
// file: never opened for reading, never replaced, never waited on.
struct OddPath {
  const char* what;
  // Makes the odd thing at dir/D/F (or, for the folder case, at dir/D).
  void (*make)(const std::string& dir);
  // Expected from both HostCard::Open and ReadCardFile.
  CardStatus status;
};

void MakeDirectory(const std::string& d) { std::filesystem::create_directory(d + "/D/F"); }
// A failed ASSERT leaves only this helper; the test that called it goes on.
void MakeFifo(const std::string& d) { ASSERT_EQ(::mkfifo((d + "/D/F").c_str(), 0644), 0); }
// Reading through this link would never reach an end.
void MakeZeroLink(const std::string& d) { std::filesystem::create_symlink("/dev/zero", d + "/D/F"); }
// The link exists though its target does not, so the answer must be NotFile rather than NotFound,
// and an open with kModeCreate must not create the target through it.
void MakeDangling(const std::string& d) { std::filesystem::create_symlink("nothing-here", d + "/D/F"); }
// The target is relative to the link's own folder, so the link points at itself.
void MakeLoop(const std::string& d) { std::filesystem::create_symlink("F", d + "/D/F"); }
// Growing an empty file sets its size without writing 9 MB of data.
void MakeHuge(const std::string& d) {
  std::ofstream(d + "/D/F").close();
  std::filesystem::resize_file(d + "/D/F", 9u * 1024u * 1024u);
}
// Takes the folder's other file away with it, which is why the test does not look for OTHER in
// this case.
void MakeFolderAFile(const std::string& d) {
  std::filesystem::remove_all(d + "/D");
  std::ofstream(d + "/D") << "a plain file where the save folder goes";
}

const OddPath kOddPaths[] = {
    {"directory", MakeDirectory, CardStatus::NotFile},
    {"FIFO", MakeFifo, CardStatus::NotFile},
    {"link to /dev/zero", MakeZeroLink, CardStatus::NotFile},
    {"dangling link", MakeDangling, CardStatus::NotFile},
    {"link loop", MakeLoop, CardStatus::NotFile},
    {"9 MB file", MakeHuge, CardStatus::NotFile},
    {"card folder that is a plain file", MakeFolderAFile, CardStatus::NotDir},
};

// The kind of thing at a path, links not followed, to see it left alone.
std::filesystem::file_type KindAt(const std::string& p) {
  std::error_code ec;
  return std::filesystem::symlink_status(p, ec).type();
}

}  // namespace

TEST(HostCard, OddCardFilesAreRefusedWithoutBlockingAndLeftAsTheyAre) {
  // A FIFO or a device that was opened or read would hang or fill memory;
  // the alarm ends the test process instead of letting it wait for ever.
  ::alarm(60);
  for (const OddPath& c : kOddPaths) {
    SCOPED_TRACE(c.what);
    const std::string dir = FreshCardDir("odd");
    HostCard card(dir);
    ASSERT_EQ(card.MakeDir("/D"), 0);
    // A neighbour in the same folder, to show at the end that the refusals touched nothing else.
    ASSERT_EQ(card.WriteFile("/D/OTHER", "other slot", 10), 0);
    c.make(dir);
    const bool folder = c.make == MakeFolderAFile;
    const std::string target = dir + (folder ? "/D" : "/D/F");
    const auto kind = KindAt(target);
    // Only a regular file has a size worth comparing; 0 means there is none to check. Links are
    // not followed, so the one to /dev/zero counts as a link.
    const std::uintmax_t size = std::filesystem::is_regular_file(std::filesystem::symlink_status(target))
                                    ? std::filesystem::file_size(target)
                                    : 0;

    // The create mode is tried too: it must neither replace the odd thing nor make a file through
    // a dangling link.
    for (int mode : {Card::kModeRead, Card::kModeWrite, Card::kModeRead | Card::kModeWrite,
                     Card::kModeWrite | Card::kModeCreate}) {
      EXPECT_EQ(card.Open("/D/F", mode), CardError(c.status)) << "mode " << mode;
    }
    std::vector<std::uint8_t> bytes;
    std::string why;
    // ReadCardFile takes a host path, not a card name. In the folder case the path goes on to F
    // below a plain file.
    EXPECT_EQ(platform::ReadCardFile(target + (folder ? "/F" : ""), &bytes, &why), CardError(c.status));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(why.empty());
    // The 9 MB file cannot be opened, yet it is a regular file, so WriteFile may replace it; the
    // checks below that the thing stayed as it was therefore leave it out.
    EXPECT_EQ(card.WriteFile("/D/F", "x", 1) < 0, c.make != MakeHuge) << "only a regular file is replaced";

    if (c.make != MakeHuge) {
      EXPECT_EQ(KindAt(target), kind) << "the odd thing stays as it was";
      if (size != 0) {
        EXPECT_EQ(std::filesystem::file_size(target), size);
      }
    }
    if (!folder) {
      const std::vector<std::uint8_t> other = ReadHostFile(dir + "/D/OTHER");
      EXPECT_EQ(std::string(other.begin(), other.end()), "other slot") << "the other file is untouched";
    }
  }
  ::alarm(0);
}

TEST(HostCard, EveryFileCountsAgainstTheCapacityAndTemporariesAreTheWritersOwn) {
  const std::string dir = FreshCardDir("capacity");
  HostCard card(dir);
  ASSERT_EQ(card.MakeDir("/D"), 0);
  // The empty folder costs nothing.
  EXPECT_EQ(card.FreeSpace(), static_cast<int>(Card::kCapacity));
  // Files the card did not write count too, temporaries and other folders
  // included.
  std::filesystem::create_directories(dir + "/E/F");
  std::ofstream(dir + "/E/F/big").close();
  // The sizes are chosen to leave little room: capacity - 3000 here plus 1000 for the temporary
  // leaves 2000 free.
  std::filesystem::resize_file(dir + "/E/F/big", Card::kCapacity - 3000);
  std::ofstream(dir + "/D/.A.left.tmp") << std::string(1000, 't');
  EXPECT_EQ(card.FreeSpace(), 2000);

  const std::vector<std::uint8_t> data(1500, 'a');
  ASSERT_EQ(card.WriteFile("/D/A", data.data(), 1500), 0);
  EXPECT_EQ(card.FreeSpace(), 500);
  // One byte more than the 500 left.
  EXPECT_EQ(card.WriteFile("/D/B", data.data(), 501), CardError(CardStatus::NoSpace));
  // Replacing a file counts only the difference.
  EXPECT_EQ(card.WriteFile("/D/A", data.data(), 1000), 0);
  // The 1500 bytes of A became 1000, so the free space went from 500 to 1000.
  EXPECT_EQ(card.FreeSpace(), 1000);
  const int h = card.Open("/D/A", Card::kModeWrite);
  ASSERT_GE(h, 0);
  ASSERT_EQ(card.Seek(h, 0, 2), 1000);
  // Appending makes a file of 2001 bytes, well below the capacity, so the write itself is
  // accepted. It grows A by 1001 with only 1000 free, which Close finds out.
  ASSERT_EQ(card.Write(h, data.data(), 1001), 1001);
  EXPECT_EQ(card.Close(h), CardError(CardStatus::NoSpace)) << "the commit checks the whole card";
  EXPECT_EQ(ReadHostFile(dir + "/D/A").size(), 1000u);

  // Another writer's temporary (the old fixed name) is never touched.
  EXPECT_EQ(ReadHostFile(dir + "/D/.A.left.tmp").size(), 1000u);
  std::filesystem::remove(dir + "/E/F/big");
  // A commit to the same name as the planted temporary, now with plenty of room, must still leave
  // that temporary alone.
  ASSERT_EQ(card.WriteFile("/D/A", "new", 3), 0);
  EXPECT_EQ(ReadHostFile(dir + "/D/.A.left.tmp").size(), 1000u);
  int temporaries = 0;
  // Adds one for each name that starts with a dot.
  for (const auto& e : std::filesystem::directory_iterator(dir + "/D")) temporaries += e.path().filename().string()[0] == '.';
  EXPECT_EQ(temporaries, 1) << "a commit leaves no temporary of its own";
}

// The order of the calls matters: both exclusive users are constructed before either looks, and
// the first to call Type() gets the card.
TEST(HostCard, OneCardOneUser) {
  const std::string dir = FreshCardDir("exclusive");
  {
    HostCard first(dir, HostCard::Sharing::Exclusive);
    HostCard second(dir, HostCard::Sharing::Exclusive);
    HostCard tool(dir);  // a shared look, as the inspection tool takes
    // Planted after the constructors ran, so it is the holder's first look that sweeps it.
    std::ofstream(dir + "/.F.crash.tmp") << "left by a crash";
    EXPECT_EQ(first.Type(), Card::kTypeCard);
    EXPECT_FALSE(std::filesystem::exists(dir + "/.F.crash.tmp")) << "the holder sweeps old temporaries";
    EXPECT_FALSE(first.InUse());
    EXPECT_EQ(second.Type(), Card::kTypeNone);
    // Tells a card held by someone else from an absent one; Type() is kTypeNone for both.
    EXPECT_TRUE(second.InUse());
    EXPECT_EQ(second.WriteFile("/F", "2", 1), CardError(CardStatus::NoCard));
    EXPECT_EQ(second.FreeSpace(), CardError(CardStatus::NoCard));
    EXPECT_EQ(first.WriteFile("/F", "1", 1), 0);
    EXPECT_EQ(tool.Type(), Card::kTypeCard);
    // The refused write of "2" left no trace.
    EXPECT_EQ(ReadHostFile(dir + "/F"), std::vector<std::uint8_t>({'1'}));

    // A card pulled and put back: the holder's card is gone for good, and
    // the user that found it in use never takes it, even now it is free.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(first.Type(), Card::kTypeNone);
    EXPECT_EQ(first.Gone(), "the card was taken out");
    // A new directory at the same path does not count as the same card for users that have already
    // looked.
    std::filesystem::create_directories(dir);
    EXPECT_EQ(second.Type(), Card::kTypeNone) << "in use at its first look: no card to the end";
    EXPECT_EQ(first.Type(), Card::kTypeNone) << "gone: no card to the end";
    EXPECT_EQ(second.Gone(), "") << "never held, so never gone";
  }
  // Once its users have gone, the card is free for the next.
  HostCard later(dir, HostCard::Sharing::Exclusive);
  // A new object makes its own first look; the earlier users' answers do not bind it, and their
  // hold ended with the block.
  EXPECT_EQ(later.Type(), Card::kTypeCard);
}

// The first look settles an exclusive card: what it finds then holds to the
// end, so a user never writes a card whose save it did not read. Each case
// changes the slot after that look; the card must keep its first answer.
TEST(HostCard, AnExclusiveCardKeepsWhatItsFirstLookFound) {
  struct Case {
    const char* name;
    bool present, heldByOther;  // at the first look
    int later;                  // 0 the holder leaves, 1 a card is put in, 2 taken out, 3 replaced
    int type;                   // after the change
    const char* gone;
  };
  // The first case is refused because another user holds the card, the second because there is
  // none. The last two hold it and lose it, and only those have a reason in Gone().
  const Case cases[] = {
      {"in use, then free", true, true, 0, Card::kTypeNone, ""},
      {"absent, then put in", false, false, 1, Card::kTypeNone, ""},
      {"held, then taken out", true, false, 2, Card::kTypeNone, "the card was taken out"},
      {"held, then replaced", true, false, 3, Card::kTypeNone,
       "the card was taken out and another put in its place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index of the case gives each one its own directory: "settled-0" to "settled-3".
    const std::string dir = FreshCardDir(std::string("settled-") + std::to_string(&c - cases));
    if (!c.present) std::filesystem::remove_all(dir);
    // On the heap so that the first case can end this user's hold in the middle of the test.
    auto other = std::make_unique<HostCard>(dir, HostCard::Sharing::Exclusive);
    if (c.heldByOther) {
      // This look is what takes the card. In the other cases the user is constructed but never
      // looks, so it holds nothing.
      ASSERT_EQ(other->Type(), Card::kTypeCard);
    }
    HostCard card(dir, HostCard::Sharing::Exclusive);
    testing::internal::CaptureStderr();
    const int first = card.Type();
    EXPECT_EQ(first, c.present && !c.heldByOther ? Card::kTypeCard : Card::kTypeNone);
    EXPECT_EQ(card.InUse(), c.heldByOther);
    switch (c.later) {
      case 0: other.reset(); break;
      case 1: std::filesystem::create_directories(dir); break;
      case 2: std::filesystem::remove_all(dir); break;
      case 3:
        // The old directory still exists under another name while the path leads to a new one, so
        // finding a directory at the path is not enough to keep the card.
        std::filesystem::rename(dir, dir + ".old");
        std::filesystem::create_directories(dir);
        break;
    }
    EXPECT_EQ(card.Type(), c.type);
    // Asked twice, since the first answer after the change must not let a later call settle the
    // card again.
    EXPECT_EQ(card.Type(), c.type);
    EXPECT_EQ(card.WriteFile("/F", "x", 1), CardError(CardStatus::NoCard));
    EXPECT_FALSE(std::filesystem::exists(dir + "/F")) << "nothing written to a card it did not settle on";
    EXPECT_EQ(card.Gone(), c.gone);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the card itself prints nothing; its user says it";
    std::error_code ec;
    // This directory is not among those FreshCardDir registers for removal at exit. The error code
    // lets the cases that made no such directory pass.
    std::filesystem::remove_all(dir + ".old", ec);
  }
}

TEST(HostCard, RenameKeepsAFileAsideWithinItsFolderNeverOverAnother) {
  const std::string dir = FreshCardDir("rename");
  HostCard card(dir);
  ASSERT_EQ(card.MakeDir("/D"), 0);
  ASSERT_EQ(card.WriteFile("/D/F", "abc", 3), 0);
  ASSERT_EQ(card.WriteFile("/D/G", "g", 1), 0);
  // Refused, not overwritten; the check of G near the end shows that its contents survived.
  EXPECT_EQ(card.Rename("/D/F", "/D/G"), CardError(CardStatus::Exists));
  EXPECT_EQ(card.Rename("/D/F", "/E"), CardError(CardStatus::BadName)) << "within its folder only";
  EXPECT_EQ(card.Rename("/D/H", "/D/I"), CardError(CardStatus::NotFound));
  EXPECT_EQ(card.Rename("/D/F", "/D/F.kept"), 0);
  EXPECT_EQ(ReadHostFile(dir + "/D/F.kept"), std::vector<std::uint8_t>({'a', 'b', 'c'}));
  EXPECT_FALSE(std::filesystem::exists(dir + "/D/F"));
  EXPECT_EQ(ReadHostFile(dir + "/D/G"), std::vector<std::uint8_t>({'g'}));
  // Where only turns a card name into a host path: F has just been renamed away and still gets an
  // answer.
  EXPECT_EQ(card.Where("/D/F"), dir + "/D/F");
}
