/*
 * Builds disc images that are addressed by sector and searched by path. OpenDiscImage sends a
 * directory to OpenHostDirImage and other paths to OpenIsoImage. The directory's manifest is read
 * line by line, and each file it lists goes through MemoryDiscImage::AddFile, which places the
 * bytes at a fixed sector and records an entry. AddFile and ReadFile both normalise their paths,
 * so Find can compare exactly; direct callers of Find must normalise first. Failures come back as
 * false or null, with the reason in the optional error string where there is one.
 */
#include "platform/disc/discimage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

// Brings the accepted spellings of a path to one form: "cdrom0:/PIKRA/DAVI.FBD" becomes
// "\PIKRA\DAVI.FBD;1". Letter case is kept, so lookups are case-sensitive. The output is written
// only on success.
bool NormalizeDiscPath(std::string_view in, std::string* out) {
  constexpr std::string_view kDevice = "cdrom0:";
  if (in.substr(0, kDevice.size()) == kDevice) in.remove_prefix(kDevice.size());
  std::string path;
  // Room for the three characters that may be added: a leading backslash and ";1".
  path.reserve(in.size() + 3);
  for (char c : in) path.push_back(c == '/' ? '\\' : c);
  if (path.empty() || path == "\\") return false;
  if (path.front() != '\\') path.insert(path.begin(), '\\');

  // Check the components: non-empty, printable, ';' only as the version.
  std::size_t start = 1;
  while (true) {
    std::size_t end = path.find('\\', start);
    bool last = end == std::string::npos;
    std::string_view comp(path.data() + start, (last ? path.size() : end) - start);
    // Refuses doubled separators and a trailing one, which leaves an empty last component.
    if (comp.empty()) return false;
    for (std::size_t i = 0; i < comp.size(); ++i) {
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
      // refused as control characters.
      auto c = static_cast<unsigned char>(comp[i]);
      if (c < 0x20 || c == 0x7F) return false;
    }
    std::size_t semi = comp.find(';');
    if (semi != std::string_view::npos) {
      // Only the last component may carry a version, and a name must stand before it.
      if (!last || semi == 0) return false;
      std::string_view version = comp.substr(semi + 1);
      // One to five digits. In "A;1;2" the version is "1;2", which fails on the second semicolon.
      if (version.empty() || version.size() > 5) return false;
      for (char c : version) {
        if (c < '0' || c > '9') return false;
      }
    }
    if (last) {
      if (semi == std::string_view::npos) path += ";1";
      break;
    }
    start = end + 1;
  }
  // Measured after the additions, so the leading backslash and the version count towards the 255.
  if (path.size() > 255) return false;
  *out = std::move(path);
  return true;
}

// Directories are skipped even when their path matches. The result points into m_entries, so
// adding or sorting entries can make it stale.
const DiscImage::Entry* DiscImage::Find(std::string_view normalisedPath) const {
  for (const Entry& e : m_entries) {
    if (!e.directory && e.path == normalisedPath) return &e;
  }
  return nullptr;
}

bool DiscImage::ReadFile(std::string_view path, std::vector<uint8_t>* out) {
  std::string norm;
  if (!NormalizeDiscPath(path, &norm)) return false;
  const Entry* e = Find(norm);
  if (e == nullptr) return false;
  // Rounds up to whole sectors, so one byte more than a sector takes two. The sum is 64-bit
  // because a size near 4 GB would wrap in 32 bits.
  uint32_t sectors = static_cast<uint32_t>((uint64_t{e->size} + kSectorSize - 1) / kSectorSize);
  std::vector<uint8_t> buf(std::size_t{sectors} * kSectorSize);
  // An empty file has no sectors to read and succeeds with an empty result.
  if (sectors != 0 && !ReadSectors(e->lsn, sectors, buf.data())) return false;
  // Drops the rest of the last sector, which is not part of the file.
  buf.resize(e->size);
  *out = std::move(buf);
  return true;
}

// Checks an entry against the current disc size and the paths already present; a refused entry
// leaves m_entries unchanged. The size must therefore be set before entries are added.
bool DiscImage::AddEntry(Entry entry, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (entry.path.empty() || entry.path.front() != '\\') {
    return fail("malformed disc path \"" + entry.path + "\"");
  }
  for (const Entry& e : m_entries) {
    if (e.path == entry.path) return fail("two entries named \"" + entry.path + "\"");
  }
  uint64_t sectors = (uint64_t{entry.size} + kSectorSize - 1) / kSectorSize;
  // The first test keeps the subtraction in the second from wrapping below zero.
  if (entry.lsn > NumSectors() || sectors > NumSectors() - entry.lsn) {
    return fail("\"" + entry.path + "\" at sector " + std::to_string(entry.lsn) + " (" +
                std::to_string(entry.size) + " bytes) leaves the disc of " +
                std::to_string(NumSectors()) + " sectors");
  }
  m_entries.push_back(std::move(entry));
  return true;
}

