#pragma once
// Shared helpers of the 2D interface tests: a block of bytes in the engine
// heap (aligned, inside the arena, as a loaded chunk block is), and a process
// tree with a 2D stage around each test.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/bytes.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/surfaceframe_testutil.h"

namespace ui2d {

class HeapBlock {
 public:
  explicit HeapBlock(const tools::Bytes& bytes) : m_size(bytes.size()) {
    m_data = static_cast<unsigned char*>(HeapObject::operator new[](bytes.size() + 16));
    std::memcpy(m_data, bytes.data(), bytes.size());
  }
  ~HeapBlock() { HeapObject::operator delete[](m_data); }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  template <typename T>
  T* as() const {
    return reinterpret_cast<T*>(m_data);
  }
  unsigned char* data() const { return m_data; }
  std::size_t size() const { return m_size; }

 private:
  unsigned char* m_data;
  std::size_t m_size;
};

// A process root for the test's processes; everything is destroyed and
// deleted after the test.
class ProcessRoot {
 public:
  ProcessRoot() { Process::Init(); }
  ~ProcessRoot() { Close(); }
  // Ends and deletes every process now (before what they drew from goes).
  void Close() {
    if (!m_open) return;
    m_open = false;
    Process::ShutDown();
    Process::Clear();
  }
  ProcessRoot(const ProcessRoot&) = delete;
  ProcessRoot& operator=(const ProcessRoot&) = delete;
  // n walks of the tree, as n frames would run them.
  static void Walk(int n = 1) {
    for (int i = 0; i < n; ++i) Process::TranslateMessage();
  }

 private:
  bool m_open = true;
};

}  // namespace ui2d

#include "stage/union/classes/chunkload.h"
#include "system/disc_fixture.h"

namespace ui2d {

// A disc with the given chunk files in the archive, a 2D stage and a
// process root; LoadChunk reads one of them through a scene's loader.
class DiscStage : public testing_support::DiscFixture {
 protected:
  void TearDown() override {
    root.Close();  // the screens go before the chunks they were built from
    for (ChunkLoad* l : m_loads) ChunkLoad::Destroy(l);
    m_loads.clear();
    testing_support::DiscFixture::TearDown();
  }
  ChunkLoad* LoadChunk(const char* file, int n, const CHUNKLABEL* labels) {
    auto* load = new ChunkLoad();
    load->SetChunkLoadInfo(file, n, labels);
    EXPECT_GE(DriveUntil([&] { return load->LoadChunkData(); }), 0) << file;
    m_loads.push_back(load);
    return load;
  }
  sprite2d::Stage2D stage;
  ProcessRoot root;
  std::vector<ChunkLoad*> m_loads;
};

}  // namespace ui2d
