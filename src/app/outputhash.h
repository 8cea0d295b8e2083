#pragma once
// The run's output hash and the hash sink that feeds it.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gs/picturesink.h"
#include "platform/gs/wordchain.h"
#include "platform/writefailure.h"

namespace app {

// A 64-bit multiply-xor hash taken over 8-byte little-endian words (the
// tail bytes one by one), fast enough to take every presented picture whole.
class OutputHash {
 public:
  void Add(const void* data, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    std::size_t i = 0;
    uint64_t h = m_h;  // in a register: the bytes hashed might alias the member
    if (n >= 8) {
      // Each word is one step of the chain (platform/gs/wordchain.h, which
      // the picture readout steps too), carried as its last product.
      namespace wordchain = platform::gs::wordchain;
      uint64_t t = wordchain::Carried(h);
      for (; i + 8 <= n; i += 8) t = wordchain::Step(t, wordchain::Word(p + i));
      h = wordchain::Value(t);
    }
    for (; i < n; ++i) h = Mixed(h, p[i]);
    m_h = h;
  }
  template <class T>
  void AddValue(T v) {
    Add(&v, sizeof v);
  }
  uint64_t Value() const { return m_h; }
  // The value itself, for a readout that steps the chain over whole words
  // in its own loop (platform::gs::WordChains).
  uint64_t* Chain() { return &m_h; }

 private:
  // A tail byte: one step of its own, as a word of its value.
  static uint64_t Mixed(uint64_t h, uint64_t w) {
    h = (h ^ w) * platform::gs::wordchain::kMultiplier;
    return h ^ (h >> 32);
  }
  uint64_t m_h = 0xCBF29CE484222325ull;
};

// Bytes that arrive in pieces hashed as OutputHash::Add would hash them in
// one piece: whole words across the pieces' edges, the tail bytes one by
// one at End.
class OutputHashStream {
 public:
  explicit OutputHashStream(OutputHash* hash) : m_hash(hash) {}
  void Add(const void* data, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (m_carried != 0) {
      const std::size_t take = n < 8 - m_carried ? n : 8 - m_carried;
      std::memcpy(m_carry + m_carried, p, take);
      m_carried += take;
      p += take;
      n -= take;
      if (m_carried < 8) return;
      m_hash->Add(m_carry, 8);
      m_carried = 0;
    }
    const std::size_t whole = n & ~std::size_t{7};
    m_hash->Add(p, whole);
    std::memcpy(m_carry, p + whole, n - whole);
    m_carried = n - whole;
  }
  void End() {
    m_hash->Add(m_carry, m_carried);
    m_carried = 0;
  }

 private:
  OutputHash* m_hash;
  uint8_t m_carry[8] = {};
  std::size_t m_carried = 0;
};

// Every presented picture into the run's hash (its width, height and
// pixels). With a trail file (--hash-trail FILE), also one line per
// picture, "NNNNNN HEX16": the picture's index and the hash of that picture
// alone, so that two runs' trails name the first picture that differs.
class HashSink : public platform::gs::PictureSink {
 public:
  HashSink() = default;
  ~HashSink() override { CloseTrail(); }
  HashSink(const HashSink&) = delete;  // the row streams point into it
  HashSink& operator=(const HashSink&) = delete;

  // Starts the trail; false when the file cannot be created (TrailError
  // says why).
  bool OpenTrail(const std::string& path) {
    errno = 0;
    m_trail = std::fopen(path.c_str(), "w");
    if (m_trail == nullptr) TrailFailed();
    return m_trail != nullptr;
  }
  // False when a trail line could not be written.
  bool CloseTrail() {
    if (m_trail == nullptr) return m_trailGood;
    errno = 0;
    if (std::fclose(m_trail) != 0) TrailFailed();
    m_trail = nullptr;
    return m_trailGood;
  }
  // The first failure's reason, as the system gave it; empty while none.
  const std::string& TrailError() const { return m_trailError; }

  // A whole picture is hashed as its rows would be: one way to hash, so
  // the two ways of presenting cannot drift apart.
  void Present(uint32_t index, const platform::gs::Picture& picture) override {
    BeginRows(index, picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) RowOf(y, picture.rgba.data() + static_cast<std::size_t>(y) * m_rowBytes);
    EndRows();
  }

  // The same hashes taken a row at a time (the picture is never held).
  void BeginRows(uint32_t index, int width, int height) override {
    m_run.AddValue(width);
    m_run.AddValue(height);
    m_one = OutputHash();
    m_one.AddValue(width);
    m_one.AddValue(height);
    m_rowBytes = static_cast<std::size_t>(width) * 4;
    m_index = index;
  }
  void RowOf(int, const uint8_t* rgba) override { PieceOf(rgba, m_rowBytes); }
  // Rows' ends do not matter to the hash: the display's pieces are hashed
  // as they are read out.
  bool TakesPieces() const override { return true; }
  // The run's chain and, with a trail, the picture's: both start each
  // picture at a word's edge (EndRows ends the streams).
  bool AddChains(platform::gs::WordChains* chains) override {
    const int need = m_trail != nullptr ? 2 : 1;
    if (chains->count + need > static_cast<int>(chains->h.size())) return false;
    chains->h[static_cast<std::size_t>(chains->count++)] = m_run.Chain();
    if (m_trail != nullptr) chains->h[static_cast<std::size_t>(chains->count++)] = m_one.Chain();
    return true;
  }
  void PieceOf(const uint8_t* rgba, std::size_t bytes) override {
    m_runRows.Add(rgba, bytes);
    if (m_trail != nullptr) m_oneRows.Add(rgba, bytes);
  }
  void EndRows() override {
    m_runRows.End();
    m_oneRows.End();
    if (m_trail != nullptr && m_trailGood) {
      errno = 0;
      if (std::fprintf(m_trail, "%06u %016llx\n", m_index, static_cast<unsigned long long>(m_one.Value())) < 0) {
        TrailFailed();
      }
    }
  }

  OutputHash& Run() { return m_run; }

 private:
  void TrailFailed() {
    if (m_trailError.empty()) m_trailError = platform::WriteFailure(errno);
    m_trailGood = false;
  }

  OutputHash m_run;
  // The picture being hashed a row at a time.
  OutputHash m_one;
  OutputHashStream m_runRows{&m_run};
  OutputHashStream m_oneRows{&m_one};
  std::size_t m_rowBytes = 0;
  uint32_t m_index = 0;
  std::FILE* m_trail = nullptr;
  bool m_trailGood = true;
  std::string m_trailError;
};

}  // namespace app
