#pragma once
// The game's file handle: a thin wrapper over one CdvdFile, made on the
// engine heap. The host-file side is never used.
#include <cstdint>

#include "system/cdvdfile.h"
#include "system/heap.h"

class HostFile;

class SysFile : public HeapObject {
 public:
  // Opens `name` non-blocking (try count 0, spindle control 1, data pattern
  // 0). Null when the file layer refuses the name (too long, pool full).
  static SysFile* Open(const char* name);

  bool IsOpenEnd() const { return m_lpCdvdFile->IsOpenEnd(); }
  bool Read(uint8_t* buffer) { return m_lpCdvdFile->Read(buffer); }
  bool IsReadEnd() const { return m_lpCdvdFile->IsReadEnd(); }
  bool IsError() const { return m_lpCdvdFile->IsError(); }
  CDVDFILE_ERROR GetError() const { return m_lpCdvdFile->GetError(); }
  bool EnableInterleaveMode(bool bEnable, uint32_t nNumSector) {
    return m_lpCdvdFile->EnableInterleaveMode(bEnable, nNumSector);
  }
  // The size rounded up to whole sectors: what a read writes.
  uint32_t GetFileSize() const { return m_lpCdvdFile->GetReadBlockSize(); }
  // The exact byte size.
  uint32_t GetByteSize() const { return m_lpCdvdFile->GetSize(); }
  CdvdFile* GetCdvdFile() const { return m_lpCdvdFile; }
  // Always null: no host file is ever opened.
  HostFile* GetHostFile() const { return m_lpHostFile; }

  // Closes the file and destroys the handle. A read still under way is
  // stopped first, so its buffer is never written after this returns; the
  // result is true whenever the handle was closed (false only for null).
  static bool Close(SysFile* file);

  virtual ~SysFile() = default;
  SysFile(const SysFile&) = delete;
  SysFile& operator=(const SysFile&) = delete;

 private:
  explicit SysFile(CdvdFile* file) : m_lpCdvdFile(file) {}

  HostFile* m_lpHostFile = nullptr;
  CdvdFile* m_lpCdvdFile;
};
