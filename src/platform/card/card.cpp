/*
 * Presents a host directory as a memory card: card paths are checked, mapped below that directory
 * and served through a few handles. Opening a file loads it whole into memory, so seeks, reads and
 * writes work on that copy, and the disk changes when a dirty handle is closed. That close and the
 * whole-file write share one commit routine, which writes a temporary beside the target and
 * renames it into place. Calls that go to the disk ask first whether the card is present; for an
 * exclusive card that question also takes the directory lock, and later checks that the same
 * directory is still there. Helpers at the top classify what stands at a path before it is opened
 * or replaced.
 */
#include "platform/card/card.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// The most components a card path may have. The depth limit in RemoveTemporaries must reach at
// least as deep, or temporaries in the deepest folders would stay behind.
constexpr int kMaxDepth = 4;

// Decides which names may become part of a host path. Refusing a leading dot also refuses "..", so
// a card path cannot climb out of the card's directory.
bool ValidComponent(const std::string& s) {
  if (s.empty() || s.size() > Card::kMaxNameLength || s[0] == '.') return false;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    // The accepted range is printable ASCII without the space. The cast matters because a plain
    // char may be signed, which would make bytes above 0x7F negative. Refusing '*' and '?' means
    // an accepted name, used as a List pattern, matches itself alone.
    if (u < 0x21 || u > 0x7E || c == '/' || c == '\\' || c == '*' || c == '?') return false;
  }
  return true;
}

// Wildcard match by recursion on '*', consuming one character per step otherwise. With "A*C" and
// "ABC", the 'A's pair off, then "C" is tried against "BC", which fails, and against "C", which
// matches.
bool Match(const char* pat, const char* s) {
  while (*pat != '\0') {
    if (*pat == '*') {
      ++pat;
      // Tries the rest of the pattern at each remaining position, the end of the string included,
      // so '*' can stand for nothing. The loop leaves only by returning, so the code below it
      // never sees a '*'.
      for (const char* t = s;; ++t) {
        if (Match(pat, t)) return true;
        if (*t == '\0') return false;
      }
    }
    // The end of the string is tested first, so '?' needs a real character and cannot match the
    // terminating zero.
    if (*s == '\0' || (*pat != '?' && *pat != *s)) return false;
    ++pat;
    ++s;
  }
  // Text left over after the pattern ends is a mismatch: "AB" does not match "ABC".
  return *s == '\0';
}

// Follows links, so a link to a directory counts as one. A path that cannot be examined gives
// false, the same answer as a missing one.
bool IsDir(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A write may take fewer bytes than asked, so this loops until nothing is left. With size 0 the
// loop does not run and data is not touched, which is how an empty file gets through.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Flushes the directory itself. Syncing a file secures its contents, but a name made, renamed or
// removed lives in the directory and needs this second sync to survive a power loss.
bool SyncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// What stands at a path that is not a regular file, for messages.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a link";
  return "not a regular file";
}

// Appends the common ending to the reason and yields NotFile, so callers can return the result
// directly. The member function of the same name describes the slot and is a separate thing.
int Unusable(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text + ": not a usable card file";
  return CardError(CardStatus::NotFile);
}

// Looks at a path without opening it: 0 for a regular file (through
// links), else what stands there instead (see ReadCardFile).
int Look(const std::string& path, struct stat* st, std::string* why) {
  // lstat sees a link as a link, which lets the code below tell a dangling link from a missing
  // file. That difference counts: NotFound permits a new file to be made, NotFile does not.
  if (::lstat(path.c_str(), st) != 0) {
    if (errno == ENOENT) {
      if (why != nullptr) *why = "no such file";
      return CardError(CardStatus::NotFound);
    }
    if (errno == ENOTDIR) {
      if (why != nullptr) *why = "a file stands where a directory is needed";
      return CardError(CardStatus::NotDir);
    }
    if (why != nullptr) *why = std::strerror(errno);
    return CardError(CardStatus::Io);
  }
  if (S_ISREG(st->st_mode)) return 0;
  if (!S_ISLNK(st->st_mode)) return Unusable(why, KindOf(st->st_mode));
  // From here st describes the link's target, so a caller that gets 0 finds the size and mode of
  // the real file in it.
  if (::stat(path.c_str(), st) != 0) return Unusable(why, errno == ELOOP ? "a link loop" : "a link to nothing");
  if (!S_ISREG(st->st_mode)) return Unusable(why, std::string("a link to ") + KindOf(st->st_mode));
  return 0;
}

