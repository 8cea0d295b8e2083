#pragma once
// The one-command queue between the save data and the memory card. A
// request checks that nothing is pending, stores its parameters and sets the
// command kind; Execute, called at the engine's polls, carries the pending
// command out on the platform card and reports its result, error code and
// the card type, then clears the kind.

#include <cstdint>
#include <string>

#include "platform/card/card.h"

// One directory entry as the queue reports it.
struct sceMcTblGetDir {
  std::uint32_t m_nAttribute;  // kAttrDirectory for a directory
  std::uint32_t m_nFileSizeByte;
  char m_szEntryName[32];
};

// The description of a save directory, kept beside the save as "icon.sys".
struct sceMcIconSys {
  char m_szTitle[64];
  char m_szIconNormal[32];
  char m_szIconCopy[32];
  char m_szIconDelete[32];
};

class MemoryCard {
 public:
  enum COMKIND : std::uint8_t {
    NONE = 0,
    CREATEICONDIR,
    GETINFO,
    OPEN,
    CLOSE,
    SEEK,
    READ,
    WRITE,
    FLUSH,
    GETDIR,
    GETNEXTDIR,
    DELETE,
    FORMAT,
    UNFORMAT,
    MKDIR,
    CHDIR,
    RMDIR,
    SETFILEINFO,
    COPYFROMHOST,
    COPYTOHOST,
    COPYTOMC,
    COPYFROMCD,
    MAX_NUM_COMKIND,
  };

  enum ERROR : std::int8_t {
    ERROR_NONE = 0,
    ERROR_NOEXEC,
    ERROR_HOSTERROR,
    ERROR_NOMEMORYCARD,
    ERROR_UNFORMAT,
    ERROR_NOFREEAREA,
    ERROR_ILLEGALFILENAME,
    ERROR_ILLEGALATTRIBUTE,
    ERROR_OVEROPENFILE,
    ERROR_NOOPEN,
    ERROR_EXISTSUBFILE,
    ERROR_CHANGEMEMORYCARD,
    ERROR_CHANGEUNFORMATMEMORYCARD,
    MAX_NUM_ERROR,
  };

  static constexpr std::uint32_t kAttrDirectory = 0x0020;
  static constexpr std::size_t kNameSize = 64;  // names up to 63 characters
  static constexpr std::uint32_t kMaxCopySize = 64 * 1024;
  static constexpr const char* kIconSysName = "icon.sys";

  // Reads the first `size` bytes of a disc file into dst and returns the
  // bytes read, or a negative value when the file cannot be read. The disc
  // layer installs it; without one, copies from the disc fail.
  using DiscReader = int (*)(const char* discName, void* dst, std::uint32_t size);
  static void SetDiscReader(DiscReader reader);

  explicit MemoryCard(platform::Card* card, int port = 0, int slot = 0);
  MemoryCard(const MemoryCard&) = delete;
  MemoryCard& operator=(const MemoryCard&) = delete;

  void SetComKind(COMKIND kind);

  // Every request answers false and changes nothing while a command is
  // pending, or when a name does not fit its buffer.
  bool CreateIconDir(const char* name, const sceMcIconSys* icon);
  bool GetDir(const unsigned char* name, std::uint32_t maxent, sceMcTblGetDir* table);
  bool Open(const unsigned char* name, int mode);
  bool Seek(int offset, int origin);
  bool Read(void* buffer, int size);
  bool Write(const void* buffer, int size);
  bool Close();
  // Closes the open file without keeping what was written through it; for
  // an operation that failed half-way.
  bool Abandon();
  bool CopyFromCD(const char* mcName, const char* discName, std::uint32_t size);
  bool GetInfo();
  bool Delete(const char* name);
  // Gives a file another name in its folder (the card library's file-info
  // change); the new name must be free.
  bool Rename(const char* from, const char* to);

  bool IsBusy() const { return m_nComKind != NONE; }
  bool IsOpen() const { return m_bOpen != 0; }
  ERROR GetError() const { return m_nError; }
  int GetType() const { return m_nType; }
  int GetResult() const { return m_nResult; }
  // For a command that failed: where and why, in words, e.g.
  // "out/card0/BIKVDN-40917/BIKVDN-40917: the card is full: ..."; empty
  // after one that succeeded.
  const std::string& GetFailure() const { return m_failure; }
  // Where a card path is, for messages ("DIR/PATH" on a host card).
  std::string Where(const char* path) const {
    return m_lpCard != nullptr ? m_lpCard->Where(path) : std::string(path != nullptr ? path : "");
  }
  // True once the card this queue held is gone for the rest of the run
  // (taken out, or no longer writable; platform::Card::Gone).
  bool IsGone() const { return m_lpCard != nullptr && !m_lpCard->Gone().empty(); }
  // "DIR: why the card is gone", the first time it is asked after the card
  // went; empty after that and while the card is there, so that the run
  // says it once.
  std::string TakeGoneNotice();
  // Kilobytes free on the card at the last GETINFO.
  int GetFree() const { return m_nFree; }
  int GetPort() const { return m_nPort; }
  int GetSlot() const { return m_nSlot; }

  // Carries out the pending command; nothing when idle.
  void Execute();
  // Ends the pending command without carrying it out, as the card library
  // answers when it could not run a command (ERROR_NOEXEC). The host card
  // never does; tests stand in for a card that does.
  void EndUnexecuted();

 private:
  bool CopyName(char* dst, const char* src);
  void Finish(int result);
  static ERROR ErrorOf(int result);

  int m_nPort;
  int m_nSlot;
  COMKIND m_nComKind = NONE;
  std::uint8_t m_bOpen = 0;
  int m_nResult = 0;
  int m_nType = 0;
  int m_nFree = 0;
  ERROR m_nError = ERROR_NONE;
  int m_fd = -1;
  int m_nStep = 0;
  std::uint16_t m_nRetryCount = 0;
  char m_pFileName[kNameSize] = {};
  char m_pHostFileName[kNameSize] = {};
  std::uint32_t m_nCopySize = 0;
  int m_nFileSize = 0;
  void* m_pFileBuff = nullptr;
  const void* m_pWriteBuff = nullptr;
  int m_nFileOffset = 0;
  int m_nFileMode = 0;
  std::uint32_t m_nFileMaxent = 0;
  sceMcTblGetDir* m_pFileTable = nullptr;
  sceMcIconSys m_icon = {};
  bool m_bHasIcon = false;
  bool m_bAbandon = false;
  bool m_bGoneTold = false;
  std::string m_failure;
  platform::Card* m_lpCard;
};
