#pragma once
// The pools of the disc layer, apart from the engine heap so they survive it
// being emptied between stages: one for the open files and their list
// nodes, one for the file binder. Their sizes come from the objects they
// hold (object sizes differ between 32- and 64-bit builds): the file pool
// holds CdvdFile::kMaxOpenFiles files with their nodes, the binder pool
// exactly one binder.
#include "system/cdvdfile.h"
#include "system/cdvdlist.h"
#include "system/filebinder.h"
#include "system/templatelib/freestore.h"

// A list node has the same size whatever pool it comes from.
constexpr uint32_t kCdvdListNodeUnits =
    FreeStoreUnits(sizeof(orvane::cdvdlist<CdvdFile*, FreeStore<0, 16, 1>>::Node));
constexpr uint32_t kCdvdFileUnits = FreeStoreUnits(sizeof(CdvdFile));
constexpr uint32_t kCdvdFilePoolUnits = CdvdFile::kMaxOpenFiles * (kCdvdFileUnits + kCdvdListNodeUnits);
constexpr uint32_t kFileBinderPoolUnits = FreeStoreUnits(sizeof(FileBinder));

using CdvdFileFreeStore = FreeStore<0, 16, kCdvdFilePoolUnits>;
using FileBinderFreeStore = FreeStore<2, 16, kFileBinderPoolUnits>;
// The open-file list; its nodes come from the file pool.
using CdvdFileList = orvane::cdvdlist<CdvdFile*, CdvdFileFreeStore>;

CdvdFileFreeStore* GetCdvdFileFreeStore();
FileBinderFreeStore* GetFileBinderFreeStore();