// Whether a commit may put a new file at the path: nothing there, or a
// regular file (through links). Anything else is left as it stands.
int CheckReplaceable(const std::string& path, std::string* why) {
  struct stat st {};
  const int r = Look(path, &st, why);
  // NotFound is the one failure that is good news for a commit, since the name is free; the others
  // pass through with their reason.
  return r == CardError(CardStatus::NotFound) ? 0 : r;
}

// Sum of the sizes of every regular file under a directory, links not
// followed, depth bounded so a strange host tree cannot run away.
void AddSizes(const std::string& dir, int depth, std::uint64_t* total) {
  // The top directory is depth 0 and card paths have at most four components, so folders made
  // through the card lie well within this limit.
  if (depth > 8) return;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    const std::string full = dir + "/" + e->d_name;
    struct stat st {};
    // An entry that vanished between the listing and this look is skipped and does not fail the
    // sum.
    if (::lstat(full.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      *total += static_cast<std::uint64_t>(st.st_size);
    } else if (S_ISDIR(st.st_mode)) {
      AddSizes(full, depth + 1, total);
    }
  }
  ::closedir(d);
}

// Removes the temporaries a crash left (".NAME.XXXXXX.tmp") under a card
// directory; only for the holder of the card's lock.
void RemoveTemporaries(const std::string& dir, int depth) {
  // Depth 0 is the card itself, so depth 4 is a folder with four components, the deepest a card
  // path can name.
  if (depth > 4) return;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  // Names are gathered first and acted on after the listing is closed. The directory is then not
  // changed while it is being read, and the recursion holds no more than one listing open at a
  // time.
  std::vector<std::string> doomed, dirs;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = dir + "/" + name;
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      dirs.push_back(full);
    } else if (S_ISREG(st.st_mode) && name[0] == '.' && name.size() > 5 &&
               name.compare(name.size() - 4, 4, ".tmp") == 0) {
      doomed.push_back(full);
    }
  }
  ::closedir(d);
  for (const std::string& f : doomed) ::unlink(f.c_str());
  for (const std::string& sub : dirs) RemoveTemporaries(sub, depth + 1);
}

}  // namespace

// On failure out is left empty. When the look or the check after opening refuses, nothing has been
// read yet.
int ReadCardFile(const std::string& path, std::vector<std::uint8_t>* out, std::string* why) {
  out->clear();
  // Look first: only a regular file is opened at all.
  struct stat st {};
  if (const int r = Look(path, &st, why); r < 0) return r;
  // The open never blocks, even if a FIFO took the file's place since the
  // look; what was opened is checked again.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (why != nullptr) *why = std::strerror(err);
    return err == ENOENT ? CardError(CardStatus::NotFound) : CardError(CardStatus::Io);
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Unusable(why, "not a regular file");
  }
  // Checked before the buffer is sized, so an oversized host file cannot cause an oversized
  // allocation. A file of exactly kCapacity bytes is accepted.
  if (static_cast<std::uint64_t>(st.st_size) > Card::kCapacity) {
    ::close(fd);
    return Unusable(why, std::to_string(static_cast<std::uint64_t>(st.st_size)) + " bytes, more than a card holds (" +
                             std::to_string(Card::kCapacity) + ")");
  }
  // The size at the look bounds the read; a file that grew since is cut
  // there, one that shrank is a failed read.
  out->resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < out->size()) {
    // A read may return less than asked, so the next one continues at got. End of file or an error
    // leaves the loop early, and the count below then differs from the expected size.
    const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != out->size()) {
    out->clear();
    if (why != nullptr) *why = "the file changed while it was read";
    return CardError(CardStatus::Io);
  }
  return 0;
}

