/*
 * Loads the directories of the listed archives through a small state machine, then answers name
 * lookups from them. Initialize runs the machine to its end and calls Drive after each step, which
 * sends one binder's pending open or read command. Find answers only in the final state, and
 * Finalize puts everything back to the first state, which is also how a failed start is undone.
 */
#include "system/filebindermanager.h"

#include <cstdio>

#include "platform/fatal.h"
#include "system/filebinder.h"

const char* const g_lpszBindFiles[1] = {"\\PIKRA\\DAVI.FBD;1"};

namespace {
// Every wait inside the machines is bounded; this only guards against a
// machine that stops moving without failing.
constexpr uint32_t kMaxInitializeSteps = 1000000;
}  // namespace

FileBinderManager* FileBinderManager::Instance() {
  static FileBinderManager manager;
  return &manager;
}

bool FileBinderManager::Initialize() {
  char message[256];
  if (!Initialize(message, sizeof message)) platform::Fatal("%s", message);
  return true;
}

bool FileBinderManager::Initialize(char* message, std::size_t messageSize) {
  // Once the final state is reached a repeat call does nothing. After a failure Finalize has reset
  // the state, so a new call starts over.
  if (IsInitialized()) return true;
  const uint32_t numBindFiles = sizeof g_lpszBindFiles / sizeof g_lpszBindFiles[0];
  FileBinder* failed = nullptr;
  const char* failedName = "";
  char why[200] = "";
  uint32_t steps = 0;
  m_fileBinderInitState = FIS_SETPARAM;
  // A break inside the switch leaves only the switch, so a failure ends the loop through failed or
  // a filled why.
  while (m_fileBinderInitState != FIS_SETUPFILEINFO_END && failed == nullptr && why[0] == 0) {
    if (++steps > kMaxInitializeSteps) {
      std::snprintf(why, sizeof why, "reading the directory did not finish");
      break;
    }
    const uint32_t n = m_nInitializingFileBinderNo;
    switch (m_fileBinderInitState) {
      case FIS_SETPARAM:
        m_nNumFileBinder = numBindFiles < kMaxFileBinder ? numBindFiles : kMaxFileBinder;
        m_nInitializingFileBinderNo = 0;
        m_fileBinderInitState = FIS_OPEN;
        break;
      case FIS_OPEN:
        m_lpFileBinderArray[n] = FileBinder::Open(g_lpszBindFiles[n], BM_NONBLOCK, 0, 1, 0);
        // The null entry stays in the array for the Drive call that still follows; Drive skips it.
        if (m_lpFileBinderArray[n] == nullptr) {
          failedName = g_lpszBindFiles[n];
          std::snprintf(why, sizeof why, "no room for the archive's binder");
          break;
        }
        m_fileBinderInitState = FIS_OPEN_END;
        break;
      case FIS_OPEN_END:
        // With neither an error nor a finished open the state stays as it is, and the same check
        // repeats after the next Drive.
        if (m_lpFileBinderArray[n]->IsError()) {
          failed = m_lpFileBinderArray[n];
        } else if (m_lpFileBinderArray[n]->IsOpenEnd()) {
          m_lpFileBinderArray[n]->UpdateByOpenedFile();
          m_fileBinderInitState = FIS_SETUPFILEINFO;
        }
        break;
      case FIS_SETUPFILEINFO: {
        bool ok = true;
        // A false result means calling again on a later pass; ok is read only once the call
        // returns true.
        if (m_lpFileBinderArray[n]->SetupFileInfo(&ok)) {
          if (ok) {
            m_fileBinderInitState = FIS_NEXTFILEINFO;
          } else {
            failed = m_lpFileBinderArray[n];
          }
        }
        break;
      }
      case FIS_NEXTFILEINFO:
        // With one archive the number goes from 0 to 1, which is not below the count of 1, so the
        // machine ends.
        ++m_nInitializingFileBinderNo;
        m_fileBinderInitState =
            m_nInitializingFileBinderNo < m_nNumFileBinder ? FIS_OPEN : FIS_SETUPFILEINFO_END;
        break;
      case FIS_SETUPFILEINFO_END:
        break;
    }
    Drive();
  }
  if (m_fileBinderInitState == FIS_SETUPFILEINFO_END) return true;

  if (failed != nullptr) {
    // The name and error text come from the binder itself, so they must be taken before Finalize
    // destroys it.
    failedName = failed->GetFileName();
    failed->DescribeError(why, sizeof why);
  }
  if (message != nullptr && messageSize > 0) {
    std::snprintf(message, messageSize, "file-binder archive %s: %s", failedName, why);
  }
  Finalize();
  return false;
}

void FileBinderManager::Drive() {
  for (uint32_t i = 0; i < m_nNumFileBinder; ++i) {
    FileBinder* b = m_lpFileBinderArray[i];
    if (b == nullptr) continue;
    FILEBINDER_STATE s = b->GetState();
    // The range tests rely on the order of the FILEBINDER_STATE values. Returning after one
    // command makes lower entries go first.
    if (s >= FBS_OPEN_READY && s <= FBS_OPENING) {
      b->SendOpenCommand();
      return;
    }
    if (s >= FBS_READ_READY && s <= FBS_READING) {
      b->SendReadCommand();
      return;
    }
  }
}

bool FileBinderManager::Find(const char* name, uint32_t* lsn, uint32_t* size) {
  if (!IsInitialized()) return false;
  for (uint32_t i = 0; i < m_nNumFileBinder; ++i) {
    FileBinder* b = m_lpFileBinderArray[i];
    if (b != nullptr && b->QueryFileName(name, lsn, size)) return true;
  }
  return false;
}

bool FileBinderManager::Finalize() {
  for (uint32_t i = 0; i < kMaxFileBinder; ++i) {
    FileBinder::Destroy(m_lpFileBinderArray[i]);
    m_lpFileBinderArray[i] = nullptr;
  }
  m_nNumFileBinder = 0;
  m_nInitializingFileBinderNo = 0;
  m_fileBinderInitState = FIS_SETPARAM;
  return true;
}
