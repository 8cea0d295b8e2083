/*
 * Pairs one CdvdFile with a heap handle, releasing both in Close.
 */
#include "system/sysfile.h"

SysFile* SysFile::Open(const char* name) {
  CdvdFile* file = CdvdFile::Open(name, BM_NONBLOCK, 0, 1, 0);
  if (file == nullptr) return nullptr;
  return new SysFile(file);
}

bool SysFile::Close(SysFile* file) {
  if (file == nullptr) return false;
  // When Close fails, Cancel must run before the handle is deleted.
  if (!CdvdFile::Close(file->m_lpCdvdFile)) CdvdFile::Cancel(file->m_lpCdvdFile);
  delete file;
  return true;
}
