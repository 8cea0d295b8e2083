#pragma once
// Skeleton and motion blocks for the motion tests: the sample chunk file
// parsed in place (each block where the chunk file puts it, with the size
// the chunk gives), and single blocks copied into exact-size buffers so
// that the sanitizer sees any read past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "lib/motionsamples.h"
#include "lib/motionwriter.h"
#include "system/chunk.h"
#include "system/motion.h"
#include "system/motionex.h"

namespace motiontest {

// A block in its own heap buffer of exactly its size (16-byte aligned, as
// chunk blocks are).
class OwnedBlock {
 public:
  OwnedBlock() = default;
  explicit OwnedBlock(const tools::Bytes& b) : m_size(b.size()), m_data(new uint8_t[b.empty() ? 1 : b.size()]) {
    if (!b.empty()) std::memcpy(m_data.get(), b.data(), b.size());
  }
  uint8_t* data() const { return m_data.get(); }
  std::size_t size() const { return m_size; }
  JOINTINFO* ji() const { return reinterpret_cast<JOINTINFO*>(m_data.get()); }
  MOTION_DATA* md() const { return reinterpret_cast<MOTION_DATA*>(m_data.get()); }
  // Overwrites the buffer in place with another block of the same size.
  void Refill(const tools::Bytes& b) {
    ASSERT_EQ(b.size(), m_size);
    std::memcpy(m_data.get(), b.data(), b.size());
  }

 private:
  std::size_t m_size = 0;
  std::unique_ptr<uint8_t[]> m_data;
};

// The sample chunk file, parsed in place.
class SampleChunk {
 public:
  SampleChunk() : m_file(tools::MotionSampleChunkFile()), m_image(m_file) {
    m_chunk = std::make_unique<Chunk>(m_image.data(), static_cast<uint32_t>(m_image.size()));
    m_chunk->Analize();
  }
  // The block's data and size, or null.
  uint8_t* Block(const char* label, std::size_t* size) {
    Chunk::ChunkBlock b;
    if (!m_chunk->Query(label, &b)) return nullptr;
    *size = b.m_nSize;
    return b.m_lpbyData;
  }
  // A motion player on the sample skeleton and the named motion.
  MotionEx* Make(const char* motionLabel) {
    std::size_t jiSize = 0;
    std::size_t mdSize = 0;
    auto* ji = reinterpret_cast<JOINTINFO*>(Block(tools::kMotionSampleSkeleton, &jiSize));
    auto* md = reinterpret_cast<MOTION_DATA*>(Block(motionLabel, &mdSize));
    return MotionEx::Create(ji, jiSize, md, mdSize);
  }
  MOTION_DATA* Motion(const char* label, std::size_t* size) {
    return reinterpret_cast<MOTION_DATA*>(Block(label, size));
  }

 private:
  tools::Bytes m_file;
  OwnedBlock m_image;
  std::unique_ptr<Chunk> m_chunk;
};

inline void ExpectQuatEq(const Quaternion& a, const Quaternion& b, const std::string& what = "") {
  EXPECT_EQ(a.x, b.x) << what;
  EXPECT_EQ(a.y, b.y) << what;
  EXPECT_EQ(a.z, b.z) << what;
  EXPECT_EQ(a.w, b.w) << what;
}

inline void ExpectQuatNear(const Quaternion& a, const Quaternion& b, float tol, const std::string& what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
  EXPECT_NEAR(a.w, b.w, tol) << what;
}

inline void ExpectMatrixNear(const Matrix& a, const Matrix& b, float tol, const std::string& what = "") {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m_element[r][c], b.m_element[r][c], tol) << what << " [" << r << "][" << c << "]";
}

// Every motion test starts from an empty pose cache: blocks of earlier
// tests may have stood at the same addresses.
class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override { Motion::ClearFrameDataCache(); }
  void TearDown() override { Motion::ClearFrameDataCache(); }
};

}  // namespace motiontest