const char* CardStatusText(int result) {
  if (result >= 0) return "ok";
  // Undoes CardError: a result of -8 becomes 8, NoSpace. There is no default case, so a compiler
  // can warn about a status without a text, and unknown numbers reach the last return.
  switch (static_cast<CardStatus>(-result)) {
    case CardStatus::Ok: return "ok";
    case CardStatus::NoCard: return "no card";
    case CardStatus::NotFound: return "not found";
    case CardStatus::Exists: return "already exists";
    case CardStatus::BadName: return "invalid name";
    case CardStatus::BadMode: return "invalid open mode";
    case CardStatus::NotOpen: return "file not open";
    case CardStatus::TooManyOpen: return "too many open files";
    case CardStatus::NoSpace: return "card full";
    case CardStatus::Io: return "host input/output error";
    case CardStatus::NotDir: return "not a directory";
    case CardStatus::NotFile: return "not a usable card file";
  }
  return "unknown card error";
}

// "/A/B" and "A/B" both give "A", "B" and a count of 2, and one trailing slash is tolerated. An
// empty component, as in "A//B", is refused. parts needs room for maxParts strings. After a false
// return the count and parts may be partly filled and must not be used.
bool SplitCardPath(const char* path, std::string* parts, int maxParts, int* count) {
  *count = 0;
  if (path == nullptr) return false;
  const char* p = path;
  if (*p == '/') ++p;
  while (*p != '\0') {
    const char* slash = std::strchr(p, '/');
    const std::size_t len = slash != nullptr ? static_cast<std::size_t>(slash - p) : std::strlen(p);
    if (*count >= maxParts || len > Card::kMaxNameLength) return false;
    std::string part(p, len);
    if (!ValidComponent(part)) return false;
    parts[(*count)++] = std::move(part);
    p += len;
    if (*p == '/') ++p;
  }
  // A path of "/" alone has no component and is refused, so callers that mean the card's top
  // directory must handle it themselves.
  return *count > 0;
}

// The in-memory copy behind one handle. position may lie past the end of data but never past
// kCapacity. dirty decides whether Close commits or simply drops the copy.
struct HostCard::OpenFile {
  std::string hostPath;
  std::vector<std::uint8_t> data;
  std::size_t position = 0;
  int mode = 0;
  bool dirty = false;
};

// Does not look at the directory: an exclusive card is claimed at the first call that needs it.
// The handle table has no initializer of its own, so it is cleared here before Open searches it
// for a free slot.
HostCard::HostCard(std::string directory, Sharing sharing) : m_directory(std::move(directory)), m_sharing(sharing) {
  for (OpenFile*& f : m_files) f = nullptr;
}

HostCard::~HostCard() {
  // Unclosed files are dropped uncommitted, as a pulled card would leave them.
  for (OpenFile*& f : m_files) {
    delete f;
    f = nullptr;
  }
  Release();
}

// The gate for operations that touch the disk. For an exclusive card it is more than a query: the
// first call may take the lock and clear old temporaries, and a later one may declare the card
// gone.
int HostCard::Type() {
  if (m_sharing == Sharing::Shared) return IsDir(m_directory) ? kTypeCard : kTypeNone;
  return Claim() ? kTypeCard : kTypeNone;
}

