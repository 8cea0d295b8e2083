#pragma once
// A file on the host machine. No host file is ever opened; only its pool is
// set up and cleared with the other disc resources.
#include <cstdint>

enum FILE_STATE : uint8_t { FS_CLOSED = 0, FS_OPEN_END = 1, FS_READ_END = 2 };

class HostFile {
 public:
  static void InitResource();
  static void ClearResource();

 public:
  FILE_STATE m_fileState = FS_CLOSED;
  int m_nFileDesc = -1;
  uint32_t m_nFileSize = 0;
  uint32_t m_nReadSize = 0;
  uint8_t* m_lpbyData = nullptr;
};
