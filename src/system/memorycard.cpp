/*
 * Card commands are queued one at a time and run later against the platform card. A request method
 * validates its arguments, stores them in members and sets the command kind; Execute then switches
 * on that kind, calls the card and ends through Finish, which records the result and makes the
 * queue idle again. Open must have been executed before Seek, Read, Write, Close or Abandon is
 * accepted, because those work on the stored handle. Buffers are held by pointer until Execute,
 * while names and the icon are copied.
 */
#include "memorycard.h"

#include <cstdio>
#include <cstring>

namespace {
// Shared by all MemoryCard objects; while it is null, COPYFROMCD ends with an Io error.
MemoryCard::DiscReader s_discReader = nullptr;
// One copy at a time passes through here; the queue never runs two.
unsigned char s_copyBuffer[MemoryCard::kMaxCopySize];
}  // namespace

void MemoryCard::SetDiscReader(DiscReader reader) { s_discReader = reader; }

MemoryCard::MemoryCard(platform::Card* card, int port, int slot) : m_nPort(port), m_nSlot(slot), m_lpCard(card) {}

// Setting the kind is what makes IsBusy true, so the request methods call this last, after their
// parameters are stored.
void MemoryCard::SetComKind(COMKIND kind) {
  m_nComKind = kind;
  m_nStep = 0;
  m_nResult = 0;
  m_nRetryCount = 0;
}

// Leaves dst untouched on refusal. Null and empty names are refused, and strnlen stops at 64, so
// 63 characters pass with their terminator while 64 or more fail.
bool MemoryCard::CopyName(char* dst, const char* src) {
  if (src == nullptr) return false;
  const std::size_t n = ::strnlen(src, kNameSize);
  if (n == 0 || n >= kNameSize) return false;  // refuse rather than cut a name
  std::memcpy(dst, src, n);
  dst[n] = '\0';
  return true;
}

bool MemoryCard::CreateIconDir(const char* name, const sceMcIconSys* icon) {
  if (IsBusy()) return false;
  // The name goes through a local buffer so that a refused request leaves the stored name as it
  // was.
  char tmp[kNameSize];
  if (!CopyName(tmp, name)) return false;
  std::memcpy(m_pFileName, tmp, sizeof tmp);
  m_bHasIcon = icon != nullptr;
  if (icon != nullptr) m_icon = *icon;
  SetComKind(CREATEICONDIR);
  return true;
}

bool MemoryCard::GetDir(const unsigned char* name, std::uint32_t maxent, sceMcTblGetDir* table) {
  // A null table is accepted only with maxent 0, when Execute has no entries to store.
  if (IsBusy() || (table == nullptr && maxent > 0)) return false;
  char tmp[kNameSize];
  if (!CopyName(tmp, reinterpret_cast<const char*>(name))) return false;
  std::memcpy(m_pFileName, tmp, sizeof tmp);
  m_nFileMaxent = maxent;
  m_pFileTable = table;
  SetComKind(GETDIR);
  return true;
}

bool MemoryCard::Open(const unsigned char* name, int mode) {
  // There is one handle per object, so a second file cannot be opened until the first is closed.
  if (IsBusy() || IsOpen()) return false;
  char tmp[kNameSize];
  if (!CopyName(tmp, reinterpret_cast<const char*>(name))) return false;
  std::memcpy(m_pFileName, tmp, sizeof tmp);
  m_nFileMode = mode;
  SetComKind(OPEN);
  return true;
}

bool MemoryCard::Seek(int offset, int origin) {
  if (IsBusy() || !IsOpen()) return false;
  m_nFileOffset = offset;
  // The member that holds the mode for Open carries the seek origin here; only one command is
  // pending, so the two uses cannot meet.
  m_nFileMode = origin;
  SetComKind(SEEK);
  return true;
}

bool MemoryCard::Read(void* buffer, int size) {
  if (IsBusy() || !IsOpen() || buffer == nullptr || size < 0) return false;
  // Only the pointer is kept: the buffer must stay valid until Execute has run the command.
  m_pFileBuff = buffer;
  m_nFileSize = size;
  SetComKind(READ);
  return true;
}

bool MemoryCard::Write(const void* buffer, int size) {
  if (IsBusy() || !IsOpen() || buffer == nullptr || size < 0) return false;
  m_pWriteBuff = buffer;
  m_nFileSize = size;
  SetComKind(WRITE);
  return true;
}

bool MemoryCard::Close() {
  if (IsBusy() || !IsOpen()) return false;
  // Set explicitly because an Abandon that ended without reaching the CLOSE case leaves the flag
  // true.
  m_bAbandon = false;
  SetComKind(CLOSE);
  return true;
}

bool MemoryCard::Abandon() {
  if (IsBusy() || !IsOpen()) return false;
  m_bAbandon = true;
  SetComKind(CLOSE);
  return true;
}

