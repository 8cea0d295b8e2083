/*
 * Collects files in memory and has libisofs lay them out as a disc image. AddFile splits and
 * checks each path at once and throws on a bad one, so Build can use the stored parts as they are.
 * Build makes a new libisofs tree on each call, fills it from the list and reads the finished
 * image back sector by sector. Write calls Build and puts the result on disk through a temporary
 * file. Both report failure by returning false.
 */
#include "lib/isobuilder.h"

// We hand out no burn sources of our own and do not link libburn.
#define LIBISOFS_WITHOUT_LIBBURN 1
#include <libisofs/libisofs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

namespace tools {
namespace {

// Splits at the first dot, so a second dot lands in the extension and is refused. "LIBSD.IRX"
// passes with 5 and 3 characters, "README." passes with an empty extension, and ".IRX" fails for
// want of a base.
bool LevelOneName(const std::string& s, bool directory) {
  std::size_t dot = s.find('.');
  std::string base = s.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : s.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (directory && dot != std::string::npos) return false;
  if (ext.find('.') != std::string::npos) return false;
  for (char c : base + ext) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// Takes both kinds of slash and drops empty parts, so leading, trailing and doubled separators
// make no difference.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The library is set up once per process and left up: it keeps global
// state that a second set-up after a finish does not expect.
bool IsoLibraryReady() {
  // A failed set-up is remembered too: later calls return false without trying again.
  static const bool ok = [] {
    if (iso_init() < 0) return false;
    // Queues no messages and prints only fatal ones. The call takes non-const char pointers, hence
    // the arrays.
    char quiet[] = "NEVER";
    char fatal[] = "FATAL";
    char empty[] = "";
    iso_set_msgs_severities(quiet, fatal, empty);
    return true;
  }();
  return ok;
}

}  // namespace

IsoBuilder::IsoBuilder(std::string volumeId) : m_volumeId(std::move(volumeId)) {}

void IsoBuilder::AddFile(const std::string& discPath, Bytes data) {
  std::vector<std::string> parts = Split(discPath);
  if (parts.empty()) throw std::invalid_argument("empty disc path");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Every part but the last is a directory and so may not have a dot.
    if (!LevelOneName(parts[i], i + 1 < parts.size())) {
      throw std::invalid_argument("\"" + parts[i] + "\" in " + discPath + " is not an ISO 9660 level 1 name");
    }
  }
  // Compares the split parts, so "\A\B.TXT" and "/A/B.TXT" count as the same file.
  for (const auto& f : m_files) {
    if (f.first == parts) throw std::invalid_argument(discPath + " added twice");
  }
  m_files.emplace_back(std::move(parts), std::move(data));
}

bool IsoBuilder::Build(Bytes* out, std::string* error) const {
  // Returns false so that callers can return it or assign it to ok. Code 0 means the library gave
  // no error number.
  auto fail = [&](const std::string& why, int code) {
    if (error) *error = why + " (libisofs error " + std::to_string(code) + ")";
    return false;
  };
  if (!IsoLibraryReady()) return fail("cannot initialise libisofs", 0);
  IsoImage* image = nullptr;
  int rc = iso_image_new(m_volumeId.c_str(), &image);
  if (rc < 0) return fail("cannot create the image", rc);
  // Keyed by full path, such as "/PIKRA/MODULES", so equal names under different parents stay
  // apart. The nodes belong to the image and must not be released here.
  std::map<std::string, IsoDir*> dirs;
  IsoDir* root = iso_image_get_root(image);
  bool ok = true;
  const time_t kStamp = 946684800;  // 2000-01-01 00:00:00 UTC
  for (const auto& [parts, data] : m_files) {
    IsoDir* dir = root;
    std::string key;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      key += "/" + parts[i];
      auto it = dirs.find(key);
      if (it == dirs.end()) {
        IsoDir* made = nullptr;
        rc = iso_tree_add_new_dir(dir, parts[i].c_str(), &made);
        if (rc < 0) {
          ok = fail("cannot add directory " + key, rc);
          break;
        }
        iso_node_set_mtime(reinterpret_cast<IsoNode*>(made), kStamp);
        iso_node_set_atime(reinterpret_cast<IsoNode*>(made), kStamp);
        iso_node_set_ctime(reinterpret_cast<IsoNode*>(made), kStamp);
        it = dirs.emplace(key, made).first;
      }
      dir = it->second;
    }
    // The break above leaves only the directory loop; this one leaves the file loop and reaches
    // the shared clean-up.
    if (!ok) break;
    // The stream owns a malloc'd copy of the data.
    auto* buf = static_cast<unsigned char*>(std::malloc(data.empty() ? 1 : data.size()));
    // An empty file asks for one byte because malloc(0) may return null, which would look like
    // running out of memory.
    if (buf == nullptr) {
      ok = fail("out of memory", 0);
      break;
    }
    if (!data.empty()) std::memcpy(buf, data.data(), data.size());
    IsoStream* stream = nullptr;
    rc = iso_memory_stream_new(buf, data.size(), &stream);
    // Without a stream the buffer is still ours to free.
    if (rc < 0) {
      std::free(buf);
      ok = fail("cannot make a stream for " + parts.back(), rc);
      break;
    }
    IsoFile* file = nullptr;
    // The new file takes over our reference to the stream.
    rc = iso_tree_add_new_file(dir, parts.back().c_str(), stream, &file);
    if (rc < 0) {
      // A failed add leaves the reference with us; dropping it frees the buffer as well.
      iso_stream_unref(stream);
      ok = fail("cannot add file " + parts.back(), rc);
      break;
    }
    // New nodes would otherwise carry the current time, and the image would differ from run to
    // run.
    iso_node_set_mtime(reinterpret_cast<IsoNode*>(file), kStamp);
    iso_node_set_atime(reinterpret_cast<IsoNode*>(file), kStamp);
    iso_node_set_ctime(reinterpret_cast<IsoNode*>(file), kStamp);
  }
  if (!ok) {
    iso_image_unref(image);
    return false;
  }

