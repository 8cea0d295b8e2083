#pragma once
// What a disc holds: a run of 2,048-byte sectors and a table of the files
// that live in them. The drive (disc.h) serves the engine from one of these;
// the back ends are an ISO 9660 image read with libiso9660 (the real disc)
// and an in-memory image, usually loaded from a host directory with a
// manifest, for unit tests.
//
// Disc paths are kept in the drive's own form: a leading backslash,
// backslash-separated upper-case components and the ";1" version suffix on
// files, e.g. "\PIKRA\DAVI.FBD;1". NormalizeDiscPath turns what callers pass
// (with a "cdrom0:" prefix, forward slashes, or without the version) into
// that form.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DiscImage {
 public:
  static constexpr uint32_t kSectorSize = 2048;

  struct Entry {
    std::string path;   // normalised disc path; directories have no version
    uint32_t lsn = 0;   // first sector
    uint32_t size = 0;  // bytes (directories: the size of their record area)
    bool directory = false;
  };

  virtual ~DiscImage() = default;

  // Total sectors of the disc.
  virtual uint32_t NumSectors() const = 0;
  // Copies `count` whole sectors from `lsn` to `out`. False when the range
  // leaves the disc or the medium cannot be read; `out` may then be partly
  // written.
  virtual bool ReadSectors(uint32_t lsn, uint32_t count, uint8_t* out) = 0;

  // Every file and directory, in disc order (by first sector, then path).
  const std::vector<Entry>& Entries() const { return m_entries; }
  // The entry of a normalised path, or null.
  const Entry* Find(std::string_view normalisedPath) const;
  // A file's whole contents (exact byte size). False when absent or unreadable.
  bool ReadFile(std::string_view path, std::vector<uint8_t>* out);

  // The disc type the drive reports for this medium (Disc::kType*).
  int MediaType() const { return m_mediaType; }
  void SetMediaType(int type) { m_mediaType = type; }

  // Where the image came from, for messages.
  const std::string& Origin() const { return m_origin; }

 protected:
  // Adds an entry; false (with *error set) when the path is malformed, a
  // duplicate, or the extent leaves the disc.
  bool AddEntry(Entry entry, std::string* error);
  // Sorts the table into disc order once every entry is in.
  void FinishEntries();
  void SetOrigin(std::string origin) { m_origin = std::move(origin); }

 private:
  std::vector<Entry> m_entries;
  int m_mediaType = 0x14;
  std::string m_origin;
};

// An image held in memory: files are placed on sectors given by the caller.
// Unused sectors read as zeros.
class MemoryDiscImage : public DiscImage {
 public:
  explicit MemoryDiscImage(std::string origin = "memory image");
  // Places `data` at `lsn`. False (with *error) when the path is malformed or
  // taken, or the extent overlaps another file.
  bool AddFile(std::string_view path, uint32_t lsn, std::vector<uint8_t> data,
               std::string* error = nullptr);
  // Grows the disc to at least `sectors` (the default size ends right after
  // the last file).
  void SetNumSectors(uint32_t sectors);
  uint32_t NumSectors() const override;
  bool ReadSectors(uint32_t lsn, uint32_t count, uint8_t* out) override;

 private:
  struct Extent {
    uint32_t lsn;
    uint32_t sectors;
    std::vector<uint8_t> data;
  };
  std::vector<Extent> m_extents;
  uint32_t m_numSectors = 0;
};

// Normalises a disc path (see above): strips a "cdrom0:" prefix, turns '/'
// into '\', adds the leading backslash and, on the last component, the ";1"
// version when it has none. Case is kept: the disc's names are compared
// exactly. Returns false for an empty path or component, a control
// character, a ';' anywhere but before the final version, or a result longer
// than 255 characters.
bool NormalizeDiscPath(std::string_view in, std::string* out);

// Opens an ISO 9660 image file. Null with *error set when the file cannot be
// read, is not an ISO 9660 image, or its directory tree is malformed (an
// extent past the end of the image, a loop, an absurd depth).
std::unique_ptr<DiscImage> OpenIsoImage(const std::string& path, std::string* error);

// Loads a host directory described by the manifest file "MANIFEST" inside it.
// Each non-empty line that does not start with '#' is one of:
//   file <lsn> <disc path> <host file relative to the directory>
//   sectors <n>                (optional: the disc's total sector count)
//   type <cd|dvd|none>         (optional: the media type the drive reports)
// Null with *error set (naming the line) when the manifest is malformed, a
// host file is missing, or two files overlap.
std::unique_ptr<DiscImage> OpenHostDirImage(const std::string& dir, std::string* error);

// Why `path` is no image at all, as "PATH: reason": `statErrno` when stat
// failed ("no such image file" for a missing one), else what the file is
// instead of a regular file or directory ("a FIFO", "a character device",
// ...), from its `mode`.
std::string NoImageReason(const std::string& path, int statErrno, unsigned mode);

// Opens an image by its kind: a directory is a host directory, a regular
// file an ISO 9660 file; anything else (a FIFO, a device) is refused by
// NoImageReason.
std::unique_ptr<DiscImage> OpenDiscImage(const std::string& path, std::string* error);

}  // namespace platform