std::string HostCard::Unusable() {
  struct stat st {};
  if (::stat(m_directory.c_str(), &st) != 0) {
    // A missing directory is an empty slot; anything else the host refuses
    // to show is a slot that cannot be used.
    return errno == ENOENT ? "" : std::string("cannot be looked at: ") + std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "";
  return std::string(S_ISREG(st.st_mode) ? "a file" : KindOf(st.st_mode)) + ", not a card directory";
}

// Builds text for messages and does not validate the path, so the result must not be used to reach
// a file; HostPath does that. A null path or "/" gives the card's directory.
std::string HostCard::Where(const char* path) const {
  std::string where = m_directory;
  if (path == nullptr) return where;
  while (*path == '/') ++path;
  if (*path != '\0') where += std::string("/") + path;
  return where;
}

// The state machine of an exclusive card. Unseen turns into Held, Absent or InUse at the first
// look; Held can turn into Gone; Absent, InUse and Gone are final. Only Held answers true.
bool HostCard::Claim() {
  switch (m_state) {
    case State::Absent:
    case State::InUse:
    case State::Gone:
      return false;
    case State::Held: {
      struct stat st {}, held {};
      if (::stat(m_directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        GoneFor("the card was taken out");
        return false;
      }
      // The path is looked up anew and compared by device and inode with the directory that was
      // locked. A new directory under the same name has another identity, and our lock does not
      // cover it.
      if (::fstat(m_lockFd, &held) != 0 || held.st_dev != st.st_dev || held.st_ino != st.st_ino) {
        GoneFor("the card was taken out and another put in its place");
        return false;
      }
      return true;
    }
    case State::Unseen:
      break;
  }
  // The first look settles the card for as long as this user lives.
  struct stat st {};
  if (::stat(m_directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    m_state = State::Absent;
    return false;
  }
  const int fd = ::open(m_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    m_state = State::Absent;
    return false;
  }
  // LOCK_NB makes a card held by someone else fail at once where it would otherwise wait. The lock
  // is advisory, so it keeps out only those who also ask for it, and a shared card does not.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    m_state = State::InUse;
    return false;
  }
  m_lockFd = fd;
  m_state = State::Held;
  // Must come after the lock is held: without it, a temporary found here could belong to another
  // writer's commit in progress.
  RemoveTemporaries(m_directory, 0);
  return true;
}

// Sets the final state and drops the lock together, so a card that is gone no longer keeps its
// directory from others. Open handles stay in the table, and closing a dirty one then reports
// NoCard.
void HostCard::GoneFor(std::string why) {
  m_gone = std::move(why);
  m_state = State::Gone;
  Release();
}

// Turns a refused write into a status, first deciding whether the card itself is lost. A shared
// card is never Held, so for it this just records the failure. The caller must save errno and pass
// it in, because building the message may change it.
int HostCard::WriteRefused(int err, int status, std::string why) {
  if (m_state == State::Held && (err == EACCES || err == EPERM || err == EROFS)) {
    GoneFor("the card can no longer be written (" + why + ")");
  } else if (m_state == State::Held && err == ENOENT) {
    Claim();  // the card's directory may have gone under the write
  }
  return Failed(status, std::move(why));
}

// May be called more than once: the descriptor is reset to -1, so the destructor does nothing
// after GoneFor has already released it.
void HostCard::Release() {
  if (m_lockFd < 0) return;
  ::close(m_lockFd);  // closing the descriptor drops its lock
  m_lockFd = -1;
}

std::uint64_t HostCard::Used() const {
  std::uint64_t total = 0;
  AddSizes(m_directory, 0, &total);
  return total;
}

int HostCard::FreeSpace() {
  if (Type() != kTypeCard) return CardError(CardStatus::NoCard);
  const std::uint64_t used = Used();
  // A host directory can hold more than a card does, so the difference is guarded against wrapping
  // below zero. The result is at most kCapacity and fits an int.
  return used >= kCapacity ? 0 : static_cast<int>(kCapacity - used);
}

// The one way from a card path to a host path, so the name rules hold wherever it is used. A path
// it refuses leaves out unchanged.
int HostCard::HostPath(const char* path, std::string* out) const {
  std::string parts[kMaxDepth];
  int n = 0;
  if (!SplitCardPath(path, parts, kMaxDepth, &n)) return CardError(CardStatus::BadName);
  *out = m_directory;
  for (int i = 0; i < n; ++i) *out += "/" + parts[i];
  return 0;
}

// Gives null both for a number outside the table and for a free slot, so callers need a single
// check.
HostCard::OpenFile* HostCard::Handle(int handle) {
  if (handle < 0 || handle >= kMaxOpen) return nullptr;
  return m_files[handle];
}

int HostCard::List(const char* pattern, CardEntry* out, int max) {
  if (Type() != kTypeCard) return CardError(CardStatus::NoCard);
  if (pattern == nullptr || max < 0) return CardError(CardStatus::BadName);
  // Split off the last component, which may hold wildcards.
  const char* lastSlash = std::strrchr(pattern, '/');
  const std::string dirPart =
      lastSlash != nullptr ? std::string(pattern, static_cast<std::size_t>(lastSlash - pattern)) : std::string();
  const char* name = lastSlash != nullptr ? lastSlash + 1 : pattern;
  const std::string namePat = *name != '\0' ? std::string(name) : std::string(1, '*');
  if (namePat.size() > kMaxNameLength) return CardError(CardStatus::BadName);
  std::string dir = m_directory;
  // HostPath refuses a path without components, so the card's top directory has to skip it.
  if (!dirPart.empty()) {
    const int r = HostPath(dirPart.c_str(), &dir);
    if (r < 0) return r;
  }
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;  // ".", ".." and uncommitted temporaries
    // The length limit also protects the copy below: 31 characters and the zero exactly fill
    // m_szName.
    if (std::strlen(e->d_name) > kMaxNameLength || !Match(namePat.c_str(), e->d_name)) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());  // a stable answer whatever the host's order
  int n = 0;
  for (const std::string& name : names) {
    // The cut comes after the sort, so a short buffer receives the first names in order and not an
    // arbitrary choice.
    if (n >= max) break;
    struct stat st {};
    const std::string full = dir + "/" + name;
    // A link to nothing or an entry just removed is left out without using up a place in out.
    if (::stat(full.c_str(), &st) != 0) continue;
    CardEntry& ce = out[n++];
    std::memset(&ce, 0, sizeof ce);
    std::memcpy(ce.m_szName, name.c_str(), name.size());
    ce.m_bDirectory = S_ISDIR(st.st_mode);
    ce.m_nSize = ce.m_bDirectory ? 0u : static_cast<std::uint32_t>(st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : st.st_size);
  }
  return n;
}

int HostCard::MakeDir(const char* path) {
  if (Type() != kTypeCard) return CardError(CardStatus::NoCard);
  std::string host;
  if (const int r = HostPath(path, &host); r < 0) return r;
  if (::mkdir(host.c_str(), 0755) == 0) {
    SyncDir(host.substr(0, host.rfind('/')));
    return 0;
  }
  // Saved at once, because IsDir below makes another system call that may overwrite errno.
  const int err = errno;
  if (err == EEXIST) {
    if (IsDir(host)) return CardError(CardStatus::Exists);
    return Failed(CardError(CardStatus::NotDir), "a file stands where the folder should be");
  }
  if (err == ENOENT) return Failed(CardError(CardStatus::NotFound), "its parent folder is missing");
  if (err == ENOTDIR) return Failed(CardError(CardStatus::NotDir), "a file stands where a folder should be");
  return WriteRefused(err, CardError(CardStatus::Io), std::string("cannot make the folder: ") + std::strerror(err));
}

// Reads the whole file even for writing alone, because existing contents are kept and Close writes
// the complete copy back. The slot is filled only after success, so a failed open uses up no
// handle.
int HostCard::Open(const char* path, int mode) {
  if (Type() != kTypeCard) return CardError(CardStatus::NoCard);
  if ((mode & (kModeRead | kModeWrite)) == 0) return CardError(CardStatus::BadMode);
  std::string host;
  if (const int r = HostPath(path, &host); r < 0) return r;
  int slot = -1;
  for (int i = 0; i < kMaxOpen; ++i) {
    if (m_files[i] == nullptr) {
      slot = i;
      break;
    }
  }
  if (slot < 0) return CardError(CardStatus::TooManyOpen);
  auto* f = new OpenFile;
  f->hostPath = host;
  f->mode = mode;
  std::string why;
  const int r = ReadCardFile(host, &f->data, &why);
  // A missing file is made only with both create and write set and with its folder present. Other
  // failures, such as a FIFO at that name, are not taken as leave to create.
  if (r == CardError(CardStatus::NotFound) && (mode & kModeCreate) != 0 && (mode & kModeWrite) != 0 &&
      IsDir(host.substr(0, host.rfind('/')))) {
    f->data.clear();
    f->dirty = true;  // the file comes into being at close even if nothing is written
  } else if (r < 0) {
    delete f;
    if (r == CardError(CardStatus::NotFound) && (mode & kModeCreate) != 0) {
      return Failed(CardError(CardStatus::NotDir), "its folder is missing or not a folder");
    }
    return Failed(r, why);
  }
  m_files[slot] = f;
  return slot;
}

int HostCard::Seek(int handle, int offset, int origin) {
  OpenFile* f = Handle(handle);
  if (f == nullptr) return CardError(CardStatus::NotOpen);
  std::int64_t base = 0;
  if (origin == 1) {
    base = static_cast<std::int64_t>(f->position);
  } else if (origin == 2) {
    base = static_cast<std::int64_t>(f->data.size());
  } else if (origin != 0) {
    return CardError(CardStatus::BadMode);
  }
  // Computed in 64 bits so that a large offset cannot overflow. In a file of 100 bytes, offset -20
  // from the end gives 80. A refused seek leaves the position where it was.
  const std::int64_t pos = base + offset;
  if (pos < 0 || pos > static_cast<std::int64_t>(kCapacity)) return CardError(CardStatus::NoSpace);
  f->position = static_cast<std::size_t>(pos);
  return static_cast<int>(pos);
}

int HostCard::Read(int handle, void* buffer, int size) {
  OpenFile* f = Handle(handle);
  if (f == nullptr) return CardError(CardStatus::NotOpen);
  if ((f->mode & kModeRead) == 0) return CardError(CardStatus::BadMode);
  if (size < 0 || buffer == nullptr) return CardError(CardStatus::BadMode);
  // A position past the end reads nothing. Without this check the unsigned subtraction below would
  // wrap and the copy would run far beyond the data.
  if (f->position >= f->data.size()) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(size), f->data.size() - f->position);
  std::memcpy(buffer, f->data.data() + f->position, n);
  f->position += n;
  return static_cast<int>(n);
}