// Orders entries by start sector, then by path, because an empty file can share its start sector
// with another file.
void DiscImage::FinishEntries() {
  std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
    if (a.lsn != b.lsn) return a.lsn < b.lsn;
    return a.path < b.path;
  });
}

// ---------------------------------------------------------------------------

MemoryDiscImage::MemoryDiscImage(std::string origin) { SetOrigin(std::move(origin)); }

// Places one file at a chosen sector, growing the disc if needed. A refused file leaves the
// image's size, entries and extents as they were.
bool MemoryDiscImage::AddFile(std::string_view path, uint32_t lsn, std::vector<uint8_t> data,
                              std::string* error) {
  std::string norm;
  if (!NormalizeDiscPath(path, &norm)) {
    if (error) *error = "malformed disc path \"" + std::string(path) + "\"";
    return false;
  }
  if (data.size() > 0xFFFFFFFFu) {
    if (error) *error = "\"" + norm + "\" is larger than 4 GB";
    return false;
  }
  auto size = static_cast<uint32_t>(data.size());
  uint64_t sectors = (uint64_t{size} + kSectorSize - 1) / kSectorSize;
  // Keeps the end sector within 32 bits, so the narrowing cast of it below loses nothing.
  if (uint64_t{lsn} + sectors > 0xFFFFFFFFu) {
    if (error) *error = "\"" + norm + "\" ends past the last possible sector";
    return false;
  }
  for (const Extent& x : m_extents) {
    // Half-open ranges: a file of 3 sectors at 10 covers 10 to 12, so the next may start at 13. An
    // empty file may sit at another file's first sector but not further inside it.
    uint64_t a0 = lsn, a1 = lsn + sectors, b0 = x.lsn, b1 = uint64_t{x.lsn} + x.sectors;
    if (a0 < b1 && b0 < a1) {
      if (error) *error = "\"" + norm + "\" overlaps another file at sector " + std::to_string(x.lsn);
      return false;
    }
  }
  // Grow first so the entry's extent check sees the new size.
  uint32_t end = static_cast<uint32_t>(lsn + sectors);
  uint32_t oldSectors = m_numSectors;
  if (end > m_numSectors) m_numSectors = end;
  Entry e;
  e.path = norm;
  e.lsn = lsn;
  e.size = size;
  if (!AddEntry(std::move(e), error)) {
    // A duplicate path is only found in AddEntry, after the disc has grown, so the growth is
    // undone here.
    m_numSectors = oldSectors;
    return false;
  }
  // Pads the last sector with zeros, because ReadSectors copies whole sectors out of an extent.
  data.resize(sectors * kSectorSize, 0);
  m_extents.push_back(Extent{lsn, static_cast<uint32_t>(sectors), std::move(data)});
  FinishEntries();
  return true;
}

// Can only grow the disc; a smaller number is ignored, so no file is cut off.
void MemoryDiscImage::SetNumSectors(uint32_t sectors) {
  if (sectors > m_numSectors) m_numSectors = sectors;
}

uint32_t MemoryDiscImage::NumSectors() const { return m_numSectors; }

// Clears the output, then lays over it the part of each extent that falls in the range, so sectors
// without a file read as zeros. Reading 4 sectors from 10 with a file at 12 gives two zero
// sectors, then the file's first two.
bool MemoryDiscImage::ReadSectors(uint32_t lsn, uint32_t count, uint8_t* out) {
  if (lsn > m_numSectors || count > m_numSectors - lsn) return false;
  std::memset(out, 0, std::size_t{count} * kSectorSize);
  uint64_t r0 = lsn, r1 = uint64_t{lsn} + count;
  for (const Extent& x : m_extents) {
    uint64_t x0 = x.lsn, x1 = uint64_t{x.lsn} + x.sectors;
    uint64_t a = std::max(r0, x0), b = std::min(r1, x1);
    if (a >= b) continue;
    std::memcpy(out + (a - r0) * kSectorSize, x.data.data() + (a - x0) * kSectorSize,
                (b - a) * kSectorSize);
  }
  return true;
}

// ---------------------------------------------------------------------------

