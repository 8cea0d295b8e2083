// The real disc: an ISO 9660 image file read with libiso9660. The directory
// tree is walked once when the image is opened and kept as the entry table,
// so a search never touches the image again. Sector data does not go
// through the library: it is read with pread from the image file straight
// into the caller's buffer, with no stream buffer and no second copy.
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/disc/discimage.h"

namespace platform {
namespace {

constexpr int kMaxDirDepth = 8;

// libcdio reports oddities of an image on stderr; we keep the last one
// instead and add it to our own message when opening fails.
std::string& LibraryMessage() {
  static std::string message;
  return message;
}

void KeepLibraryMessage(cdio_log_level_t level, const char* message) {
  if (level >= CDIO_LOG_WARN && message != nullptr) LibraryMessage() = message;
}

struct QuietLibrary {
  cdio_log_handler_t previous;
  QuietLibrary() : previous(cdio_log_set_handler(KeepLibraryMessage)) { LibraryMessage().clear(); }
  ~QuietLibrary() { cdio_log_set_handler(previous); }
  QuietLibrary(const QuietLibrary&) = delete;
  QuietLibrary& operator=(const QuietLibrary&) = delete;
  std::string Detail() const { return LibraryMessage().empty() ? "" : " [" + LibraryMessage() + "]"; }
};
constexpr std::size_t kMaxEntries = 65536;

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

class IsoImage : public DiscImage {
 public:
  IsoImage(iso9660_t* iso, int fd, uint32_t sectors, std::string origin)
      : m_iso(iso), m_fd(fd), m_sectors(sectors) {
    SetOrigin(std::move(origin));
  }
  ~IsoImage() override {
    iso9660_close(m_iso);
    ::close(m_fd);
  }
  IsoImage(const IsoImage&) = delete;
  IsoImage& operator=(const IsoImage&) = delete;

  uint32_t NumSectors() const override { return m_sectors; }