int HostCard::Write(int handle, const void* buffer, int size) {
  OpenFile* f = Handle(handle);
  if (f == nullptr) return CardError(CardStatus::NotOpen);
  if ((f->mode & kModeWrite) == 0) return CardError(CardStatus::BadMode);
  if (size < 0 || (buffer == nullptr && size > 0)) return CardError(CardStatus::BadMode);
  // This bounds the single file. Whether it fits beside the other files on the card is decided in
  // Commit, so a write that succeeds here can still end in NoSpace at Close.
  if (f->position + static_cast<std::size_t>(size) > kCapacity) {
    return Failed(CardError(CardStatus::NoSpace), "the file would be larger than the card");
  }
  // Fills the gap left by a seek past the end with zeros. With 10 bytes of data, position 20 and a
  // write of 4, the file grows to 24 and bytes 10 to 19 are zero.
  if (f->data.size() < f->position + static_cast<std::size_t>(size)) {
    f->data.resize(f->position + static_cast<std::size_t>(size), 0);
  }
  if (size > 0) std::memcpy(f->data.data() + f->position, buffer, static_cast<std::size_t>(size));
  f->position += static_cast<std::size_t>(size);
  // Set even for a write of zero bytes, so such a handle is committed at close too.
  f->dirty = true;
  return size;
}