namespace {

bool ReadHostFile(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return false;
  *out = std::move(data);
  return true;
}

bool ParseU32(const std::string& s, uint32_t* out) {
  // Ten digits are enough for any 32-bit number and cannot overflow the 64-bit sum; 4294967296
  // passes here and is refused by the range check below.
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// Builds an image from the directory's MANIFEST. The first bad line abandons the whole image. A
// repeated "type" or "sectors" line replaces the earlier one.
std::unique_ptr<DiscImage> OpenHostDirImage(const std::string& dir, std::string* error) {
  std::string manifestPath = dir + "/MANIFEST";
  std::ifstream manifest(manifestPath);
  if (!manifest) {
    if (error) *error = manifestPath + ": cannot open the manifest";
    return nullptr;
  }
  auto image = std::make_unique<MemoryDiscImage>(dir);
  uint32_t sectors = 0;
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) -> std::unique_ptr<DiscImage> {
    if (error) *error = manifestPath + ":" + std::to_string(lineNo) + ": " + why;
    return nullptr;
  };
  while (std::getline(manifest, line)) {
    ++lineNo;
    std::istringstream words(line);
    std::string keyword;
    // Blank lines and comments are skipped after being counted, so line numbers in errors match
    // the manifest.
    if (!(words >> keyword) || keyword[0] == '#') continue;
    std::string a, b, c, extra;
    if (keyword == "file") {
      // Words are split at white space, so neither path can contain a space.
      if (!(words >> a >> b >> c) || (words >> extra)) return fail("expected: file <lsn> <disc path> <host file>");
      uint32_t lsn = 0;
      if (!ParseU32(a, &lsn)) return fail("bad sector number \"" + a + "\"");
      // A plain text test: a name such as "a..b" is refused as well.
      if (c.find("..") != std::string::npos || c.front() == '/') {
        return fail("host file \"" + c + "\" must lie inside the directory");
      }
      std::vector<uint8_t> data;
      if (!ReadHostFile(dir + "/" + c, &data)) return fail("cannot read host file \"" + c + "\"");
      std::string why;
      if (!image->AddFile(b, lsn, std::move(data), &why)) return fail(why);
    } else if (keyword == "sectors") {
      if (!(words >> a) || (words >> extra) || !ParseU32(a, &sectors)) return fail("expected: sectors <n>");
    } else if (keyword == "type") {
      if (!(words >> a) || (words >> extra)) return fail("expected: type <cd|dvd|none>");
      if (a == "cd") {
        // The same number as Disc::kTypeConsoleCd; the DVD and "none" values below likewise match
        // Disc's types.
        image->SetMediaType(0x12);
      } else if (a == "dvd") {
        image->SetMediaType(0x14);
      } else if (a == "none") {
        image->SetMediaType(0x00);
      } else {
        return fail("unknown media type \"" + a + "\"");
      }
    } else {
      return fail("unknown keyword \"" + keyword + "\"");
    }
  }
  // Applied only now because "file" lines may follow the "sectors" line. A count of 0 acts as if
  // the line were absent.
  if (sectors != 0) {
    if (sectors < image->NumSectors()) {
      lineNo = 0;
      return fail("sectors " + std::to_string(sectors) + " is smaller than the files need (" +
                  std::to_string(image->NumSectors()) + ")");
    }
    image->SetNumSectors(sectors);
  }
  return image;
}

// A non-zero statErrno decides the message alone; mode counts only when stat succeeded.
std::string NoImageReason(const std::string& path, int statErrno, unsigned mode) {
  if (statErrno == ENOENT || statErrno == ENOTDIR) return path + ": no such image file";
  if (statErrno != 0) return path + ": " + std::strerror(statErrno);
  // Reading a FIFO or a device as an image would block or read a stream
  // that has no sectors to seek to: each is named for what it is.
  const char* what = S_ISFIFO(mode)  ? "a FIFO"
                     : S_ISCHR(mode) ? "a character device"
                     : S_ISBLK(mode) ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISDIR(mode)  ? "a directory"
                                      : "not a regular file";
  return path + ": " + what + ", not an image file";
}

std::unique_ptr<DiscImage> OpenDiscImage(const std::string& path, std::string* error) {
  struct stat st {};
  // stat follows symbolic links, so a link to a directory opens as that directory.
  if (::stat(path.c_str(), &st) != 0) {
    if (error) *error = NoImageReason(path, errno, 0);
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) return OpenHostDirImage(path, error);
  return OpenIsoImage(path, error);
}

}  // namespace platform
