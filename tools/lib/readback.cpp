/*
 * Verifies a written disc image by reading files back and comparing bytes. One check asks the
 * opened image for each path; the other inserts the image in the shared drive, starts the file
 * layer and the binder, and reads by name through SysFile. There ReadThroughFileLayer calls
 * CdvdFile::Drive repeatedly until the open, and then the read, ends or fails. Both checks stop at
 * the first failure.
 */
#include "lib/readback.h"

#include "platform/disc/disc.h"
#include "platform/disc/discimage.h"
#include "system/cdvd.h"
#include "system/cdvdfile.h"
#include "system/chunk.h"
#include "system/filebinder.h"
#include "system/filebindermanager.h"
#include "system/sysfile.h"

namespace tools {

bool ReadBackImage(const std::string& image, const std::vector<DiscFile>& files, std::string* error) {
  std::unique_ptr<platform::DiscImage> disc = platform::OpenDiscImage(image, error);
  if (!disc) return false;
  for (const DiscFile& f : files) {
    Bytes got;
    if (!disc->ReadFile(f.path, &got)) {
      if (error) *error = f.path + " cannot be read back from " + image;
      return false;
    }
    if (got != f.data) {
      if (error) *error = f.path + " reads back different bytes (" + std::to_string(got.size()) + " against " +
                          std::to_string(f.data.size()) + " written)";
      return false;
    }
  }
  return true;
}

namespace {

constexpr int kMaxSteps = 1000000;

// Opens and reads one file through SysFile, stepping the file layer.
bool ReadThroughFileLayer(const std::string& name, Bytes* out, std::string* error) {
  SysFile* f = SysFile::Open(name.c_str());
  if (f == nullptr) {
    *error = name + ": the file layer refused to open it";
    return false;
  }
  // One count covers both the open and the read, so a file that never finishes ends as a failure
  // after at most kMaxSteps instead of hanging the tool.
  int steps = 0;
  while (!f->IsOpenEnd() && !f->IsError() && ++steps < kMaxSteps) CdvdFile::Drive();
  Bytes buf;
  if (f->IsOpenEnd()) {
    buf.assign(f->GetFileSize(), 0);
    f->Read(buf.data());
    while (!f->IsReadEnd() && !f->IsError() && ++steps < kMaxSteps) CdvdFile::Drive();
  }
  bool ok = f->IsReadEnd();
  if (!ok) *error = name + ": the file layer failed (error " + std::to_string(int(f->GetError())) + ")";
  // The byte count and the error above are taken while the handle is still open; Close comes next
  // on success and failure alike.
  uint32_t size = ok ? f->GetByteSize() : 0;
  SysFile::Close(f);
  if (!ok) return false;
  buf.resize(size);
  *out = std::move(buf);
  return true;
}

}  // namespace

bool ReadBackThroughEngine(const std::string& image, const std::vector<DiscFile>& files,
                           const std::vector<BinderFile>& archived, std::string* error) {
  std::string dummy;
  // From here on the pointer is written without a check, here and in ReadThroughFileLayer, so a
  // null one is replaced.
  if (error == nullptr) error = &dummy;
  std::unique_ptr<platform::DiscImage> disc = platform::OpenDiscImage(image, error);
  if (!disc) return false;
  platform::Disc& drive = platform::Disc::Instance();
  drive.Reset();
  drive.Insert(std::move(disc));
  Cdvd::Init();
  // The drive lock may belong to a kernel that was reset since it was made
  // (tests reset the kernel between cases): take a fresh one.
  Cdvd::ResetCDVDSemaphore();
  FileBinder::InitResource();
  CdvdFile::InitResource();
  bool ok = true;
  char message[256] = "";
  if (!FileBinderManager::Instance()->Initialize(message, sizeof message)) {
    *error = message;
    ok = false;
  }
  for (std::size_t i = 0; ok && i < files.size(); ++i) {
    Bytes got;
    // Disc files are asked for with the ISO 9660 version suffix; archived files below go by their
    // bare names.
    std::string name = files[i].path + ";1";
    if (!ReadThroughFileLayer(name, &got, error)) {
      ok = false;
    } else if (got != files[i].data) {
      *error = name + ": the file layer reads different bytes";
      ok = false;
    }
  }
  for (std::size_t i = 0; ok && i < archived.size(); ++i) {
    const BinderFile& f = archived[i];
    uint32_t lsn = 0, size = 0;
    Bytes got;
    if (!FileBinderManager::Instance()->Find(f.name.c_str(), &lsn, &size)) {
      *error = f.name + ": not in the archive's directory";
      ok = false;
    } else if (!ReadThroughFileLayer(f.name, &got, error)) {
      ok = false;
    } else if (got != f.data) {
      *error = f.name + ": the file layer reads different bytes from the archive";
      // The length test keeps the subtraction from wrapping on short names and skips a name that
      // is only the suffix: "A.CHK" has 5 characters and compares from position 1.
      ok = false;
    } else if (f.name.size() > 4 && f.name.compare(f.name.size() - 4, 4, ".CHK") == 0) {
      Chunk::WalkResult r = Chunk::Walk(got.data(), static_cast<uint32_t>(got.size()), nullptr, nullptr);
      if (r.error != CE_NONE) {
        Chunk::DescribeError(r, got.data(), static_cast<uint32_t>(got.size()), message, sizeof message);
        *error = f.name + ": " + message;
        ok = false;
      }
    }
  }
  // Failures after the disc is inserted clear ok instead of returning, so this teardown runs for
  // them too. The only early return comes before the drive is touched.
  CdvdFile::CloseAll();
  FileBinderManager::Instance()->Finalize();
  Cdvd::Exit();
  drive.Reset();
  return ok;
}

}  // namespace tools