int HostCard::Close(int handle) {
  OpenFile* f = Handle(handle);
  if (f == nullptr) return CardError(CardStatus::NotOpen);
  m_files[handle] = nullptr;
  int r = 0;
  if (f->dirty) {
    // The card is checked again because it may have gone since the open. For an exclusive card
    // this keeps the contents from landing in another directory put at the same path.
    r = Type() == kTypeCard ? Commit(f->hostPath, f->data.data(), f->data.size())
                            : Failed(CardError(CardStatus::NoCard), "the card was taken out before the file was closed");
  }
  delete f;
  return r;
}

int HostCard::Abandon(int handle) {
  OpenFile* f = Handle(handle);
  if (f == nullptr) return CardError(CardStatus::NotOpen);
  m_files[handle] = nullptr;
  delete f;
  return 0;
}

int HostCard::Delete(const char* path) {
  if (Type() != kTypeCard) return CardError(CardStatus::NoCard);
  std::string host;
  if (const int r = HostPath(path, &host); r < 0) return r;
  // rmdir removes only an empty folder; one that still holds something comes back as Io. A handle
  // open on a deleted file keeps its copy, and closing it dirty makes the file again.
  const int r = IsDir(host) ? ::rmdir(host.c_str()) : ::unlink(host.c_str());
  if (r != 0) return errno == ENOENT ? CardError(CardStatus::NotFound) : CardError(CardStatus::Io);
  SyncDir(host.substr(0, host.rfind('/')));
  return 0;
}