  IsoWriteOpts* opts = nullptr;
  rc = iso_write_opts_new(&opts, 0);
  if (rc < 0) {
    iso_image_unref(image);
    return fail("cannot create write options", rc);
  }
  iso_write_opts_set_iso_level(opts, 1);
  iso_write_opts_set_rockridge(opts, 0);
  iso_write_opts_set_joliet(opts, 0);
  // Keeps the recorded times independent of the host's time zone. Mode 2 below makes the writer
  // use the default time stamp set after it.
  iso_write_opts_set_always_gmt(opts, 1);
  iso_write_opts_set_replace_timestamps(opts, 2);
  iso_write_opts_set_default_timestamp(opts, kStamp);
  // The same moment as kStamp, written as digits from the year down to hundredths of a second. It
  // fixes the volume's own creation and modification times.
  char uuid[] = "2000010100000000";
  iso_write_opts_set_pvd_times(opts, kStamp, kStamp, 0, 0, uuid);

  struct burn_source* src = nullptr;
  rc = iso_image_create_burn_source(image, opts, &src);
  // The source has copied what it needs from the options.
  iso_write_opts_free(opts);
  if (rc < 0) {
    iso_image_unref(image);
    return fail("cannot start writing the image", rc);
  }
  Bytes result;
  unsigned char sector[2048];
  while (true) {
    int n = src->read_xt(src, sector, sizeof sector);
    // Zero is the end and a negative value an error; both stop the loop.
    if (n <= 0) break;
    result.insert(result.end(), sector, sector + n);
  }
  // Releases what the source holds and needs src to do so, so the struct itself is freed second.
  src->free_data(src);
  std::free(src);
  iso_image_unref(image);
  // An image is whole 2048-byte sectors. *out is left untouched unless this check passes.
  if (result.empty() || result.size() % 2048 != 0) return fail("the image came out truncated", 0);
  *out = std::move(result);
  return true;
}

bool IsoBuilder::Write(const std::string& path, std::string* error) const {
  Bytes image;
  if (!Build(&image, error)) return false;
  // The image goes to a temporary name first, so a failed write does not leave half an image at
  // path.
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) {
    if (error) *error = "cannot create " + tmp;
    return false;
  }
  bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  // fclose stands first so that it runs even after a short write. Its result counts because
  // buffered bytes may fail only then.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tools