  bool ReadSectors(uint32_t lsn, uint32_t count, uint8_t* out) override {
    if (lsn > m_sectors || count > m_sectors - lsn) return false;
    if (count == 0) return true;
    // The volume was checked to lie inside the file when it was opened, but
    // the file may have shrunk since: a short read is a failed read.
    std::size_t want = static_cast<std::size_t>(count) * kSectorSize;
    auto offset = static_cast<off_t>(lsn) * static_cast<off_t>(kSectorSize);
    std::size_t done = 0;
    while (done < want) {
      ssize_t got = ::pread(m_fd, out + done, want - done, offset + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }

  // The root directory's extent, from the primary volume descriptor's own
  // record (sector 16, offset 156).
  bool RootExtent(uint32_t* lsn, uint32_t* size, std::string* error) {
    uint8_t pvd[kSectorSize];
    if (!ReadSectors(16, 1, pvd)) {
      *error = "cannot read the primary volume descriptor";
      return false;
    }
    *lsn = Le32(pvd + 156 + 2);
    *size = Le32(pvd + 156 + 10);
    return true;
  }

  // Checks the records of the directory at `lsn` (`size` bytes) as they
  // stand on the image, before the library reads them: the library takes a
  // zeroed or garbled sector for an empty directory, which would make a
  // damaged disc look whole. Every record must be whole within its sector
  // (records never span sectors; a zero length ends a sector), the first two
  // must be "." (this very extent) and ".." (the parent's), and every
  // extent must lie inside the volume.
  bool CheckDirectory(uint32_t lsn, uint32_t size, uint32_t parentLsn, const std::string& discDir,
                      std::string* error) {
    const std::string name = discDir.empty() ? std::string("\\") : discDir;
    const auto damaged = [&](uint32_t sector, const std::string& why) {
      *error = "directory " + name + " is damaged at sector " + std::to_string(sector) + ": " + why;
      return false;
    };
    const uint32_t sectors = static_cast<uint32_t>((uint64_t{size} + kSectorSize - 1) / kSectorSize);
    if (sectors == 0) return damaged(lsn, "its record gives it no bytes");
    if (lsn >= m_sectors || sectors > m_sectors - lsn) {
      return damaged(lsn, std::to_string(sectors) + " sectors run past the end of the volume (" +
                              std::to_string(m_sectors) + " sectors)");
    }
    std::vector<uint8_t> bytes(std::size_t{sectors} * kSectorSize);
    if (!ReadSectors(lsn, sectors, bytes.data())) return damaged(lsn, "cannot be read");
    int index = 0;
    for (uint32_t s = 0; s < sectors; ++s) {
      const uint8_t* sec = bytes.data() + std::size_t{s} * kSectorSize;
      const uint32_t at = lsn + s;
      const uint32_t limit = s + 1 < sectors ? kSectorSize : size - s * kSectorSize;
      uint32_t pos = 0;
      while (pos < limit) {
        const uint32_t len = sec[pos];
        if (len == 0) break;  // the rest of the sector is padding
        if (len < 34 || pos + len > kSectorSize) {
          return damaged(at, "a record of " + std::to_string(len) + " bytes at offset " + std::to_string(pos) +
                                 (len < 34 ? ", shorter than a record" : ", past the end of the sector"));
        }
        const uint32_t nameLen = sec[pos + 32];
        if (nameLen == 0 || 33 + nameLen > len) {
          return damaged(at, "the record at offset " + std::to_string(pos) + " has a name of " +
                                 std::to_string(nameLen) + " bytes in " + std::to_string(len));
        }
        const uint32_t extent = Le32(sec + pos + 2);
        const uint32_t dataLen = Le32(sec + pos + 10);
        const uint64_t extentSectors = (uint64_t{dataLen} + kSectorSize - 1) / kSectorSize;
        if (extent > m_sectors || extentSectors > m_sectors - extent) {
          return damaged(at, "the record at offset " + std::to_string(pos) + " points past the end of the volume");
        }
        if (index == 0 && (nameLen != 1 || sec[pos + 33] != 0 || extent != lsn)) {
          return damaged(at, "its first record is not \".\" pointing at the directory itself");
        }
        if (index == 1 && (nameLen != 1 || sec[pos + 33] != 1 || extent != parentLsn)) {
          return damaged(at, "its second record is not \"..\" pointing at its parent (sector " +
                                 std::to_string(parentLsn) + ")");
        }
        ++index;
        pos += len;
      }
      if (s == 0 && index == 0) {
        bool zero = true;
        for (uint32_t k = 0; k < kSectorSize && zero; ++k) zero = sec[k] == 0;
        return damaged(at, zero ? "the sector is zeroed (no \".\" record)" : "no \".\" record");
      }
    }
    if (index < 2) return damaged(lsn, "no \"..\" record");
    return true;
  }

  // Walks the tree below `dir` (an ISO path with '/' separators), whose
  // records are at `lsn` (`size` bytes) under the parent at `parentLsn`.
  bool Walk(const std::string& isoDir, const std::string& discDir, int depth, uint32_t lsn, uint32_t size,
            uint32_t parentLsn, std::string* error) {
    if (depth > kMaxDirDepth) {
      *error = "directory tree deeper than " + std::to_string(kMaxDirDepth) + " levels at " + discDir;
      return false;
    }
    if (!CheckDirectory(lsn, size, parentLsn, discDir, error)) return false;
    CdioList_t* list = iso9660_ifs_readdir(m_iso, isoDir.c_str());
    if (list == nullptr) {
      *error = "cannot read directory " + (discDir.empty() ? std::string("\\") : discDir);
      return false;
    }
    struct Child {
      std::string name;
      uint32_t lsn, size;
      bool dir;
    };
    std::vector<Child> children;
    for (CdioListNode_t* n = _cdio_list_begin(list); n != nullptr; n = _cdio_list_node_next(n)) {
      auto* st = static_cast<iso9660_stat_t*>(_cdio_list_node_data(n));
      if (st == nullptr) continue;
      std::string name = st->filename;
      if (name == "." || name == ".." || name.empty()) continue;
      children.push_back(Child{name, static_cast<uint32_t>(st->lsn), st->size, st->type == iso9660_stat_s::_STAT_DIR});
    }
    iso9660_filelist_free(list);

    for (const Child& c : children) {
      if (Entries().size() >= kMaxEntries) {
        *error = "more than " + std::to_string(kMaxEntries) + " entries";
        return false;
      }
      Entry e;
      e.path = discDir + "\\" + c.name;
      e.lsn = c.lsn;
      e.size = c.size;
      e.directory = c.dir;
      if (!c.dir) {
        std::string norm;
        if (!NormalizeDiscPath(e.path, &norm)) {
          *error = "malformed file name \"" + e.path + "\"";
          return false;
        }
        e.path = norm;
      }
      if (!AddEntry(e, error)) return false;
      if (c.dir) {
        // A directory that points back at one we are inside is a loop.
        for (uint32_t seen : m_dirStack) {
          if (seen == c.lsn) {
            *error = "directory " + e.path + " loops back to an enclosing directory";
            return false;
          }
        }
        m_dirStack.push_back(c.lsn);
        bool ok = Walk(isoDir + c.name + "/", e.path, depth + 1, c.lsn, c.size, lsn, error);
        m_dirStack.pop_back();
        if (!ok) return false;
      }
    }
    return true;
  }

  void Done() { FinishEntries(); }

 private:
  iso9660_t* m_iso;
  int m_fd;
  uint32_t m_sectors;
  std::vector<uint32_t> m_dirStack;
};

}  // namespace

std::unique_ptr<DiscImage> OpenIsoImage(const std::string& path, std::string* error) {
  std::string dummy;
  if (error == nullptr) error = &dummy;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    *error = NoImageReason(path, errno, 0);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = NoImageReason(path, 0, st.st_mode);
    return nullptr;
  }
  uint64_t fileSectors = static_cast<uint64_t>(st.st_size) / DiscImage::kSectorSize;
  if (fileSectors < 17) {
    *error = path + ": too short for an ISO 9660 image (" + std::to_string(st.st_size) + " bytes)";
    return nullptr;
  }
  QuietLibrary quiet;
  iso9660_t* iso = iso9660_open(path.c_str());
  if (iso == nullptr) {
    *error = path + ": not an ISO 9660 image (no primary volume descriptor)" + quiet.Detail();
    return nullptr;
  }
  // The volume's own size must not promise more than the file holds.
  iso9660_pvd_t pvd;
  std::memset(&pvd, 0, sizeof pvd);
  if (!iso9660_ifs_read_pvd(iso, &pvd)) {
    iso9660_close(iso);
    *error = path + ": unreadable primary volume descriptor" + quiet.Detail();
    return nullptr;
  }
  // The field is unsigned: a volume of 2^31 sectors or more is a size to
  // report as it stands, not a negative one.
  const uint32_t space = static_cast<uint32_t>(iso9660_get_pvd_space_size(&pvd));
  if (space == 0 || uint64_t{space} > fileSectors) {
    iso9660_close(iso);
    *error = path + ": the volume claims " + std::to_string(space) + " sectors but the file holds " +
             std::to_string(fileSectors);
    return nullptr;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    iso9660_close(iso);
    *error = path + ": cannot open the image for reading: " + std::strerror(errno);
    return nullptr;
  }
  auto image = std::make_unique<IsoImage>(iso, fd, static_cast<uint32_t>(space), path);
  std::string why;
  uint32_t rootLsn = 0, rootSize = 0;
  if (!image->RootExtent(&rootLsn, &rootSize, &why) || !image->Walk("/", "", 0, rootLsn, rootSize, rootLsn, &why)) {
    *error = path + ": " + why + quiet.Detail();
    return nullptr;
  }
  image->Done();
  return image;
}

}  // namespace platform