bool MemoryCard::CopyFromCD(const char* mcName, const char* discName, std::uint32_t size) {
  // A pending command is never replaced: its caller is still waiting for it.
  if (IsBusy() || size > kMaxCopySize) return false;
  char card[kNameSize], disc[kNameSize];
  // Both names are checked before either is stored, so a bad second name changes nothing.
  if (!CopyName(card, mcName) || !CopyName(disc, discName)) return false;
  std::memcpy(m_pFileName, card, sizeof card);
  std::memcpy(m_pHostFileName, disc, sizeof disc);
  m_nCopySize = size;
  SetComKind(COPYFROMCD);
  return true;
}

bool MemoryCard::GetInfo() {
  if (IsBusy()) return false;
  SetComKind(GETINFO);
  return true;
}

bool MemoryCard::Delete(const char* name) {
  if (IsBusy()) return false;
  char tmp[kNameSize];
  if (!CopyName(tmp, name)) return false;
  std::memcpy(m_pFileName, tmp, sizeof tmp);
  SetComKind(DELETE);
  return true;
}

bool MemoryCard::Rename(const char* from, const char* to) {
  if (IsBusy()) return false;
  char a[kNameSize], b[kNameSize];
  if (!CopyName(a, from) || !CopyName(b, to)) return false;
  std::memcpy(m_pFileName, a, sizeof a);
  std::memcpy(m_pHostFileName, b, sizeof b);
  SetComKind(SETFILEINFO);
  return true;
}

// Results are counts or zero on success and a negated CardStatus on failure, hence the sign flip
// before the switch. A code outside the listed ones becomes ERROR_HOSTERROR.
MemoryCard::ERROR MemoryCard::ErrorOf(int result) {
  using platform::CardStatus;
  if (result >= 0) return ERROR_NONE;
  switch (static_cast<CardStatus>(-result)) {
    case CardStatus::Ok: return ERROR_NONE;
    case CardStatus::NoCard: return ERROR_NOMEMORYCARD;
    case CardStatus::NotFound: return ERROR_NOOPEN;
    case CardStatus::Exists: return ERROR_ILLEGALFILENAME;
    case CardStatus::BadName: return ERROR_ILLEGALFILENAME;
    case CardStatus::BadMode: return ERROR_ILLEGALATTRIBUTE;
    case CardStatus::NotOpen: return ERROR_NOOPEN;
    case CardStatus::TooManyOpen: return ERROR_OVEROPENFILE;
    case CardStatus::NoSpace: return ERROR_NOFREEAREA;
    case CardStatus::Io: return ERROR_HOSTERROR;
    case CardStatus::NotDir: return ERROR_ILLEGALATTRIBUTE;
    case CardStatus::NotFile: return ERROR_ILLEGALATTRIBUTE;
  }
  return ERROR_HOSTERROR;
}

void MemoryCard::Finish(int result) {
  m_failure.clear();
  if (result < 0 && m_lpCard != nullptr) {
    const std::string& why = m_lpCard->LastFailure();
    // The card's own explanation is preferred; the general status text fills in when it has none.
    m_failure = m_lpCard->Where(m_pFileName) + ": " + (why.empty() ? platform::CardStatusText(result) : why);
  }
  m_nResult = result;
  m_nError = ErrorOf(result);
  // Makes the queue idle, so a new request is accepted from here on.
  m_nComKind = NONE;
}

std::string MemoryCard::TakeGoneNotice() {
  // IsGone is true only with a card object present, which makes the m_lpCard uses below valid. The
  // flag is never reset.
  if (m_bGoneTold || !IsGone()) return "";
  m_bGoneTold = true;
  return m_lpCard->Where(nullptr) + ": " + m_lpCard->Gone();
}

void MemoryCard::EndUnexecuted() {
  if (!IsBusy()) return;
  // The result is 0 here as after a success, so only GetError tells the two apart.
  m_nResult = 0;
  m_nError = ERROR_NOEXEC;
  m_nComKind = NONE;
}

