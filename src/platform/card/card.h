#pragma once
// The memory card stand-in. Each card is a directory on the host; a missing
// directory means no card in the slot. Files are read and written through
// handles like the console card library's, and every change to a file is
// committed atomically when it is closed: the new contents go to a
// temporary file that is synced and renamed over the old one, and the
// directory is synced after, so a crash at any point leaves either the old
// file or the new one, never a mixture.
//
// All calls are synchronous; the engine's command queue calls them from its
// poll, so no thread is involved. Results follow the card library's habit:
// a value >= 0 is success (a count, a position, a handle), a negative value
// is -CardStatus.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class CardStatus : int {
  Ok = 0,
  NoCard = 1,       // the card's directory is missing
  NotFound = 2,     // no such file or directory
  Exists = 3,       // the directory or file is already there
  BadName = 4,      // not a valid card path
  BadMode = 5,      // an open mode without read or write
  NotOpen = 6,      // the handle is not open
  TooManyOpen = 7,  // all handles are in use
  NoSpace = 8,      // the card's capacity would be exceeded
  Io = 9,           // the host refused a read, write, sync or rename
  NotDir = 10,      // a file stands where a directory is needed
  NotFile = 11,     // the card file is not a regular file, or larger than the card
};

constexpr int CardError(CardStatus s) { return -static_cast<int>(s); }
const char* CardStatusText(int result);

struct CardEntry {
  char m_szName[32];  // at most 31 characters and a zero
  std::uint32_t m_nSize;
  bool m_bDirectory;
};

class Card {
 public:
  static constexpr int kTypeNone = 0;
  static constexpr int kTypeCard = 2;  // the console's own memory card kind
  static constexpr int kModeRead = 1;
  static constexpr int kModeWrite = 2;
  static constexpr int kModeCreate = 0x200;
  static constexpr int kMaxOpen = 4;
  static constexpr std::size_t kMaxNameLength = 31;
  static constexpr std::uint32_t kCapacity = 8u * 1024u * 1024u;
  // Where the engine and the tools look for card 0 unless told otherwise.
  static constexpr const char* kDefaultDirectory = "out/card0";

  virtual ~Card() = default;

  // kTypeCard when a card is present, kTypeNone otherwise.
  virtual int Type() = 0;
  // Entries of the directory named by the pattern's leading components whose
  // names match its last component ('*' any run, '?' one character); at most
  // max entries are stored and their number is returned. A missing
  // directory gives 0.
  virtual int List(const char* pattern, CardEntry* out, int max) = 0;
  virtual int MakeDir(const char* path) = 0;
  // Returns a handle. kModeCreate makes a missing file; an existing file is
  // kept as it is.
  virtual int Open(const char* path, int mode) = 0;
  // origin 0 from the start, 1 from the position, 2 from the end; returns the
  // new position.
  virtual int Seek(int handle, int offset, int origin) = 0;
  // The bytes read, fewer at the end of the file.
  virtual int Read(int handle, void* buffer, int size) = 0;
  virtual int Write(int handle, const void* buffer, int size) = 0;
  // Commits a written file; the handle is released whatever the outcome.
  virtual int Close(int handle) = 0;
  // Releases the handle and drops every change made through it: the file
  // stays as it was before the open.
  virtual int Abandon(int handle) = 0;
  virtual int Delete(const char* path) = 0;
  // Replaces or makes a whole file in one atomic commit.
  virtual int WriteFile(const char* path, const void* data, std::uint32_t size) = 0;
  // Bytes still free on the card: the capacity less every file on it.
  virtual int FreeSpace() = 0;
  // Gives the file `from` the name `to` in the same folder, at once; `to`
  // must not exist (Exists). The save keeps a damaged file aside this way.
  virtual int Rename(const char* from, const char* to) = 0;

  // Where a card path is, for messages (the host path for a host card).
  virtual std::string Where(const char* path) const { return path != nullptr ? path : ""; }
  // Why the last call that failed did, in words (the host's reason when it
  // gave one); empty when it said nothing beyond its status.
  virtual const std::string& LastFailure() const { return m_lastFailure; }
  virtual void ClearLastFailure() { m_lastFailure.clear(); }
  // What stands in the slot when it is not a card but not empty either
  // (a file, a FIFO or a device where the card's directory should be);
  // empty otherwise.
  virtual std::string Unusable() { return ""; }
  // Why a card this user held is no longer its card ("the card was taken
  // out", "the card can no longer be written (...)"); empty while it is, and
  // for a card that never goes.
  virtual const std::string& Gone() const { return m_gone; }

