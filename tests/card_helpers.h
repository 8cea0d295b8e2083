#pragma once
// Card helpers for tests: a fresh card directory under the test's temporary
// directory, and a card that passes calls to a host card but can be told to
// fail or cut short the next read, write, seek or close.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/card/card.h"

// Card directories made by this process, removed when it exits.
struct CardDirCleanup {
  std::vector<std::string> dirs;
  ~CardDirCleanup() {
    std::error_code ec;
    for (const std::string& d : dirs) std::filesystem::remove_all(d, ec);
  }
};
inline CardDirCleanup& CardDirs() {
  static CardDirCleanup s_dirs;
  return s_dirs;
}

inline std::string FreshCardDir(const std::string& name) {
  const char* base = std::getenv("TEST_TMPDIR");
  std::filesystem::path dir = std::filesystem::path(base != nullptr ? base : "/tmp") /
                              ("engine_card_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  CardDirs().dirs.push_back(dir.string());
  return dir.string();
}

inline std::vector<std::uint8_t> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FaultCard : public platform::Card {
 public:
  enum class Op { None, Open, Seek, Read, Write };
  explicit FaultCard(platform::Card* inner) : m_inner(inner) {}

  // The next call of `op` answers `result` (a short count, or a negative
  // error) instead of its own; -1000 means "pass through".
  void FailNext(Op op, int result) {
    m_op = op;
    m_result = result;
  }
  int calls[6] = {};

  int Type() override { return m_inner->Type(); }
  int List(const char* p, platform::CardEntry* out, int max) override { return m_inner->List(p, out, max); }
  int MakeDir(const char* p) override { return m_inner->MakeDir(p); }
  int Open(const char* p, int mode) override {
    ++calls[1];
    if (Hit(Op::Open)) return m_result;
    return m_inner->Open(p, mode);
  }
  int Seek(int h, int off, int origin) override {
    ++calls[2];
    if (Hit(Op::Seek)) return m_result;
    return m_inner->Seek(h, off, origin);
  }
  int Read(int h, void* b, int n) override {
    ++calls[3];
    if (Hit(Op::Read)) {
      if (m_result > 0) m_inner->Read(h, b, m_result);  // a short read delivers what it has
      return m_result;
    }
    return m_inner->Read(h, b, n);
  }
  int Write(int h, const void* b, int n) override {
    ++calls[4];
    if (Hit(Op::Write)) {
      if (m_result > 0) m_inner->Write(h, b, m_result);
      return m_result;
    }
    return m_inner->Write(h, b, n);
  }
  int Close(int h) override {
    ++calls[5];
    return m_inner->Close(h);
  }
  int Abandon(int h) override { return m_inner->Abandon(h); }
  int Delete(const char* p) override { return m_inner->Delete(p); }
  int WriteFile(const char* p, const void* d, std::uint32_t n) override { return m_inner->WriteFile(p, d, n); }
  int FreeSpace() override { return m_inner->FreeSpace(); }
  int Rename(const char* from, const char* to) override { return m_inner->Rename(from, to); }
  std::string Where(const char* p) const override { return m_inner->Where(p); }
  const std::string& LastFailure() const override { return m_inner->LastFailure(); }
  void ClearLastFailure() override { m_inner->ClearLastFailure(); }
  std::string Unusable() override { return m_inner->Unusable(); }

 private:
  bool Hit(Op op) {
    if (m_op != op) return false;
    m_op = Op::None;
    return true;
  }
  platform::Card* m_inner;
  Op m_op = Op::None;
  int m_result = 0;
};