int HostCard::WriteFile(const char* path, const void* data, std::uint32_t size) {
  if (Type() != kTypeCard) return CardError(CardStatus::NoCard);
  if (size > kCapacity) return CardError(CardStatus::NoSpace);
  std::string host;
  if (const int r = HostPath(path, &host); r < 0) return r;
  if (!IsDir(host.substr(0, host.rfind('/')))) {
    return Failed(CardError(CardStatus::NotFound), "its folder is missing or not a folder");
  }
  // Caught here so the caller gets Exists; Commit would refuse the folder as well, but with
  // NotFile.
  if (IsDir(host)) return Failed(CardError(CardStatus::Exists), "a folder stands where the file should be");
  return Commit(host, static_cast<const std::uint8_t*>(data), size);
}

// The order is what keeps the old file whole: check the target, check the space, write and sync
// the temporary, rename it, sync the folder. Failures before the rename leave the old contents in
// place.
int HostCard::Commit(const std::string& path, const std::uint8_t* data, std::size_t size) {
  // Only a regular file is ever replaced; whatever else stands there stays.
  std::string why;
  if (const int r = CheckReplaceable(path, &why); r < 0) return Failed(r, why);
  // A file that is a link to a regular file is written through it: the
  // file it names is replaced, atomically beside itself, and the link
  // stays, so the save is where the reads find it.
  std::string hostPath = path;
  struct stat link {};
  bool linked = false;
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // realpath resolves the whole chain of links and returns a buffer from malloc, hence the free
    // below.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return Failed(CardError(CardStatus::NotFile), "a link that cannot be followed");
    hostPath = real;
    std::free(real);
    linked = true;
  }
  const std::size_t slash = hostPath.rfind('/');
  const std::string dir = hostPath.substr(0, slash);
  // Every file on the card counts, the one being replaced excepted (a
  // link's file elsewhere never counted).
  struct stat old {};
  // The file being replaced gives its bytes back. With 8000000 in use, 500000 of them in the old
  // file, 800000 new bytes make 8300000, which fits in 8388608, though 8800000 would not.
  const std::uint64_t oldSize =
      !linked && ::stat(hostPath.c_str(), &old) == 0 ? static_cast<std::uint64_t>(old.st_size) : 0;
  const std::uint64_t used = Used();
  if (used - std::min(used, oldSize) + size > kCapacity) {
    return Failed(CardError(CardStatus::NoSpace),
                  "the card is full: " + std::to_string(size) + " bytes do not fit beside the " +
                      std::to_string(used - std::min(used, oldSize)) + " in use (" + std::to_string(kCapacity) +
                      " in all)");
  }
  // A temporary of this writer's own: two writers never share one.
  std::string pattern = dir + "/." + hostPath.substr(slash + 1) + ".XXXXXX.tmp";
  // The 4 is the length of ".tmp", the suffix that follows the six replaced characters. The
  // temporary lies in the target's own folder because a rename works only within one file system,
  // and its leading dot hides it from List.
  const int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return WriteRefused(err, CardError(err == ENOSPC || err == EDQUOT ? CardStatus::NoSpace : CardStatus::Io),
                        "cannot write in " + dir + ": " + std::strerror(err));
  }
  const std::string tmp = pattern;
  // mkostemps creates the file readable by its owner alone; the mode is widened so the finished
  // save can be read by others.
  if (::fchmod(fd, 0644) != 0) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return CardError(CardStatus::Io);
  }
  if (!WriteAll(fd, data, size)) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return Failed(CardError(err == ENOSPC || err == EDQUOT ? CardStatus::NoSpace : CardStatus::Io),
                  std::string("cannot write the file: ") + std::strerror(err));
  }
  // Unlike the real failures, the simulated ones leave the temporary in place, as a crash would.
  // The setting is cleared, so it stops one commit only.
  if (m_crash == CrashPoint::AfterTempWrite) {
    ::close(fd);
    m_crash = CrashPoint::None;
    return CardError(CardStatus::Io);
  }
  // Must come before the rename. Otherwise a power loss could leave the new name on a file whose
  // contents never reached the disk, with the old file already gone.
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return Failed(CardError(CardStatus::Io), std::string("cannot sync the file: ") + std::strerror(err));
  }
  ::close(fd);
  if (m_crash == CrashPoint::AfterTempSync) {
    m_crash = CrashPoint::None;
    return CardError(CardStatus::Io);
  }
  if (::rename(tmp.c_str(), hostPath.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return WriteRefused(err, CardError(CardStatus::Io),
                        std::string("cannot put the file in place: ") + std::strerror(err));
  }
  if (m_crash == CrashPoint::AfterRename) {
    m_crash = CrashPoint::None;
    return CardError(CardStatus::Io);
  }
  // The new file is already in place here, so this Io means its survival of a power loss is
  // uncertain, not that the old contents remain.
  if (!SyncDir(dir)) return Failed(CardError(CardStatus::Io), "cannot sync the folder " + dir);
  return 0;
}