 protected:
  // Records the reason of a failure and passes its status through.
  int Failed(int status, std::string why) {
    m_lastFailure = std::move(why);
    return status;
  }
  std::string m_lastFailure;
  std::string m_gone;
};

// Reads a whole host file that is to be a card file, looking before it
// reads: the path (after links) must be a regular file of at most
// Card::kCapacity bytes, and the open never blocks. Returns 0, or
// -CardStatus with *why (when given) saying what stands there instead:
// NotFound (nothing there), NotDir (a file where a directory is needed),
// NotFile (a directory, FIFO, device, socket, a dangling link, a link loop,
// or a file larger than a card), Io (the host refused).
int ReadCardFile(const std::string& hostPath, std::vector<std::uint8_t>* out, std::string* why);

// Checks a card path ("/DIR/FILE" or "DIR/FILE") and splits it into its
// components; false for an empty, overlong or unsafe name. The names may not
// start with '.', which keeps temporary files out of every listing.
bool SplitCardPath(const char* path, std::string* parts, int maxParts, int* count);

class HostCard final : public Card {
 public:
  enum class Sharing { Shared, Exclusive };
  // An exclusive card is settled at its first look, for as long as it
  // lives: a directory there and free is locked and held; a missing
  // directory, or one another user holds (InUse), is no card to the end,
  // even when one comes or the holder leaves later, so that a save this
  // user never read is never written over. A held card that is taken out,
  // replaced by another directory or can no longer be written is gone
  // (Gone says why) and no card to the end as well. Taking the lock
  // removes temporaries left by a crash, since no other writer can be at
  // work. A shared card (tools, tests) takes no lock and is looked at
  // afresh on every call.
  explicit HostCard(std::string directory, Sharing sharing = Sharing::Shared);
  ~HostCard() override;

  int Type() override;
  int List(const char* pattern, CardEntry* out, int max) override;
  int MakeDir(const char* path) override;
  int Open(const char* path, int mode) override;
  int Seek(int handle, int offset, int origin) override;
  int Read(int handle, void* buffer, int size) override;
  int Write(int handle, const void* buffer, int size) override;
  int Close(int handle) override;
  int Abandon(int handle) override;
  int Delete(const char* path) override;
  int WriteFile(const char* path, const void* data, std::uint32_t size) override;
  int FreeSpace() override;
  int Rename(const char* from, const char* to) override;
  std::string Where(const char* path) const override;
  std::string Unusable() override;

  const std::string& Directory() const { return m_directory; }
  // True when an exclusive card found its directory locked by another user
  // at its first look: it stays no card while it lives.
  bool InUse() const { return m_state == State::InUse; }

  // For tests of the commit: stop the next commit at a stage as a crash
  // would, leaving whatever is on disk at that moment, and report Io.
  enum class CrashPoint { None, AfterTempWrite, AfterTempSync, AfterRename };
  void SimulateCrash(CrashPoint point) { m_crash = point; }

 private:
  struct OpenFile;
  int HostPath(const char* path, std::string* out) const;
  int Commit(const std::string& path, const std::uint8_t* data, std::size_t size);
  OpenFile* Handle(int handle);
  bool Claim();
  void Release();
  // An exclusive card that was held is gone for good: the lock is dropped.
  void GoneFor(std::string why);
  // A write the host refused because the card cannot be written any more
  // (a read-only directory or file system) takes a held card away.
  int WriteRefused(int err, int status, std::string why);
  std::uint64_t Used() const;

  std::string m_directory;
  Sharing m_sharing;
  int m_lockFd = -1;
  enum class State { Unseen, Held, Absent, InUse, Gone };
  State m_state = State::Unseen;
  OpenFile* m_files[kMaxOpen];
  CrashPoint m_crash = CrashPoint::None;
};

}  // namespace platform
