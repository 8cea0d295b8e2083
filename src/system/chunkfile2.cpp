#include "system/chunkfile2.h"

#include "system/sysfile.h"

ChunkFile2* ChunkFile2::Create(const char* name, READMODE mode) { return new ChunkFile2(name, mode); }

bool ChunkFile2::Destroy(ChunkFile2* file) {
  delete file;
  return true;
}

void ChunkFile2::Update() {
  switch (m_nState) {
    case STATE_STOP:
    case STATE_READ_END:
    case STATE_ERROR:
      return;
    case STATE_OPEN:
      Open(true);
      if (m_nState != STATE_OPENING) return;
      [[fallthrough]];
    case STATE_OPENING:
      if (m_lpSysFile->IsError()) {
        m_nDiscError = m_lpSysFile->GetError();
        Fail(ERROR_DISC);
        return;
      }
      if (!m_lpSysFile->IsOpenEnd()) return;
      m_nFileSize = m_lpSysFile->GetFileSize();
      m_nImageSize = m_lpSysFile->GetByteSize();
      if (SetupBuffer()) m_nState = STATE_READ;
      return;
    case STATE_READ:
      StartRead();
      [[fallthrough]];
    case STATE_READING:
      if (m_lpSysFile->IsError()) {
        m_nDiscError = m_lpSysFile->GetError();
        Fail(ERROR_DISC);
        return;
      }
      if (!m_lpSysFile->IsReadEnd()) return;
      // This loader parses before it lets the file go.
      Parse();
      CloseFile();
      return;
  }
}
