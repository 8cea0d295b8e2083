#pragma once
// A drive with a disc in it, the file pools ready and the drive lock free,
// for the tests of the file layer, the archive and the chunk loaders.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/binderwriter.h"
#include "lib/chunkwriter.h"
#include "lib/sampledisc.h"
#include "platform/disc/disc.h"
#include "platform/kernel.h"
#include "system/cdvd.h"
#include "system/cdvdfile.h"
#include "system/filebinder.h"
#include "system/filebindermanager.h"
#include "system/hostfile.h"
#include "system/semaphore.h"

namespace testing_support {

// printf into a string (building names with operator+ trips a false
// -Wrestrict in gcc 12).
inline std::string Format(const char* fmt, long long n) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, n);
  return buf;
}

inline tools::Bytes Pattern(std::size_t n, uint8_t seed) {
  tools::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 11));
  return b;
}

class DiscFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kFirstLsn = 24;

  void SetUp() override {
    platform::Kernel::Reset();
    Cdvd::ResetCDVDSemaphore();
    platform::Disc::Instance().Reset();
    FileBinderManager::Instance()->Finalize();
    FileBinder::InitResource();
    CdvdFile::InitResource();
    HostFile::InitResource();
  }

  void TearDown() override {
    CdvdFile::CloseAll();
    FileBinderManager::Instance()->Finalize();
    platform::Disc::Instance().Reset();
  }

  // Puts `files` on a disc, one after the other from sector 24, and starts
  // the drive. Returns each file's first sector.
  std::vector<uint32_t> InsertDisc(const std::vector<tools::DiscFile>& files) {
    auto img = std::make_unique<platform::MemoryDiscImage>();
    std::vector<uint32_t> lsns;
    uint32_t lsn = kFirstLsn;
    for (const auto& f : files) {
      std::string error;
      EXPECT_TRUE(img->AddFile(f.path, lsn, f.data, &error)) << error;
      lsns.push_back(lsn);
      lsn += tools::SectorsFor(f.data.size()) + 1;  // a gap sector between files
    }
    platform::Disc::Instance().Insert(std::move(img));
    Cdvd::Init();
    platform::Disc::Instance().SetLatency(1, 64);
    return lsns;
  }

  // A disc holding the archive "\PIKRA\DAVI.FBD" with `archived`, plus
  // `others`; mounts the archive. Returns the archive's first sector.
  uint32_t InsertDiscWithArchive(const std::vector<tools::BinderFile>& archived,
                                 std::vector<tools::DiscFile> others = {}) {
    others.insert(others.begin(), tools::DiscFile{"\\PIKRA\\DAVI.FBD", tools::WriteBinder(archived)});
    uint32_t lsn = InsertDisc(others)[0];
    char message[256] = "";
    EXPECT_TRUE(FileBinderManager::Instance()->Initialize(message, sizeof message)) << message;
    platform::Disc::Instance().ClearLog();
    return lsn;
  }

  // Steps the file layer until `done` or `maxSteps`; the steps taken, or -1.
  static int DriveUntil(const std::function<bool()>& done, int maxSteps = 100000) {
    for (int i = 0; i < maxSteps; ++i) {
      if (done()) return i;
      CdvdFile::Drive();
    }
    return done() ? maxSteps : -1;
  }

  // Whether nobody holds the drive lock (it is taken and given back).
  static bool DriveLockFree() {
    Semaphore* s = Cdvd::InstanceCDVDSemaphore();
    if (!s->Lock(false)) return false;
    s->Unlock();
    return true;
  }
};

}  // namespace testing_support