int HostCard::Rename(const char* from, const char* to) {
  if (Type() != kTypeCard) return CardError(CardStatus::NoCard);
  std::string a, b;
  if (const int r = HostPath(from, &a); r < 0) return r;
  if (const int r = HostPath(to, &b); r < 0) return r;
  // Compares the folder parts of the two host paths. Staying in one folder also means that a
  // single directory sync at the end covers both names.
  if (a.substr(0, a.rfind('/')) != b.substr(0, b.rfind('/'))) {
    return Failed(CardError(CardStatus::BadName), "a file is renamed within its own folder only");
  }
  struct stat st {};
  std::string why;
  // Requires a regular file, or a link to one, at the old name, so folders cannot be renamed this
  // way. For a link, the link itself gets the new name.
  if (const int r = Look(a, &st, &why); r < 0) return Failed(r, why);
  // Never over another file: what stands at the new name stays.
  if (::lstat(b.c_str(), &st) == 0) return Failed(CardError(CardStatus::Exists), b + " already exists");
  if (::rename(a.c_str(), b.c_str()) != 0) {
    const int err = errno;
    return WriteRefused(err, CardError(CardStatus::Io), std::string("cannot rename the file: ") + std::strerror(err));
  }
  if (!SyncDir(a.substr(0, a.rfind('/')))) return Failed(CardError(CardStatus::Io), "cannot sync its folder");
  return 0;
}

}  // namespace platform
