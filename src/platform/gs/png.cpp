// Pictures to and from PNG files, through libpng.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/gs/gs.h"

namespace platform::gs {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng's own handlers print to stderr; a failed write is reported once,
// by whoever asked for the file, with the system's reason.
[[noreturn]] void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

struct PngRowWriter::State {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  int width = 0, height = 0, rows = 0;
  bool failed = false;
  ~State() {
    if (png != nullptr) png_destroy_write_struct(&png, &info);
    if (file != nullptr) std::fclose(file);
  }
};

PngRowWriter::PngRowWriter() = default;
PngRowWriter::~PngRowWriter() = default;

// Each call into libpng sets its own return point: an error longjmps back
// into the function that called, never into one that has returned.
bool PngRowWriter::Begin(const std::string& path, int width, int height) {
  m_s.reset();
  m_errno = 0;
  if (width <= 0 || height <= 0) return false;
  auto s = std::make_unique<State>();
  errno = 0;
  s->file = std::fopen(path.c_str(), "wb");
  if (s->file == nullptr) {
    m_errno = errno;
    return false;
  }
  s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  if (s->png == nullptr) return false;
  s->info = png_create_info_struct(s->png);
  if (s->info == nullptr || setjmp(png_jmpbuf(s->png))) {
    m_errno = errno;
    return false;
  }
  png_init_io(s->png, s->file);
  // Fast settings: the frames a run writes are for looking at and diffing,
  // and libpng's defaults (level 6, every filter tried on every row) cost
  // about a tenth of a headless run's CPU. Level 2 with the Up filter is
  // about six times faster for files about a fifth larger; the pixels are
  // the same, and readers compare pixels, never file bytes.
  png_set_compression_level(s->png, 2);
  png_set_filter(s->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(s->png, s->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s->png, s->info);
  s->width = width;
  s->height = height;
  m_s = std::move(s);
  return true;
}

bool PngRowWriter::Row(const uint8_t* rgba) {
  if (!m_s || m_s->failed || m_s->rows >= m_s->height) return false;
  errno = 0;
  if (setjmp(png_jmpbuf(m_s->png))) {
    m_s->failed = true;
    m_errno = errno;
    return false;
  }
  png_write_row(m_s->png, const_cast<png_bytep>(rgba));
  ++m_s->rows;
  return true;
}

bool PngRowWriter::End() {
  if (!m_s) return false;
  std::unique_ptr<State> s = std::move(m_s);
  if (s->failed || s->rows != s->height) return false;
  errno = 0;
  if (setjmp(png_jmpbuf(s->png))) {
    m_errno = errno;
    return false;
  }
  png_write_end(s->png, nullptr);
  // Closed here, so a close that fails (the last bytes not stored) fails
  // the file too.
  std::FILE* file = s->file;
  s->file = nullptr;
  const bool flushed = std::fflush(file) == 0;
  if (!flushed) m_errno = errno;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  if (flushed && !closed) m_errno = errno;
  return flushed && closed;
}

bool WritePng(const Picture& picture, const std::string& path) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != static_cast<std::size_t>(picture.width) *
                                 static_cast<std::size_t>(picture.height) * 4)
    return false;
  PngRowWriter w;
  if (!w.Begin(path, picture.width, picture.height)) return false;
  const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
  for (int y = 0; y < picture.height; ++y) {
    if (!w.Row(picture.rgba.data() + static_cast<std::size_t>(y) * stride)) return false;
  }
  return w.End();
}

bool ReadPng(const std::string& path, Picture* picture) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f || picture == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // Locals touched after setjmp live in a struct that longjmp leaves alone.
  Picture out;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (w == 0 || h == 0 || w > 8192 || h > 8192) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
  for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, out.rgba.data() + static_cast<std::size_t>(y) * w * 4, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *picture = std::move(out);
  return true;
}

}  // namespace platform::gs