void MemoryCard::Execute() {
  if (!IsBusy()) return;
  using platform::Card;
  using platform::CardError;
  using platform::CardStatus;
  // Clears the reason left by an earlier command, so that Finish reports one belonging to this
  // command.
  if (m_lpCard != nullptr) m_lpCard->ClearLastFailure();
  if (m_lpCard == nullptr || m_lpCard->Type() != Card::kTypeCard) {
    m_nType = Card::kTypeNone;
    // A pulled card takes its open file with it, unwritten.
    if (m_lpCard != nullptr && m_fd >= 0) m_lpCard->Abandon(m_fd);
    m_bOpen = 0;
    // The handle is dropped together with the open flag, so later file requests are refused until
    // a new Open.
    m_fd = -1;
    // An empty slot is no card. Something in the slot that is not a card
    // (a file or a device where the card's directory should be) is a
    // failure to report, not a card the player chose not to insert.
    const std::string unusable = m_lpCard != nullptr ? m_lpCard->Unusable() : std::string();
    if (!unusable.empty()) {
      Finish(CardError(CardStatus::NotDir));
      // Must follow Finish, which clears m_failure and writes its own text there.
      m_failure = m_lpCard->Where(nullptr) + ": " + unusable;
      return;
    }
    Finish(CardError(CardStatus::NoCard));
    return;
  }
  m_nType = Card::kTypeCard;
  switch (m_nComKind) {
    case CREATEICONDIR: {
      int r = m_lpCard->MakeDir(m_pFileName);
      // An existing directory is usable: reported as an illegal name, as the
      // save step machine expects, and its description is still written.
      const bool usable = r >= 0 || r == CardError(CardStatus::Exists);
      if (usable && m_bHasIcon) {
        // sizeof counts the literal's terminator: 64 + 10 = 74 bytes, while the longest path needs
        // 63 + 9 + 1 = 73.
        char path[kNameSize + sizeof "/icon.sys"];
        std::snprintf(path, sizeof path, "%s/%s", m_pFileName, kIconSysName);
        const int w = m_lpCard->WriteFile(path, &m_icon, sizeof m_icon);
        // A failed icon write replaces the directory's result; a successful one keeps it, so an
        // existing directory still reports Exists.
        if (w < 0) r = w;
      }
      Finish(r);
      break;
    }
    case GETINFO: {
      // Free space in kilobytes, as the card counts it: every file on it.
      const int free = m_lpCard->FreeSpace();
      // Rounds down: 2047 free bytes give 1. On failure the previous figure stays.
      if (free >= 0) m_nFree = free / 1024;
      Finish(free >= 0 ? 0 : free);
      break;
    }
    case GETDIR: {
      platform::CardEntry entries[16];
      // Caps the request at the local array's 16 entries; a maxent of 40 lists at most 16.
      const int max = m_nFileMaxent > 16 ? 16 : static_cast<int>(m_nFileMaxent);
      const int n = m_lpCard->List(m_pFileName, entries, max);
      // A negative n skips the loop and reaches Finish as the error.
      for (int i = 0; i < n; ++i) {
        sceMcTblGetDir& t = m_pFileTable[i];
        std::memset(&t, 0, sizeof t);
        std::memcpy(t.m_szEntryName, entries[i].m_szName, sizeof t.m_szEntryName);
        t.m_nFileSizeByte = entries[i].m_nSize;
        t.m_nAttribute = entries[i].m_bDirectory ? kAttrDirectory : 0u;
      }
      Finish(n);
      break;
    }
    case OPEN: {
      const int h = m_lpCard->Open(m_pFileName, m_nFileMode);
      if (h >= 0) {
        m_fd = h;
        m_bOpen = 1;
      }
      // The handle stays internal; callers see 0 for success.
      Finish(h >= 0 ? 0 : h);
      break;
    }
    case CLOSE: {
      const int r = m_bAbandon ? m_lpCard->Abandon(m_fd) : m_lpCard->Close(m_fd);
      m_bAbandon = false;
      // The handle is forgotten even when closing fails, so IsOpen is false afterwards and the
      // close cannot be repeated.
      m_fd = -1;
      m_bOpen = 0;
      Finish(r);
      break;
    }
    case SEEK:
      Finish(m_lpCard->Seek(m_fd, m_nFileOffset, m_nFileMode));
      break;
    case READ:
      // A non-negative return from the card is passed on unchanged and is read back with
      // GetResult.
      Finish(m_lpCard->Read(m_fd, m_pFileBuff, m_nFileSize));
      break;
    case WRITE:
      Finish(m_lpCard->Write(m_fd, m_pWriteBuff, m_nFileSize));
      break;
    case DELETE:
      Finish(m_lpCard->Delete(m_pFileName));
      break;
    case SETFILEINFO:
      Finish(m_lpCard->Rename(m_pFileName, m_pHostFileName));
      break;
    case COPYFROMCD: {
      if (s_discReader == nullptr) {
        Finish(CardError(CardStatus::Io));
        break;
      }
      const int got = s_discReader(m_pHostFileName, s_copyBuffer, m_nCopySize);
      // The sign is tested first because a negative value cast to unsigned would become a huge
      // count. Checking before WriteFile means a failed read never reaches the card.
      if (got < 0 || static_cast<std::uint32_t>(got) != m_nCopySize) {
        Finish(CardError(CardStatus::Io));  // a short disc read is no copy
        break;
      }
      const int w = m_lpCard->WriteFile(m_pFileName, s_copyBuffer, m_nCopySize);
      // Success reports the bytes read from the disc, which equal the requested size at this
      // point.
      Finish(w < 0 ? w : got);
      break;
    }
    default:
      // The kinds this program never queues are not carried out.
      Finish(CardError(CardStatus::BadMode));
      break;
  }
}
